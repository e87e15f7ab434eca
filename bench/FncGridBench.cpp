// The pack's grid with its database adapter on a 1,000,000-row query, each figure next to its
// anchor in the same run:
// - first screen after open (goal under 5 ms): opening the query, binding the grid and painting
//   it, next to the anchor of a bare sqlite3_step of the visible rows into a minimal Qt table
//   model painted by a bare QTableView;
// - memory after scrolling to the last row (goal under 1.5x the data set's own): the heap the
//   query plus grid hold, over the heap the same query holds after fetching every row without a
//   grid ("ratio"); the record store's own bytes are printed too;
// - CSV export of all rows (goal within 1.5x): SaveToCSV of the freshly opened query (its rows are
//   fetched by the export) next to `sqlite3 -csv` on the same database file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "MemoryMeter.h"
#include "data/FDDataSet.h"
#include "data/SQLiteDb.h"
#include "fnc/TMSFNCGrid.h"
#include "fnc/TMSFNCGridDatabaseAdapter.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"

namespace {

constexpr int RowCount = 1000000;
const char* const Select = "select id, year, month, amount, note from big";

// The table in a database file, so that the sqlite3 shell can read the same rows.
const std::string& DatabaseFile() {
    static const std::string file = [] {
        const std::string name = (std::filesystem::temp_directory_path() /
                                  ("kivo-fncgrid-bench-" + std::to_string(getpid()) + ".db"))
                                     .string();
        TFDConnection c(nullptr);
        c.Params()->SetText("DriverID=SQLite\nDatabase=" + name);
        c.ExecSQL("CREATE TABLE big (id INTEGER PRIMARY KEY, year INT NOT NULL, month INT NOT NULL, "
                  "amount NUMERIC(10,2), note VARCHAR(20))");
        c.ExecSQL("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?1) "
                  "INSERT INTO big (year, month, amount, note) "
                  "SELECT 2000 + x % 25, 1 + x % 12, (x % 10000) / 100.0, 'row ' || x FROM c",
                  {int64_t(RowCount)});
        std::atexit([] { std::filesystem::remove(DatabaseFile()); });
        return name;
    }();
    return file;
}

double MB(size_t ABytes) { return static_cast<double>(ABytes) / (1024.0 * 1024.0); }

// A form with the grid bound as the data tools bind it.
struct TGridForm {
    TGridForm() {
        Form = TForm::CreateNew(nullptr);
        Form->SetBounds(0, 0, 800, 600);
        Conn = new TFDConnection(Form);
        Conn->Params()->SetText("DriverID=SQLite\nDatabase=" + DatabaseFile());
        Query = new TFDQuery(Form);
        Query->SetConnection(Conn);
        Query->SQL()->SetText(Select);
        Grid = new TTMSFNCGrid(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(alClient);
        Grid->OnGetCellLayout.Bind([](TObject*, int, int, TTMSFNCGridCellLayout* ALayout, TTMSFNCGridCellState) {
            ALayout->Font()->SetName("Consolas");
            ALayout->Font()->SetSize(12);
        });
        Adapter = new TTMSFNCGridDatabaseAdapter(Form);
        Adapter->SetParent(Form);
        Adapter->SetVisible(false);
        Adapter->SetGrid(Grid);
        Source = new TDataSource(Form);
        Adapter->SetDataSource(Source);
        Form->Show();
        Application->ProcessMessagesFor(20);
        Image = QImage(Grid->Width(), Grid->Height(), QImage::Format_ARGB32_Premultiplied);
    }
    ~TGridForm() { delete Form; }
    void AssignGrid(TDataSet* ADataSet) {
        Grid->BeginUpdate();
        Source->SetDataSet(ADataSet);
        Source->SetEnabled(true);
        Adapter->SetActive(true);
        Grid->EndUpdate();
    }
    void Paint() { Grid->Widget()->render(&Image); }

    TForm* Form;
    TFDConnection* Conn;
    TFDQuery* Query;
    TTMSFNCGrid* Grid;
    TTMSFNCGridDatabaseAdapter* Adapter;
    TDataSource* Source;
    QImage Image;
};

// -- First screen -------------------------------------------------------------------------------

// The anchor's model: the visible rows as strings, nothing else.
class TBareModel : public QAbstractTableModel {
public:
    std::vector<std::vector<QString>> Rows;
    int rowCount(const QModelIndex&) const override { return static_cast<int>(Rows.size()); }
    int columnCount(const QModelIndex&) const override { return 5; }
    QVariant data(const QModelIndex& AIndex, int ARole) const override {
        if (ARole != Qt::DisplayRole) return {};
        return Rows[static_cast<size_t>(AIndex.row())][static_cast<size_t>(AIndex.column())];
    }
};

void BM_Anchor_FirstScreen_BareSqliteAndQTableView(benchmark::State& state) {
    TGridForm holder;  // the same window size
    sqlite3* db = holder.Conn->Db().Handle();
    QTableView view;
    view.resize(holder.Grid->Width(), holder.Grid->Height());
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    const int visible = holder.Grid->Height() / 20 + 1;
    for (auto _ : state) {
        TBareModel model;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, Select, -1, &stmt, nullptr);
        for (int n = 0; n < visible && sqlite3_step(stmt) == SQLITE_ROW; ++n) {
            auto& row = model.Rows.emplace_back();
            for (int c = 0; c < 5; ++c)
                row.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
        }
        sqlite3_finalize(stmt);
        view.setModel(&model);
        view.render(&image);
        view.setModel(nullptr);
    }
}

void BM_Grid_FirstScreenAfterOpen(benchmark::State& state) {
    TGridForm holder;
    // The engine counts the rows from the loop after the first screen; its cost, once.
    holder.Query->Open();
    holder.AssignGrid(holder.Query);
    holder.Paint();
    const auto countStart = std::chrono::steady_clock::now();
    while (holder.Adapter->Fetching()) Application->ProcessMessages();
    state.counters["deferred_count_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - countStart).count();
    holder.AssignGrid(nullptr);
    holder.Query->Close();
    // Of which the engine's count alone:
    holder.Query->Open();
    const auto engineStart = std::chrono::steady_clock::now();
    holder.Query->ExpectedRecordCount();
    state.counters["of_which_engine_count_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - engineStart).count();
    holder.Query->Close();
    using TClock = std::chrono::steady_clock;
    double open = 0, assign = 0, paint = 0;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        holder.Query->Open();
        const auto t1 = TClock::now();
        holder.AssignGrid(holder.Query);
        const auto t2 = TClock::now();
        holder.Paint();
        const auto t3 = TClock::now();
        state.PauseTiming();
        open += std::chrono::duration<double, std::milli>(t1 - t0).count();
        assign += std::chrono::duration<double, std::milli>(t2 - t1).count();
        paint += std::chrono::duration<double, std::milli>(t3 - t2).count();
        if (holder.Grid->RowCount() < 2) state.SkipWithError("the grid shows no rows");
        holder.AssignGrid(nullptr);
        holder.Query->Close();
        state.ResumeTiming();
    }
    // Where the time goes, per open: the query, binding the grid, painting it.
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = open / n;
    state.counters["assign_ms"] = assign / n;
    state.counters["paint_ms"] = paint / n;
}

// -- Memory after scrolling to the end ---------------------------------------------------------

void BM_Anchor_Memory_QueryFetchAll(benchmark::State& state) {
    size_t heap = 0, store = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        {
            TGridForm holder;
            holder.Query->Open();
            holder.Query->FetchAll();
            heap = HeapInUse() - std::min(before, HeapInUse());
            store = holder.Query->RecordMemoryUsage();
        }
    }
    state.counters["heap_MB"] = MB(heap);
    state.counters["store_MB"] = MB(store);
}

void BM_Grid_MemoryAfterScrollingToTheEnd(benchmark::State& state) {
    size_t heap = 0, store = 0, anchorHeap = 0;
    {
        const size_t before = HeapInUse();
        TGridForm holder;
        holder.Query->Open();
        holder.Query->FetchAll();
        anchorHeap = HeapInUse() - std::min(before, HeapInUse());
    }
    for (auto _ : state) {
        const size_t before = HeapInUse();
        TGridForm holder;
        holder.Query->Open();
        holder.AssignGrid(holder.Query);
        Application->ProcessMessagesFor(10);
        holder.Grid->ScrollToRow(RowCount);
        while (holder.Adapter->Fetching()) Application->ProcessMessages();
        Application->ProcessMessagesFor(10);
        holder.Paint();
        if (holder.Grid->Cells(1, RowCount) != std::to_string(RowCount)) state.SkipWithError("the last row is not shown");
        heap = HeapInUse() - std::min(before, HeapInUse());
        store = holder.Query->RecordMemoryUsage();
    }
    state.counters["heap_MB"] = MB(heap);
    state.counters["store_MB"] = MB(store);
    state.counters["ratio_to_dataset_heap"] = static_cast<double>(heap) / static_cast<double>(anchorHeap);
    state.counters["ratio_to_store"] = static_cast<double>(heap) / static_cast<double>(store);
}

// -- CSV export ------------------------------------------------------------------------------------

const std::string& CsvFile() {
    static const std::string file =
        (std::filesystem::temp_directory_path() / ("kivo-fncgrid-bench-" + std::to_string(getpid()) + ".csv")).string();
    return file;
}

void BM_Anchor_ExportCsv_Sqlite3Shell(benchmark::State& state) {
    const std::string command = "sqlite3 -csv '" + DatabaseFile() + "' '" + Select + "' > '" + CsvFile() + "'";
    if (std::system("sqlite3 -version > /dev/null 2>&1") != 0) {
        state.SkipWithError("sqlite3 is not installed");
        return;
    }
    const auto childCpu = [] {
        rusage r{};
        getrusage(RUSAGE_CHILDREN, &r);
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
    };
    const double before = childCpu();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
    // The shell's own CPU time (the benchmark's CPU column counts only this process).
    state.counters["shell_cpu_ms"] = (childCpu() - before) / static_cast<double>(state.iterations());
    state.counters["MB"] = MB(std::filesystem::file_size(CsvFile()));
    std::filesystem::remove(CsvFile());
}

void BM_Grid_ExportCsv_SaveToCSV(benchmark::State& state) {
    TGridForm holder;
    for (auto _ : state) {
        state.PauseTiming();
        holder.Query->Close();
        holder.Query->Open();  // the export fetches the rows, as the shell does
        holder.AssignGrid(holder.Query);
        state.ResumeTiming();
        holder.Grid->SaveToCSV(CsvFile());
    }
    state.counters["MB"] = MB(std::filesystem::file_size(CsvFile()));
    std::filesystem::remove(CsvFile());
}

void Setup(const benchmark::State&) { DatabaseFile(); }

BENCHMARK(BM_Anchor_FirstScreen_BareSqliteAndQTableView)->Setup(Setup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grid_FirstScreenAfterOpen)->Setup(Setup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anchor_Memory_QueryFetchAll)->Setup(Setup)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Grid_MemoryAfterScrollingToTheEnd)->Setup(Setup)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Anchor_ExportCsv_Sqlite3Shell)->Setup(Setup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Grid_ExportCsv_SaveToCSV)->Setup(Setup)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
