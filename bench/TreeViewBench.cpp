// The tree view with 10,000 nodes carrying mark-up (100 branches of 99 nodes, two columns, as the
// navigation tree holds them): filling it, and filtering it by a column's value; next to the anchor,
// a bare QTreeWidget doing the same with the same texts (goals: fill within 2x of the anchor, filter
// under 30 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "fnc/TMSFNCTreeView.h"
#include "vcl/Forms.h"

namespace {

constexpr int Branches = 100;
constexpr int PerBranch = 99;

struct TNodeTexts {
    std::string Text0, Text1;
};

// Branch headers, then their children; every third child is a nameless component in dark red.
const std::vector<TNodeTexts>& Texts() {
    static const std::vector<TNodeTexts> texts = [] {
        std::vector<TNodeTexts> t;
        for (int b = 0; b < Branches; ++b) {
            const std::string form = "frmForm" + std::to_string(b);
            t.push_back({"<B>" + form + "</B>", form});
            for (int c = 0; c < PerBranch; ++c) {
                const std::string name = c % 3 == 0 ? "<FONT color=\"#800000\">TButton</FONT>" : "Button" + std::to_string(c);
                t.push_back({name + " <FONT color=\"#808080\">(" + std::to_string(b * 1000 + c) + ")</FONT>",
                             form + "\\Panel1\\Button" + std::to_string(c)});
            }
        }
        return t;
    }();
    return texts;
}

struct TTreeForm {
    TTreeForm() : Form(TForm::CreateNew(nullptr)) {
        Form->SetBounds(0, 0, 500, 700);
        Tree = new TTMSFNCTreeView(Form);
        Tree->SetParent(Form);
        Tree->SetAlign(alClient);
        Tree->Columns()->Add()->SetText("Components to Inspect");
        Tree->Columns()->Add()->SetText("Component path");
        Form->Show();
    }
    ~TTreeForm() { delete Form; }
    void Fill() {
        const auto& texts = Texts();
        Tree->BeginUpdate();
        size_t i = 0;
        for (int b = 0; b < Branches; ++b) {
            TTMSFNCTreeViewNode* branch = Tree->AddNode();
            branch->SetText(0, texts[i].Text0);
            branch->SetText(1, texts[i++].Text1);
            branch->SetExpanded(b < 2);
            for (int c = 0; c < PerBranch; ++c) {
                TTMSFNCTreeViewNode* n = Tree->AddNode(branch);
                n->SetText(0, texts[i].Text0);
                n->SetText(1, texts[i++].Text1);
            }
        }
        Tree->EndUpdate();
    }
    TForm* Form;
    TTMSFNCTreeView* Tree;
};

struct TAnchorWidget {
    TAnchorWidget() {
        Tree.setColumnCount(2);
        Tree.setHeaderLabels({"Components to Inspect", "Component path"});
        Tree.resize(500, 700);
        Tree.show();
    }
    void Fill() {
        const auto& texts = Texts();
        QList<QTreeWidgetItem*> roots;
        size_t i = 0;
        for (int b = 0; b < Branches; ++b) {
            auto* branch = new QTreeWidgetItem(QStringList{QString::fromStdString(texts[i].Text0), QString::fromStdString(texts[i].Text1)});
            ++i;
            for (int c = 0; c < PerBranch; ++c, ++i)
                new QTreeWidgetItem(branch, QStringList{QString::fromStdString(texts[i].Text0), QString::fromStdString(texts[i].Text1)});
            roots.push_back(branch);
        }
        Tree.addTopLevelItems(roots);
        for (int b = 0; b < 2; ++b) roots[b]->setExpanded(true);
    }
    QTreeWidget Tree;
};

// Until the first screen is there: the view lays its rows out and paints them.
void Show(QWidget* AWidget) {
    auto* view = qobject_cast<QAbstractItemView*>(AWidget);
    view->doItemsLayout();
    view->viewport()->repaint();
}

void BM_TreeViewFill(benchmark::State& state) {
    TTreeForm f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Tree->ClearNodes();
        QApplication::processEvents();
        state.ResumeTiming();
        f.Fill();
        Show(f.Tree->Widget());
    }
    state.counters["nodes"] = f.Tree->TotalNodeCount();
}
BENCHMARK(BM_TreeViewFill)->Unit(benchmark::kMillisecond);

void BM_Anchor_QTreeWidgetFill(benchmark::State& state) {
    TAnchorWidget a;
    for (auto _ : state) {
        state.PauseTiming();
        a.Tree.clear();
        QApplication::processEvents();
        state.ResumeTiming();
        a.Fill();
        Show(&a.Tree);
    }
}
BENCHMARK(BM_Anchor_QTreeWidgetFill)->Unit(benchmark::kMillisecond);

// Picking a value in column 0's filter drop-down: about one node in a hundred matches, with its
// branch; the first screen is laid out and painted.
void BM_TreeViewFilter(benchmark::State& state) {
    TTreeForm f;
    f.Fill();
    int round = 0;
    for (auto _ : state) {
        f.Tree->SelectFilterValue(0, round++ % 2 ? "*Button7 *" : "*Button8 *");
        Show(f.Tree->Widget());
    }
    f.Tree->ExpandAll();
    int shown = 0;
    f.Tree->IterateNodes([&](TTMSFNCTreeViewNode* N) { return shown += f.Tree->IsNodeVisible(N) ? 1 : 0, true; });
    state.counters["shown"] = shown;
}
BENCHMARK(BM_TreeViewFilter)->Unit(benchmark::kMillisecond);

// The same, followed by what the navigation tree does after a pick: expand every node.
void BM_TreeViewFilterExpandAll(benchmark::State& state) {
    TTreeForm f;
    f.Fill();
    int round = 0;
    for (auto _ : state) {
        f.Tree->SelectFilterValue(0, round++ % 2 ? "*Button7 *" : "*Button8 *");
        f.Tree->ExpandAll();
        Show(f.Tree->Widget());
    }
}
BENCHMARK(BM_TreeViewFilterExpandAll)->Unit(benchmark::kMillisecond);

// The anchor's filter: hide every item whose plain text does not match (the QTreeWidget way).
void BM_Anchor_QTreeWidgetFilter(benchmark::State& state) {
    TAnchorWidget a;
    a.Fill();
    int round = 0;
    for (auto _ : state) {
        const QString wanted = round++ % 2 ? QStringLiteral("Button7 ") : QStringLiteral("Button8 ");
        for (int b = 0; b < a.Tree.topLevelItemCount(); ++b) {
            QTreeWidgetItem* branch = a.Tree.topLevelItem(b);
            bool any = false;
            for (int c = 0; c < branch->childCount(); ++c) {
                QTreeWidgetItem* item = branch->child(c);
                const bool match = item->text(0).contains(wanted, Qt::CaseInsensitive);
                item->setHidden(!match);
                any |= match;
            }
            branch->setHidden(!any && !branch->text(0).contains(wanted, Qt::CaseInsensitive));
        }
        Show(&a.Tree);
    }
}
BENCHMARK(BM_Anchor_QTreeWidgetFilter)->Unit(benchmark::kMillisecond);

}  // namespace
