/*
 * Lets the user describe a bookmark and tick screens, then turns that input into session steps.
 * ResetBookmark fills the list from the repository and SaveBookmark reads it back, so SetSR must
 * come before either. Saving leaves the input as it is; only ResetBookmark empties it.
 */
#include "views/VCL.NVKIVO.CV.BookmarkPanel.h"

#include <memory>

#include "fnc/TMSFNCCheckedListBox.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "session/VCL.NV.SupportSession.h"
#include "vcl/StdCtrls.h"

KIVO_IMPLEMENT_CLASS(TNVCVBookmarkPanel, "VCL.NVKIVO.CV.Types")

TNVCVBookmarkPanel::TNVCVBookmarkPanel(TComponent* AOwner) : TNVLayout(AOwner) {
    // An owner that is not a windowed control leaves the panel without a parent; the child
    // controls are created all the same.
    if (auto* parent = dynamic_cast<TWinControl*>(AOwner)) SetParent(parent);
    CreateControls();
}

TNVCVBookmarkPanel::~TNVCVBookmarkPanel() = default;

void TNVCVBookmarkPanel::CreateControls() {
    FMemo = new TMemo(Owner());
    FMemo->SetParent(this);
    FMemo->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caTop));
    FMemo->SetAlignWithMargins(true);
    FMemo->Margins()->SetLeft(2);
    FMemo->Margins()->SetBottom(2);

    FDetailArea = new TNVLayout(Owner());
    FDetailArea->SetParent(this);
    FDetailArea->SetAlignment(TNVControlAlignment::caClient);

    FScreenList = new TTMSFNCCheckedListBox(Owner());
    FScreenList->SetParent(FDetailArea);
    FScreenList->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caLeft));
    FScreenList->Header()->SetVisible(true);
    FScreenList->Header()->SetText("Screens to Capture");
}

void TNVCVBookmarkPanel::ResetBookmark() {
    FScreenList->Items()->Clear();
    FMemo->Lines()->Clear();
    const std::unique_ptr<TStringList> screens = FSupportRepository->ScreenList();
    FScreenList->BeginUpdate();
    for (int i = 0; i < screens->Count(); ++i) {
        TTMSFNCListBoxItem* item = FScreenList->Items()->Add();
        item->SetText(screens->Strings(i));
        // The data string carries the screen name that SaveBookmark later uses for the lookup and
        // the capture's caption.
        item->SetDataString(screens->Strings(i));
        item->SetChecked(false);
    }
    FScreenList->EndUpdate();
}

void TNVCVBookmarkPanel::SaveBookmark() {
    std::string text;
    // Lines "a" and "b" become "a\r\nb\r\n"; an empty memo gives an empty text, and the bookmark
    // is still recorded.
    for (int i = 0; i < FMemo->Lines()->Count(); ++i) text += FMemo->Lines()->Strings(i) + "\r\n";
    TNVSSession* session = FSupportRepository->Session();
    auto bookmark = std::make_unique<TNVSSessionBookmark>(text);
    session->AddBookmark(std::move(bookmark));
    for (int i = 0; i < FScreenList->Items()->Count(); ++i) {
        const TTMSFNCListBoxItem* item = FScreenList->Items()->Items(i);
        if (!item->Checked()) continue;
        auto shot = std::make_unique<TNVSSessionScreenShot>(item->DataString(), "Img Capture of " + item->DataString(), true);
        // The lookup comes before StepAdd, so if it raises, this screenshot is discarded without
        // becoming a step and the remaining ticked screens are not captured.
        shot->SetBitmapGuid(FSupportRepository->ScreenShot(item->DataString()));
        session->StepAdd(std::move(shot));
    }
}
