/*
 * Plays a fixed list of user actions against the sample's main form and the inspector window, one
 * list entry at a time from a timer. Tick runs the entry at FNext. An entry answering "wait" is
 * entered again with FPhase and FWaitTicks kept; any other outcome clears both and moves on.
 * Checks inside an entry throw, and Tick turns that into a reported failure without stopping the
 * tour. Later entries still build on earlier ones: the memo made by one is edited, reverted and
 * exported by others. Screenshots are only queued by an entry and written when the next tick
 * begins.
 */
#include "SampleTour.h"

#include <cstdio>
#include <filesystem>

#include "SentroAccess.h"
#include "data/FDDataSet.h"
#include "dmKivoVCLU.h"
#include "fnc/TMSFNCCheckedListBox.h"
#include "fnc/TMSFNCSplitter.h"
#include "fnc/TMSFNCTaskDialog.h"
#include "fnc/TMSFNCUtils.h"
#include "frmKivoVCLU.h"
#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ChangesList.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"
#include "tools/dataset/VCL.NVKIVO.TI.DataSet.Browser.h"
#include "tools/dataset/VCL.NVKIVO.TI.DataSet.DataGrid.h"
#include "tools/dataset/VCL.NVKIVO.TI.DataSet.Grid.h"
#include "tools/dataset/VCL.NVKIVO.TI.DataSet.Query.h"
#include "vcl/Application.h"
#include "vcl/ComCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"
#include "vcl/Timer.h"
#include "views/VCL.NVKIVO.CV.BookmarkPanel.h"

KIVO_IMPLEMENT_CLASS(TSampleTour, "SampleTour")

namespace {

const int TickInterval = 150;
// Counted in ticks, not milliseconds: 10000 / 150 is 66 in whole numbers, so the limit is about
// 9.9 s of timer time.
const int InspectorWaitTicks = 10000 / TickInterval;
const char* const QuizQuery = "select * from [Multiply_Quiz]";

template <class T>
T* Part(TComponent* AOwner, const char* AOwnerName, const char* AName) {
    // A null owner, an unknown name and a component of another type all end in the same exception,
    // so callers can use the result without a null check.
    auto* c = AOwner ? dynamic_cast<T*>(AOwner->FindComponent(AName)) : nullptr;
    if (!c) throw Exception(Format("%s has no %s", AOwnerName, AName));
    return c;
}
template <class T>
T* MainPart(const char* AName) { return Part<T>(frmKIVOVCL, "the main form", AName); }
template <class T>
T* DataPart(const char* AName) { return Part<T>(dmKIVO, "the data module", AName); }

void ShowPage(const char* AName) { MainPart<TPageControl>("pcWorkSpace")->SetActivePage(MainPart<TTabSheet>(AName)); }

TNVCVSentro* Controller() {
    // Asked for again on each use instead of being kept, so an inspector that has been closed
    // makes the step fail here and leaves no stale pointer behind.
    TNVCVSentro* cv = SentroController();
    if (!cv || !cv->Repository()) throw Exception("the inspector window has no model");
    return cv;
}

// The hash code as decimal text is the key for both the tree (NodeByDBKey) and the detail tabs
// (TabOf). Both lookups have to go through this function to mean the same component.
std::string Key(TComponent* AComponent) { return IntToStr(AComponent->GetHashCode()); }

TTMSFNCTreeViewNode* TreeNodeOf(TComponent* AComponent, const std::string& AWhat) {
    TTMSFNCTreeViewNode* node = nullptr;
    // The null test stands first because Key dereferences the component.
    if (!AComponent || !Controller()->TreeDisp()->NodeByDBKey(Key(AComponent), node))
        throw Exception("the inspector's tree does not show " + AWhat);
    return node;
}

// Opens a popup menu where the pointer is and chooses the entry with that caption.
void ChooseFromPopup(TPopupMenu* AMenu, TControl* AOver, const std::string& ACaption) {
    // Popup is given screen coordinates, a third across the control and a quarter down. Over a
    // control of 300 by 200 that is its point (100, 50).
    const TPoint at = AOver->ClientToScreen(TPoint{AOver->Width() / 3, AOver->Height() / 4});
    AMenu->Popup(at.X, at.Y);
    // The index passed to ChooseShown counts the entries in this list of shown captions. The
    // caption has to match exactly, including case.
    const std::vector<std::string> shown = AMenu->ShownCaptions();
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] == ACaption) return AMenu->ChooseShown(static_cast<int>(i));
    // Close the menu before throwing, otherwise it would stay open while the next steps run.
    AMenu->CloseMenu();
    throw Exception("the menu offers no \"" + ACaption + "\"");
}

// Unfolds the tree down to the component's node and clicks it; answers the detail tab it opened.
TNVCVDetailTab* ClickInTree(TComponent* AComponent, const std::string& AWhat) {
    TNVCVSentro* cv = Controller();
    TTMSFNCTreeViewNode* node = TreeNodeOf(AComponent, AWhat);
    // The node is unfolded into view first and clicked after that. The tab is looked up only after
    // the click, because the click is what opens it.
    cv->TreeDisp()->ExpandToNode(node, true, false);
    cv->TreeDisp()->TV()->ClickNode(node);
    TNVCVDetailTab* tab = cv->TabOf(Key(AComponent));
    if (!tab) throw Exception("clicking " + AWhat + " in the tree opened no detail tab");
    return tab;
}

// The tool of class T on the component's open detail tab; with AClick, its page's tab is clicked.
template <class T>
T* ToolOnTab(TComponent* AComponent, bool AClick) {
    // A null component is treated like a tab that is not open. The first page whose tool casts to
    // T wins.
    TNVCVDetailTab* tab = AComponent ? Controller()->TabOf(Key(AComponent)) : nullptr;
    TTMSFNCPageControl* pages = tab ? tab->TabControl() : nullptr;
    if (!pages) throw Exception("the component's detail tab is not open");
    for (int i = 0; i < pages->PageCount(); ++i)
        if (auto* tool = dynamic_cast<T*>(tab->ToolOfPage(pages->Page(i)))) {
            // Pages and tabs are numbered separately, so the page index is converted first. Steps
            // that poll pass false for AClick on their repeated calls, so they read the tool
            // without clicking its tab each tick.
            if (AClick) pages->ClickTab(pages->PageToTab(i));
            return tool;
        }
    throw Exception(std::string("the detail tab has no ") + T::StaticClassName + " page");
}

TMemo* RuntimeMemo() {
    TMemo* memo = frmKIVOVCL ? frmKIVOVCL->RuntimeMemo() : nullptr;
    if (!memo) throw Exception("there is no memo made by \"Add Memo\"");
    return memo;
}

// Callers take this count before an action and use it afterwards as the index of the first new
// step: with 7 steps before, the new one is Items(7). Without a session the count is 0.
int StepCount() { return SentroSession() ? SentroSession()->Steps()->Count() : 0; }

// Puts a replaceable dialog seam back when the step is done with it, also when it fails.
template <class THandler, class TSet>
struct TSeamGuard {
    // Filled with what the setter returned when the caller installed its own handler, so
    // installing the new one and remembering the previous one happen in a single expression.
    THandler Old;
    TSet Set;
    ~TSeamGuard() { Set(Old); }
};

}  // namespace

TSampleTour::TSampleTour(TComponent* AOwner, std::string AShotsDir) : TComponent(AOwner), FShotsDir(std::move(AShotsDir)) {
    FTimer = new TTimer(this);
    // Kept off until Start, so that nothing runs while the object is still being built.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(TickInterval);
    FTimer->OnTimer.Bind(this, &TSampleTour::Tick, "Tick");
    BuildSteps();
}

void TSampleTour::Start() {
    // An empty directory name means no pictures at all; Shot then queues nothing. A directory that
    // already exists is accepted.
    if (!FShotsDir.empty()) std::filesystem::create_directories(FShotsDir);
    FTimer->SetEnabled(true);
}

void TSampleTour::Say(const std::string& ALine) {
    FLines.push_back(ALine);
    std::printf("%s\n", ALine.c_str());
    // Flushed line by line so that progress shows at once even when standard output is a pipe or a
    // file.
    std::fflush(stdout);
}

void TSampleTour::Shot(TForm* AForm, const std::string& AFileName) {
    // The queue holds a weak reference, because the form may be destroyed before the next tick
    // draws it.
    if (!FShotsDir.empty() && AForm) FPendingShots.push_back({AForm, AFileName});
}

void TSampleTour::TakePendingShots() {
    for (auto& [form, name] : FPendingShots) {
        // An empty window (the inspector before its contents are built) makes no picture worth keeping.
        TForm* f = form.Get();
        // A form that has gone in the meantime gives null here and is skipped like an empty one.
        if (!f || f->ControlCount() == 0) continue;
        std::unique_ptr<TBitmap> image = f->GetFormImage();
        TFileStream file((std::filesystem::path(FShotsDir) / name).string(), fmCreate);
        image->SaveToStream(&file);
    }
    FPendingShots.clear();
}

std::string TSampleTour::WaitForInspector() {
    // Runs once per tick until the window is visible. An inspector that is already open finishes
    // the step on the first call.
    if (SentroWindow() && SentroWindow()->Visible()) return {};
    // The start-up component opens it a quarter of a second after start; a person would press the
    // Sentro button when it does not come.
    if (++FWaitTicks == InspectorWaitTicks / 2) MainPart<TButton>("NVKIVOSentro1")->Click();
    if (FWaitTicks >= InspectorWaitTicks) throw Exception("the inspector window did not open");
    return "wait";
}

std::string TSampleTour::WaitUntil(bool ADone, int ASeconds, const std::string& AWhat) {
    // The caller works out ADone afresh on each tick and passes it in; this method only keeps the
    // count.
    if (ADone) return {};
    // With 150 ms ticks a limit of 30 s is reached on the 200th call, as 200 * 150 = 30000. The
    // timer is off while a step runs, so time spent inside steps is not counted. Tick sets the
    // counter back to 0 between steps.
    if (++FWaitTicks * TickInterval >= ASeconds * 1000)
        throw Exception(Format("%s did not finish within %d s", AWhat.c_str(), ASeconds));
    return "wait";
}

// Right click on the main form's node, "Refresh": the memo made at run time joins the tree.
std::string TSampleTour::RefreshMainForm() {
    TNVCVSentro* cv = Controller();
    TTMSFNCTreeView* tv = cv->TreeDisp()->TV();
    // The hover comes before the menu because ChooseFromPopup opens it at a fixed spot of the
    // tree, not over this node.
    tv->HoverNode(TreeNodeOf(frmKIVOVCL, "the main form"));
    ChooseFromPopup(cv->TreeDisp()->PopupMenu(), tv, "Refresh");
    // Looking the memo up again is the check on the refresh: TreeNodeOf throws if the memo still
    // has no node.
    TTMSFNCTreeViewNode* memo = TreeNodeOf(RuntimeMemo(), "the memo after the refresh");
    cv->TreeDisp()->ExpandToNode(memo, true, false);
    // The splitter beside the tree dragged to the right, so that the longer names show in full.
    for (int i = 0; i < SentroWindow()->ComponentCount(); ++i)
        if (auto* splitter = dynamic_cast<TTMSFNCSplitter*>(SentroWindow()->Components(i));
            splitter && splitter->Parent() == cv->Region("LytMain"))
            splitter->MoveBy(60);
    Shot(SentroWindow(), "sentro-tree.png");
    return {};
}

std::string TSampleTour::OpenMemoTab() {
    // The tab has to be open before ToolOnTab can find the inspector page on it; the following
    // steps rely on it staying open.
    ClickInTree(RuntimeMemo(), "the memo");
    auto* plus = ToolOnTab<TNVKIVOToolInstTObjectInspector>(RuntimeMemo(), true);
    plus->PageControl()->ClickTab(0);  // "Properties"
    return {};
}

// The memo's Color typed into the value column of the object inspector and confirmed.
std::string TSampleTour::EditMemoColor() {
    TMemo* memo = RuntimeMemo();
    auto* plus = ToolOnTab<TNVKIVOToolInstTObjectInspector>(memo, true);
    TTMSFNCObjectInspectorNode* node = plus->OIProperties()->FindNode("Color");
    if (!node) throw Exception("the object inspector shows no Color");
    FColorBefore = node->Text(1);
    // Taken right before the edit, so that the comparison below sees only the steps this edit
    // adds.
    const int steps = StepCount();
    if (!plus->OIProperties()->UpdateNodeValue(node, "clYellow"))
        throw Exception("the object inspector did not take the colour: " + plus->StatusMessage());
    // A successful return from the inspector is not enough: the memo itself must have turned
    // yellow. RevertFromChanges later tests for that same colour.
    if (memo->Color() != clYellow) throw Exception("the memo's colour did not change");
    // Exactly one new step is accepted, and the recorder's step must name the Color property. The
    // null test on Step() has to stay ahead of the call on it.
    if (StepCount() != steps + 1 || !plus->Recorder()->Step() || plus->Recorder()->Step()->PropertyName() != "Color")
        throw Exception("the change was not recorded as an \"Object Inspector Modification\"");
    Shot(SentroWindow(), "sentro-memo.png");
    Shot(frmKIVOVCL, "sample-rtcomps-edited.png");
    return {};
}

// "Changes" on the Object Plus tool bar, the newest row selected, "Revert".
std::string TSampleTour::RevertFromChanges() {
    TMemo* memo = RuntimeMemo();
    auto* plus = ToolOnTab<TNVKIVOToolInstTObjectInspector>(memo, true);
    // Second call, one tick after the revert. Tick writes the queued pictures before it runs the
    // step, so the list is still open when it is drawn and can be closed now.
    if (FPhase == 1) {
        // Its picture taken, the list is closed again.
        if (TForm* window = plus->ChangesList() ? plus->ChangesList()->Window() : nullptr) window->Close();
        return {};
    }
    TTMSFNCToolBarButton* changes = plus->ToolBar()->ButtonByName("Changes");
    if (!changes) throw Exception("the Object Plus tool bar has no \"Changes\"");
    changes->Click();
    TNVKIVOChangesList* list = plus->ChangesList();
    TForm* window = list ? list->Window() : nullptr;
    if (!window || !list->List() || list->List()->Nodes()->Count() == 0) throw Exception("the changes list is empty");
    // Row 0 is taken as the newest change. The check on its text guards against reverting some
    // other property.
    TTMSFNCTreeViewNode* newest = list->List()->Nodes()->Items(0);
    if (newest->Text(1) != "Color") throw Exception("the newest change is \"" + newest->Text(1) + "\", not the Color");
    list->List()->ClickNode(newest);
    TButton* revert = nullptr;
    // The button is found by its caption among the components the window owns.
    for (int i = 0; i < window->ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(window->Components(i)); b && b->Caption() == "Revert") revert = b;
    if (!revert) throw Exception("the changes list has no \"Revert\" button");
    // Counted again here because the revert is itself recorded as a step: with 9 steps before the
    // click there must be 10 after it.
    const int steps = StepCount();
    revert->Click();
    if (memo->Color() == clYellow) throw Exception("the memo is still yellow: " + plus->StatusMessage());
    if (StepCount() != steps + 1) throw Exception("the revert was not recorded");
    Shot(window, "sentro-changes.png");
    // Phase 1 makes the next call take the closing branch above. Returning "wait" without this
    // change would run the revert a second time.
    ++FPhase;
    return "wait";
}

// "Export" on the Object Plus tool bar: the memo as form text and its Plus tree go into the session.
std::string TSampleTour::ExportMemo() {
    auto* plus = ToolOnTab<TNVKIVOToolInstTObjectInspector>(RuntimeMemo(), true);
    TTMSFNCToolBarButton* exportButton = plus->ToolBar()->ButtonByName("Export");
    // Returned, not thrown: Tick prints this text as the reason for skipping, and the tour is not
    // marked as failed.
    if (!exportButton) return "the Object Plus tool offers no export for this component";
    const int steps = StepCount();
    exportButton->Click();
    // More than one new step is allowed here, but the first of them must be the component export.
    // The count is tested first so that Items is not asked for an index past the end.
    if (StepCount() < steps + 1 || !As<TNVSSessionCompExport>(SentroSession()->Steps()->Items(steps)))
        throw Exception("the export added no component export to the session");
    return {};
}

// "Bookmark" on the inspector's tool bar; in its dialog a description, the main form ticked, OK.
std::string TSampleTour::AddBookmark() {
    TNVCVSentro* cv = Controller();
    // Declared before the guard, whose handler refers to it. Locals are destroyed in reverse
    // order, so the handler is replaced while this variable still exists.
    bool shown = false;
    TSeamGuard<TTMSFNCTaskDialogHandler, TTMSFNCTaskDialogHandler (*)(TTMSFNCTaskDialogHandler)> guard{
        TTMSFNCTaskDialog::SetExecuteHandler([&](TTMSFNCTaskDialog* ADialog) {
            shown = true;
            auto* panel = dynamic_cast<TNVCVBookmarkPanel*>(ADialog->InputControl());
            // A dialog without the bookmark panel is cancelled; the step then fails below because
            // no bookmark was recorded.
            if (!panel) return mrCancel;
            panel->Memo()->SetText("Tour: the memo after its colour was changed and reverted");
            // Ticks each row of the screen list, however many there are.
            for (int i = 0; i < panel->ScreenList()->Items()->Count(); ++i) panel->ScreenList()->Items()->Items(i)->SetChecked(true);
            return mrOk;
        }),
        &TTMSFNCTaskDialog::SetExecuteHandler};
    const int steps = StepCount();
    TTMSFNCToolBarButton* bookmark = cv->ToolBar()->ButtonByName("Bookmark");
    if (!bookmark) throw Exception("the inspector's tool bar has no \"Bookmark\"");
    bookmark->Click();
    // Tested straight after the click, so the dialog has to run inside Click and not on a later
    // tick.
    if (!shown) throw Exception("the bookmark dialog did not come up");
    if (StepCount() <= steps || !As<TNVSSessionBookmark>(SentroSession()->Steps()->Items(steps)))
        throw Exception("no bookmark was recorded");
    return {};
}

// The memory table's "DataSet Grid" page, right click on the grid, "Save To CSV", the proposed
// name accepted in the save dialog; once the export is written, the file goes into the session.
std::string TSampleTour::ExportMemTableGrid() {
    auto* table = DataPart<TComponent>("FDMemTable");
    // The export is started once. Later ticks skip this block and only look at the tool's status.
    if (FPhase == 0) {
        ClickInTree(table, "the memory table");
        auto* tool = ToolOnTab<TNVKIVOToolInstTDataSetGrid>(table, true);
        TNVCVDataGrid* grid = tool->DataGrid();
        if (!grid || !grid->Grid() || !grid->PopupMenu()) throw Exception("the DataSet grid has no grid");
        // Goes to the first record before the picture is queued. A tool without a navigator is
        // left where it is.
        if (TBindNavigator* navigator = tool->Navigator()) navigator->BtnClick(nbFirst);
        Shot(SentroWindow(), "sentro-datasetgrid.png");
        // Emptied so that a path found after the menu choice proves the handler ran in this
        // attempt. It is a member because later ticks compare the status with it.
        FExportFile.clear();
        TSeamGuard<TTMSFNCFileDialogHandler, TTMSFNCFileDialogHandler (*)(TTMSFNCFileDialogHandler)> guard{
            TTMSFNCUtils::SetFileDialogHandler([this](const TTMSFNCFileDialogRequest& ARequest, std::string& APath) {
                // Accepts the proposal unchanged by joining its folder and file name, and returns
                // true as if the dialog had been confirmed.
                APath = (std::filesystem::path(ARequest.InitialFolder) / ARequest.FileName).string();
                FExportFile = APath;
                return true;
            }),
            &TTMSFNCUtils::SetFileDialogHandler};
        ChooseFromPopup(grid->PopupMenu(), grid->Grid(), "Save To CSV");
        if (FExportFile.empty()) throw Exception("no save dialog came up");
        ++FPhase;
    }
    // Reached on the first call too, so an export that finishes at once needs no second tick.
    auto* tool = ToolOnTab<TNVKIVOToolInstTDataSetGrid>(table, false);
    const std::string status = tool->StatusMessage();
    // Failure texts are checked before waiting, so a failed export ends the step at once and does
    // not use up the 30 s.
    if (StartsText("Export failed", status) || StartsText("Export cancelled", status)) throw Exception(status);
    // The status must name the very path chosen above, so a message left from another export does
    // not count as done.
    const std::string done = WaitUntil(status == "Exported @ " + FExportFile, 30, "the export");
    if (!done.empty()) return done;

    // The file goes into the session as exported data, so the session viewer shows it as text.
    TMemoryStream stream;
    stream.LoadFromFile(FExportFile);
    std::string text(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    // Drops the three bytes of a UTF-8 byte order mark, if there is one. A file holding nothing
    // else then counts as empty.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (text.empty()) throw Exception("the export wrote an empty file");
    // FNext still points at the running step here, because Tick advances it only after Run
    // returns.
    auto step = std::make_unique<TNVSSessionCompExport>("Tour: " + FSteps[FNext].Name, false);
    step->SetTxtExport(text);
    SentroSession()->StepAdd(std::move(step));
    // Tells Tick that this step has its own session entry, so no plain one is added after it.
    FRecorded = true;
    return {};
}

// The connection's "Query Tool" page: the statement typed into the editor, "Execute", and the
// result awaited (the query runs on the worker; its events arrive on this thread).
std::string TSampleTour::RunQuery() {
    auto* connection = DataPart<TComponent>("FDConnection");
    if (FPhase == 0) {
        ClickInTree(connection, "the connection");
        auto* tool = ToolOnTab<TNVKIVOToolInstTFDConnQuery>(connection, true);
        // The editor must hold the statement before "Execute" is clicked.
        tool->Editor()->SetText(QuizQuery);
        TTMSFNCToolBarButton* execute = tool->ToolBar()->ButtonByName("Execute");
        if (!execute) throw Exception("the query tool has no \"Execute\"");
        execute->Click();
        // Keeps the following ticks from executing the query again while they wait for it.
        ++FPhase;
    }
    auto* tool = ToolOnTab<TNVKIVOToolInstTFDConnQuery>(connection, false);
    const std::string status = tool->StatusMessage();
    // A status that begins with "Exception" ends the wait early, with that status as the failure
    // message.
    if (StartsText("Exception", status)) throw Exception(status);
    TFDQuery* query = tool->Query();
    // Both conditions are needed: the dataset must be open and no execution may still be running
    // before the rows are counted.
    const std::string done = WaitUntil(query->Active() && !query->Executing(), 30, "the query");
    if (!done.empty()) return done;
    if (query->RecordCount() != 12) throw Exception(Format("the query answered %d rows, not 12", query->RecordCount()));
    Shot(SentroWindow(), "sentro-query.png");
    return {};
}

// The connection's "DB Browser" page with its tables and views unfolded.
std::string TSampleTour::OpenBrowser() {
    auto* connection = DataPart<TComponent>("FDConnection");
    ClickInTree(connection, "the connection");
    auto* tool = ToolOnTab<TNVKIVOToolInstTFDConnBrowse>(connection, true);
    TTMSFNCTreeView* tree = tool->TreeView();
    // Level 0 is searched for the "Tables" node. A missing tree and a missing node give the same
    // error, with the tool's status added.
    TTMSFNCTreeViewNode* tables = tree ? tree->FindNodeByText(0, "Tables") : nullptr;
    if (!tables) throw Exception("the database browser lists no tables: " + tool->StatusMessage());
    bool sales = false;
    // SalesInfo must be a direct child of "Tables"; its presence shows that the list was really
    // filled.
    for (int i = 0; i < tables->GetChildCount(); ++i) sales = sales || tables->Nodes()->Items(i)->Text(0) == "SalesInfo";
    if (!sales) throw Exception("the database browser does not list SalesInfo");
    tree->ExpandNode(tables);
    // Views are optional: without such a node the step still succeeds.
    if (TTMSFNCTreeViewNode* views = tree->FindNodeByText(0, "Views")) tree->ExpandNode(views);
    Shot(SentroWindow(), "sentro-browser.png");
    return {};
}

void TSampleTour::BuildSteps() {
    // The order matters. The inspector must be open before the steps that use its tree, Add Memo
    // comes before the steps on the memo, the Color edit before its revert, and closing the main
    // form comes last.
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
        {"refresh the main form in the inspector's tree", [this] { return RefreshMainForm(); }},
        {"open the memo's detail tab", [this] { return OpenMemoTab(); }},
        {"edit the memo's Color in the object inspector", [this] { return EditMemoColor(); }},
        {"revert the Color from the Changes list", [this] { return RevertFromChanges(); }},
        {"export the memo with Object Plus", [this] { return ExportMemo(); }},
        {"add a bookmark", [this] { return AddBookmark(); }},
        {"export the memory table's DataSet grid to CSV", [this] { return ExportMemTableGrid(); }},
        {std::string("run \"") + QuizQuery + "\" in the query tool", [this] { return RunQuery(); }},
        {"open the database browser on the connection", [this] { return OpenBrowser(); }},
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
             // The shortcut code is 32768 for Alt plus 112 for F1, which gives 32880. It goes
             // straight to the form's shortcut handling, with no key message sent.
             frmKIVOVCL->IsShortCut(32880);
             return std::string();
         }},
        {"close the sample",
         [this] {
             frmKIVOVCL->Close();
             return std::string();
         }},
    };
}

void TSampleTour::Tick(TObject*) {
    // All steps are done: write the pictures the last one queued and stay switched off.
    if (FNext >= FSteps.size()) {
        FTimer->SetEnabled(false);
        TakePendingShots();
        return;
    }
    // A step that opens a window or runs a menu must not be entered again from a nested loop.
    FTimer->SetEnabled(false);
    // Must come before the step runs, or the step would change the windows the queued pictures are
    // meant to show.
    TakePendingShots();
    const TStep& step = FSteps[FNext];
    std::string outcome;
    std::string failure;
    try {
        // If Run throws, outcome stays empty and failure holds the message. The Exception handler
        // comes first because its text is in Message.
        outcome = step.Run();
    } catch (const Exception& e) {
        failure = e.Message;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Switched on again before any of the returns below, since each of them relies on another tick
    // coming.
    FTimer->SetEnabled(true);
    if (outcome == "wait" && failure.empty()) return;
    // From here the step is over, whether done, skipped or failed. The per-step state is cleared
    // so that the next one starts from zero.
    ++FNext;
    FWaitTicks = 0;
    FPhase = 0;
    const bool recorded = FRecorded;
    FRecorded = false;
    // Fetched after the step, because the step may have opened or closed the inspector.
    TNVSSession* session = SentroSession();
    // Noted once, the first time a session is seen, so the name is still known after the inspector
    // has gone. Only the extension is replaced: dir/name.tmp would become dir/name.kivosess.
    if (session && FArchivePath.empty())
        FArchivePath = std::filesystem::path(session->SessionPath()).replace_extension(".kivosess").string();
    if (!failure.empty()) {
        FFailed = true;
        Say("Tour: \"" + step.Name + "\" failed: " + failure);
        return;
    }
    if (!outcome.empty()) {
        Say("Tour: skipped \"" + step.Name + "\": " + outcome);
        return;
    }
    Say("Tour: " + step.Name);
    // Only completed steps get here; failed and skipped ones are printed but leave no entry of
    // this kind.
    if (session && !recorded) session->AddStep("Tour: " + step.Name, false);
}
