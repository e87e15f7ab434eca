#include "VCL.NVKIVO.TI.DataSet.DataGrid.h"

#include "VCL.NVKIVO.TI.DataSet.Support.h"

#include "data/DB.h"
#include "fnc/TMSFNCGridDatabaseAdapter.h"
#include "fnc/TMSFNCUtils.h"
#include "inspector/VCL.NV.Layout.h"
#include "inspector/VCL.NV.PopupMenu.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

// [SECTION] Building
// [SECTION] Showing a data set
// [SECTION] Export

using namespace nvkivo_dataset;

KIVO_IMPLEMENT_CLASS(TNVCVDataGrid, "VCL.NVKIVO.TI.DataSet")

namespace {

const char* ExtensionOf(TTMSFNCGridExportFormat AFormat) {
    switch (AFormat) {
        case gefCSV: return "csv";
        case gefXML: return "xml";
        default: return "html";
    }
}
}  // namespace

// [SECTION] Building

TNVCVDataGrid::TNVCVDataGrid(TNVLayout* ALayout, TNVCVToolPageStatusMessage AStatusMessage)
    : FStatusMessage(std::move(AStatusMessage)) {
    try {
        Build(ALayout);
    } catch (const std::exception& e) {
        Log(std::string("Error creating grid ") + e.what());
    }
}

TNVCVDataGrid::~TNVCVDataGrid() {
    if (FExportJob && FExportJob->State() == gesRunning) FExportJob->Abandon();
    // The grid belongs to the layout and outlives this object: the data set it shows is freed after
    // it and resets the adapter, which lays the grid's cells out again. It stops calling back here.
    if (TTMSFNCGrid* grid = FDataGrid.Get()) grid->OnGetCellLayout.Clear();
}

void TNVCVDataGrid::Build(TNVLayout* ALayout) {
    auto* grid = new TTMSFNCGrid(ALayout);
    FDataGrid = grid;
    grid->SetParent(ALayout);
    grid->SetAlign(alClient);
    grid->Options()->Mouse()->SetColumnSizing(true);
    grid->Options()->ColumnSize()->SetSyncWithGrid(true);
    grid->OnGetCellLayout.Bind(this, &TNVCVDataGrid::GridCellLayout, "GridCellLayout");
    // Every CSV cell quoted: a cell whose only special characters are line breaks then keeps them
    // (the pack turns them into vertical tabs in a cell it quotes for them alone).
    grid->IOOptions()->SetAlwaysQuotes(true);

    auto* adapter = new TTMSFNCGridDatabaseAdapter(ALayout);
    FGridAdapter = adapter;
    adapter->SetParent(ALayout);
    adapter->SetGrid(grid);
    adapter->SetVisible(false);

    auto* source = new TDataSource(ALayout);
    FDataSource = source;
    source->SetEnabled(false);
    adapter->SetDataSource(source);

    auto* menu = new TNVPopupMenu(ALayout);
    FGridPopMenu = menu;
    // The menu belongs to the layout too: a click after this object is gone does nothing.
    const TWeakRef<TNVCVDataGrid> self(this);
    auto onClick = [self](void (*AAction)(TNVCVDataGrid*)) {
        return Handler([self, AAction](TObject*) {
            if (TNVCVDataGrid* me = self.Get()) AAction(me);
        });
    };
    menu->AddMenuItem("Save To CSV", onClick([](TNVCVDataGrid* G) { G->ExportTo(gefCSV); }));
    menu->AddMenuItem("Save To XML", onClick([](TNVCVDataGrid* G) { G->ExportTo(gefXML); }));
    menu->AddMenuItem("Save To HTML", onClick([](TNVCVDataGrid* G) { G->ExportTo(gefHTML); }));
    menu->AddMenuItem("Open Temp Dir", onClick([](TNVCVDataGrid* G) { G->OpenTempDir(); }));
    // Not in the classic menu: a long export must be stoppable.
    FCancelItem = menu->AddMenuItem("Cancel Export", onClick([](TNVCVDataGrid* G) { G->CancelExport(); }));
    ExportMenuUpdate();
    grid->SetPopupMenu(menu);
}

void TNVCVDataGrid::GridCellLayout(TObject*, int, int, TTMSFNCGridCellLayout* ALayout, TTMSFNCGridCellState) {
    ALayout->Font()->SetName("Consolas");
    ALayout->Font()->SetSize(12);
}

void TNVCVDataGrid::Status(const std::string& AMsg) const {
    if (FStatusMessage) FStatusMessage(AMsg);
}

// [SECTION] Showing a data set

void TNVCVDataGrid::AssignGrid(TDataSet* ADataSet) {
    TTMSFNCGrid* grid = Grid();
    if (grid) grid->BeginUpdate();
    if (TDataSource* source = DataSource()) {
        source->SetDataSet(ADataSet);
        source->SetEnabled(true);
    }
    if (TTMSFNCGridDatabaseAdapter* adapter = Adapter()) adapter->SetActive(true);
    if (grid) grid->EndUpdate();
    Status("Grid Connected");
}

// [SECTION] Export

std::string TNVCVDataGrid::ProposedFileName(const std::string& AExt) {
    std::string folder = TTMSFNCUtils::GetTempPath();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "GridExport_" + FormatDateTime("yyyy_mm_dd_hh_nn_ss", Now()) + "." + AExt;
}

std::string TNVCVDataGrid::ExportFilter(const std::string& AExt) {
    return UpperCase(AExt) + " Files (*." + LowerCase(AExt) + ")|*." + UpperCase(AExt);
}

void TNVCVDataGrid::ExportTo(TTMSFNCGridExportFormat AFormat) {
    const std::string ext = ExtensionOf(AFormat);
    const std::string proposed = ProposedFileName(ext);
    if (Exporting()) return Status("An export is still running; cancel it first");
    TWeakRef<TNVCVDataGrid> self(this);
    TTMSFNCUtils::SaveFile(proposed, ExportFilter(ext), [self, AFormat, proposed](const std::string& AFile, bool AResult) {
        TNVCVDataGrid* me = self.Get();
        if (!me) return;
        if (!AResult) return Log("Failed export to " + proposed);
        TTMSFNCGrid* grid = me->Grid();
        if (!grid) return Log("Failed export to " + AFile + ": the grid is gone");
        try {
            me->Status("Exporting to " + AFile);
            me->FExportJob = grid->ExportInSlices(
                AFormat, AFile,
                [self, AFile](int64_t ADone, int64_t ATotal) {
                    if (TNVCVDataGrid* g = self.Get())
                        g->Status("Exporting to " + AFile + ": " + IntToStr(ADone) +
                                  (ATotal >= 0 ? " of " + IntToStr(ATotal) : std::string()) + " rows");
                    return true;
                },
                [self, AFile](TTMSFNCGridExportState AState, const std::string& AMessage) {
                    if (TNVCVDataGrid* g = self.Get()) g->ExportDone(AFile, AState, AMessage);
                });
        } catch (const std::exception& e) {
            Log(e.what());
            me->Status("Export failed: " + std::string(e.what()));
        }
        me->ExportMenuUpdate();
    });
}

void TNVCVDataGrid::ExportDone(const std::string& AFile, TTMSFNCGridExportState AState, const std::string& AMessage) {
    switch (AState) {
        case gesDone: Status("Exported @ " + AFile); break;
        case gesCancelled:
            Log("Export cancelled: " + AFile);
            Status("Export cancelled; nothing written to " + AFile);
            break;
        default:
            // A failed write is not reported as done: the log has the message, the status says so.
            Log(AMessage);
            Status("Export failed: " + AMessage);
    }
    FExportJob.reset();
    ExportMenuUpdate();
}

bool TNVCVDataGrid::Exporting() const { return FExportJob && FExportJob->State() == gesRunning; }

void TNVCVDataGrid::CancelExport() {
    if (Exporting()) FExportJob->Cancel();
}

void TNVCVDataGrid::ExportMenuUpdate() {
    if (TMenuItem* item = FCancelItem.Get()) item->SetEnabled(Exporting());
}

void TNVCVDataGrid::OpenTempDir() { TTMSFNCUtils::OpenFile(TTMSFNCUtils::GetTempPath()); }
