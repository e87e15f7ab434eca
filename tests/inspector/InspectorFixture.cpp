/*
 * Builds a small host program inside the test process and takes it down again after each test. The
 * host form and data module are read from the texts below, which are registered once per suite,
 * before the first SetUp constructs them. Tests attach tools through transforms, then build the
 * repository, which turns the transforms into descriptors on its items. A descriptor creates its
 * tool instance when a page asks for it, and its behaviour value decides whether and where that
 * fails. TearDown frees things in dependency order, starting with the repository.
 */
#include <memory>

#include "InspectorFixture.h"

#include <algorithm>
#include <cstdlib>

#include "model/VCL.NV.Logger.h"
#include "model/VCL.NV.SupportProvider.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "rtl/Streaming.h"
#include "vcl/Application.h"
#include "vcl/StdCtrls.h"

namespace inspector_test {

// [SECTION] Host form and data module
// [SECTION] Test tools
// [SECTION] Fixture

// [SECTION] Host form and data module

namespace {
// The form owns everything it reads, so FindComponent also finds the buttons inside pnlTop. The
// label without a name cannot be found that way. The timers are disabled so that no timer event
// disturbs a test.
const char* const HostText = R"(object frmInspHost: TfrmInspHost
  Left = 40
  Top = 40
  Caption = 'Inspector host'
  ClientWidth = 480
  ClientHeight = 320
  object pnlTop: TPanel
    Align = alTop
    Height = 80
    Caption = ''
    object btnOk: TButton
      Left = 8
      Top = 8
      Caption = 'OK'
    end
    object btnCancel: TButton
      Left = 96
      Top = 8
      Caption = 'Cancel'
    end
    object TLabel
      Left = 200
      Top = 12
      Caption = 'nameless'
    end
  end
  object edtName: TEdit
    Left = 8
    Top = 100
    Text = 'edit me'
  end
  object tmrHost: TTimer
    Enabled = False
  end
end
)";

const char* const ModuleText = R"(object dmInspHost: TdmInspHost
  object tmrModule: TTimer
    Enabled = False
  end
end
)";
}  // namespace

// Reads the components from the text registered for this class, stopping at TForm. The text must
// therefore be registered before the first instance is made.
TfrmInspHost::TfrmInspHost(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }
TdmInspHost::TdmInspHost(TComponent* AOwner) : TDataModule(AOwner) {
    InitInheritedComponent(this, TDataModule::ClassInfo());
}
KIVO_IMPLEMENT_CLASS(TfrmInspHost, "Test.Inspector")
KIVO_IMPLEMENT_CLASS(TdmInspHost, "Test.Inspector")

// [SECTION] Test tools

KIVO_IMPLEMENT_CLASS(TTestInspectTool, "Test.Inspector")
KIVO_IMPLEMENT_CLASS(TTestPlainTool, "Test.Inspector")
KIVO_IMPLEMENT_CLASS(TTestToolInstance, "Test.Inspector")
KIVO_IMPLEMENT_CLASS(TTxTestTools, "Test.Inspector")

std::unique_ptr<TNVKIVOPluginToolInstance> TTestInspectTool::InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) {
    // FailsInInit takes the default branch as well: its instance is created normally and throws
    // later, in InitToolInstance.
    switch (Behaviour) {
        case TToolBehaviour::FailsInInitToolUI: throw EConvertError("descriptor cannot build " + Caption);
        case TToolBehaviour::ReturnsNothing: return nullptr;
        default: return TNVCVToolInstance::Create<TTestToolInstance>(this, AInspectorCVInfo);
    }
}

TTestToolInstance::TTestToolInstance(TNVSInspectToolBase* AToolInfo, TNVKIVOInspectorCVInfo* AInspectorCVInfo)
    : TNVKIVOPluginToolInstance(AToolInfo, AInspectorCVInfo) {
    // The cast holds because only TTestInspectTool creates this class. Caption and behaviour are
    // copied, so DisplayName keeps working when a reload has freed the descriptor.
    auto* tool = static_cast<TTestInspectTool*>(AToolInfo);
    FCaption = tool->Caption;
    FBehaviour = tool->Behaviour;
}

void TTestToolInstance::InitToolInstance() {
    ToolBar()->NewButton("Refresh");
    ToolBar()->HelpLinkSet(SentroHelpLink("/sentro/inspectors/test-tool.html"));
    auto* label = new TLabel(Owner());
    label->SetParent(ToolArea());
    label->SetLeft(8);
    label->SetTop(8);
    label->SetCaption("Inspecting " + ToolInfo()->RefComp()->AppCompRestorePath());
    // Thrown after the controls were added and before "Ready" is set, so a failing tool leaves a
    // filled page but never reports that it is ready.
    if (FBehaviour == TToolBehaviour::FailsInInit) throw EConvertError("tool cannot start");
    StatusMessageSet("Ready");
}

// [SECTION] Fixture

void InspectorFixture::SetUpTestSuite() {
    RegisterFncClasses();
    RegisterClasses({TfrmInspHost::ClassInfo(), TdmInspHost::ClassInfo()});
    RegisterFormText("TfrmInspHost", HostText);
    RegisterFormText("TdmInspHost", ModuleText);
}

void InspectorFixture::SetUp() {
    FTmp.emplace("kivo-inspector");
    TempDir = FTmp->Path();
    { TNVKIVOTransformClasses drain; }  // nothing left over from other tests

    Module = new TdmInspHost(Application);
    // A separate call, because it may run only when the constructor has finished.
    Module->AfterConstruction();
    Host = new TfrmInspHost(Application);
    Host->AfterConstruction();
    Host->Show();
    NewWindow();
    TakeLog();
}

void InspectorFixture::NewWindow() {
    // Window is null on the first call, and deleting null does nothing. Later calls free the old
    // layout along with the window that owns it, so both pointers are set anew below.
    delete Window;
    Window = TForm::CreateNew(Application);
    Window->SetName(TNVSProvider::InspectorFormName);
    Window->SetBounds(0, 0, 960, 720);
    Layout = new TNVLayout(Window);
    Layout->SetParent(Window);
    Layout->SetAlignment(TNVControlAlignment::caClient);
}

void InspectorFixture::TearDown() {
    // The repository refers to the components, so it goes before they are deleted.
    Repository.reset();
    // the window first, as the application frees it before the host's forms
    for (TComponent* c : {static_cast<TComponent*>(Window), static_cast<TComponent*>(Host), static_cast<TComponent*>(Module)})
        delete c;
    { TNVKIVOTransformClasses drain; }
    FTmp.reset();
}

void InspectorFixture::AddTools(TClass AClass, TTxTestTools::TMake AMake) {
    PluginRegistry()->AddTransform(std::make_unique<TTxTestTools>(AClass, std::move(AMake)));
}

void InspectorFixture::AddStandardTools() {
    AddTools(TApplication::ClassInfo(), [](TNVSupportRepoCompRef* AItem) {
        AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "App Info"));
    });
    AddTools(TComponent::ClassInfo(), [](TNVSupportRepoCompRef* AItem) {
        AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "Object Plus"));
    });
}

TNVSRepository& InspectorFixture::BuildRepository() {
    Repository = std::make_unique<TNVSRepository>();
    return *Repository;
}

TNVSupportRepoCompRef* InspectorFixture::ItemOf(TComponent* AComponent) const {
    // The application is not part of a root, so it is answered first. Otherwise a root is compared
    // directly and its contents are searched by hash code. The result is null if no root knows the
    // component.
    if (AComponent == Application) return Repository->AppRef();
    for (TNVSRepoRoot* root : Repository->Roots()) {
        if (root->AppComponent() == AComponent) return root;
        if (TNVSupportRepoCompRef* item = root->FindItem(AComponent->GetHashCode())) return item;
    }
    return nullptr;
}

std::vector<std::string> InspectorFixture::TakeLog() {
    std::vector<std::string> lines;
    if (auto* logger = dynamic_cast<TNVLogger*>(Logger.get())) {
        logger->SetLogReceiver({});  // the lines come here, not to a debug-log page of the window
        // Delivers the waiting lines before the queue is read, so that those just written are
        // included. With another kind of logger the result is empty.
        logger->DeliverNow();
        for (auto& m : logger->LogQueue()) lines.push_back(m->Msg);
    }
    return lines;
}

// Compares whole lines, so a test must give the exact text, including double spaces as in "close
// page  3".
int InspectorFixture::Count(const std::vector<std::string>& ALines, const std::string& ALine) {
    return static_cast<int>(std::count(ALines.begin(), ALines.end(), ALine));
}

}  // namespace inspector_test
