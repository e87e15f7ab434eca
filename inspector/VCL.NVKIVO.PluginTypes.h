// The classes that plugins derive from. A tool is one unit: a transform that attaches the tool's
// descriptor to the items it serves, the descriptor, whose InitToolUI builds the tool instance for a
// detail page, and the tool instance, which builds the page's user interface; the unit's
// initialization registers the transform with one line:
//     PluginRegistry()->AddTransform(std::make_unique<TMyTransform>());
#pragma once

#include <memory>

#include "inspector/VCL.NVKIVO.SentroCV.ToolPage.h"
#include "model/VCL.NV.SupportTypes.h"

// The framework passes its plain inspector info under this name; the two are one type.
using TNVKIVOPluginInspectorCVInfo = TNVKIVOInspectorCVInfo;

// The base of a plugin's tool instance; InitToolInstance and DisplayName stay abstract.
class TNVKIVOPluginToolInstance : public TNVCVToolInstance {
    KIVO_CLASS(TNVKIVOPluginToolInstance, TNVCVToolInstance)
public:
    using TNVCVToolInstance::TNVCVToolInstance;
};

// A transform contributed by a plugin; DoTransform stays abstract.
class TNVKIVOPluginTransform : public TNVSTransformBase {
    KIVO_CLASS(TNVKIVOPluginTransform, TNVSTransformBase)
public:
    using TNVSTransformBase::TNVSTransformBase;
};

// The descriptor that a transform attaches to an item (ToolAdd); it builds its tool instance for a
// detail page.
class TNVKIVOPluginInspectTool : public TNVSInspectToolBase {
    KIVO_CLASS(TNVKIVOPluginInspectTool, TNVSInspectToolBase)
public:
    using TNVSInspectToolBase::TNVSInspectToolBase;
    // Constructs the tool's own instance class with TNVCVToolInstance::Create, passing itself and
    // AInspectorCVInfo unchanged; the caller owns the result.
    virtual std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) = 0;
};
