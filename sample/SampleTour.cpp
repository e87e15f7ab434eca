#include "SampleTour.h"

#include <cstdio>
#include <filesystem>

#include "SentroAccess.h"
#include "frmKivoVCLU.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "session/VCL.NV.SupportSession.h"
#include "vcl/Application.h"
#include "vcl/ComCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"
#include "vcl/Timer.h"

KIVO_IMPLEMENT_CLASS(TSampleTour, "SampleTour")

namespace {

const int TickInterval = 150;
const int InspectorWaitTicks = 10000 / TickInterval;

template <class T>
T* MainPart(const char* AName) {
    auto* c = frmKIVOVCL ? dynamic_cast<T*>(frmKIVOVCL->FindComponent(AName)) : nullptr;
    if (!c) throw Exception(Format("the main form has no %s", AName));
    return c;
}

void ShowPage(const char* AName) { MainPart<TPageControl>("pcWorkSpace")->SetActivePage(MainPart<TTabSheet>(AName)); }

// Steps the tour cannot take in this build say so instead of pretending.
const char* const NotYet = "the tour does not drive this part of the inspector yet";
const char* const NoTool = "the tool is not in this build";

}  // namespace

TSampleTour::TSampleTour(TComponent* AOwner, std::string AShotsDir) : TComponent(AOwner), FShotsDir(std::move(AShotsDir)) {
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(TickInterval);
    FTimer->OnTimer.Bind(this, &TSampleTour::Tick, "Tick");
    BuildSteps();
}

void TSampleTour::Start() {
    if (!FShotsDir.empty()) std::filesystem::create_directories(FShotsDir);
    FTimer->SetEnabled(true);
}

void TSampleTour::Say(const std::string& ALine) {
    FLines.push_back(ALine);
    std::printf("%s\n", ALine.c_str());
    std::fflush(stdout);
}

void TSampleTour::Shot(TForm* AForm, const std::string& AFileName) {
    // An empty window (the inspector before its contents are built) makes no picture worth keeping.
    if (FShotsDir.empty() || !AForm || AForm->ControlCount() == 0) return;
    std::unique_ptr<TBitmap> image = AForm->GetFormImage();
    TFileStream file((std::filesystem::path(FShotsDir) / AFileName).string(), fmCreate);
    image->SaveToStream(&file);
}

std::string TSampleTour::WaitForInspector() {
    if (SentroWindow() && SentroWindow()->Visible()) return {};
    // The start-up component opens it a quarter of a second after start; a person would press the
    // Sentro button when it does not come.
    if (++FWaitTicks == InspectorWaitTicks / 2) MainPart<TButton>("NVKIVOSentro1")->Click();
    if (FWaitTicks >= InspectorWaitTicks) throw Exception("the inspector window did not open");
    return "wait";
}

void TSampleTour::BuildSteps() {
    FSteps = {
        {"the inspector window is open", [this] { return WaitForInspector(); }},
        {"look at the sample's Label page",
         [this] {
             ShowPage("tsLabel");
             Shot(frmKIVOVCL, "sample-label.png");
             Shot(SentroWindow(), "sentro-start.png");
             return std::string();
         }},
        {"press Add Memo on the RT Comps page",
         [this] {
             ShowPage("tsRunTimeComp");
             MainPart<TButton>("btnAddMemo")->Click();
             Shot(frmKIVOVCL, "sample-rtcomps.png");
             return std::string();
         }},
        {"refresh the main form in the inspector's tree", [] { return std::string(NotYet); }},
        {"open the memo's detail tab", [] { return std::string(NotYet); }},
        {"edit the memo's Color in the object inspector", [] { return std::string(NoTool); }},
        {"add a bookmark", [] { return std::string(NotYet); }},
        {"export the SalesData grid", [] { return std::string(NoTool); }},
        {"run a query on the sales database", [] { return std::string(NoTool); }},
        {"open the database browser", [] { return std::string(NoTool); }},
        {"press Button1 on the framed page",
         [this] {
             ShowPage("tsFramed");
             dynamic_cast<TButton*>(MainPart<TComponent>("FramedVCL1")->FindComponent("Button1"))->Click();
             Shot(frmKIVOVCL, "sample-framed.png");
             return std::string();
         }},
        {"look at the SalesData grid",
         [this] {
             ShowPage("tsSalesData");
             Shot(frmKIVOVCL, "sample-salesdata.png");
             return std::string();
         }},
        {"press Alt+F1",
         [] {
             ShowPage("tsRunTimeComp");
             frmKIVOVCL->IsShortCut(32880);
             return std::string();
         }},
        {"close the sample",
         [this] {
             Shot(SentroWindow(), "sentro-end.png");
             frmKIVOVCL->Close();
             return std::string();
         }},
    };
}

void TSampleTour::Tick(TObject*) {
    if (FNext >= FSteps.size()) {
        FTimer->SetEnabled(false);
        return;
    }
    const TStep& step = FSteps[FNext];
    std::string outcome;
    try {
        outcome = step.Run();
    } catch (const Exception& e) {
        ++FNext;
        FFailed = true;
        Say("Tour: \"" + step.Name + "\" failed: " + e.Message);
        return;
    }
    if (outcome == "wait") return;
    ++FNext;
    TNVSSession* session = SentroSession();
    if (session && FArchivePath.empty())
        FArchivePath = std::filesystem::path(session->SessionPath()).replace_extension(".kivosess").string();
    if (!outcome.empty()) {
        Say("Tour: skipped \"" + step.Name + "\": " + outcome);
        return;
    }
    Say("Tour: " + step.Name);
    if (session) session->AddStep("Tour: " + step.Name, false);
}
