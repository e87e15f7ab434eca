// Components of the host die at random moments while the tree and the detail pane show them: tabs
// open on them, their nodes hovered, branches refreshed, tabs followed and closed. Nothing may touch
// a freed component, item, node or page (run it under AddressSanitizer).
#include <memory>
#include <random>

#include "InspectorFixture.h"
#include "inspector/VCL.NV.KIVO.Sentro.h"
#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "vcl/ControlPicker.h"
#include "model/VCL.NV.SupportProvider.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace inspector_test {
namespace {

// Builds a host full of disposable controls and wires the tree and the pane together without the
// real controller. Tabs owns the tab objects; the pane is handed raw pointers to them, which sets
// the order of clean-up in DropGoneTabs and TearDown.
class ComponentsGoTest : public InspectorFixture {
protected:
    void SetUp() override {
        InspectorFixture::SetUp();
        auto* top = static_cast<TWinControl*>(HostComponent("pnlTop"));
        for (int i = 0; i < 6; ++i) {
            // Host owns all 30 new controls (6 panels with 4 buttons each), so they show up in its
            // component list and LiveHostComponents can offer them as victims.
            auto* panel = new TPanel(Host);
            panel->SetName("pnlRun" + IntToStr(i));
            panel->SetParent(top);
            for (int j = 0; j < 4; ++j) {
                auto* button = new TButton(Host);
                if (j != 3) button->SetName("btnRun" + IntToStr(i) + "_" + IntToStr(j));  // the last nameless
                button->SetParent(panel);
            }
        }
        AddStandardTools();
        BuildRepository();
        Tree = std::make_unique<TNVCVNavTree>(Layout, Window);
        Pane = std::make_unique<TNVCVDetailPane>(Layout, Window);
        // Both views work on the same repository, so an item reached through a tree node can be
        // opened in the pane.
        Tree->SetSR(Repository.get());
        Pane->SetSR(Repository.get());
        Tree->LoadTreeFromModel();
        Pane->OnDetailPageChange.Bind([this](TObject* S, TNVCVDetailTab* T) { Tree->DetailTabChanged(S, T); });
        // A reload replaces nodes and items, so the tabs must be matched again each time the tree
        // reports one.
        Tree->OnNodeReloaded.Bind([this](TObject*) { DropGoneTabs(); });
        Window->Show();
    }
    void TearDown() override {
        // A failed ASSERT in the window test returns before that test deletes its form, so it is
        // freed here. Deleting null does nothing.
        delete TNVKIVOSentroAPI::FindSentroForm();
        // The pane goes before Tabs because it was given pointers to those tabs, and both views go
        // before the fixture takes down what they were built on.
        Pane.reset();
        Tree.reset();
        Tabs.clear();
        InspectorFixture::TearDown();
    }

    // What the controller does after a refresh: tabs whose component has gone are dropped, the others
    // move to their fresh node and item.
    void DropGoneTabs() {
        // erase returns the next element, so the iterator advances by hand only when a tab is
        // kept.
        for (auto it = Tabs.begin(); it != Tabs.end();) {
            TTMSFNCTreeViewNode* node = nullptr;
            const std::string hash = (*it)->AppCompHash();
            // A hash of -2 counts as gone without a lookup. Otherwise NodeByDBKey must succeed
            // before node is used below.
            if (hash == "-2" || !Tree->NodeByDBKey(hash, node)) {
                // The page is removed while the tab still exists, since erase destroys the tab.
                Pane->DelSupPage(it->get());
                it = Tabs.erase(it);
                continue;
            }
            (*it)->SetTreeNode(node);
            // Node data can be of another type, so the item is replaced only when the cast
            // succeeds.
            if (auto* item = dynamic_cast<TNVSupportRepoCompRef*>(TNVCVNavTree::NodeData(node))) (*it)->SetRepoComp(item);
            ++it;
        }
    }
    std::vector<TTMSFNCTreeViewNode*> AllNodes() const {
        std::vector<TTMSFNCTreeViewNode*> nodes;
        Tree->TV()->IterateNodes([&](TTMSFNCTreeViewNode* N) { return nodes.push_back(N), true; });
        return nodes;
    }
    std::vector<TComponent*> LiveHostComponents() const {
        std::vector<TComponent*> out;
        if (Host)
            for (TComponent* c : Host->ComponentList()) out.push_back(c);
        return out;
    }

    std::unique_ptr<TNVCVNavTree> Tree;
    std::unique_ptr<TNVCVDetailPane> Pane;
    std::vector<std::unique_ptr<TNVCVDetailTab>> Tabs;
};

TEST_F(ComponentsGoTest, RandomDeathsUnderTabsNodesAndRefreshesNeverTouchFreedObjects) {
    // The fixed seed makes a failing sequence repeatable with the same standard library.
    std::mt19937 rng(20240611);
    // Gives an index from 0 to ACount - 1. ACount must not be 0, as the subtraction would wrap
    // round to the largest size_t; hence the empty checks before many of the calls.
    auto pick = [&](size_t ACount) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, ACount - 1)(rng)); };
    int deaths = 0, refreshes = 0;
    for (int step = 0; step < 400; ++step) {
        // Both lists are taken afresh in each step, because an earlier step may have freed what an
        // old list points to.
        const auto nodes = AllNodes();
        const auto comps = LiveHostComponents();
        switch (pick(8)) {
            case 0:  // open (or show again) the tab of a node's item, as a click does
                if (auto* item = dynamic_cast<TNVSupportRepoCompRef*>(TNVCVNavTree::NodeData(nodes[pick(nodes.size())]))) {
                    // Tabs are opened only on living components; their deaths come in later steps.
                    // Tabs is not searched first, so one component can have several entries.
                    if (item->AppComponentLost()) break;
                    Tabs.push_back(std::make_unique<TNVCVDetailTab>(item, nullptr));
                    Pane->AddSupPage(Tabs.back().get());
                }
                break;
            case 1:  // a component dies (the form itself never here)
                // One step in eight lands here and one in three of those kills, about 16 deaths in
                // 400 steps. Killing stops once two components are left.
                if (comps.size() > 2 && pick(3) == 0) {
                    delete comps[pick(comps.size())];
                    ++deaths;
                }
                break;
            case 2: Tree->TV()->HoverNode(nodes[pick(nodes.size())]); break;
            case 3:
                if (TTMSFNCTreeViewNode* form = Tree->TV()->FindNodeByDBKey(IntToStr(Host->GetHashCode()))) {
                    // Hovering first means the reload replaces nodes while one of them is the
                    // hovered node.
                    Tree->TV()->HoverNode(form);
                    Tree->ReloadRoot(form);
                    ++refreshes;
                }
                break;
            case 4: Tree->ReloadNodeChildren(nodes[pick(nodes.size())]); break;
            case 5:
                if (!Tabs.empty()) {
                    TNVCVDetailTab* tab = Tabs[pick(Tabs.size())].get();
                    // Closing a page leaves its tab object in Tabs, so a tab picked here may have
                    // no page. ActivatePage is then called with null.
                    if (tab->TabItem() && pick(2)) Pane->PC()->ClosePage(tab->TabItem()->Index());
                    else Pane->ActivatePage(tab->TabItem());
                }
                break;
            case 6:
                if (!Tabs.empty()) {
                    TNVCVDetailTab* tab = Tabs[pick(Tabs.size())].get();
                    Tree->DetailTabChanged(nullptr, tab);
                    // The tools are written to even if the tab's component has died since the last
                    // refresh.
                    for (auto& [page, tool] : tab->Tools()) tool->StatusMessageSet("step " + IntToStr(step));
                }
                break;
            case 7: {
                TTMSFNCTreeViewNode* root = nullptr;
                Tree->RepoRootNodeForChild(nodes[pick(nodes.size())], root);
                Tree->PopupMenu()->Popup(50, 50);
                Tree->PopupMenu()->CloseMenu();
                break;
            }
        }
    }
    // These guard against a run that passes because little happened. About 50 refreshes are
    // expected, one step in eight.
    EXPECT_GT(deaths, 5);
    EXPECT_GT(refreshes, 5);
    // A final refresh leaves only tabs of living components, each on its own node.
    Tree->ReloadRoot(Tree->TV()->FindNodeByDBKey(IntToStr(Host->GetHashCode())));
    for (auto& tab : Tabs) {
        // A tab on Application is passed over, as it is not one of the host's components.
        if (tab->AppObject() == Application) continue;
        ASSERT_NE(tab->AppObject(), nullptr);
        // Tab, item and node must agree after the refresh, which shows that DropGoneTabs moved
        // each remaining tab to its new node and item.
        EXPECT_EQ(tab->RepoComp()->AppComponent(), tab->AppObject());
        EXPECT_EQ(tab->TreeNode()->DBKey(), tab->AppCompHash());
    }
}

// The same in the real window: tabs opened by clicks, nodes hovered and outlined, searches, picks,
// refreshes through the popup's handler, while components die.
TEST_F(ComponentsGoTest, RandomDeathsUnderTheWholeWindowNeverTouchFreedObjects) {
    // This test uses the real form, so the views from SetUp go first, then the window they were
    // built with. The member is cleared so that it does not dangle.
    Pane.reset();
    Tree.reset();
    delete Window;
    Window = nullptr;
    AddStandardTools();
    TNVKIVOSentroAPI::ShowSentro();
    TNVKIVOSentroForm* sentro = TNVKIVOSentroAPI::FindSentroForm();
    ASSERT_NE(sentro, nullptr);
    TNVCVSentro* cv = sentro->UITools();
    TTMSFNCTreeView* tv = cv->TreeDisp()->TV();
    std::mt19937 rng(7);
    auto pick = [&](size_t ACount) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, ACount - 1)(rng)); };
    int deaths = 0;
    for (int step = 0; step < 300; ++step) {
        std::vector<TTMSFNCTreeViewNode*> nodes;
        tv->IterateNodes([&](TTMSFNCTreeViewNode* N) { return nodes.push_back(N), true; });
        const auto comps = LiveHostComponents();
        TTMSFNCTreeViewNode* node = nodes[pick(nodes.size())];
        switch (pick(8)) {
            case 0: tv->ClickNode(node); break;
            // One time in four the hover is on no node, which covers leaving the tree.
            case 1: tv->HoverNode(pick(4) ? node : nullptr); break;
            case 2:
                if (comps.size() > 2) {
                    delete comps[pick(comps.size())];
                    ++deaths;
                }
                break;
            case 3:
                // As the popup's "Refresh" does: a refusal goes to the application's handler.
                if (TTMSFNCTreeViewNode* form = tv->FindNodeByDBKey(IntToStr(Host->GetHashCode())))
                    SafeDispatch(nullptr, [&] { cv->TreeDisp()->ReloadRoot(form); });
                break;
            // Two times in three this searches for btnrun0 to btnrun5, which differ only in case
            // from the button names given in SetUp; otherwise the search is cleared.
            case 4: cv->SearchSet(pick(3) ? "btnrun" + IntToStr(static_cast<int>(pick(6))) : ""); break;
            case 5:
                // The page count is checked before pick, which cannot take 0.
                if (TTMSFNCPageControl* pc = cv->PageDisp()->PC(); pc && pc->PageCount() > 0) {
                    const int index = static_cast<int>(pick(static_cast<size_t>(pc->PageCount())));
                    if (pick(2)) pc->ClosePage(index); else pc->SetActivePageIndex(index);
                }
                break;
            case 6:
                if (!comps.empty())
                    if (auto* control = dynamic_cast<TControl*>(comps[pick(comps.size())])) {
                        // Picking is switched on and the click lands on the control itself. Half
                        // the time the control dies straight afterwards, and the message loop then
                        // handles whatever is still queued with the control gone.
                        cv->PickSet(true);
                        SyntheticInput::Click(control, 1, 1);
                        if (pick(2)) delete control, ++deaths;
                        Application->ProcessMessages();
                    }
                break;
            // The reload goes by key, not by node pointer, through the proxy.
            case 7: cv->SentroProxy()->ReloadNodeByHash(node->DBKey()); break;
        }
    }
    EXPECT_GT(deaths, 10);
    // The search is cleared so that the final checks do not depend on the last random search text.
    cv->SearchSet("");
    cv->TreeDisp()->ReloadRoot(tv->FindNodeByDBKey(IntToStr(Host->GetHashCode())));
    for (const auto& [key, tab] : cv->ComponentTabs()) {
        ASSERT_NE(tab->AppObject(), nullptr) << key;
        EXPECT_EQ(tab->AppCompHash(), key);
    }
    // The highlight may be absent or hidden; only a visible one must still have a target.
    if (cv->Highlight() && cv->Highlight()->Visible()) {
        EXPECT_NE(cv->Highlight()->Target(), nullptr);
    }
    delete sentro;
}

}  // namespace
}  // namespace inspector_test
