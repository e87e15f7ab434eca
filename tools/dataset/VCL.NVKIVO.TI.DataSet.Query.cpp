/*
 * Runs typed SQL on the inspected connection and shows the outcome. The connection transform
 * attaches the descriptors, and the query descriptor creates a page that holds an editor, a grid
 * and its own query. Execute copies the text into the query and starts it; the query's events then
 * drive the page, detaching the grid and disabling the button beforehand, and restoring the button
 * on completion or error. FErrorShown lets the error event tell Execute that a message is already
 * on the status bar.
 */
#include "VCL.NVKIVO.TI.DataSet.Query.h"

#include <cmath>

#include "VCL.NVKIVO.TI.DataSet.Browser.h"
#include "VCL.NVKIVO.TI.DataSet.DataGrid.h"
#include "VCL.NVKIVO.TI.DataSet.Support.h"
#include "data/FDDataSet.h"
#include "fnc/TMSFNCSplitter.h"
#include "fnc/TMSFNCUtils.h"
#include "inspector/VCL.NV.Layout.h"
#include "rtl/SysUtils.h"
#include "vcl/StdCtrls.h"

// [SECTION] Transform and descriptor
// [SECTION] Building
// [SECTION] Executing
// [SECTION] Query events

using namespace nvkivo_dataset;

KIVO_IMPLEMENT_CLASS(TNVKIVOTxTFDConnection, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVKIVOInspTFDConnQuery, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVKIVOToolInstTFDConnQuery, "VCL.NVKIVO.TI.DataSet")

// [SECTION] Transform and descriptor

TNVKIVOTxTFDConnection::TNVKIVOTxTFDConnection() : TNVKIVOPluginTransform(TFDConnection::ClassInfo()) {}

void TNVKIVOTxTFDConnection::DoTransform() {
    FRepoComponent->ToolAdd(std::make_unique<TNVKIVOInspTFDConnQuery>(FRepoComponent));
    FRepoComponent->ToolAdd(std::make_unique<TNVKIVOInspTFDConnBrowse>(FRepoComponent));
}

std::unique_ptr<TNVKIVOPluginToolInstance> TNVKIVOInspTFDConnQuery::InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) {
    return TNVCVToolInstance::Create<TNVKIVOToolInstTFDConnQuery>(this, AInspectorCVInfo);
}

// [SECTION] Building

TNVKIVOToolInstTFDConnQuery::~TNVKIVOToolInstTFDConnQuery() {
    // The grid is released first because it may still be attached to the query.
    FDG.reset();
    FQuery.reset();  // stops a command that is still running and waits for its worker
}

void TNVKIVOToolInstTFDConnQuery::InitToolInstance() {
    TNVCVToolPageStatusMessage status = StatusMessageProc();

    auto* editorArea = new TNVLayout(Owner());
    editorArea->SetParent(ToolArea());
    editorArea->SetAlignment(TNVControlAlignment::caTop);
    editorArea->SetHeight(250);
    auto* splitter = new TTMSFNCSplitter(Owner());
    splitter->SetParent(ToolArea());
    splitter->SetAlign(alTop);
    // Controls aligned to the top are stacked by their Top value, so starting at the editor's
    // lower edge puts the splitter beneath it.
    splitter->SetTop(editorArea->Top() + editorArea->Height());
    splitter->SetHeight(6);
    splitter->SetCursor(crVSplit);
    auto* gridArea = new TNVLayout(Owner());
    gridArea->SetParent(ToolArea());
    gridArea->SetAlignment(TNVControlAlignment::caClient);

    ToolBar()->NewButton("Execute", Handler(this, &TNVKIVOToolInstTFDConnQuery::ExecuteClick, "ExecuteClick"));
    ToolBar()->HelpLinkSet(SentroHelpLink("/sentro/inspectors/query-sql.html"));

    auto* memo = new TMemo(Owner());
    memoQuery = memo;
    memo->SetParent(editorArea);
    memo->SetAlign(alClient);
    memo->SetText("select 1, 2, 3");
    memo->Font()->SetName("Consolas");
    // The size follows the screen scale, rounded to a whole number: a scale of 1.25 gives 15, and
    // 1.5 gives 18.
    memo->Font()->SetSize(static_cast<int>(std::lround(TTMSFNCUtils::GetDPIScale(memo) * 12)));

    FDG = std::make_unique<TNVCVDataGrid>(gridArea, status);

    // Created without an owner, so the unique_ptr alone frees it and the destructor decides when.
    FQuery = std::make_unique<TFDQuery>(nullptr);
    FQuery->SetConnection(dynamic_cast<TFDConnection*>(ToolInfo()->AppComponent()));
    // In this mode a command can outlast the call that starts it, so the grid and the button are
    // updated from the events bound below.
    FQuery->ResourceOptions()->CmdExecMode = amAsync;
    FQuery->SetConfined(true);
    FQuery->BeforeOpen.Bind(this, &TNVKIVOToolInstTFDConnQuery::QueryBeforeOpen, "QueryBeforeOpen");
    FQuery->AfterOpen.Bind(this, &TNVKIVOToolInstTFDConnQuery::QueryAfterOpen, "QueryAfterOpen");
    FQuery->BeforeExecute.Bind(this, &TNVKIVOToolInstTFDConnQuery::QueryBeforeExecute, "QueryBeforeExecute");
    FQuery->AfterExecute.Bind(this, &TNVKIVOToolInstTFDConnQuery::QueryAfterExecute, "QueryAfterExecute");
    FQuery->OnError.Bind(this, &TNVKIVOToolInstTFDConnQuery::QueryError, "QueryError");
}

// [SECTION] Executing

void TNVKIVOToolInstTFDConnQuery::ExecuteClick(TObject*) { Execute(); }

void TNVKIVOToolInstTFDConnQuery::Execute() {
    TMemo* memo = memoQuery.Get();
    if (!memo || !FQuery) return;
    FQuery->SQL()->SetText(memo->SelLength() > 0 ? memo->SelText() : memo->Text());
    // Cleared before each run, or an earlier failure would suppress the message of this one.
    FErrorShown = false;
    try {
        StatusMessageSet(FQuery->OpenOrExecute() ? "See results in Grid" : "Cmd executed");
    } catch (const std::exception& e) {
        // The error event has shown the database's own message already; keep that one.
        if (!FErrorShown) StatusMessageSet(std::string("Exception in SQL: ") + e.what());
        // Covers failures that raised no error event. While a command is still running the button
        // is left alone, as that command's own events will reset it.
        if (!FQuery->Executing()) ButtonSet("Execute", true);
    }
}

// The button is looked up by the fixed name, not by ACaption, because the caption changes while a
// command runs.
void TNVKIVOToolInstTFDConnQuery::ButtonSet(const std::string& ACaption, bool AEnabled) {
    if (TTMSFNCToolBarButton* button = ToolBar() ? ToolBar()->ButtonByName("Execute") : nullptr) {
        button->SetText(ACaption);
        button->SetEnabled(AEnabled);
    }
}

// [SECTION] Query events

void TNVKIVOToolInstTFDConnQuery::QueryBeforeOpen(TDataSet*) {
    // Detached so that the grid does not follow the query while its result set is being replaced.
    FDG->AssignGrid(nullptr);
    ButtonSet("Executing...", false);
    StatusMessageSet("DataSet Opening");
}

// The grid is attached only now, when the result set is open.
void TNVKIVOToolInstTFDConnQuery::QueryAfterOpen(TDataSet*) {
    FDG->AssignGrid(FQuery.get());
    ButtonSet("Execute", true);
    StatusMessageSet("DataSet opened by query");
}

// A command without a result set leaves the grid empty: QueryAfterExecute does not attach it
// again.
void TNVKIVOToolInstTFDConnQuery::QueryBeforeExecute(TDataSet*) {
    FDG->AssignGrid(nullptr);
    ButtonSet("Querying", false);
    StatusMessageSet("Execute Starting");
}

void TNVKIVOToolInstTFDConnQuery::QueryAfterExecute(TDataSet*) {
    ButtonSet("Execute", true);
    StatusMessageSet("Records affected = " + IntToStr(FQuery->RowsAffected()));
}

// The button is restored before the null check, so it becomes usable even when no exception object
// arrives. In that case the flag stays false and Execute may still show its own message.
void TNVKIVOToolInstTFDConnQuery::QueryError(TObject*, TObject*, std::shared_ptr<Exception>& AException) {
    ButtonSet("Execute", true);
    if (!AException) return;
    FErrorShown = true;
    if (dynamic_cast<const EFDDBEngineException*>(AException.get()))
        StatusMessageSet("Exception = " + AException->Message);
    else
        StatusMessageSet("Exception not db error : " + AException->Message);
}
