// The Object Plus tool's calls into the inspector controller. The controller's proxy reaches the
// navigation tree with hash codes in decimal text; a tool built without one (a stored session, a
// test) finds nothing there.
#include <string>

#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"

namespace {

TNVSentroCVProxy* ProxyOf(const TNVCVToolInstance* ATool) {
    TNVKIVOInspectorCVInfo* info = ATool->InspectorCVInfo();
    return info ? info->CVSentroProxy() : nullptr;
}
}  // namespace

bool TNVKIVOToolInstTObjectInspector::ProxyHashInTree(int32_t AHash) const {
    TNVSentroCVProxy* proxy = ProxyOf(this);
    return proxy && proxy->HashInTree(std::to_string(AHash));
}

void TNVKIVOToolInstTObjectInspector::ProxySwitchToHash(int32_t AHash) const {
    if (TNVSentroCVProxy* proxy = ProxyOf(this)) proxy->SwitchToHash(std::to_string(AHash));
}

bool TNVKIVOToolInstTObjectInspector::ProxyRepoRootByHash(int32_t AHash, TNVSRepoRoot*& ARepoRoot) const {
    TNVSentroCVProxy* proxy = ProxyOf(this);
    return proxy && proxy->RepoRootByHash(std::to_string(AHash), ARepoRoot);
}

void TNVKIVOToolInstTObjectInspector::ProxyReloadNodeByHash(int32_t AHash) const {
    if (TNVSentroCVProxy* proxy = ProxyOf(this)) proxy->ReloadNodeByHash(std::to_string(AHash));
}
