// The bookmark panel (declared with the inspector's building blocks, unit VCL.NVKIVO.CV.Types; it
// lives with the views). The input area of the "Bookmark" dialog: a description and the screens
// to capture with it. Saving records a bookmark step and one screenshot step per ticked screen.
#pragma once

#include "inspector/VCL.NV.Layout.h"

class TMemo;
class TNVSRepository;
class TTMSFNCCheckedListBox;

class TNVCVBookmarkPanel : public TNVLayout {
    KIVO_CLASS(TNVCVBookmarkPanel, TNVLayout)
public:
    // Placed in AOwner (a windowed control), which owns every control the panel creates.
    explicit TNVCVBookmarkPanel(TComponent* AOwner);
    ~TNVCVBookmarkPanel() override;

    // Not owned; set once by the controller.
    TNVSRepository* SR() const { return FSupportRepository; }
    void SetSR(TNVSRepository* AValue) { FSupportRepository = AValue; }

    // Empties the description and lists the repository's screens as they are now, none ticked.
    void ResetBookmark();
    // Records the bookmark (the description's lines, each ended by CR LF), then a capture of each
    // ticked screen in list order. A screen the repository no longer knows raises "Form not found";
    // what was recorded before it stays.
    void SaveBookmark();

    TMemo* Memo() const { return FMemo; }
    TTMSFNCCheckedListBox* ScreenList() const { return FScreenList; }
    TNVLayout* DetailArea() const { return FDetailArea; }

private:
    void CreateControls();

    TMemo* FMemo = nullptr;
    TTMSFNCCheckedListBox* FScreenList = nullptr;
    TNVLayout* FDetailArea = nullptr;
    TNVSRepository* FSupportRepository = nullptr;
};
