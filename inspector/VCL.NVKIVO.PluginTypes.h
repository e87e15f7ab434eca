// The classes that plugins derive from: the transform that attaches tools to repository items, and
// the inspect-tool descriptor that creates a tool's user interface. The tool-instance side
// (TNVKIVOPluginToolInstance, the inspector info) belongs with the detail pane's framework.
#pragma once

#include "model/VCL.NV.SupportTypes.h"

class TNVKIVOInspectorCVInfo;
class TNVKIVOPluginToolInstance;
// The framework passes its plain inspector info under this name; the two are one type.
using TNVKIVOPluginInspectorCVInfo = TNVKIVOInspectorCVInfo;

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
    // Constructs the tool's own instance class, passing itself and AInspectorCVInfo unchanged.
    virtual TNVKIVOPluginToolInstance* InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) = 0;
};
