// The debug log page taking a batch of log lines: the 60,000 lines that opening the inspector on a
// 10,000-component form logs before the first tick, and a tick's 100 lines once the list holds those
// 60,000; each next to the anchor, a bare QListWidget given the same lines at its top in one call.
// BM_Ratios prints ours over the anchor, from thread CPU time.
#include <benchmark/benchmark.h>

#include <QListWidget>
#include <QStringList>
#include <memory>
#include <string>

#include "CpuMeter.h"
#include "inspector/VCL.NV.Layout.h"
#include "model/VCL.NV.Logger.h"
#include "vcl/Forms.h"
#include "views/VCL.NV.CV.DebugLog.h"
#include "views/VCL.NV.CV.LogPanel.h"

namespace {

constexpr int kBigBatch = 60000;
constexpr int kTickBatch = 100;
constexpr int kTicks = 20;
const std::string Text = "append path set to frmBench10000d8|pnl5|pnl77|edt123";

TNVLogList Batch(int ACount) {
    TNVLogList batch;
    batch.reserve(static_cast<size_t>(ACount));
    for (int i = 0; i < ACount; ++i) batch.push_back(std::make_unique<TNVLogMsg>(TNVLogLevel::Debug, Text));
    return batch;
}

// The log panel as the inspector's window builds it, shown.
struct TLogPage {
    TLogPage() : Form(TForm::CreateNew(nullptr)) {
        Form->SetBounds(0, 0, 1100, 720);
        auto* host = new TNVLayout(Form);
        host->SetParent(Form);
        host->SetAlignment(TNVControlAlignment::caClient);
        Panel = std::make_unique<TNVCVLogPanel>(host, Form);
        Page = dynamic_cast<TNVCVDebugLog*>(Panel->PageTool(1));
        Form->Show();
    }
    ~TLogPage() {
        Panel.reset();
        delete Form;
    }
    TForm* Form;
    std::unique_ptr<TNVCVLogPanel> Panel;
    TNVCVDebugLog* Page = nullptr;
};

// The anchor's list: the same lines, newest on top, handed over in one call.
struct TAnchorList {
    TAnchorList() { List.show(); }
    void Take(TNVLogList ABatch) {
        QStringList lines;
        lines.reserve(static_cast<qsizetype>(ABatch.size()));
        for (auto it = ABatch.rbegin(); it != ABatch.rend(); ++it)
            lines.append(QString::fromStdString((*it)->Msg + " @ " + (*it)->PrintDTS(false)));
        List.insertItems(0, lines);
    }
    QListWidget List;
};

// Times ATake on a fresh batch of ACount lines per iteration (made outside the timing), after
// AReset. The thread CPU time goes under AKey.
template <class TReset, class TTake>
void TimeBatches(benchmark::State& AState, const std::string& AKey, int ACount, TReset AReset, TTake ATake) {
    TCpuMeter cpu(AKey);
    for (auto _ : AState) {
        AState.PauseTiming();
        cpu.Pause();
        AReset();
        TNVLogList batch = Batch(ACount);
        cpu.Resume();
        AState.ResumeTiming();
        ATake(std::move(batch));
    }
    cpu.Stop(AState);
}

void BM_BigBatch(benchmark::State& state) {
    TLogPage page;
    TimeBatches(state, "big", kBigBatch, [&] { page.Page->ClearLog(nullptr); },
                [&](TNVLogList ABatch) { page.Page->LogMessages(std::move(ABatch)); });
}
BENCHMARK(BM_BigBatch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BigBatch_AnchorQListWidget(benchmark::State& state) {
    TAnchorList anchor;
    TimeBatches(state, "big_anchor", kBigBatch, [&] { anchor.List.clear(); },
                [&](TNVLogList ABatch) { anchor.Take(std::move(ABatch)); });
}
BENCHMARK(BM_BigBatch_AnchorQListWidget)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TickOnBigList(benchmark::State& state) {
    TLogPage page;
    page.Page->LogMessages(Batch(kBigBatch));
    TimeBatches(state, "tick", kTickBatch, [] {}, [&](TNVLogList ABatch) { page.Page->LogMessages(std::move(ABatch)); });
}
BENCHMARK(BM_TickOnBigList)->Unit(benchmark::kMillisecond)->Iterations(kTicks);

void BM_TickOnBigList_AnchorQListWidget(benchmark::State& state) {
    TAnchorList anchor;
    anchor.Take(Batch(kBigBatch));
    TimeBatches(state, "tick_anchor", kTickBatch, [] {}, [&](TNVLogList ABatch) { anchor.Take(std::move(ABatch)); });
}
BENCHMARK(BM_TickOnBigList_AnchorQListWidget)->Unit(benchmark::kMillisecond)->Iterations(kTicks);

void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    PrintRatio(state, "big_over_anchor", "big", "big_anchor");
    PrintRatio(state, "tick_over_anchor", "tick", "tick_anchor");
}
BENCHMARK(BM_Ratios)->Iterations(1);

}  // namespace
