/*
 * Adds a page for buttons to the inspector. Running the unit's initializer puts the transform into
 * the plugin registry; the transform adds the descriptor, the descriptor creates the tool
 * instance, and the instance fills its tool area and tool bar. The click handlers look up the
 * button and the edit afresh on each click instead of keeping raw pointers.
 */
#include <memory>

#include "VCL.NVKIVO.TI.TestButton.h"

#include "model/VCL.NVKIVO.Registry.h"
#include "vcl/StdCtrls.h"

KIVO_IMPLEMENT_CLASS(TNVKIVOTxTButton, "VCL.NVKIVO.TI.TestButton")
KIVO_IMPLEMENT_CLASS(TNVKIVOInspButton, "VCL.NVKIVO.TI.TestButton")
KIVO_IMPLEMENT_CLASS(TNVKIVOToolInstButton, "VCL.NVKIVO.TI.TestButton")

TNVKIVOTxTButton::TNVKIVOTxTButton() : TNVKIVOPluginTransform(TButton::ClassInfo()) {}

void TNVKIVOTxTButton::DoTransform() { FRepoComponent->ToolAdd(std::make_unique<TNVKIVOInspButton>(FRepoComponent)); }

std::unique_ptr<TNVKIVOPluginToolInstance> TNVKIVOInspButton::InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) {
    return TNVCVToolInstance::Create<TNVKIVOToolInstButton>(this, AInspectorCVInfo);
}

// Gives null when there is no tool info, no component or a component of another class, so the
// click handlers need a single check.
TButton* TNVKIVOToolInstButton::Target() const {
    TNVSInspectToolBase* info = ToolInfo();
    return info ? dynamic_cast<TButton*>(info->AppComponent()) : nullptr;
}

void TNVKIVOToolInstButton::InitToolInstance() {
    // Owner() decides how long the controls live, SetParent() where they show.
    auto* label = new TLabel(Owner());
    label->SetParent(ToolArea());
    label->SetBounds(8, 12, 60, 20);
    label->SetCaption("Caption:");
    auto* edit = new TEdit(Owner());
    edit->SetParent(ToolArea());
    edit->SetBounds(72, 8, 200, 24);
    edit->SetText(Target()->Caption());
    // Held weakly, so ApplyClick finds null once the edit is destroyed.
    FCaption = edit;
    ToolBar()->NewButton("Apply")->OnClick.Bind(this, &TNVKIVOToolInstButton::ApplyClick, "ApplyClick");
    ToolBar()->NewButton("Click")->OnClick.Bind(this, &TNVKIVOToolInstButton::ClickClick, "ClickClick");
    ToolBar()->HelpLinkSet(SentroHelpLink("/sentro/inspectors/button.html"));
    StatusMessageSet("Inspecting " + Target()->Name());
}

void TNVKIVOToolInstButton::ApplyClick(TObject*) {
    TButton* button = Target();
    TEdit* edit = FCaption.Get();
    if (!button || !edit) return StatusMessageSet("The button is gone");
    button->SetCaption(edit->Text());
    StatusMessageSet("Caption set to " + edit->Text());
}

void TNVKIVOToolInstButton::ClickClick(TObject*) {
    TButton* button = Target();
    if (!button) return StatusMessageSet("The button is gone");
    button->Click();
    StatusMessageSet("Clicked " + button->Name());
}

// The lambda delays registration until the initializer is called, so the registry is not touched
// during static initialization.
const TUnitInit VCL_NVKIVO_TI_TestButton_Unit = {
    "VCL.NVKIVO.TI.TestButton",
    [] { PluginRegistry()->AddTransform(std::make_unique<TNVKIVOTxTButton>()); },
    nullptr,
};
