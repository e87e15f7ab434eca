// The inspector window on a host form of 1,000 and 10,000 components: opening it until the tree is
// loaded and the application page is open (goal: under 300 ms at 1,000, flat per component), one
// search keystroke over the 10,000 nodes (goal: under 30 ms) and opening a detail tab (goal: under
// 50 ms). Anchors, in the same run: bare Qt doing the same visible work (a QTreeWidget with one item
// per component and a QTabWidget page; hiding the items that do not contain the text; a new tab page
// with a tool bar, a label and a status bar).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <memory>
#include <string>

#include "inspector/VCL.NV.KIVO.Sentro.h"
#include "inspector/VCL.NVKIVO.PluginTypes.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "rtl/IOUtils.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

// [SECTION] Host and tool
// [SECTION] Opening the window
// [SECTION] Search
// [SECTION] Detail tab

// [SECTION] Host and tool

// A form of ACount components: panels of 9 buttons each.
TForm* MakeHost(int ACount) {
    TForm* host = TForm::CreateNew(Application);
    host->SetName("frmBenchHost");
    host->SetBounds(0, 0, 400, 300);
    TPanel* panel = nullptr;
    for (int i = 0; i < ACount; ++i) {
        if (i % 10 == 0) {
            panel = new TPanel(host);
            panel->SetName("pnl" + std::to_string(i));
            panel->SetParent(host);
            continue;
        }
        auto* button = new TButton(host);
        button->SetName("btn" + std::to_string(i));
        button->SetParent(panel);
    }
    return host;
}

class TBenchToolInstance : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TBenchToolInstance, TNVKIVOPluginToolInstance)
public:
    using TNVKIVOPluginToolInstance::TNVKIVOPluginToolInstance;
    void InitToolInstance() override {
        ToolBar()->NewButton("Refresh");
        auto* label = new TLabel(Owner());
        label->SetParent(ToolArea());
        label->SetCaption(ToolInfo()->RefComp()->AppCompRestorePath());
        StatusMessageSet("Ready");
    }
    std::string DisplayName() const override { return "Bench Tool"; }
};

class TBenchTool : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TBenchTool, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInfo) override {
        return TNVCVToolInstance::Create<TBenchToolInstance>(this, AInfo);
    }
};

class TBenchTransform : public TNVKIVOPluginTransform {
    KIVO_CLASS(TBenchTransform, TNVKIVOPluginTransform)
public:
    TBenchTransform() : TNVKIVOPluginTransform(TComponent::ClassInfo()) {}

protected:
    void DoTransform() override { FRepoComponent->ToolAdd(std::make_unique<TBenchTool>(FRepoComponent)); }
};

KIVO_IMPLEMENT_CLASS(TBenchToolInstance, "Bench.Inspector")
KIVO_IMPLEMENT_CLASS(TBenchTool, "Bench.Inspector")
KIVO_IMPLEMENT_CLASS(TBenchTransform, "Bench.Inspector")

// The units the inspector needs, once per process, and a private temporary folder.
void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    RunUnitInitializations({VCL_NV_Logger_Unit, VCL_NVKIVO_Registry_Unit});
    const std::string dir = TPath::Combine(TPath::GetTempPath(), "kivo-bench-inspector");
    TDirectory::CreateDirectory(dir);
    setenv("TMPDIR", dir.c_str(), 1);
}

void DrainLog() {
    if (auto* logger = dynamic_cast<TNVLogger*>(Logger.get())) {
        logger->DeliverNow();
        logger->LogQueue();
    }
}

// [SECTION] Opening the window

void BM_OpenWindow(benchmark::State& AState) {
    Setup();
    TForm* host = MakeHost(static_cast<int>(AState.range(0)));
    for (auto _ : AState) {
        PluginRegistry()->AddTransform(std::make_unique<TBenchTransform>());
        TNVKIVOSentroAPI::ShowSentro();
        TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
        benchmark::DoNotOptimize(window->UITools()->PageDisp()->AppDetailTab());
        AState.PauseTiming();
        delete window;
        DrainLog();
        AState.ResumeTiming();
    }
    // The session's start screenshot paints every form, the host included; its share, measured
    // apart, is Qt's painting of the host's controls rather than the inspector's own work.
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(host->GetFormImage());
    AState.counters["host_paint_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    delete host;
}
BENCHMARK(BM_OpenWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenWindow_AnchorBareQt(benchmark::State& AState) {
    Setup();
    TForm* host = MakeHost(static_cast<int>(AState.range(0)));
    for (auto _ : AState) {
        QWidget window;
        auto* tree = new QTreeWidget(&window);
        auto* tabs = new QTabWidget(&window);
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(tree);
        layout->addWidget(tabs);
        auto* root = new QTreeWidgetItem(tree, {QStringLiteral("frmBenchHost")});
        for (TComponent* c : host->ComponentList())
            new QTreeWidgetItem(root, {QString::fromStdString(c->Name()), QString::fromStdString(c->ClassName())});
        tree->sortItems(0, Qt::AscendingOrder);
        tabs->addTab(new QLabel(QStringLiteral("Application")), QStringLiteral("Application"));
        window.resize(960, 720);
        window.show();
        QApplication::processEvents();
    }
    delete host;
}
BENCHMARK(BM_OpenWindow_AnchorBareQt)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// [SECTION] Search

void BM_SearchKeystroke(benchmark::State& AState) {
    Setup();
    TForm* host = MakeHost(10000);
    PluginRegistry()->AddTransform(std::make_unique<TBenchTransform>());
    TNVKIVOSentroAPI::ShowSentro();
    TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
    TNVCVSentro* cv = window->UITools();
    cv->SearchSet("btn12");
    // The opening's log lines reach the debug log page on the logger's next tick, not on a keystroke.
    QApplication::processEvents();
    DrainLog();
    int i = 0;
    for (auto _ : AState) {
        cv->SearchSet(++i % 2 ? "btn123" : "btn12");  // one more character, or one less
        QApplication::processEvents();
    }
    delete window;
    delete host;
    DrainLog();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke_AnchorBareQt(benchmark::State& AState) {
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("frmBenchHost")});
    for (int c = 0; c < 10000; ++c) new QTreeWidgetItem(root, {QStringLiteral("btn%1").arg(c), QStringLiteral("TButton")});
    tree.expandAll();
    tree.show();
    int i = 0;
    for (auto _ : AState) {
        const QString text = ++i % 2 ? QStringLiteral("btn123") : QStringLiteral("btn12");
        for (int c = 0; c < root->childCount(); ++c) {
            QTreeWidgetItem* item = root->child(c);
            item->setHidden(!item->text(0).contains(text, Qt::CaseInsensitive) && !item->text(1).contains(text, Qt::CaseInsensitive));
        }
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SearchKeystroke_AnchorBareQt)->Unit(benchmark::kMillisecond);

// [SECTION] Detail tab

void BM_OpenDetailTab(benchmark::State& AState) {
    Setup();
    TForm* host = MakeHost(1000);
    PluginRegistry()->AddTransform(std::make_unique<TBenchTransform>());
    TNVKIVOSentroAPI::ShowSentro();
    TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
    TNVCVDetailPane* pane = window->UITools()->PageDisp();
    TTMSFNCTreeViewNode* node = nullptr;
    window->UITools()->TreeDisp()->NodeByDBKey(std::to_string(host->FindComponent("btn501")->GetHashCode()), node);
    auto* item = dynamic_cast<TNVSupportRepoCompRef*>(TNVCVNavTree::NodeData(node));
    for (auto _ : AState) {
        TNVCVDetailTab tab(item, window->UITools()->SentroProxy());
        pane->AddSupPage(&tab);
        QApplication::processEvents();
        AState.PauseTiming();
        pane->DelSupPage(&tab);
        AState.ResumeTiming();
    }
    delete window;
    delete host;
    DrainLog();
}
BENCHMARK(BM_OpenDetailTab)->Unit(benchmark::kMillisecond);

void BM_OpenDetailTab_AnchorBareQt(benchmark::State& AState) {
    QTabWidget tabs;
    tabs.resize(700, 600);
    tabs.show();
    for (auto _ : AState) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* bar = new QToolBar;
        bar->addAction(QStringLiteral("Refresh"));
        bar->addAction(QStringLiteral("Help"));
        layout->addWidget(bar);
        layout->addWidget(new QLabel(QStringLiteral("frmBenchHost\\pnl500\\btn501")), 1);
        auto* status = new QStatusBar;
        status->showMessage(QStringLiteral("Ready"));
        layout->addWidget(status);
        tabs.setCurrentIndex(tabs.addTab(page, QStringLiteral("btn501")));
        QApplication::processEvents();
        AState.PauseTiming();
        delete page;
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDetailTab_AnchorBareQt)->Unit(benchmark::kMillisecond);

}  // namespace
