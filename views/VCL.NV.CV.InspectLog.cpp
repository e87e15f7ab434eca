// [SECTION] Page
// [SECTION] Poll
// [SECTION] Row details
// [SECTION] Report
#include "views/VCL.NV.CV.InspectLog.h"

#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCImage.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCTableView.h"
#include "fnc/TMSFNCTreeView.h"
#include "fnc/TMSFNCUtils.h"
#include "model/VCL.NV.Logger.h"
#include "rtl/IOUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionReport.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "vcl/Application.h"
#include "vcl/Clipbrd.h"
#include "vcl/StdCtrls.h"
#include "vcl/Timer.h"

// Turns a recorded session into table rows and opens a detail view under a row on demand. A timer
// drives Poll, which adds a row for each step beyond FLastStep and ties the row to its step and to
// the control that can show it. The detail controls are shared by the rows, so BeforeShowDetail
// has to fill the right one each time a row opens, and it may refuse to open. CreateLogUI must run
// before the other methods touch the table or the timer. The report is written from the session
// itself, not from the rows, so clearing the table does not shorten it.
KIVO_IMPLEMENT_CLASS(TNVCVInspectLog, "VCL.NV.CV.InspectLog")

namespace {

void Log(const std::string& AMessage) {
    if (Logger) Logger->Debug(AMessage);
}

// The length the way the display string is measured: in UTF-16 code units.
int TextLength(const std::string& AText) {
    // Counts from the UTF-8 lead bytes and skips continuation bytes (10xxxxxx). The two bytes C3
    // A9 give 1; the four bytes F0 9F 98 80 give 2, because F0 passes both tests and the other
    // three pass neither.
    int length = 0;
    for (const unsigned char c : AText) {
        if ((c & 0xC0) != 0x80) ++length;  // a character starts here
        if (c >= 0xF0) ++length;           // outside the basic plane: two units
    }
    return length;
}

void CopyToClipboard(const TTMSFNCImage* AImage) {
    if (AImage) Clipboard()->SetAsImage(AImage->Bitmap()->Data());
}

}  // namespace

// [SECTION] Page

TNVCVInspectLog::TNVCVInspectLog(TTMSFNCPageControlContainer* APageContainer, TComponent* AOwner)
    : TNVCVLogToolBase(APageContainer, AOwner) {
    FLastStep = 0;
}

// Goes through the weak references, not the plain pointers, because the form may also have freed
// these controls first; Get() is then null and that block is skipped.
TNVCVInspectLog::~TNVCVInspectLog() {
    // The form may outlive the page: nothing it keeps may call back into the page.
    if (TTimer* timer = FTimerRef.Get()) {
        timer->SetEnabled(false);
        timer->OnTimer.Clear();
    }
    if (TTMSFNCTableView* table = FTableRef.Get()) {
        table->OnBeforeItemShowDetailControl.Clear();
        table->OnBeforeItemHideDetailControl.Clear();
    }
    if (TNVPopupMenu* popup = FPopupRef.Get()) {
        popup->OnPopup.Clear();
        // The "Copy to Clipboard" item holds a handler bound to this page as well, so clearing
        // OnPopup alone would not be enough.
        popup->Items()->Clear();
    }
    delete FInspectDetail.Get();
}

TNVCVInspectLog::TNVCVInspectStepDetail* TNVCVInspectLog::InspectDetail() const { return FInspectDetail.Get(); }

void TNVCVInspectLog::CreateLogUI() {
    FTableView = new TTMSFNCTableView(FOwner);
    FTableView->SetParent(FPageContainer);
    FTableView->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caClient));
    FTableView->Header()->SetText("Session");
    FTableView->Interaction()->SetShowFilterButton(true);
    FTableView->SetVerticalScrollBarAlwaysVisible(true);
    FTableView->Interaction()->SetAnimationFactor(1);

    CreateDetailControls();
    FInspectDetail = new TNVCVInspectStepDetail(FPageContainer, FOwner);

    FTimer = new TTimer(FOwner);
    // Stays off until Activate finds a session; a hidden page costs no polling.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(PollInterval);
    FTimer->OnTimer.Bind(this, &TNVCVInspectLog::PollTimer, "PollTimer");
    FTimerRef = FTimer;
    FTableRef = FTableView;
    FPopupRef = FDetailImagePopup;

    FTableView->OnBeforeItemShowDetailControl.Bind(this, &TNVCVInspectLog::BeforeShowDetail, "BeforeShowDetail");
    FTableView->OnBeforeItemHideDetailControl.Bind(this, &TNVCVInspectLog::BeforeHideDetail, "BeforeHideDetail");
}

// Makes one control of each kind for the whole table, hidden and parented to it, so FTableView
// must exist already. What a control shows belongs to the row opened last.
void TNVCVInspectLog::CreateDetailControls() {
    FTextDetail = new TTMSFNCHTMLText(FOwner);
    FTextDetail->SetParent(FTableView);
    FTextDetail->SetVerticalTextAlign(gtaLeading);
    // The full text starts where the row's text does.
    FTextDetail->SetAlignWithMargins(true);
    FTextDetail->Margins()->SetBounds(8, 4, 8, 4);
    FTextDetail->Hide();

    FDetailMemo = new TMemo(FOwner);
    FDetailMemo->SetParent(FTableView);
    FDetailMemo->SetReadOnly(true);
    FDetailMemo->SetWordWrap(false);
    FDetailMemo->SetScrollBars(ssBoth);
    FDetailMemo->Hide();

    FDetailTree = new TTMSFNCTreeView(FOwner);
    FDetailTree->SetParent(FTableView);
    FDetailTree->Hide();

    FDetailImage = new TTMSFNCImage(FOwner);
    FDetailImage->SetParent(FTableView);
    FDetailImage->SetCenter(true);
    FDetailImage->SetAutoSize(true);
    // A screenshot larger than the detail area is shown whole, scaled down.
    FDetailImage->SetStretch(true);
    FDetailImage->SetShrinkOnly(true);
    FDetailImagePopup = new TNVPopupMenu(FOwner);
    TNotifyEvent copy;
    copy.Bind(this, &TNVCVInspectLog::CopyDetailImage, "CopyDetailImage");
    FDetailImagePopup->AddMenuItem("Copy to Clipboard", copy);
    FDetailImagePopup->OnPopup.Bind(this, &TNVCVInspectLog::DetailImagePopupOpened, "DetailImagePopupOpened");
    FDetailImage->SetPopupMenu(FDetailImagePopup);
    FDetailImage->Hide();
}

void TNVCVInspectLog::Activate() {
    if (FSession) FTimer->SetEnabled(true);
}

void TNVCVInspectLog::DeActivate() { FTimer->SetEnabled(false); }

void TNVCVInspectLog::ClearLog(TObject*) {
    // Closes the open detail while its row still exists, then removes the rows. FLastStep is left
    // alone, which is what keeps cleared steps from coming back at the next Poll.
    FTableView->HideDetailControl();
    FTableView->BeginUpdate();
    FTableView->Items()->ClearAndResetID();
    FTableView->EndUpdate();
    FTableView->Footer()->SetText("");
}

void TNVCVInspectLog::AssignSession(TNVSSession* ASession) {
    if (ASession != FSession && FLastStep > 0) {
        // The rows hold the old session's steps, which go with it: start over with the new one.
        ClearLog(nullptr);
        // Without this reset, a change from a session with 5 rows shown to one with 3 steps would
        // leave FLastStep at 5, and Poll would add nothing, since 5 >= 3.
        FLastStep = 0;
    }
    FSession = ASession;
    if (TNVCVInspectStepDetail* detail = InspectDetail()) detail->AssignSession(ASession);
    Poll();
}

// [SECTION] Poll

void TNVCVInspectLog::PollTimer(TObject*) { Poll(); }

// FLastStep is the index of the first step without a row. With FLastStep 3 and 5 steps, the loop
// adds rows for steps 3 and 4 and ends at 5. The count is read once, so steps that arrive
// meanwhile wait for the next poll.
void TNVCVInspectLog::Poll() {
    if (!FSession) return;
    TNVSSessionStepList* steps = FSession->Steps();
    const int count = steps->Count();
    if (FLastStep >= count) return;
    // note: hot path while a session records; touch only the new steps, update the table once.
    FTableView->BeginUpdate();
    try {
        for (; FLastStep < count; ++FLastStep) {
            TNVSSessionStepBase* step = steps->Items(FLastStep);
            TTMSFNCTableViewItem* item = FTableView->AddItem(step->DisplayString());
            // BeforeShowDetail and LoadInfoTree get the step back from here and choose by its
            // class. The row only points at the step, which stays with the session.
            item->SetDataObject(step);
            item->SetDetailControl(DetailControlFor(step));
        }
    } catch (...) {
        // Ends the update before passing the exception on; otherwise the table would be left
        // inside BeginUpdate. FLastStep still names the step that failed, so the next poll tries
        // it again.
        FTableView->EndUpdate();
        throw;
    }
    FTableView->EndUpdate();
    // The early return above ensures that at least one row was added, so this index is not -1.
    const int last = FTableView->Items()->Count() - 1;
    FTableView->ScrollToItem(last);
    FTableView->SelectItem(last);
}

// The choice must match the branches of BeforeShowDetail, which fills the control picked here. A
// new step class with its own view needs an entry in both.
TControl* TNVCVInspectLog::DetailControlFor(const TNVSSessionStepBase* AStep) const {
    if (dynamic_cast<const TNVSSessionScreenShot*>(AStep)) return FDetailImage;
    if (dynamic_cast<const TNVSSessionCompExport*>(AStep)) return FDetailMemo;
    if (dynamic_cast<const TNVSSessionStepInfoTree*>(AStep)) return FDetailTree;
    if (dynamic_cast<const TNVSSessionStepInspector*>(AStep)) return InspectDetail();
    return FTextDetail;  // bookmarks and every other log step
}

// [SECTION] Row details

void TNVCVInspectLog::BeforeShowDetail(TObject*, TTMSFNCTableViewItem* AItem, bool& AAllow) {
    TObject* step = AItem->DataObject();
    TTMSFNCTableViewFooter* footer = FTableView->Footer();
    if (auto* export_ = dynamic_cast<TNVSSessionCompExport*>(step)) {
        footer->SetText(AItem->Text());
        FDetailMemo->SetText(export_->TxtExport());
    } else if (dynamic_cast<TNVSSessionStepInfoTree*>(step)) {
        footer->SetText(AItem->Text());
        // A tree that cannot be loaded keeps the row closed; LoadInfoTree has then replaced the
        // footer text set just above.
        AAllow = LoadInfoTree(AItem);
    } else if (auto* inspector = dynamic_cast<TNVSSessionStepInspector*>(step)) {
        if (TNVCVInspectStepDetail* detail = InspectDetail()) detail->LoadDetail(inspector);
        footer->SetText(inspector->DTSString() + " Path=" + inspector->CompDisplayPath());
    } else if (auto* shot = dynamic_cast<TNVSSessionScreenShot*>(step)) {
        // Without a session the empty bitmap takes the place of the screenshot an earlier row left
        // in the shared image.
        TTMSFNCBitmap none;
        FDetailImage->SetBitmap(FSession ? FSession->BitmapByGuid(shot->BitmapGuid()) : &none);
        footer->SetText(AItem->Text());
    } else if (dynamic_cast<TNVSSessionBookmark*>(step)) {
        // DetailControlFor gives bookmarks the text control like other plain steps, so opening has
        // to be refused here.
        AAllow = false;
    } else {
        FTextDetail->SetText(AItem->Text());
        // A text of 99 units keeps the row closed, one of 100 opens it.
        AAllow = TextLength(AItem->Text()) >= LongTextLength;
    }
}

bool TNVCVInspectLog::LoadInfoTree(TTMSFNCTableViewItem* AItem) {
    // The unchecked cast relies on the caller having tested the step's class.
    auto* step = static_cast<TNVSSessionStepInfoTree*>(AItem->DataObject());
    std::unique_ptr<TStream> stream;
    try {
        // Thrown inside the try so that a missing session ends in the same log line, footer text
        // and false result as an unreadable stream.
        if (!FSession) throw ESessionNoStore("No session");
        TStream* raw = nullptr;
        FSession->InfoStreamByHeader(step->InfoStreamHeader(), raw);
        // Takes ownership as soon as the call returns, so the stream is freed even when loading
        // the tree raises.
        stream.reset(raw);
        FDetailTree->LoadSettingsFromStream(stream.get());
        FDetailTree->ExpandAll();
        return true;
    } catch (const std::exception&) {
        Log("Failed to load info tree from store" + step->InfoStreamHeader()->InfoStreamFileName());
        FTableView->Footer()->SetText("Failed to load tree");
        return false;
    }
}

void TNVCVInspectLog::BeforeHideDetail(TObject*, TTMSFNCTableViewItem*, bool&) {
    FTableView->Footer()->SetText("");
    FDetailImage->Hide();
}

void TNVCVInspectLog::DetailImagePopupOpened(TObject*) { CopyToClipboard(FDetailImage); }

void TNVCVInspectLog::CopyDetailImage(TObject*) { CopyToClipboard(FDetailImage); }

// [SECTION] Report

void TNVCVInspectLog::SaveReport() {
    // A report in progress lets window messages through, so a second click on the button can
    // arrive here; the flag turns it away.
    if (!FSession || FSavingReport) return;
    const std::string archive = FSession->SessionPath();
    // The proposed name sits next to the archive with the extension replaced; a session without a
    // path gets "session.html".
    const std::string proposed = archive.empty() ? std::string("session.html") : TPath::ChangeExtension(archive, ".html");
    TTMSFNCUtils::SaveFile(proposed, "HTML files (*.html)|*.html", [this](const std::string& AFile, bool AResult) {
        if (AResult) SaveReportTo(AFile);
    });
}

bool TNVCVInspectLog::SaveReportTo(const std::string& AFileName) {
    if (!FSession || FSavingReport) return false;
    // Every exit below this line has to reset the flag, or no further report could be saved from
    // this page.
    FSavingReport = true;
    try {
        WriteSessionHtmlReport(*FSession, AFileName, [this](int ADone, int ATotal) {
            // Keeps the window painting through a long session.
            if (ADone % 50 != 0 && ADone != ATotal) return;
            // With 120 steps, the calls for 50, 100 and 120 get this far; the one for 51 returns
            // above.
            StatusMessage("Writing the report: step " + std::to_string(ADone) + " of " + std::to_string(ATotal));
            // Other handlers run inside this call, the poll timer's among them, so the page's
            // state can change while the report is being written.
            Application->ProcessMessages();
        }, ReportNotes);
        StatusMessage("Report saved: " + AFileName);
        FSavingReport = false;
        return true;
    } catch (const std::exception& e) {
        Log(std::string("InspectLog::SaveReport: ") + e.what());
        StatusMessage(std::string("Report not saved: ") + e.what());
        FSavingReport = false;
        return false;
    }
}

void TNVCVInspectLog::StatusMessage(const std::string& AText) {
    if (OnStatusMessage)
        OnStatusMessage(this, AText);
    else
        FTableView->Footer()->SetText(AText);
}
