// The inspector-step detail of the session viewer (unit VCL.NV.CV.InspectLog).
//
// [SECTION] Building
// [SECTION] Showing a step
// [SECTION] Differences
// [SECTION] Popup menus
#include "fnc/TMSFNCCheckBox.h"
#include "fnc/TMSFNCComboBox.h"
#include "fnc/TMSFNCEdit.h"
#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCImage.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCSplitter.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiff.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "vcl/Clipbrd.h"
#include "views/VCL.NV.CV.InspectLog.h"
#include "views/VCL.NV.CV.ScreenDiffMarks.h"

using TNVCVInspectStepDetail = TNVCVInspectLog::TNVCVInspectStepDetail;

// Shows what one inspector step changed, with a before and an after screenshot side by side.
// LoadDetail takes the step, looks up its difference analysis in the session and fills the screen
// list; ShowScreen then loads both images and has AnalysisPass outline the differences on them.
// Choosing another screen goes through ShowScreen again, while ticking a "Diffs?" box redoes just
// that side. One instance serves all inspector rows, so each load must replace everything the step
// before left behind. AssignSession has to come before LoadDetail, or the images stay empty and no
// differences are shown.
KIVO_IMPLEMENT_CLASS(TNVCVInspectStepDetail, "VCL.NV.CV.InspectLog")

// [SECTION] Building

TNVCVInspectStepDetail::TNVCVInspectStepDetail(TTMSFNCPageControlContainer* APageContainer, TComponent* AOwner)
    : TNVLayout(AOwner), FPageContainer(APageContainer), FOwner(AOwner) {
    SetParent(APageContainer);
    CreateControls();
    Hide();
}

// Nothing to free: the controls were created with FOwner as their owner, and the step, the session
// and the analysis are only borrowed.
TNVCVInspectStepDetail::~TNVCVInspectStepDetail() = default;

TNVLayout* TNVCVInspectStepDetail::NewLayout(TWinControl* AParent, TNVControlAlignment AAlign) {
    auto* layout = new TNVLayout(FOwner);
    layout->SetParent(AParent);
    layout->SetAlignment(AAlign);
    return layout;
}

void TNVCVInspectStepDetail::CreateControls() {
    TNVLayout* top = NewLayout(this, TNVControlAlignment::caTop);
    top->SetHeight(32);
    FDetailText = new TTMSFNCHTMLText(FOwner);
    FDetailText->SetParent(top);
    FDetailText->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caClient));
    FCBScreens = new TTMSFNCComboBox(FOwner);
    FCBScreens->SetParent(top);
    FCBScreens->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caRight));
    FCBScreens->SetWidth(200);
    FCBScreens->SetStyle(csDropDownList);
    // Bound while the list is still empty; ShowScreen ignores a change that comes before a step is
    // loaded, because FInspectorStep is null then.
    FCBScreens->OnChange.Bind(this, &TNVCVInspectStepDetail::ScreensChange, "ScreensChange");

    FlytDetailClient = NewLayout(this, TNVControlAlignment::caClient);
    FlytLeftDetail = NewLayout(FlytDetailClient, TNVControlAlignment::caLeft);
    FlytLeftDetail->SetWidth(300);
    FDetailSplit = new TTMSFNCSplitter(FOwner);
    FDetailSplit->SetParent(FlytDetailClient);
    FDetailSplit->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caLeft));
    // The column and the splitter are both aligned left, and such siblings are ordered by their
    // Left. Starting at 300, the column's width, the splitter comes to rest at the column's right
    // edge and not before it.
    FDetailSplit->SetLeft(FlytLeftDetail->Width());
    FlytRightDetail = NewLayout(FlytDetailClient, TNVControlAlignment::caClient);

    CreateColumn(FlytLeftDetail, "Before Image ", FLeftText, FImageBeforeDrawDiffs, FImageBeforeNoiseLevel, FImageBefore, FImagePopMenu);
    CreateColumn(FlytRightDetail, "After Image ", FRightText, FImageAfterDrawDiffs, FImageAfterNoiseLevel, FImageAfter,
                 FImageAfterPopMenu);
}

// Builds one side and hands its controls back through the reference parameters, so the same code
// fills the Before and the After fields. Both sides share their handlers, which tell them apart by
// the sender or by FActiveImage.
void TNVCVInspectStepDetail::CreateColumn(TNVLayout* AColumn, const std::string& ACaption, TTMSFNCHTMLText*& AText,
                                          TTMSFNCCheckBox*& ADrawDiffs, TTMSFNCEdit*& ANoiseLevel, TTMSFNCImage*& AImage,
                                          TNVPopupMenu*& AMenu) {
    AText = new TTMSFNCHTMLText(FOwner);
    AText->SetParent(AColumn);
    AText->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caTop));
    AText->SetHeight(32);
    AText->SetHorizontalTextAlign(gtaTrailing);
    AText->SetAlignWithMargins(true);
    AText->Margins()->SetLeft(0);
    AText->Margins()->SetTop(0);
    AText->Margins()->SetBottom(0);
    AText->Margins()->SetRight(4);
    AText->SetText(ACaption);

    // Ticked from the start, so that the differences show as soon as a screen is opened.
    ADrawDiffs = new TTMSFNCCheckBox(FOwner);
    ADrawDiffs->SetParent(AText);
    ADrawDiffs->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caLeft));
    ADrawDiffs->SetWidth(60);
    ADrawDiffs->SetText("Diffs?");
    ADrawDiffs->SetChecked(true);
    ADrawDiffs->OnChange.Bind(this, &TNVCVInspectStepDetail::DrawDiffsChange, "DrawDiffsChange");
    // Box and noise level appear only once AnalysisPass finds that the screens differ.
    ADrawDiffs->Hide();

    ANoiseLevel = new TTMSFNCEdit(FOwner);
    ANoiseLevel->SetParent(AText);
    ANoiseLevel->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caLeft));
    // The width of the check box, so that the edit lines up to the right of it.
    ANoiseLevel->SetLeft(60);
    ANoiseLevel->SetWidth(32);
    ANoiseLevel->SetEditType(etNumeric);
    // The edit has no change handler: AnalysisPass reads the number when it runs, so a new level
    // takes effect when a screen is shown or the side's box is toggled.
    ANoiseLevel->SetText(std::to_string(DefaultDiffNoiseLevel));
    ANoiseLevel->Hide();

    // Scaled down to the column (keeping its proportions) when larger, so the whole screen is in view.
    AImage = new TTMSFNCImage(FOwner);
    AImage->SetParent(AColumn);
    AImage->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caClient));
    AImage->SetStretch(true);
    AImage->SetShrinkOnly(true);

    AMenu = new TNVPopupMenu(FOwner);
    TNotifyEvent copy;
    copy.Bind(this, &TNVCVInspectStepDetail::CopyActiveImage, "CopyActiveImage");
    AMenu->AddMenuItem("Copy to Clipboard", copy);
    AMenu->OnPopup.Bind(this, &TNVCVInspectStepDetail::ImagePopupOpened, "ImagePopupOpened");
    AImage->SetPopupMenu(AMenu);
}

// [SECTION] Showing a step

void TNVCVInspectStepDetail::LoadDetail(TNVSSessionStepInspector* AInspectorStep) {
    FInspectorStep = AInspectorStep;
    // Cleared first, because without a session the lookup on the next line is skipped and the
    // pointer would still refer to the previous step's analysis.
    FDiffAnalysis = nullptr;
    FDiffAnalyzed = FSession && FSession->StepDiffAnalysis(AInspectorStep->IDGUID(), FDiffAnalysis);
    FDetailText->SetText(AInspectorStep->DispPropertyName() + " :: " + AInspectorStep->DispPropertyPreviousValue() + " --> " +
                         AInspectorStep->DispPropertyValue());

    TNVSSessionScreenDiffList* screens = AInspectorStep->ScreenDiffs();
    FCBScreens->Items()->BeginUpdate();
    FCBScreens->Items()->Clear();
    for (int i = 0; i < screens->Count(); ++i) FCBScreens->Items()->Add(screens->Items(i)->ScreenName());
    FCBScreens->Items()->EndUpdate();

    const std::string path = AInspectorStep->CompDisplayPath();
    // Screen 0 stands when no name matches. With the screens "Form1" and "Form10" and the path
    // "Form10.Button1", both names are prefixes and the later one, index 1, wins. The position in
    // the list decides, not the length of the name.
    int chosen = 0;
    for (int i = 0; i < screens->Count(); ++i)
        if (path.starts_with(screens->Items(i)->ScreenName())) chosen = i;
    // A step without screens has nothing to select, so the images and diff controls of the step
    // shown before are removed here.
    if (screens->Count() == 0) {
        TTMSFNCBitmap none;
        FImageBefore->SetBitmap(&none);
        FImageAfter->SetBitmap(&none);
        ShowDiffControls(false);
        return;
    }
    FCBScreens->SetItemIndex(chosen);
    // Called directly, so that showing the screen does not depend on the combo box raising
    // OnChange for an index set from code.
    ShowScreen(chosen);
}

void TNVCVInspectStepDetail::ShowScreen(int AIndex) {
    // Also covers the combo box's index of -1, when no screen is selected.
    if (!FInspectorStep || AIndex < 0 || AIndex >= FInspectorStep->ScreenDiffs()->Count()) return;
    // Both images are loaded before the analysis pass, because that pass draws its outlines on the
    // images as they are then.
    LoadImage(sdBefore, AIndex);
    LoadImage(sdAfter, AIndex);
    AnalysisPass(AIndex, sdBefore | sdAfter);
}

void TNVCVInspectStepDetail::LoadImage(TSide ASide, int AScreen) {
    const TNVSSessionScreenDiff* pair = FInspectorStep->ScreenDiffs()->Items(AScreen);
    TTMSFNCImage* image = ASide == sdBefore ? FImageBefore : FImageAfter;
    const TGUID& guid = ASide == sdBefore ? pair->BeforeGuid() : pair->AfterGuid();
    TTMSFNCBitmap none;
    // Without a session an empty bitmap replaces the old picture, so no screenshot of another step
    // stays in view.
    image->SetBitmap(FSession ? FSession->BitmapByGuid(guid) : &none);
}

void TNVCVInspectStepDetail::ScreensChange(TObject*) { ShowScreen(FCBScreens->ItemIndex()); }

// [SECTION] Differences

void TNVCVInspectStepDetail::AnalysisPass(int AScreen, int ASides) {
    TNVSScreenDiffInfo* info = nullptr;
    const std::string& name = FInspectorStep->ScreenDiffs()->Items(AScreen)->ScreenName();
    // The analysis is searched by screen name, not by index. The tests run from left to right, so
    // FDiffAnalysis is known to be set before it is used.
    if (!FDiffAnalyzed || !FDiffAnalysis || !FDiffAnalysis->ScreenDiffInfo(name, info)) {
        ShowDiffControls(false);  // nothing known about this screen: no controls left from another
        return;
    }
    if (!ScreenDiffers(*info)) {
        ShowDiffControls(false);
        return;
    }
    ShowDiffControls(true);
    // ASides is a bit set: 1 is before, 2 is after, 3 is both. A side is outlined only when its
    // bit is set and its box is ticked, and each side uses its own noise level.
    if ((ASides & sdBefore) && FImageBeforeDrawDiffs->Checked())
        DrawDiffRects(FImageBefore, DiffRectsAboveNoise(*info, static_cast<int>(FImageBeforeNoiseLevel->IntValue())));
    if ((ASides & sdAfter) && FImageAfterDrawDiffs->Checked())
        DrawDiffRects(FImageAfter, DiffRectsAboveNoise(*info, static_cast<int>(FImageAfterNoiseLevel->IntValue())));
}

void TNVCVInspectStepDetail::ShowDiffControls(bool AShow) {
    // The list type is spelled out because the elements are pointers to two different classes,
    // from which the compiler could not deduce a common type.
    for (TControl* control : std::initializer_list<TControl*>{FImageBeforeDrawDiffs, FImageBeforeNoiseLevel,
                                                              FImageAfterDrawDiffs, FImageAfterNoiseLevel})
        control->SetVisible(AShow);
}

void TNVCVInspectStepDetail::DrawDiffsChange(TObject* ASender) {
    const int screen = FCBScreens->ItemIndex();
    if (!FInspectorStep || screen < 0 || screen >= FInspectorStep->ScreenDiffs()->Count()) return;
    // Only the two boxes are bound to this handler, so a sender that is not the Before box is the
    // After box.
    const TSide side = ASender == FImageBeforeDrawDiffs ? sdBefore : sdAfter;
    // Loading the screenshot again is what takes the outlines away when the box was unticked; when
    // it was ticked, the pass below draws them on the fresh image. The other side keeps its image
    // and outlines.
    LoadImage(side, screen);
    AnalysisPass(screen, side);
}

// [SECTION] Popup menus

void TNVCVInspectStepDetail::ImagePopupOpened(TObject* ASender) {
    auto* menu = static_cast<TNVPopupMenu*>(ASender);
    // Remembers which image the menu was opened on for CopyActiveImage, which both menus share. If
    // it was not an image, the result is null and the copy does nothing.
    FActiveImage = dynamic_cast<TTMSFNCImage*>(menu->PopupComponent());
}

void TNVCVInspectStepDetail::CopyActiveImage(TObject*) {
    if (FActiveImage) Clipboard()->SetAsImage(FActiveImage->Bitmap()->Data());
}
