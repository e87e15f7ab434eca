// Unit VCL.NV.CV.InspectLog: the session viewer, the "Session" page of the log panel (and the whole
// window of the standalone viewer program). One table row per session step, newest at the bottom,
// added by a poll of the session twice a second while the page is active; a row opens the step's
// detail: a screenshot, a component's text export, an exported tree, the before/after screens of a
// property change with their differences outlined, or the full text of a long log line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "inspector/VCL.NV.PopupMenu.h"
#include "inspector/VCL.NVKIVO.CV.Types.h"

class TMemo;
class TTimer;
class TTMSFNCCheckBox;
class TTMSFNCComboBox;
class TTMSFNCEdit;
class TTMSFNCHTMLText;
class TTMSFNCImage;
class TTMSFNCSplitter;
class TTMSFNCTableView;
class TTMSFNCTableViewItem;
class TTMSFNCTreeView;
class TNVSSession;
class TNVSSessionStepBase;
class TNVSSessionStepInspector;
class TNVStepDiffAnalysis;

// A short text for the user about an operation of the page (a report written or not).
KIVO_EVENT_TYPE(TNVCVStatusMessageEvent, TObject*, const std::string&);

class TNVCVInspectLog : public TNVCVLogToolBase {
    KIVO_CLASS(TNVCVInspectLog, TNVCVLogToolBase)
public:
    class TNVCVInspectStepDetail;

    static constexpr int PollInterval = 500;
    // Log lines shorter than this (display string, mark-up included) have no detail to open.
    static constexpr int LongTextLength = 100;

    TNVCVInspectLog(TTMSFNCPageControlContainer* APageContainer, TComponent* AOwner);
    // Frees the inspector-step detail view; the other controls belong to the form.
    ~TNVCVInspectLog() override;

    // The table, the four plain detail controls, the inspector-step detail view and the poll timer.
    void CreateLogUI() override;
    // Starts the poll when a session is assigned; DeActivate stops it.
    void Activate() override;
    void DeActivate() override;
    // Removes every row. Steps already seen do not come back; later ones are added as they arrive.
    void ClearLog(TObject* Sender) override;

    // Shows this session (nullptr: none) and polls it once at once. Another session than the one
    // shown starts the table over.
    void AssignSession(TNVSSession* ASession);
    TNVSSession* Session() const { return FSession; }
    // Turns the steps added since the last poll into rows (one table update), then scrolls to the
    // last row and selects it.
    void Poll();
    // Asks for a file and writes the session's HTML report there; the status says where, or why not.
    void SaveReport();
    // Writes the report to AFileName; false (status and log say why) when it could not be written.
    bool SaveReportTo(const std::string& AFileName);

    // Where the page's status texts go; the table's footer when not set.
    TNVCVStatusMessageEvent OnStatusMessage;
    // What the report says under its title (a session read from a damaged archive says so).
    std::vector<std::string> ReportNotes;

    TTMSFNCTableView* TableView() const { return FTableView; }
    TTimer* Timer() const { return FTimer; }
    int LastStep() const { return FLastStep; }
    TTMSFNCHTMLText* TextDetail() const { return FTextDetail; }
    TMemo* DetailMemo() const { return FDetailMemo; }
    TTMSFNCTreeView* DetailTree() const { return FDetailTree; }
    TTMSFNCImage* DetailImage() const { return FDetailImage; }
    TNVPopupMenu* DetailImagePopup() const { return FDetailImagePopup; }
    TNVCVInspectStepDetail* InspectDetail() const;

private:
    void CreateDetailControls();
    void PollTimer(TObject* ASender);
    TControl* DetailControlFor(const TNVSSessionStepBase* AStep) const;
    void BeforeShowDetail(TObject* ASender, TTMSFNCTableViewItem* AItem, bool& AAllow);
    void BeforeHideDetail(TObject* ASender, TTMSFNCTableViewItem* AItem, bool& AAllow);
    bool LoadInfoTree(TTMSFNCTableViewItem* AItem);
    void DetailImagePopupOpened(TObject* ASender);
    void CopyDetailImage(TObject* ASender);
    void StatusMessage(const std::string& AText);

    TTMSFNCTableView* FTableView = nullptr;
    int FLastStep = 0;
    TNVSSession* FSession = nullptr;  // not owned
    TTimer* FTimer = nullptr;
    TTMSFNCHTMLText* FTextDetail = nullptr;
    TMemo* FDetailMemo = nullptr;
    TTMSFNCTreeView* FDetailTree = nullptr;
    TTMSFNCImage* FDetailImage = nullptr;
    TNVPopupMenu* FDetailImagePopup = nullptr;
    TWeakRef<TNVCVInspectStepDetail> FInspectDetail;  // owned by the page; the form may free it first
    // The controls that call back into the page, for the destructor: the form may outlive the page.
    TWeakRef<TTimer> FTimerRef;
    TWeakRef<TTMSFNCTableView> FTableRef;
    TWeakRef<TNVPopupMenu> FPopupRef;
    bool FSavingReport = false;
};

// The detail of an inspector step: the change on top, a choice of screen, and the before and after
// screenshots of that screen side by side, each with its "Diffs?" box and noise level.
class TNVCVInspectLog::TNVCVInspectStepDetail : public TNVLayout {
    KIVO_CLASS(TNVCVInspectStepDetail, TNVLayout)
public:
    // A layout owned by AOwner in the page container, with its controls; hidden.
    TNVCVInspectStepDetail(TTMSFNCPageControlContainer* APageContainer, TComponent* AOwner);
    ~TNVCVInspectStepDetail() override;

    void AssignSession(TNVSSession* ASession) { FSession = ASession; }
    // Shows the step: its change, its screens, and the screen whose name the component path starts
    // with (the last such; the first screen when none). An unreadable analysis entry raises.
    void LoadDetail(TNVSSessionStepInspector* AInspectorStep);
    // Shows screen AIndex of the step with the differences the analysis records for it.
    void ShowScreen(int AIndex);

    TTMSFNCHTMLText* DetailText() const { return FDetailText; }
    TTMSFNCComboBox* Screens() const { return FCBScreens; }
    TTMSFNCImage* ImageBefore() const { return FImageBefore; }
    TTMSFNCImage* ImageAfter() const { return FImageAfter; }
    TTMSFNCImage* ActiveImage() const { return FActiveImage; }
    TNVPopupMenu* ImageBeforePopup() const { return FImagePopMenu; }
    TNVPopupMenu* ImageAfterPopup() const { return FImageAfterPopMenu; }
    TTMSFNCCheckBox* BeforeDrawDiffs() const { return FImageBeforeDrawDiffs; }
    TTMSFNCCheckBox* AfterDrawDiffs() const { return FImageAfterDrawDiffs; }
    TTMSFNCEdit* BeforeNoiseLevel() const { return FImageBeforeNoiseLevel; }
    TTMSFNCEdit* AfterNoiseLevel() const { return FImageAfterNoiseLevel; }
    TTMSFNCSplitter* Splitter() const { return FDetailSplit; }
    TNVSSessionStepInspector* InspectorStep() const { return FInspectorStep; }
    bool DiffAnalyzed() const { return FDiffAnalyzed; }

private:
    enum TSide { sdBefore = 1, sdAfter = 2 };
    void CreateControls();
    TNVLayout* NewLayout(TWinControl* AParent, TNVControlAlignment AAlign);
    void CreateColumn(TNVLayout* AColumn, const std::string& ACaption, TTMSFNCHTMLText*& AText, TTMSFNCCheckBox*& ADrawDiffs,
                      TTMSFNCEdit*& ANoiseLevel, TTMSFNCImage*& AImage, TNVPopupMenu*& AMenu);
    void ScreensChange(TObject* ASender);
    void DrawDiffsChange(TObject* ASender);
    void LoadImage(TSide ASide, int AScreen);
    // For the screen shown: shows the diff controls when the analysis says the screens differ and
    // outlines, on each side in ASides whose box is ticked, the regions above that side's noise level.
    void AnalysisPass(int AScreen, int ASides);
    void ShowDiffControls(bool AShow);
    void ImagePopupOpened(TObject* ASender);
    void CopyActiveImage(TObject* ASender);

    TTMSFNCPageControlContainer* FPageContainer;
    TComponent* FOwner;
    TTMSFNCHTMLText* FDetailText = nullptr;
    TTMSFNCComboBox* FCBScreens = nullptr;
    TTMSFNCHTMLText* FLeftText = nullptr;
    TTMSFNCHTMLText* FRightText = nullptr;
    TTMSFNCImage* FImageBefore = nullptr;
    TTMSFNCImage* FImageAfter = nullptr;
    TTMSFNCImage* FActiveImage = nullptr;
    TTMSFNCSplitter* FDetailSplit = nullptr;
    TNVSSessionStepInspector* FInspectorStep = nullptr;  // owned by the session
    TNVSSession* FSession = nullptr;
    TNVPopupMenu* FImagePopMenu = nullptr;
    TNVPopupMenu* FImageAfterPopMenu = nullptr;
    TNVStepDiffAnalysis* FDiffAnalysis = nullptr;  // owned by the session's cache
    bool FDiffAnalyzed = false;
    TNVLayout* FlytDetailClient = nullptr;
    TNVLayout* FlytLeftDetail = nullptr;
    TNVLayout* FlytRightDetail = nullptr;
    TTMSFNCCheckBox* FImageBeforeDrawDiffs = nullptr;
    TTMSFNCCheckBox* FImageAfterDrawDiffs = nullptr;
    TTMSFNCEdit* FImageBeforeNoiseLevel = nullptr;
    TTMSFNCEdit* FImageAfterNoiseLevel = nullptr;
};
