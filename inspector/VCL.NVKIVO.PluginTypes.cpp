/*
 * Implements the KIVO_CLASS declarations of the three plugin base classes under one unit name.
 */
#include "inspector/VCL.NVKIVO.PluginTypes.h"

KIVO_IMPLEMENT_CLASS(TNVKIVOPluginToolInstance, "VCL.NVKIVO.PluginTypes")
KIVO_IMPLEMENT_CLASS(TNVKIVOPluginTransform, "VCL.NVKIVO.PluginTypes")
KIVO_IMPLEMENT_CLASS(TNVKIVOPluginInspectTool, "VCL.NVKIVO.PluginTypes")
