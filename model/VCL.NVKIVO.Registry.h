// The process-wide plugin registry: tool units put their transforms here while the program starts;
// the repository's transform cache takes them all out when it is created.
#pragma once

#include <memory>
#include <vector>

#include "model/VCL.NV.SupportTypes.h"
#include "rtl/UnitInit.h"

// An owning list of transforms.
using TNVSTransformList = std::vector<std::unique_ptr<TNVSTransformBase>>;

// Reference-counted (held by std::shared_ptr).
class ISentroPlugins {
public:
    static constexpr const char* IID = "{E78B7040-59B8-4DF1-8788-63A917BEE3FF}";
    virtual ~ISentroPlugins() = default;
    // Appends the transform (the registry owns it); raises EArgumentException for nullptr.
    virtual void AddTransform(std::unique_ptr<TNVSTransformBase> ATransform) = 0;
    // The registry's own list, not a copy.
    virtual TNVSTransformList& Transforms() = 0;
};

class TSentroPlugins : public TInterfacedObject, public ISentroPlugins {
    KIVO_CLASS(TSentroPlugins, TInterfacedObject)
public:
    void AddTransform(std::unique_ptr<TNVSTransformBase> ATransform) override;
    TNVSTransformList& Transforms() override { return FTransforms; }

private:
    TNVSTransformList FTransforms;
};

// The global registry; empty (nullptr) before this unit's initialization and after its finalization.
std::shared_ptr<ISentroPlugins> PluginRegistry();

// Initialization creates the registry, finalization releases it (and any transform still in it).
// Lists before the tool units, whose initializations register their transforms.
extern const TUnitInit VCL_NVKIVO_Registry_Unit;
