// Building the model of one form (a TNVSRepoForm: an item per component with its path, the hash
// dictionary, the tree) for forms of 1,000 and 10,000 components, next to the anchors: a bare walk
// over the same components that reads each name and parent, and the same tree built as a two-column
// QStandardItemModel (name, class name). The time per component should stay flat from 1,000 to
// 10,000; a fresh logger should cost no more than a warm one. BM_Ratios prints both, and ours over
// the item model, from thread CPU time.
#include <benchmark/benchmark.h>

#include <QStandardItemModel>
#include <map>
#include <unordered_map>

#include "CpuMeter.h"
#include "ModelBenchSupport.h"
#include "model/VCL.NV.SupportProvider.h"

namespace {

// The bench form nests its panels up to AMaxDepth deep; more components nest deeper on average.
TForm* FormOf(int ACount, int AMaxDepth = 8) {
    static std::map<std::pair<int, int>, TForm*> forms;  // freed with the application
    TForm*& form = forms[{ACount, AMaxDepth}];
    if (!form) {
        EnsureModelUnits();
        form = BuildBigForm(ACount, "frmBench" + std::to_string(ACount) + "d" + std::to_string(AMaxDepth), AMaxDepth);
    }
    return form;
}

uint64_t LinesLogged() { return dynamic_cast<TNVLogger*>(Logger.get())->TotalPushed(); }

void BM_RepoFormBuild(benchmark::State& state) {
    TForm* form = FormOf(static_cast<int>(state.range(0)));
    int items = 0;
    TCpuMeter cpu("warm" + std::to_string(state.range(0)), static_cast<double>(state.range(0)));
    const uint64_t linesBefore = LinesLogged();
    for (auto _ : state) {
        {
            TNVSRepoForm root(form);
            items = root.HashCount();
            benchmark::DoNotOptimize(items);
        }
        state.PauseTiming();
        cpu.Pause();
        DrainLog();
        cpu.Resume();
        state.ResumeTiming();
    }
    cpu.Stop(state);
    state.counters["components"] = items;
    state.counters["log_lines_per_component"] =
        static_cast<double>(LinesLogged() - linesBefore) / static_cast<double>(state.iterations()) / items;
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RepoFormBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same build on forms whose panels nest at most 3 deep, which both sizes fill alike: the work
// per component (path length, log lines) is then the same at both sizes.
void BM_RepoFormBuildSameShape(benchmark::State& state) {
    TForm* form = FormOf(static_cast<int>(state.range(0)), 3);
    int items = 0;
    TCpuMeter cpu("shape" + std::to_string(state.range(0)), static_cast<double>(state.range(0)));
    const uint64_t linesBefore = LinesLogged();
    for (auto _ : state) {
        {
            TNVSRepoForm root(form);
            items = root.HashCount();
        }
        state.PauseTiming();
        cpu.Pause();
        DrainLog();
        cpu.Resume();
        state.ResumeTiming();
    }
    cpu.Stop(state);
    state.counters["log_lines_per_component"] =
        static_cast<double>(LinesLogged() - linesBefore) / static_cast<double>(state.iterations()) / items;
    state.counters["per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RepoFormBuildSameShape)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    TCpuMeter cpu("fresh" + std::to_string(state.range(0)), static_cast<double>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        cpu.Pause();
        std::shared_ptr<ILogger> logger = std::make_shared<TNVLogger>();
        std::swap(Logger, logger);
        cpu.Resume();
        state.ResumeTiming();
        {
            TNVSRepoForm root(form);
            items = root.HashCount();
        }
        state.PauseTiming();
        cpu.Pause();
        std::swap(Logger, logger);
        logger.reset();
        cpu.Resume();
        state.ResumeTiming();
    }
    cpu.Stop(state);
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
    void Debug(std::string&&) override {}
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

namespace {
// The anchor: the same tree as a two-column QStandardItemModel over the same components, one row of
// name and class name per component under its visual parent (or owner), built and freed.
void BM_AnchorStandardItemModel(benchmark::State& state) {
    TForm* form = FormOf(static_cast<int>(state.range(0)));
    const std::vector<TComponent*> components = form->ComponentList();
    TCpuMeter cpu("itemmodel" + std::to_string(state.range(0)), static_cast<double>(state.range(0)));
    for (auto _ : state) {
        QStandardItemModel model(0, 2);
        std::unordered_map<TComponent*, QStandardItem*> items;
        items.reserve(components.size());
        for (TComponent* c : components) {
            const std::string& name = c->Name();
            auto* item = new QStandardItem(QString::fromStdString(name.empty() ? "}" + c->ClassName() + "{" : name));
            items.emplace(c, item);
        }
        for (TComponent* c : components) {
            TComponent* parent = c->HasParent() ? c->GetParentComponent() : c->Owner();
            auto it = items.find(parent);
            QStandardItem* under = it == items.end() ? model.invisibleRootItem() : it->second;
            under->appendRow({items[c], new QStandardItem(QString::fromStdString(c->ClassName()))});
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
    cpu.Stop(state);
    state.counters["per_component"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(components.size()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnchorStandardItemModel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Goals: 10,000 within 1.3x of 1,000 per component; a fresh logger within 1.2x of a warm one; the
// model within 2x of the item model. The same-shape ratio shows the growth that is not the form's.
void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    PrintRatio(state, "per_component_10000_over_1000", "warm10000", "warm1000");
    PrintRatio(state, "same_shape_10000_over_1000", "shape10000", "shape1000");
    PrintRatio(state, "fresh_over_warm_10000", "fresh10000", "warm10000");
    PrintRatio(state, "fresh_over_warm_1000", "fresh1000", "warm1000");
    PrintRatio(state, "ours_over_itemmodel_10000", "warm10000", "itemmodel10000");
    PrintRatio(state, "ours_over_itemmodel_1000", "warm1000", "itemmodel1000");
}
BENCHMARK(BM_Ratios)->Iterations(1);
}  // namespace
