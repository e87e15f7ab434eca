/*
 * Builds a form around one session viewer page and feeds it the archive being opened. OpenArchive
 * probes the file, loads it into a session the window owns, and lends the viewer a raw pointer to
 * it, so the viewer must let go of a session before that session is freed. The second status bar
 * panel is shared: OpenArchive writes the archive's state there, and later messages from the
 * viewer replace it.
 */
#include "views/VCL.NV.CV.SessionViewerWindow.h"

#include "fnc/TMSFNCButton.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCStatusBar.h"
#include "fnc/TMSFNCTableView.h"
#include "inspector/VCL.NV.Layout.h"
#include "rtl/IOUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionReport.h"
#include "views/VCL.NV.CV.InspectLog.h"

KIVO_IMPLEMENT_CLASS(TNVCVSessionViewerWindow, "VCL.NV.CV.SessionViewerWindow")

namespace {
constexpr int kStepsPanelWidth = 180;
}

TNVCVSessionViewerWindow::TNVCVSessionViewerWindow(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("KIVO Session Viewer");
    SetBounds(80, 60, 1180, 780);
    CreateControls();
}

// The viewer was given a raw pointer to the session, so it is destroyed while that session still
// exists.
TNVCVSessionViewerWindow::~TNVCVSessionViewerWindow() {
    FViewer.reset();
    FSession.reset();
}

void TNVCVSessionViewerWindow::CreateControls() {
    FlytTop = new TNVLayout(this);
    FlytTop->SetParent(this);
    FlytTop->SetAlignment(TNVControlAlignment::caTop);
    FlytTop->SetHeight(32);
    FbtnSaveReport = new TTMSFNCButton(this);
    FbtnSaveReport->SetParent(FlytTop);
    FbtnSaveReport->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caRight));
    FbtnSaveReport->SetWidth(100);
    FbtnSaveReport->SetText("Save report");
    FbtnSaveReport->SetEnabled(false);
    FbtnSaveReport->OnClick.Bind(this, &TNVCVSessionViewerWindow::SaveReportClick, "SaveReportClick");

    FStatusBar = new TTMSFNCStatusBar(this);
    FStatusBar->SetParent(this);
    FStatusBar->SetAlign(alBottom);
    FStatusBar->Panels()->Add()->SetWidth(kStepsPanelWidth);
    FStatusBar->Panels()->Add();
    // Index 1 exists only after both Add calls above; the step count goes into panel 0, which
    // stays empty until an archive is opened.
    FStatusBar->Panels()->Items(1)->SetText("No archive open");

    FPageControl = new TTMSFNCPageControl(this);
    FPageControl->SetParent(this);
    FPageControl->SetAlign(alClient);
    TTMSFNCPageControlPage* page = FPageControl->AddPage("Session");
    page->SetCloseButton(false);
    FViewer = TNVCVLogToolBase::Create<TNVCVInspectLog>(page->Container(), this);
    FViewer->OnStatusMessage.Bind(this, &TNVCVSessionViewerWindow::ViewerStatus, "ViewerStatus");
}

void TNVCVSessionViewerWindow::OpenArchive(const std::string& AArchivePath) {
    // The probe runs outside the try block, so an exception from it reaches the caller unchanged,
    // while one from the session's constructor is rethrown as ESessionReportError. Either way the
    // throw comes before any member changes, because the new session is held in a local until it
    // has loaded.
    const TNVSArchiveState state = ProbeSessionArchive(AArchivePath);
    std::unique_ptr<TNVSSession> session;
    try {
        session = std::make_unique<TNVSSession>(AArchivePath, true);
    } catch (const std::exception& e) {
        throw ESessionReportError("Not a session archive: " + AArchivePath + " (" + e.what() + ")");
    }
    // Detaches the viewer first, since the move assignment below destroys the session it was
    // showing.
    FViewer->AssignSession(nullptr);
    FSession = std::move(session);
    FState = state;
    FViewer->ReportNotes = state.Notes();
    FViewer->AssignSession(FSession.get());
    SetCaption("KIVO Session Viewer - " + TPath::GetFileName(AArchivePath));
    FbtnSaveReport->SetEnabled(true);
    const int steps = FSession->Steps()->Count();
    FStatusBar->Panels()->Items(0)->SetText(std::to_string(steps) + (steps == 1 ? " step" : " steps") + ", read-only");
    const std::string file = TPath::GetFileName(AArchivePath);
    // A finished a.zip gives "Finished session: a.zip"; if it is also damaged, the damage sentence
    // is put in front and the rest kept.
    std::string text = state.Finished ? "Finished session: " + file : "Unfinished session: " + file;
    if (state.Damaged) text = "Damaged archive, read as far as it goes. " + text;
    FStatusBar->Panels()->Items(1)->SetText(text);
    std::string details = AArchivePath;
    for (const std::string& note : state.Notes()) details += "\n" + note;
    FStatusBar->SetHint(details);
    FStatusBar->SetShowHint(true);
}

std::string TNVCVSessionViewerWindow::StatusText() const {
    return FStatusBar->Panels()->Items(0)->Text() + " | " + FStatusBar->Panels()->Items(1)->Text();
}

void TNVCVSessionViewerWindow::SaveReportClick(TObject*) { FViewer->SaveReport(); }

// Overwrites the archive state text, so StatusText then returns the step count with this message
// until another archive is opened.
void TNVCVSessionViewerWindow::ViewerStatus(TObject*, const std::string& AText) { FStatusBar->Panels()->Items(1)->SetText(AText); }
