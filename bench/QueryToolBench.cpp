// The query tool on a 1,000,000-row table, driven as the user drives it (the "Execute" button of
// the real tool page), next to its anchors in the same run:
// - first screen: from the click until the grid shows its first row, next to the anchor's time to
//   prepare the statement and step its first row with the bare C API (goal: under 50 ms more);
// - scrolling to the end: from the click on a grid that shows the first screen until the last row
//   is in, next to a bare sqlite3_step loop over the same rows (goal: under 2x); "heap_MB" is the C
//   heap the result holds then and "rss_MB" the resident memory it added, which also counts the
//   record store's blocks mapped outside the heap (goal: under 70 MB);
// - CSV export of the result through the grid's "Save To CSV", next to `sqlite3 -csv` writing the
//   same rows from the same data in a file (goal: within 1.5x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "MemoryMeter.h"
#include "data/FDDataSet.h"
#include "data/SQLiteDb.h"
#include "fnc/TMSFNCUtils.h"
#include "inspector/VCL.NV.Layout.h"
#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NV.SupportProvider.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "tools/dataset/VCL.NVKIVO.TI.DataSet.h"
#include "vcl/Application.h"
#include "vcl/DataModule.h"
#include "vcl/Forms.h"

namespace {

constexpr int RowCount = 1000000;
const char* const Select = "select id, year, month, amount, note from big";

// The host (a data module with the connection) and the inspector showing the connection's tab.
struct TInspector {
    TDataModule* Module = nullptr;
    TFDConnection* Conn = nullptr;
    TForm* Window = nullptr;
    std::unique_ptr<TNVSRepository> Repository;
    std::unique_ptr<TNVCVDetailPane> Pane;
    std::unique_ptr<TNVCVDetailTab> Tab;
    TNVKIVOToolInstTFDConnQuery* Tool = nullptr;
    std::string DbFile;
};

TInspector& Inspector() {
    static TInspector* in = [] {
        RunUnitInitializations({VCL_NV_Logger_Unit, VCL_NVKIVO_Registry_Unit, VCL_NVKIVO_TI_DataSet_Unit});

        auto* i = new TInspector;
        i->Module = new TDataModule(Application);
        i->Module->SetName("dmBench");
        i->Conn = new TFDConnection(i->Module);
        i->Conn->SetName("FDConnection");
        i->Conn->SetLoginPrompt(false);
        i->Conn->Params()->SetText("DriverID=SQLite\nDatabase=:memory:");
        i->Conn->ExecSQL("CREATE TABLE big (id INTEGER PRIMARY KEY, year INT NOT NULL, month INT NOT NULL, "
                         "amount NUMERIC(10,2), note VARCHAR(20))");
        i->Conn->ExecSQL("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?1) "
                         "INSERT INTO big (year, month, amount, note) "
                         "SELECT 2000 + x % 25, 1 + x % 12, (x % 10000) / 100.0, 'row ' || x FROM c",
                         {int64_t(RowCount)});
        i->DbFile = (std::filesystem::temp_directory_path() / "kivo-bench-big.db").string();
        std::filesystem::remove(i->DbFile);
        i->Conn->ExecSQL("VACUUM INTO '" + i->DbFile + "'");  // the application's own use: not confined
        i->Window = TForm::CreateNew(Application);
        i->Window->SetName(TNVSProvider::InspectorFormName);
        i->Window->SetBounds(0, 0, 900, 620);
        auto* layout = new TNVLayout(i->Window);
        layout->SetParent(i->Window);
        layout->SetAlignment(TNVControlAlignment::caClient);
        i->Window->Show();
        i->Repository = std::make_unique<TNVSRepository>();
        i->Pane = std::make_unique<TNVCVDetailPane>(layout, i->Window);
        i->Pane->SetSR(i->Repository.get());
        TNVSupportRepoCompRef* item = nullptr;
        for (TNVSRepoRoot* root : i->Repository->Roots())
            if (!item) item = root->FindItem(i->Conn->GetHashCode());
        i->Tab = std::make_unique<TNVCVDetailTab>(item, nullptr);
        i->Pane->AddSupPage(i->Tab.get());
        for (auto& [page, tool] : i->Tab->Tools())
            if (auto* query = dynamic_cast<TNVKIVOToolInstTFDConnQuery*>(tool.get())) i->Tool = query;
        i->Tool->Editor()->SetText(Select);
        return i;
    }();
    return *in;
}

template <class F>
void RunUntil(F ADone) {
    while (!ADone()) Application->ProcessMessagesFor(1);
}

// Clicks "Execute" and waits until the grid shows the first row.
void ExecuteToFirstScreen(TInspector& AIn) {
    AIn.Tool->Query()->Close();
    AIn.Tool->ToolBar()->ButtonByName("Execute")->Click();
    RunUntil([&] { return AIn.Tool->StatusMessage() == "DataSet opened by query"; });
    Application->ProcessMessages();  // the grid paints its first screen
    if (AIn.Tool->DataGrid()->Grid()->Cells(1, 1) != "1") throw std::runtime_error("first row not shown");
}

// -- first screen ---------------------------------------------------------------------------------

void BM_Bare_FirstRow(benchmark::State& AState) {
    sqlite3* db = Inspector().Conn->Db().Handle();
    for (auto _ : AState) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, Select, -1, &stmt, nullptr);
        benchmark::DoNotOptimize(sqlite3_step(stmt));
        sqlite3_finalize(stmt);
    }
}

void BM_QueryTool_FirstScreen(benchmark::State& AState) {
    TInspector& in = Inspector();
    for (auto _ : AState) ExecuteToFirstScreen(in);
    AState.counters["loaded_rows"] = in.Tool->DataGrid()->Adapter()->LoadedRowCount();
}

// -- scrolling to the end -----------------------------------------------------------------------

void BM_Bare_AllRows(benchmark::State& AState) {
    sqlite3* db = Inspector().Conn->Db().Handle();
    for (auto _ : AState) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, Select, -1, &stmt, nullptr);
        int64_t sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int64(stmt, 0) + sqlite3_column_int64(stmt, 1) + sqlite3_column_int64(stmt, 2);
            sum += static_cast<int64_t>(sqlite3_column_double(stmt, 3));
            sum += sqlite3_column_bytes(stmt, 4);
        }
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(stmt);
    }
}

void BM_QueryTool_ScrollToEnd(benchmark::State& AState) {
    TInspector& in = Inspector();
    double heap = 0, resident = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        in.Tool->Query()->Close();
        const size_t before = HeapInUse();
        const size_t residentBefore = ResidentBytes();
        ExecuteToFirstScreen(in);
        AState.ResumeTiming();
        TTMSFNCGrid* grid = in.Tool->DataGrid()->Grid();
        grid->ScrollToRow(RowCount);
        RunUntil([&] { return grid->Cells(1, RowCount) == std::to_string(RowCount); });
        AState.PauseTiming();
        heap = static_cast<double>(HeapInUse() - std::min(before, HeapInUse())) / (1024.0 * 1024.0);
        resident = static_cast<double>(ResidentBytes() - std::min(residentBefore, ResidentBytes())) / (1024.0 * 1024.0);
        AState.ResumeTiming();
    }
    AState.counters["heap_MB"] = heap;
    AState.counters["rss_MB"] = resident;
}

// -- CSV export -------------------------------------------------------------------------------------

void BM_SqliteCli_CSV(benchmark::State& AState) {
    TInspector& in = Inspector();
    const std::string out = (std::filesystem::temp_directory_path() / "kivo-bench-cli.csv").string();
    const std::string cmd = std::string("sqlite3 -csv '") + in.DbFile + "' '" + Select + "' > '" + out + "'";
    for (auto _ : AState)
        if (std::system(cmd.c_str()) != 0) AState.SkipWithError("sqlite3 failed");
    AState.counters["MB"] = static_cast<double>(std::filesystem::file_size(out)) / (1024.0 * 1024.0);
    std::filesystem::remove(out);
}

void BM_QueryTool_ExportCSV(benchmark::State& AState) {
    TInspector& in = Inspector();
    ExecuteToFirstScreen(in);
    const std::string out = (std::filesystem::temp_directory_path() / "kivo-bench-tool.csv").string();
    TTMSFNCUtils::SetFileDialogHandler([&](const TTMSFNCFileDialogRequest&, std::string& APath) {
        APath = out;
        return true;
    });
    for (auto _ : AState) {
        in.Tool->DataGrid()->PopupMenu()->Items()->Items(0)->Click();  // Save To CSV
        RunUntil([&] { return !in.Tool->DataGrid()->Exporting(); });
    }
    TTMSFNCUtils::SetFileDialogHandler(nullptr);
    if (in.Tool->StatusMessage() != "Exported @ " + out) AState.SkipWithError(in.Tool->StatusMessage().c_str());
    AState.counters["MB"] = static_cast<double>(std::filesystem::file_size(out)) / (1024.0 * 1024.0);
    std::filesystem::remove(out);
}

}  // namespace

BENCHMARK(BM_Bare_FirstRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryTool_FirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare_AllRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QueryTool_ScrollToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteCli_CSV)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QueryTool_ExportCSV)->Unit(benchmark::kMillisecond)->Iterations(3);
