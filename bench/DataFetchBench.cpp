// Opening and reading a 1,000,000-row SQLite table through TFDQuery, next to the anchor: a bare
// sqlite3_step loop over the same rows of the same connection, reading the same columns.
//
// Reported per benchmark: time (first 100 rows, or all rows); "heap_MB", the C heap in use at the
// end of the fetch over what was in use before it; "rss_MB", the same for the resident memory, which
// also counts the record store's huge pages (mapped outside the heap). The record store only grows
// while fetching, so both are the peak of the fetch. BM_Ratios prints query over bare for all rows,
// from thread CPU time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include "CpuMeter.h"
#include "MemoryMeter.h"
#include "data/FDDataSet.h"
#include "data/SQLiteDb.h"

namespace {

constexpr int RowCount = 1000000;
const char* const Select = "select id, year, month, amount, note from big order by id";

TFDConnection* Connection() {
    static TFDConnection* conn = [] {
        auto* c = new TFDConnection(nullptr);
        c->Params()->SetText("DriverID=SQLite\nDatabase=:memory:");
        c->ExecSQL("CREATE TABLE big (id INTEGER PRIMARY KEY, year INT NOT NULL, month INT NOT NULL, "
                   "amount NUMERIC(10,2), note VARCHAR(20))");
        c->ExecSQL("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?1) "
                   "INSERT INTO big (year, month, amount, note) "
                   "SELECT 2000 + x % 25, 1 + x % 12, (x % 10000) / 100.0, 'row ' || x FROM c",
                   {int64_t(RowCount)});
        return c;
    }();
    return conn;
}

double MB(size_t ABytes) { return static_cast<double>(ABytes) / (1024.0 * 1024.0); }

struct TMemory {
    size_t Heap = 0;
    size_t Resident = 0;
};

// What the heap and the resident set grew by since AStart was taken.
class TMemoryProbe {
public:
    TMemoryProbe() : FHeap(HeapInUse()), FResident(ResidentBytes()) {}
    TMemory Growth() const {
        const size_t heap = HeapInUse(), resident = ResidentBytes();
        return {heap - std::min(FHeap, heap), resident - std::min(FResident, resident)};
    }

private:
    size_t FHeap;
    size_t FResident;
};

// -- Anchor: the bare C API ------------------------------------------------------------------------

int64_t BareLoop(int ARows, TMemory& AMemory) {
    sqlite3* db = Connection()->Db().Handle();
    const TMemoryProbe probe;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, Select, -1, &stmt, nullptr);
    int64_t sum = 0;
    for (int n = 0; n < ARows && sqlite3_step(stmt) == SQLITE_ROW; ++n) {
        sum += sqlite3_column_int64(stmt, 0) + sqlite3_column_int64(stmt, 1) + sqlite3_column_int64(stmt, 2);
        sum += static_cast<int64_t>(sqlite3_column_double(stmt, 3));
        sqlite3_column_text(stmt, 4);
        sum += sqlite3_column_bytes(stmt, 4);
    }
    AMemory = probe.Growth();
    sqlite3_finalize(stmt);
    return sum;
}

// -- Ours: TFDQuery with fields ---------------------------------------------------------------------

int64_t QueryLoop(int ARows, TFDFetchMode AMode, TMemory& AMemory, size_t& AStore) {
    const TMemoryProbe probe;
    auto q = std::make_unique<TFDQuery>(nullptr);
    q->SetConnection(Connection());
    q->FetchOptions()->Mode = AMode;
    q->SQL()->SetText(Select);
    q->Open();
    TField* f[5];
    for (int i = 0; i < 5; ++i) f[i] = q->Fields()->Fields(i);
    int64_t sum = 0;
    for (int n = 0; n < ARows && !q->Eof(); ++n, q->Next()) {
        sum += f[0]->AsLargeInt() + f[1]->AsLargeInt() + f[2]->AsLargeInt();
        sum += static_cast<int64_t>(f[3]->AsFloat());
        sum += static_cast<int64_t>(f[4]->AsString().size());
    }
    AMemory = probe.Growth();
    AStore = q->RecordMemoryUsage();
    q->Close();
    return sum;
}

void Report(benchmark::State& AState, const TMemory& AMemory) {
    AState.counters["heap_MB"] = MB(AMemory.Heap);
    AState.counters["rss_MB"] = MB(AMemory.Resident);
}

void BM_Bare_First100Rows(benchmark::State& state) {
    TMemory memory;
    for (auto _ : state) benchmark::DoNotOptimize(BareLoop(100, memory));
    Report(state, memory);
}

void BM_Query_First100Rows(benchmark::State& state) {
    TMemory memory;
    size_t store = 0;
    for (auto _ : state) benchmark::DoNotOptimize(QueryLoop(100, fmOnDemand, memory, store));
    Report(state, memory);
}

void BM_Bare_AllRows(benchmark::State& state) {
    TMemory memory;
    TCpuMeter cpu("bare");
    for (auto _ : state) benchmark::DoNotOptimize(BareLoop(RowCount, memory));
    cpu.Stop(state);
    Report(state, memory);
    state.counters["rows"] = RowCount;
}

void BM_Query_AllRows(benchmark::State& state) {
    TMemory memory;
    size_t store = 0;
    TCpuMeter cpu("query");
    for (auto _ : state) benchmark::DoNotOptimize(QueryLoop(RowCount, fmOnDemand, memory, store));
    cpu.Stop(state);
    Report(state, memory);
    state.counters["store_MB"] = MB(store);
    state.counters["rows"] = RowCount;
}

void BM_Query_AllRows_FetchAllOnOpen(benchmark::State& state) {
    TMemory memory;
    size_t store = 0;
    TCpuMeter cpu("query_fetch_all");
    for (auto _ : state) benchmark::DoNotOptimize(QueryLoop(RowCount, fmAll, memory, store));
    cpu.Stop(state);
    Report(state, memory);
    state.counters["store_MB"] = MB(store);
    state.counters["rows"] = RowCount;
}

// Goal: all rows under 2x the bare loop, memory under 70 MB.
void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    PrintRatio(state, "query_over_bare", "query", "bare");
    PrintRatio(state, "fetch_all_on_open_over_bare", "query_fetch_all", "bare");
}

// Builds the table before the first timing.
void Setup(const benchmark::State&) { Connection(); }

BENCHMARK(BM_Bare_First100Rows)->Setup(Setup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query_First100Rows)->Setup(Setup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bare_AllRows)->Setup(Setup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_AllRows)->Setup(Setup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_AllRows_FetchAllOnOpen)->Setup(Setup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratios)->Iterations(1);

}  // namespace
