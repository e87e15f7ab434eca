// Unit VCL.NV.CV.SessionViewerWindow: the window of the standalone session viewer. It opens a
// session archive read-only (a torn one as far as it goes) and shows it with the session viewer of
// the inspector: the step list and every detail. A "Save report" button writes the HTML report; the
// status bar says what was opened and in what state. Nothing is ever written to the archive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "session/VCL.NV.SupportSessionReport.h"
#include "vcl/Forms.h"

class TNVCVInspectLog;
class TNVLayout;
class TNVSSession;
class TTMSFNCButton;
class TTMSFNCPageControl;
class TTMSFNCStatusBar;

class TNVCVSessionViewerWindow : public TForm {
    KIVO_CLASS(TNVCVSessionViewerWindow, TForm)
public:
    explicit TNVCVSessionViewerWindow(TComponent* AOwner);
    // Frees the viewer page, then the session.
    ~TNVCVSessionViewerWindow() override;

    // Opens the archive and lists its steps. Raises ESessionReportError with a message for the
    // user when the file is missing or is not a session archive; the window then shows nothing.
    void OpenArchive(const std::string& AArchivePath);

    TNVSSession* Session() const { return FSession.get(); }
    TNVCVInspectLog* Viewer() const { return FViewer.get(); }
    TTMSFNCButton* SaveReportButton() const { return FbtnSaveReport; }
    TTMSFNCStatusBar* StatusBar() const { return FStatusBar; }
    // What the status bar says: the steps, then the archive's state (its details in the hint).
    std::string StatusText() const;
    // The archive's state as the viewer found it.
    const TNVSArchiveState& ArchiveState() const { return FState; }

private:
    void CreateControls();
    void SaveReportClick(TObject* ASender);
    void ViewerStatus(TObject* ASender, const std::string& AText);

    TNVLayout* FlytTop = nullptr;
    TTMSFNCButton* FbtnSaveReport = nullptr;
    TTMSFNCPageControl* FPageControl = nullptr;
    TTMSFNCStatusBar* FStatusBar = nullptr;
    TNVSArchiveState FState;
    std::unique_ptr<TNVSSession> FSession;   // declared before the viewer, which goes first
    std::unique_ptr<TNVCVInspectLog> FViewer;
};
