/*
 * Builds and removes the surroundings of a tool test: a temporary directory, the inspected hosts,
 * and a window with the layout for the inspector's pane. SetUp makes the hosts, Build then creates
 * the repository and the pane over them, and Open finds a component's entry and shows it in a new
 * tab. Tabs refer to repository entries and the pane sits on the window's layout, so they are
 * released in the reverse direction.
 */
#include "ToolsFixture.h"

#include <cstdlib>

#include "EmbeddedFormTexts_kivo_tools_tests.h"

#include "model/VCL.NV.Logger.h"
#include "model/VCL.NV.SupportProvider.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "rtl/IOUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "tools/VCL.NVKIVO.Tools.h"
#include "vcl/Application.h"

namespace tools_test {

void ToolsFixture::SetUpTestSuite() { RegisterToolHosts(&RegisterEmbeddedFormTexts_kivo_tools_tests); }

void ToolsFixture::SetUp() {
    FTmp.emplace("kivo-tools");
    TempDir = FTmp->Path();
    { TNVKIVOTransformClasses drain; }

    Module = new TdmToolsHost(Application);
    // C++ does not call this after a constructor by itself, so both hosts get the call here.
    Module->AfterConstruction();
    Host = new TSampleMainForm(Application);
    Host->AfterConstruction();
    Host->Show();
    Window = TForm::CreateNew(Application);
    Window->SetName(TNVSProvider::InspectorFormName);
    Window->SetBounds(0, 0, 1000, 700);
    Layout = new TNVLayout(Window);
    Layout->SetParent(Window);
    Layout->SetAlignment(TNVControlAlignment::caClient);
    TakeLog();
}

void ToolsFixture::TearDown() {
    // Pane, tabs and repository go before the forms they refer to. After FinishSession they are
    // already empty and the resets do nothing.
    Pane.reset();
    Tabs.clear();
    Repository.reset();
    for (TComponent* c : {static_cast<TComponent*>(Window), static_cast<TComponent*>(Host), static_cast<TComponent*>(Module)})
        delete c;
    { TNVKIVOTransformClasses drain; }
    FTmp.reset();
}

void ToolsFixture::Build() {
    for (const TUnitInit* unit : KivoToolUnits()) unit->Initialize();  // as the program's start-up
    Repository = std::make_unique<TNVSRepository>();
    Pane = std::make_unique<TNVCVDetailPane>(Layout, Window);
    Pane->SetSR(Repository.get());
}

TNVCVDetailTab* ToolsFixture::Open(TComponent* AComponent) {
    TNVSupportRepoCompRef* item = ItemOf(AComponent);
    if (!item) return nullptr;
    // Tabs owns the tab; the pane receives a plain pointer.
    Tabs.push_back(std::make_unique<TNVCVDetailTab>(item, nullptr));
    Pane->AddSupPage(Tabs.back().get());
    return Tabs.back().get();
}

TNVSupportRepoCompRef* ToolsFixture::ItemOf(TComponent* AComponent) const {
    if (AComponent == Application) return Repository->AppRef();
    for (TNVSRepoRoot* root : Repository->Roots()) {
        // A root is an entry itself, so it is compared before its items are searched by hash code.
        if (root->AppComponent() == AComponent) return root;
        if (TNVSupportRepoCompRef* item = root->FindItem(AComponent->GetHashCode())) return item;
    }
    return nullptr;
}

std::vector<std::string> ToolsFixture::PageCaptions(TNVCVDetailTab* ATab) {
    std::vector<std::string> captions;
    for (int i = 0; i < ATab->TabControl()->PageCount(); ++i) captions.push_back(ATab->TabControl()->Page(i)->Text());
    return captions;
}

void ToolsFixture::Snapshot(TNVCVDetailTab* ATab, const std::string& ACaption, const std::string& AFileName) {
    Pane->ActivatePage(ATab->TabItem());
    for (int i = 0; i < ATab->TabControl()->PageCount(); ++i)
        if (ATab->TabControl()->Page(i)->Text() == ACaption) ATab->TabControl()->SetActivePageIndex(i);
    Window->Show();
    Window->GetFormImage()->SaveToFile(TestOutputDir() + "/" + AFileName);
}

std::string ToolsFixture::FinishSession() {
    // Copied first, since the session goes with the repository.
    std::string path = Repository->Session()->SessionPath();
    Pane.reset();
    Tabs.clear();
    Repository.reset();
    // Swaps the nine-character ending: "/tmp/a.kivoinsp" becomes "/tmp/a.kivosess". If no such
    // file exists, the original path is returned.
    const std::string finished = path.substr(0, path.size() - std::string(".kivoinsp").size()) + ".kivosess";
    return TFile::Exists(finished) ? finished : path;
}

std::vector<std::string> ToolsFixture::TakeLog() {
    std::vector<std::string> lines;
    if (auto* logger = dynamic_cast<TNVLogger*>(Logger.get())) {
        // Delivers pending messages first, so the queue read below includes them.
        logger->DeliverNow();
        for (auto& m : logger->LogQueue()) lines.push_back(m->Msg);
    }
    return lines;
}

}  // namespace tools_test
