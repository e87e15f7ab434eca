/*
 * Keeps the one global plugin registry between unit initialization and finalization. Transforms
 * are stored in order of arrival, and callers share ownership of the registry, so a pointer still
 * held survives finalization.
 */
#include "model/VCL.NVKIVO.Registry.h"

namespace {
std::shared_ptr<ISentroPlugins> GPluginRegistry;
}  // namespace

void TSentroPlugins::AddTransform(std::unique_ptr<TNVSTransformBase> ATransform) {
    if (!ATransform) throw EArgumentException("A transform must be given");
    FTransforms.push_back(std::move(ATransform));
}

std::shared_ptr<ISentroPlugins> PluginRegistry() { return GPluginRegistry; }

const TUnitInit VCL_NVKIVO_Registry_Unit = {
    "VCL.NVKIVO.Registry",
    [] { GPluginRegistry = std::make_shared<TSentroPlugins>(); },
    [] { GPluginRegistry.reset(); },
};

KIVO_IMPLEMENT_CLASS(TSentroPlugins, "VCL.NVKIVO.Registry")
