// Recording one property change through the Object Plus tool on the sample's main form, end to
// end (the value set, a before and an after screenshot of the form, the step, the images and the
// analysis into the session archive), next to the anchor: the same value set and the two
// screenshots painted and PNG-encoded by hand, with no session. And the App Comps list of 10,000
// components next to a bare QTreeWidget filled with the same rows.
#include <benchmark/benchmark.h>

#include <QTreeWidget>
#include <cstdlib>
#include <memory>

#include "EmbeddedFormTexts_bench_ObjectInspectorBench.h"
#include "SampleHost.h"
#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NV.SupportProvider.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/IOUtils.h"
#include "rtl/Streams.h"
#include "tools/Application/VCL.NVKIVO.TI.Application.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"
#include "vcl/Application.h"
#include "vcl/StdCtrls.h"

namespace {

// The sample's main form and data module, the inspector window with a detail pane, the tool units.
struct TInspected {
    TInspected() {
        static const bool units = [] {
            VCL_NV_Logger_Unit.Initialize();
            VCL_NVKIVO_Registry_Unit.Initialize();
            RegisterToolHosts(&RegisterEmbeddedFormTexts_bench_ObjectInspectorBench);
            return true;
        }();
        (void)units;
        Module = new TdmToolsHost(Application);
        Module->AfterConstruction();
        Host = new TSampleMainForm(Application);
        Host->AfterConstruction();
        Host->Show();
        Window = TForm::CreateNew(Application);
        Window->SetName(TNVSProvider::InspectorFormName);
        Window->SetBounds(0, 0, 1000, 700);
        Layout = new TNVLayout(Window);
        Layout->SetParent(Window);
        Layout->SetAlignment(TNVControlAlignment::caClient);
    }
    // The repository takes every transform out of the registry: each build registers them anew.
    void Build() {
        VCL_NVKIVO_TI_Application_Unit.Initialize();
        VCL_NVKIVO_TI_ObjectInspector_Unit.Initialize();
        Repository = std::make_unique<TNVSRepository>();
        Pane = std::make_unique<TNVCVDetailPane>(Layout, Window);
        Pane->SetSR(Repository.get());
    }
    TNVCVDetailTab* Open(TNVSupportRepoCompRef* AItem) {
        Tabs.push_back(std::make_unique<TNVCVDetailTab>(AItem, nullptr));
        Pane->AddSupPage(Tabs.back().get());
        return Tabs.back().get();
    }
    ~TInspected() {
        Pane.reset();
        Tabs.clear();
        Repository.reset();
        delete Window;
        delete Host;
        delete Module;
    }
    TSampleMainForm* Host = nullptr;
    TdmToolsHost* Module = nullptr;
    TForm* Window = nullptr;
    TNVLayout* Layout = nullptr;
    std::unique_ptr<TNVSRepository> Repository;
    std::unique_ptr<TNVCVDetailPane> Pane;
    std::vector<std::unique_ptr<TNVCVDetailTab>> Tabs;
};

template <class T>
T* ToolOf(TNVCVDetailTab* ATab) {
    for (auto& [page, tool] : ATab->Tools())
        if (auto* t = dynamic_cast<T*>(tool.get())) return t;
    return nullptr;
}

void BM_RecordPropertyChange(benchmark::State& state) {
    TInspected app;
    app.Build();
    auto* label = static_cast<TLabel*>(app.Host->FindComponent("Label1"));
    TNVSupportRepoCompRef* item = app.Repository->RootByName(app.Host->Name())->FindItem(label->GetHashCode());
    auto* tool = ToolOf<TNVKIVOToolInstTObjectInspector>(app.Open(item));
    TTMSFNCObjectInspectorNode* node = tool->OIProperties()->FindNode("Caption");
    TNVKIVORecordTimings sum;
    int64_t n = 0;
    for (auto _ : state) {
        tool->OIProperties()->UpdateNodeValue(node, n % 2 ? "Fox Jump Status" : "Cat Nap Status");
        const TNVKIVORecordTimings& t = tool->Recorder()->Timings();
        sum.ScreensBefore += t.ScreensBefore;
        sum.ScreensAfter += t.ScreensAfter;
        sum.Step += t.Step;
        sum.Analysis += t.Analysis;
        ++n;
    }
    state.counters["before_ms"] = 1000 * sum.ScreensBefore / n;
    state.counters["after_ms"] = 1000 * sum.ScreensAfter / n;
    state.counters["step_ms"] = 1000 * sum.Step / n;
    state.counters["analysis_ms"] = 1000 * sum.Analysis / n;
}
BENCHMARK(BM_RecordPropertyChange)->Unit(benchmark::kMillisecond)->MinTime(3);

// Anchor: the value set and the two screenshots, painted and PNG-encoded, without any session.
void BM_Anchor_SetAndTwoScreenshots(benchmark::State& state) {
    TInspected app;
    auto* label = static_cast<TLabel*>(app.Host->FindComponent("Label1"));
    int64_t n = 0;
    for (auto _ : state) {
        TMemoryStream before, after;
        app.Host->GetFormImage()->SaveToStream(&before);
        label->SetCaption(n++ % 2 ? "Fox Jump Status" : "Cat Nap Status");
        app.Host->GetFormImage()->SaveToStream(&after);
        benchmark::DoNotOptimize(after.Size());
    }
}
BENCHMARK(BM_Anchor_SetAndTwoScreenshots)->Unit(benchmark::kMillisecond)->MinTime(3);

constexpr int ComponentCount = 10000;

void BM_AppCompsReload10k(benchmark::State& state) {
    TInspected app;
    for (int i = 0; i < ComponentCount; ++i) (new TComponent(app.Module))->SetName("cmp" + std::to_string(i));
    app.Build();
    auto* tool = ToolOf<TNVKIVOToolInstAppCompList>(app.Open(app.Repository->AppRef()));
    for (auto _ : state) {
        tool->Reload();
        benchmark::DoNotOptimize(tool->TV()->TotalNodeCount());
    }
}
BENCHMARK(BM_AppCompsReload10k)->Unit(benchmark::kMillisecond)->MinTime(3);

// Anchor: a bare QTreeWidget given the same 10,000 rows of four columns under one root.
void BM_Anchor_QTreeWidget10k(benchmark::State& state) {
    TInspected app;
    for (int i = 0; i < ComponentCount; ++i) (new TComponent(app.Module))->SetName("cmp" + std::to_string(i));
    QTreeWidget tree;
    tree.setColumnCount(4);
    for (auto _ : state) {
        tree.clear();
        auto* root = new QTreeWidgetItem(&tree, QStringList{QString::fromStdString(app.Module->Name())});
        for (int i = 0; i < app.Module->ComponentCount(); ++i) {
            TComponent* c = app.Module->Components(i);
            new QTreeWidgetItem(root, QStringList{QString::fromStdString(c->Name()), QString::fromStdString(c->ClassName()),
                                                  QString::number(c->GetHashCode()), QString::number(app.Module->GetHashCode())});
        }
        root->setExpanded(true);
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
}
BENCHMARK(BM_Anchor_QTreeWidget10k)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
