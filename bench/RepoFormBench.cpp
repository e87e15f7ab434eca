// Building the model of one form (a TNVSRepoForm: an item per component with its path, the hash
// dictionary, the tree) for forms of 1,000 and 10,000 components, next to the anchor: a bare walk
// over the same components that reads each name and parent. The time per component should stay
// flat from 1,000 to 10,000.
#include <benchmark/benchmark.h>

#include <map>

#include "ModelBenchSupport.h"
#include "model/VCL.NV.SupportProvider.h"

namespace {

TForm* FormOf(int ACount) {
    static std::map<int, TForm*> forms;  // freed with the application
    TForm*& form = forms[ACount];
    if (!form) {
        EnsureModelUnits();
        form = BuildBigForm(ACount, "frmBench" + std::to_string(ACount));
    }
    return form;
}

void BM_RepoFormBuild(benchmark::State& state) {
    TForm* form = FormOf(static_cast<int>(state.range(0)));
    int items = 0;
    for (auto _ : state) {
        TNVSRepoForm root(form);
        items = root.HashCount();
        benchmark::DoNotOptimize(items);
        state.PauseTiming();
        DrainLog();
        state.ResumeTiming();
    }
    state.counters["components"] = items;
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RepoFormBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The anchor: every owned component's name and visual parent, nothing else.
void BM_AnchorBareWalk(benchmark::State& state) {
    TForm* form = FormOf(static_cast<int>(state.range(0)));
    size_t sum = 0;
    for (auto _ : state) {
        for (TComponent* c : form->ComponentList()) {
            sum += c->Name().size();
            benchmark::DoNotOptimize(c->HasParent() ? c->GetParentComponent() : c->Owner());
        }
        benchmark::DoNotOptimize(sum);
    }
    const double count = static_cast<double>(form->ComponentCount());
    state.counters["components"] = count;
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnchorBareWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// The first model built in a process meets a logger whose ring is still at its starting size: the
// ring grows, 50 slots at a time, while the lines of the build pile up without a delivery tick.
void BM_RepoFormBuildFreshLogger(benchmark::State& state) {
    TForm* form = FormOf(static_cast<int>(state.range(0)));
    int items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<ILogger> logger = std::make_shared<TNVLogger>();
        std::swap(Logger, logger);
        state.ResumeTiming();
        TNVSRepoForm root(form);
        items = root.HashCount();
        state.PauseTiming();
        std::swap(Logger, logger);
        logger.reset();
        state.ResumeTiming();
    }
    state.counters["components"] = items;
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RepoFormBuildFreshLogger)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// The same build with a logger that drops every line: what the model costs without its log.
class TQuietLogger : public ILogger {
public:
    void Debug(const std::string&) override {}
    void Debug(const std::string&, const Exception&) override {}
    TNVLogList LogQueue() override { return {}; }
    void SetLogReceiver(const TLogMessageEvent&) override {}
};
void BM_RepoFormBuildQuiet(benchmark::State& state) {
    TForm* form = FormOf(static_cast<int>(state.range(0)));
    std::shared_ptr<ILogger> quiet = std::make_shared<TQuietLogger>();
    std::swap(Logger, quiet);
    int items = 0;
    for (auto _ : state) {
        TNVSRepoForm root(form);
        items = root.HashCount();
    }
    std::swap(Logger, quiet);
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RepoFormBuildQuiet)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace
