// A plugin tool in one unit, as a host program or a third party writes one: the transform that
// attaches the tool to every TButton, the descriptor that builds the tool's page, the tool instance
// (the button's caption to edit, "Apply" and "Click" in the tool bar), and the unit's
// initialization, which registers the transform with one line.
#pragma once

#include "inspector/VCL.NVKIVO.PluginTypes.h"
#include "rtl/UnitInit.h"

class TButton;
class TEdit;

class TNVKIVOTxTButton : public TNVKIVOPluginTransform {
    KIVO_CLASS(TNVKIVOTxTButton, TNVKIVOPluginTransform)
public:
    TNVKIVOTxTButton();

protected:
    void DoTransform() override;
};

class TNVKIVOInspButton : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TNVKIVOInspButton, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) override;
};

class TNVKIVOToolInstButton : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TNVKIVOToolInstButton, TNVKIVOPluginToolInstance)
public:
    using TNVKIVOPluginToolInstance::TNVKIVOPluginToolInstance;
    void InitToolInstance() override;
    std::string DisplayName() const override { return "Button"; }

    TEdit* CaptionEdit() const { return FCaption.Get(); }

private:
    // The inspected button while it lives.
    TButton* Target() const;
    void ApplyClick(TObject* Sender);
    void ClickClick(TObject* Sender);

    TWeakRef<TEdit> FCaption;
};

extern const TUnitInit VCL_NVKIVO_TI_TestButton_Unit;
