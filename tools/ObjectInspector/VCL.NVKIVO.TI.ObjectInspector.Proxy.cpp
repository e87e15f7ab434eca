// The Object Plus tool's calls into the inspector controller. The controller's proxy reaches the
// navigation tree; a tool built without one (a stored session, a test) finds nothing there.
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"

bool TNVKIVOToolInstTObjectInspector::ProxyHashInTree(int32_t) const { return false; }

void TNVKIVOToolInstTObjectInspector::ProxySwitchToHash(int32_t) const {}

bool TNVKIVOToolInstTObjectInspector::ProxyRepoRootByHash(int32_t, TNVSRepoRoot*&) const { return false; }

void TNVKIVOToolInstTObjectInspector::ProxyReloadNodeByHash(int32_t) const {}
