/*
 * Supplies the forms, frames, data module and probe component that the tool tests inspect.
 * RegisterToolHosts registers the classes together with their form texts, and this has to happen
 * before a host is created, because each host's constructor reads its components from the text
 * registered under its class name. The sample form's texts come from the callback, while the
 * module and the form with the pack's controls use the texts written here.
 */
#include "SampleHost.h"

#include "fnc/TMSFNCCustomControl.h"
#include "rtl/Streaming.h"
#include "vcl/ComCtrls.h"

namespace {
const char* const ModuleText = R"(object dmToolsHost: TdmToolsHost
  object tmrModule: TTimer
    Enabled = False
  end
end
)";

const char* const FncHostText = R"(object frmFncHost: TfrmFncHost
  Left = 60
  Top = 60
  Caption = 'FNC host'
  ClientWidth = 520
  ClientHeight = 360
  object tvFnc: TTMSFNCTreeView
    Left = 8
    Top = 8
    Width = 240
    Height = 160
  end
  object grdFnc: TTMSFNCGrid
    Left = 256
    Top = 8
    Width = 250
    Height = 160
  end
  object pcFnc: TTMSFNCPageControl
    Left = 8
    Top = 176
    Width = 380
    Height = 170
  end
  object edFnc: TTMSFNCEdit
    Left = 396
    Top = 176
    Width = 110
    Height = 24
    Text = 'hello'
  end
end
)";
}  // namespace

KIVO_BEGIN_CLASS(TSampleMainForm, "Test.ToolHosts")
    c.Method("FormCreate", &TSampleMainForm::FormCreate);
    // These handlers exist only by name: each is bound to the same empty method, so events can
    // refer to them without any effect.
    for (const char* name : {"FormActivate", "Edit1Change", "btnSentroClick", "btnAddMemoClick", "btnDeleteMemoClick",
                             "Action1Execute", "FramedTestVCL1Button1Click"})
        c.Method(name, &TSampleMainForm::Nothing);
KIVO_END_CLASS
KIVO_IMPLEMENT_CLASS(TSampleFramed, "Test.ToolHosts")
KIVO_IMPLEMENT_CLASS(TSampleSubFramed, "Test.ToolHosts")
KIVO_IMPLEMENT_CLASS(TdmToolsHost, "Test.ToolHosts")
KIVO_BEGIN_CLASS(TToolsProbe, "Test.ToolHosts")
    KIVO_PROP_RO(Version);
    // Has to agree with the initial value of FLimit in the class.
    KIVO_PROP(Limit).Default(5);
KIVO_END_CLASS

void TToolsProbe::SetLimit(int AValue) {
    // Both ends are accepted: 0 and 10 pass, while -1 and 11 throw before the field changes.
    if (AValue < 0 || AValue > 10) throw EArgumentOutOfRangeException("Limit must be between 0 and 10");
    FLimit = AValue;
}
KIVO_IMPLEMENT_CLASS(TfrmFncHost, "Test.ToolHosts")

TSampleMainForm::TSampleMainForm(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }
TSampleFramed::TSampleFramed(TComponent* AOwner) : TFrame(AOwner) { InitInheritedComponent(this, TFrame::ClassInfo()); }
TSampleSubFramed::TSampleSubFramed(TComponent* AOwner) : TFrame(AOwner) {
    InitInheritedComponent(this, TFrame::ClassInfo());
}
TdmToolsHost::TdmToolsHost(TComponent* AOwner) : TDataModule(AOwner) { InitInheritedComponent(this, TDataModule::ClassInfo()); }
TfrmFncHost::TfrmFncHost(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }

void TSampleMainForm::FormCreate(TObject*) {
    // Neither lookup is checked, so the form text must contain both names with these types.
    static_cast<TPageControl*>(FindComponent("pcWorkSpace"))->SetActivePage(static_cast<TTabSheet*>(FindComponent("tsLabel")));
}

void RegisterToolHosts(void (*ARegisterFormTexts)()) {
    // The initializer of a static local runs once, so later calls do nothing and their argument is
    // ignored.
    static const bool done = [ARegisterFormTexts] {
        RegisterFncClasses();
        RegisterClasses({TSampleMainForm::ClassInfo(), TSampleFramed::ClassInfo(), TSampleSubFramed::ClassInfo(),
                         TdmToolsHost::ClassInfo(), TfrmFncHost::ClassInfo(), TToolsProbe::ClassInfo()});
        ARegisterFormTexts();
        RegisterFormText("TdmToolsHost", ModuleText);
        RegisterFormText("TfrmFncHost", FncHostText);
        return true;
    }();
    (void)done;
}
