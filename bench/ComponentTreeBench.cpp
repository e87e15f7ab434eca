// Creating and freeing 100,000 components as an ownership tree (freed through the root), next to
// the anchor: bare new and delete of as many plain objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/Classes.h"

namespace {

constexpr int Total = 100000;

// A tree of Total components: a root owning Branches components that share the rest evenly.
void BuildAndFreeTree(int ABranches) {
    auto* root = new TComponent(nullptr);
    const int leaves = (Total - 1 - ABranches) / ABranches;
    int made = 1;
    for (int b = 0; b < ABranches; ++b) {
        auto* branch = new TComponent(root);
        ++made;
        const int count = b + 1 == ABranches ? Total - made : leaves;
        for (int l = 0; l < count; ++l) new TComponent(branch);
        made += count;
    }
    delete root;
}

void BM_ComponentTree(benchmark::State& state) {
    for (auto _ : state) BuildAndFreeTree(static_cast<int>(state.range(0)));
    state.SetItemsProcessed(state.iterations() * Total);
    state.counters["branches"] = static_cast<double>(state.range(0));
}
// 100 branches of 999; then one owner of nearly all, the shape of a big form's component list.
BENCHMARK(BM_ComponentTree)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);

// As big as a bare component, so that the allocator does the same work.
struct TPlainNode {
    char Payload[sizeof(TComponent)];
};

void BM_AnchorNewDelete(benchmark::State& state) {
    std::vector<TPlainNode*> nodes(Total);
    for (auto _ : state) {
        for (auto& n : nodes) n = new TPlainNode;
        benchmark::DoNotOptimize(nodes.data());
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) delete *it;
    }
    state.SetItemsProcessed(state.iterations() * Total);
}
BENCHMARK(BM_AnchorNewDelete)->Unit(benchmark::kMillisecond);

}  // namespace
