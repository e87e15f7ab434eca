// Screen-difference analysis of one 960 by 720 screenshot pair (goal: under 10 ms), next to its
// anchors on the same two images: a row-by-row memcmp, a plain per-pixel loop counting the
// differing pixels, and QImage's equality.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <memory>

#include "rtl/Streams.h"
#include "session/VCL.NV.SupportSessionDiffCompute.h"
#include "session/VCL.NV.SupportSessionDiffWriter.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

constexpr int FormWidth = 960;
constexpr int FormHeight = 720;

// Screenshots of a furnished form before and after a change.
struct TPair {
    enum TChange { Nothing, Caption, Everything };

    explicit TPair(TChange AChange) {
        std::unique_ptr<TForm> form(TForm::CreateNew(nullptr));
        form->SetBounds(0, 0, FormWidth, FormHeight);
        auto* top = new TPanel(form.get());
        top->SetParent(form.get());
        top->SetAlign(alTop);
        top->SetCaption("Tool bar");
        auto* memo = new TMemo(form.get());
        memo->SetParent(form.get());
        memo->SetAlign(alClient);
        for (int i = 0; i < 40; ++i) memo->Lines()->Add("Line " + std::to_string(i) + " of the session log with some text");
        TLabel* caption = nullptr;
        for (int i = 0; i < 10; ++i) {
            caption = new TLabel(form.get());
            caption->SetParent(top);
            caption->SetBounds(100 + i * 80, 12, 70, 16);
            caption->SetCaption("Label " + std::to_string(i));
        }
        Before = form->GetFormImage();
        if (AChange == Caption) caption->SetCaption("Changed");
        After = form->GetFormImage();
        if (AChange == Everything) After->Image().invertPixels();
    }
    std::unique_ptr<TBitmap> Before, After;
};

void BM_ScreenDiff(benchmark::State& state) {
    TPair pair(static_cast<TPair::TChange>(state.range(0)));
    const TNVSDiffImage before = DiffImageOf(*pair.Before), after = DiffImageOf(*pair.After);
    size_t regions = 0;
    for (auto _ : state) {
        TNVSScreenCompare result = CompareScreenImages(before, after);
        regions = result.Diffs.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["regions"] = static_cast<double>(regions);
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 8);
}
BENCHMARK(BM_ScreenDiff)->ArgName("nothing_caption_everything")->Arg(TPair::Nothing)->Arg(TPair::Caption)->Arg(TPair::Everything)
    ->Unit(benchmark::kMillisecond);

// The pair as the session stores it: both PNGs decoded, then compared.
void BM_ScreenDiffFromPng(benchmark::State& state) {
    TPair pair(TPair::Caption);
    TMemoryStream before, after;
    pair.Before->SaveToStream(&before);
    pair.After->SaveToStream(&after);
    for (auto _ : state) {
        TBitmap a, b;
        before.SetPosition(0);
        after.SetPosition(0);
        a.LoadFromStream(&before);
        b.LoadFromStream(&after);
        benchmark::DoNotOptimize(CompareScreenImages(DiffImageOf(a), DiffImageOf(b)));
    }
}
BENCHMARK(BM_ScreenDiffFromPng)->Unit(benchmark::kMillisecond);

// Anchor: memcmp of the two images, row by row (what an unchanged pair costs at the least).
void BM_AnchorMemcmpRows(benchmark::State& state) {
    TPair pair(static_cast<TPair::TChange>(state.range(0)));
    for (auto _ : state) {
        int differing = 0;
        for (int y = 0; y < FormHeight; ++y)
            differing += std::memcmp(pair.Before->ScanLine(y), pair.After->ScanLine(y), FormWidth * 4) != 0;
        benchmark::DoNotOptimize(differing);
    }
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 8);
}
BENCHMARK(BM_AnchorMemcmpRows)->Arg(TPair::Nothing)->Arg(TPair::Caption)->Arg(TPair::Everything)->Unit(benchmark::kMillisecond);

// Anchor: a plain loop over every pixel counting those whose colour differs.
void BM_AnchorPixelLoop(benchmark::State& state) {
    TPair pair(static_cast<TPair::TChange>(state.range(0)));
    for (auto _ : state) {
        int64_t differing = 0;
        for (int y = 0; y < FormHeight; ++y) {
            const auto* a = reinterpret_cast<const uint32_t*>(pair.Before->ScanLine(y));
            const auto* b = reinterpret_cast<const uint32_t*>(pair.After->ScanLine(y));
            for (int x = 0; x < FormWidth; ++x) differing += ((a[x] ^ b[x]) & 0x00FFFFFFu) != 0;
        }
        benchmark::DoNotOptimize(differing);
    }
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 8);
}
BENCHMARK(BM_AnchorPixelLoop)->Arg(TPair::Nothing)->Arg(TPair::Caption)->Arg(TPair::Everything)->Unit(benchmark::kMillisecond);

// Anchor: QImage's own comparison (equal or not, no regions).
void BM_AnchorQImageEquals(benchmark::State& state) {
    TPair pair(static_cast<TPair::TChange>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pair.Before->Image() == pair.After->Image());
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 8);
}
BENCHMARK(BM_AnchorQImageEquals)->Arg(TPair::Nothing)->Arg(TPair::Caption)->Arg(TPair::Everything)->Unit(benchmark::kMillisecond);

}  // namespace
