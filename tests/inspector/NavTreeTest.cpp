// The navigation tree: the repository as nodes (application, roots, labels, items with their keys
// and paths, unnamed components in dark red), finding and showing nodes, the column filter, the
// popup menu's commands, reloading a branch or a node's children, and components that go.
#include <memory>

#include "InspectorFixture.h"
#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "model/VCL.NV.SupportProvider.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

namespace inspector_test {
namespace {

// Builds a navigation tree in the inherited window and records its two events: chosen nodes go to
// Selected, finished reloads are counted in Reloads. Construction leaves the tree without nodes; a
// test first registers tools with AddTools, then Load builds the repository, hands it to the tree
// and fills the nodes. Nodes are looked up by the hash of a living component, so a test fetches a
// node before it deletes the component, and fetches it again after a reload has replaced the
// nodes.
class NavTreeTest : public InspectorFixture {
protected:
    void SetUp() override {
        InspectorFixture::SetUp();
        Tree = std::make_unique<TNVCVNavTree>(Layout, Window);
        // The sender is the tree control itself and not the TNVCVNavTree around it, for this event
        // and the next.
        Tree->OnNodeSelected.Bind([this](TObject* Sender, TTMSFNCTreeViewNode* ANode) {
            EXPECT_EQ(Sender, Tree->TV());
            Selected.push_back(ANode);
        });
        Tree->OnNodeReloaded.Bind([this](TObject* Sender) {
            EXPECT_EQ(Sender, Tree->TV());
            ++Reloads;
        });
    }
    void TearDown() override {
        // The tree goes first because it was built on the window, layout and repository that the
        // base fixture holds.
        Tree.reset();
        InspectorFixture::TearDown();
    }
    void Load() {
        // A repository that already exists is kept, so a test can build one, damage it and then
        // load the damaged one.
        if (!Repository) BuildRepository();
        Tree->SetSR(Repository.get());
        Tree->LoadTreeFromModel();
    }
    TTMSFNCTreeView* TV() const { return Tree->TV(); }
    // The key is the component's hash as decimal text. The result is null when no node has it, and
    // the first node in tree order when several do. The component must still be alive.
    TTMSFNCTreeViewNode* NodeOf(TComponent* AComponent) const {
        TTMSFNCTreeViewNode* node = nullptr;
        Tree->NodeByDBKey(IntToStr(AComponent->GetHashCode()), node);
        return node;
    }
    TTMSFNCTreeViewNode* NodeOf(const std::string& AHostComponent) const { return NodeOf(HostComponent(AHostComponent)); }
    static std::vector<std::string> ChildTexts(const TTMSFNCTreeViewNode* ANode) {
        std::vector<std::string> texts;
        // PlainText leaves the markup out, so an unnamed label reads "TLabel" here although its
        // Text(0) holds a FONT tag.
        for (int i = 0; i < ANode->GetChildCount(); ++i) texts.push_back(ANode->Nodes()->Items(i)->PlainText(0));
        return texts;
    }
    // Opens the popup over ANode as a right click would, and chooses the item with ACaption.
    void Choose(TTMSFNCTreeViewNode* ANode, const std::string& ACaption) {
        // The menu commands act on the node under the mouse, so the hover has to come before the
        // popup.
        TV()->HoverNode(ANode);
        Tree->PopupMenu()->Popup(100, 100);
        // The position is counted among the captions on show, not among all items: over a data
        // module "Go To Active" is hidden, so "Refresh" is chosen with 1 although its tag is 2.
        const auto shown = Tree->PopupMenu()->ShownCaptions();
        auto it = std::find(shown.begin(), shown.end(), ACaption);
        // A failed ASSERT leaves only this helper, not the calling test, which then runs on
        // without the command having been chosen.
        ASSERT_NE(it, shown.end()) << ACaption << " not offered";
        Tree->PopupMenu()->ChooseShown(static_cast<int>(it - shown.begin()));
    }

    std::unique_ptr<TNVCVNavTree> Tree;
    std::vector<TTMSFNCTreeViewNode*> Selected;
    int Reloads = 0;
};

TEST_F(NavTreeTest, TreeControlColumnsAndPopupItems) {
    EXPECT_EQ(TV()->Name(), "NavTree");
    EXPECT_EQ(TV()->Owner(), Window);
    EXPECT_EQ(TV()->Parent(), Layout);
    EXPECT_EQ(TV()->Align(), alClient);
    EXPECT_TRUE(TV()->ShowHint());
    ASSERT_EQ(TV()->Columns()->Count(), 2);
    EXPECT_EQ(TV()->Columns()->Items(0)->Text(), "Components to Inspect");
    EXPECT_TRUE(TV()->Columns()->Items(0)->Filtering()->Enabled());
    EXPECT_EQ(TV()->Columns()->Items(0)->Filtering()->DropDownWidth(), 220);
    EXPECT_EQ(TV()->Columns()->Items(1)->Text(), "Component path");
    EXPECT_FALSE(TV()->Columns()->Items(1)->Visible());
    EXPECT_EQ(TV()->PopupMenu(), Tree->PopupMenu());
    EXPECT_EQ(Tree->PopupMenu()->Owner(), Window);
    const char* captions[] = {"ShowPath", "Go To Active", "Refresh"};
    ASSERT_EQ(Tree->PopupMenu()->Items()->Count(), 3);
    for (int tag = 0; tag < 3; ++tag) {
        TMenuItem* item = Tree->PopupMenu()->Items()->Items(tag);
        EXPECT_EQ(item->Caption(), captions[tag]);
        EXPECT_EQ(item->Tag(), tag);
        EXPECT_EQ(Tree->PopOption(captions[tag]), item);
    }
}

TEST_F(NavTreeTest, LoadShowsApplicationRootsLabelsAndItemsSortedAtEveryLevel) {
    // The label gives the edit a child folder that stands for no component, which the end of this
    // test examines.
    AddTools(TEdit::ClassInfo(), [](TNVSupportRepoCompRef* AItem) { AItem->AddLabel("events"); });
    Load();
    TNVSAppReference* app = Repository->AppRef();
    TTMSFNCTreeViewNode* appNode = Tree->AppNode();
    ASSERT_NE(appNode, nullptr);
    EXPECT_EQ(TV()->Nodes()->Count(), 1);  // the only top-level node
    EXPECT_EQ(appNode->Text(0), app->AppName());
    EXPECT_EQ(appNode->Text(1), "");
    EXPECT_EQ(appNode->DBKey(), IntToStr(app->AppCompHash()));
    EXPECT_EQ(TNVCVNavTree::NodeData(appNode), app);
    EXPECT_TRUE(appNode->Expanded());
    EXPECT_EQ(ChildTexts(appNode), (std::vector<std::string>{"dmInspHost", "frmInspHost"}));

    TTMSFNCTreeViewNode* form = NodeOf(Host);
    TNVSRepoRoot* root = Repository->RootByName("frmInspHost");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Parent(), appNode);
    EXPECT_FALSE(form->Expanded());
    EXPECT_EQ(form->Text(1), root->AppCompRestorePath());
    EXPECT_EQ(TNVCVNavTree::NodeData(form), root);
    EXPECT_EQ(ChildTexts(form), (std::vector<std::string>{"edtName", "pnlTop", "tmrHost"}));
    // Capitals come before small letters in character code, and so does the opening bracket of the
    // markup, so a plain comparison of the texts would put "TLabel" first. The order here ignores
    // both letter case and markup.
    EXPECT_EQ(ChildTexts(NodeOf("pnlTop")), (std::vector<std::string>{"btnCancel", "btnOk", "TLabel"}));

    TTMSFNCTreeViewNode* ok = NodeOf("btnOk");
    EXPECT_EQ(ok->Text(0), "btnOk");
    EXPECT_EQ(ok->Text(1), "frmInspHost\\pnlTop\\btnOk");
    EXPECT_EQ(TNVCVNavTree::NodeData(ok), ItemOf(HostComponent("btnOk")));

    TTMSFNCTreeViewNode* events = NodeOf("edtName")->Nodes()->Items(0);
    EXPECT_EQ(events->Text(0), "events");
    // A folder has an empty key and no data object, so code that asks a node for its item has to
    // accept null.
    EXPECT_EQ(events->DBKey(), "");
    EXPECT_EQ(TNVCVNavTree::NodeData(events), nullptr);
}

TEST_F(NavTreeTest, UnnamedComponentShowsItsClassNameInDarkRed) {
    // Both braces are needed, closing one first and opening one last: "}TLabel{" turns into
    // coloured text, while a text with a single brace in the middle passes through unchanged.
    EXPECT_EQ(TNVCVNavTree::BraceMarkup("}TLabel{"), "<FONT color=\"#800000\">TLabel</FONT>");
    EXPECT_EQ(TNVCVNavTree::BraceMarkup("only}one"), "only}one");
    Load();
    TTMSFNCTreeViewNode* pnl = NodeOf("pnlTop");
    TTMSFNCTreeViewNode* label = pnl->Nodes()->Items(2);
    EXPECT_EQ(label->Text(0), "<FONT color=\"#800000\">TLabel</FONT>");
    EXPECT_EQ(label->Text(1), "frmInspHost\\pnlTop\\TLabel");

    // The branch has to be open and the label in view, or the image taken below would contain none
    // of its text.
    Tree->ExpandToNode(label, true, true);
    TV()->Columns()->Items(0)->SetWidth(196);
    Window->SetBounds(0, 0, 220, 320);
    Window->Show();
    std::unique_ptr<TBitmap> image = Window->GetFormImage();
    image->SaveToFile(TestOutputDir() + "/inspector-tree-unnamed.png");
    int darkRed = 0;
    for (int y = 0; y < image->Height(); ++y)
        for (int x = 0; x < image->Width(); ++x) {
            const uint32_t rgb = ColorToRGB(image->Pixel(x, y));
            // ColorToRGB keeps red in the lowest byte, so the dark red #800000 arrives as 0x000080
            // and gives r = 128, g = 0, b = 0. The range of 91 to 169 for red, with green and blue
            // below 40, also admits somewhat lighter or darker pixels from smoothed letter edges.
            const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
            darkRed += r > 90 && r < 170 && g < 40 && b < 40;
        }
    EXPECT_GT(darkRed, 15);
}

TEST_F(NavTreeTest, LookupsByKeyAndByPath) {
    // btnOk listed twice: in a folder of the panel as well as under it
    AddTools(TPanel::ClassInfo(), [](TNVSupportRepoCompRef* AItem) {
        for (TNVSupportRepoCompRef* child : AItem->Items())
            if (child->AppComponent()->Name() == "btnOk") AItem->AddLabel("Also")->AddChild(child);
    });
    Load();
    TTMSFNCTreeViewNode* node = nullptr;
    ASSERT_TRUE(Tree->NodeByDBKey(IntToStr(HostComponent("btnOk")->GetHashCode()), node));
    EXPECT_EQ(node->Parent()->Text(0), "Also");  // the folder sorts first: the first in tree order
    // The variable still holds the node found above, so the null afterwards proves that a failed
    // lookup clears it.
    EXPECT_FALSE(Tree->NodeByDBKey("12345678", node));
    EXPECT_EQ(node, nullptr);

    // The path is given in capitals throughout, so the match has to ignore case.
    ASSERT_TRUE(Tree->NodeByPath("FRMINSPHOST\\EDTNAME", node));
    EXPECT_EQ(node, NodeOf("edtName"));
    EXPECT_FALSE(Tree->NodeByPath("frmInspHost\\gone", node));
    EXPECT_EQ(node, nullptr);
}

TEST_F(NavTreeTest, RootNodeOfAChild) {
    Load();
    TTMSFNCTreeViewNode* root = nullptr;
    EXPECT_TRUE(Tree->RepoRootNodeForChild(NodeOf("btnOk"), root));
    EXPECT_EQ(root, NodeOf(Host));
    root = nullptr;
    // A root's node counts as its own root. The variable was cleared before the call so that the
    // earlier result cannot pass for this one.
    EXPECT_TRUE(Tree->RepoRootNodeForChild(NodeOf(Module), root));
    EXPECT_EQ(root, NodeOf(Module));
    // The application node lies above the roots, so the search upwards from it meets none.
    EXPECT_FALSE(Tree->RepoRootNodeForChild(Tree->AppNode(), root));
    EXPECT_FALSE(Tree->RepoRootNodeForChild(nullptr, root));
    // A top-level node without an item, and its child, form a chain of parents that ends without
    // passing a root. The search has to stop there and leave the variable as it was.
    TTMSFNCTreeViewNode* stray = TV()->AddNode(nullptr);
    TTMSFNCTreeViewNode* strayChild = TV()->AddNode(stray);
    root = nullptr;
    EXPECT_FALSE(Tree->RepoRootNodeForChild(strayChild, root));
    EXPECT_EQ(root, nullptr);
}

TEST_F(NavTreeTest, ExpandToNodeShowsAndSelectsWithoutAClick) {
    Load();
    int clicks = 0;
    TV()->OnNodeClick.Bind([&](TObject*, TTMSFNCTreeViewNode*) { ++clicks; });
    // The filter matches the data module only and so hides the button; ExpandToNode has to drop it
    // before the node can be seen.
    TV()->AddFilter(0, "dmInspHost");
    TV()->ApplyFilter();
    TTMSFNCTreeViewNode* ok = NodeOf("btnOk");
    Tree->ExpandToNode(ok, true, true);
    EXPECT_FALSE(TV()->IsFiltered());
    EXPECT_TRUE(TV()->IsNodeVisible(ok));
    EXPECT_TRUE(NodeOf("pnlTop")->Expanded());
    EXPECT_FALSE(NodeOf(Module)->Expanded());  // other branches stay as they were
    EXPECT_EQ(TV()->SelectedNode(), ok);
    // Selecting by code must not look like a user's click, or whatever listens for clicks would
    // run as well.
    EXPECT_EQ(clicks, 0);
}

TEST_F(NavTreeTest, PickingAFilterValueExpandsTheWholeTree) {
    AddTools(TEdit::ClassInfo(), [](TNVSupportRepoCompRef* AItem) { AItem->AddLabel("events"); });
    Load();
    // Starting from a collapsed tree makes sure the open nodes found afterwards were opened by
    // picking the filter value.
    TV()->CollapseAll();
    TV()->SelectFilterValue(0, "btnOk");
    int collapsed = 0;
    // The comma operator adds 1 for each closed node that has children and then returns true,
    // which lets the iteration go on.
    TV()->IterateNodes([&](TTMSFNCTreeViewNode* N) { return collapsed += N->HasChildren() && !N->Expanded(), true; });
    EXPECT_EQ(collapsed, 0);
    EXPECT_TRUE(TV()->IsNodeVisible(NodeOf("btnOk")));
    EXPECT_FALSE(TV()->IsNodeVisible(NodeOf("btnCancel")));
}

TEST_F(NavTreeTest, DetailTabChangedFollowsTheTabsComponent) {
    AddStandardTools();
    Load();
    TNVCVDetailTab tab(ItemOf(HostComponent("btnCancel")), nullptr);
    // The tab starts without a node. The tree finds one by the tab's component hash, stores it in
    // the tab and selects it.
    Tree->DetailTabChanged(nullptr, &tab);
    EXPECT_EQ(tab.TreeNode(), NodeOf("btnCancel"));
    EXPECT_EQ(TV()->SelectedNode(), NodeOf("btnCancel"));
    EXPECT_TRUE(TV()->IsNodeVisible(NodeOf("btnCancel")));

    delete HostComponent("btnCancel");  // its node stays until a refresh, but the tab's hash is -2
    // The lookup is repeated on each call, so the tab loses its node once the hash no longer
    // matches, even though the old node is still in the tree.
    Tree->DetailTabChanged(nullptr, &tab);
    EXPECT_EQ(tab.TreeNode(), nullptr);
    Tree->DetailTabChanged(nullptr, nullptr);
}

TEST_F(NavTreeTest, HoverDecidesGoToActiveAndTheHint) {
    AddTools(TEdit::ClassInfo(), [](TNVSupportRepoCompRef* AItem) { AItem->AddLabel("events"); });
    Load();
    TV()->ExpandAll();
    TMenuItem* goToActive = Tree->PopOption("Go To Active");
    // Only a form has an active control to go to: the data module and a component inside the form
    // both hide the command, and it must come back when the mouse returns to a form.
    TV()->HoverNode(NodeOf(Module));
    EXPECT_FALSE(goToActive->Visible());
    TV()->HoverNode(NodeOf(Host));
    EXPECT_TRUE(goToActive->Visible());
    EXPECT_EQ(Tree->MouseOverNode(), NodeOf(Host));
    TV()->HoverNode(NodeOf("edtName"));
    EXPECT_FALSE(goToActive->Visible());
    EXPECT_EQ(TV()->Hint(), "frmInspHost\\edtName");
    TV()->HoverNode(NodeOf("edtName")->Nodes()->Items(0));  // a folder: the hint stays
    EXPECT_EQ(TV()->Hint(), "frmInspHost\\edtName");
}

TEST_F(NavTreeTest, GoToActiveExpandsSelectsAndReportsTheNode) {
    Load();
    auto* edit = static_cast<TWinControl*>(HostComponent("edtName"));
    Host->SetActiveControl(edit);
    TakeLog();
    Choose(NodeOf(Host), "Go To Active");
    // Comparing the whole vector also proves that the event was raised exactly once.
    EXPECT_EQ(Selected, std::vector<TTMSFNCTreeViewNode*>{NodeOf(edit)});
    EXPECT_EQ(TV()->SelectedNode(), NodeOf(edit));
    EXPECT_TRUE(TV()->IsNodeVisible(NodeOf(edit)));
    const auto log = TakeLog();
    EXPECT_TRUE(Has(log, "Pop Menu Item clicked"));
    EXPECT_TRUE(Has(log, "Go To Active"));
}

TEST_F(NavTreeTest, ActiveControlCreatedAfterTheLoadNeedsARefresh) {
    Load();
    auto* late = new TEdit(Host);
    late->SetName("edtLate");
    late->SetParent(Host);
    Host->SetActiveControl(late);
    // The popup finds that the active control has no node, since the edit was made after the load,
    // and offers the command greyed out with a hint instead of hiding it.
    TV()->HoverNode(NodeOf(Host));
    Tree->PopupMenu()->Popup(100, 100);
    TMenuItem* goToActive = Tree->PopOption("Go To Active");
    EXPECT_FALSE(goToActive->Enabled());
    EXPECT_EQ(goToActive->Hint(), "Needs refresh");
    Tree->PopupMenu()->CloseMenu();

    TakeLog();
    goToActive->SetEnabled(true);  // chosen before the popup could disable it (a shortcut)
    // The command looks for the node again when it runs, so it logs the miss and raises no
    // OnNodeSelected with a null node.
    goToActive->Click();
    EXPECT_TRUE(Has(TakeLog(), "Active not not in tree, rediscover"));
    EXPECT_TRUE(Selected.empty());
}

TEST_F(NavTreeTest, ShowPathLogsTheRawPath) {
    Load();
    TV()->ExpandAll();
    TakeLog();
    Choose(NodeOf("btnOk"), "ShowPath");
    // The logged path is the item's AppCompPath, which is a different property from the display
    // and restore paths used elsewhere.
    EXPECT_TRUE(Has(TakeLog(), "path for object = " + ItemOf(HostComponent("btnOk"))->AppCompPath()));
    Choose(Tree->AppNode(), "ShowPath");  // the application node has an item too
    EXPECT_TRUE(Has(TakeLog(), "path for object = " + Repository->AppRef()->AppCompPath()));
}

TEST_F(NavTreeTest, RefreshRebuildsTheBranchAsTheLastCollapsedChild) {
    AddStandardTools();
    Load();
    // Made after the load, so it can only appear in the tree if the refresh reads the living form
    // again.
    auto* late = new TButton(Host);
    late->SetName("btnLate");
    late->SetParent(static_cast<TWinControl*>(HostComponent("pnlTop")));
    TNVSupportRepoCompRef* oldOk = ItemOf(HostComponent("btnOk"));
    // A weak reference can tell that the old item was freed; comparing addresses could not, since
    // a new item may land at the same address.
    TWeakRef<TNVSupportRepoCompRef> oldRef = oldOk;
    TTMSFNCTreeViewNode* form = NodeOf(Host);
    Tree->ExpandToNode(NodeOf("btnOk"), false, false);

    Choose(form, "Refresh");
    EXPECT_EQ(Reloads, 1);
    EXPECT_EQ(Tree->MouseOverNode(), nullptr);  // its node went with the old branch
    EXPECT_FALSE(oldRef.Alive());
    // The old node was destroyed with its branch, so form must not be used after the refresh and
    // the node is looked up again.
    TTMSFNCTreeViewNode* fresh = NodeOf(Host);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Parent(), Tree->AppNode());
    EXPECT_EQ(fresh->Index(), Tree->AppNode()->GetChildCount() - 1);
    EXPECT_FALSE(fresh->Expanded());
    // The seven are edtName, pnlTop, tmrHost, btnCancel, btnOk, the unnamed label and btnLate,
    // which makes 11 nodes in all against 10 before the refresh.
    EXPECT_EQ(TV()->TotalNodeCount(), 1 + 2 + 7 + 1);  // app, roots, host items with btnLate, module timer
    ASSERT_NE(NodeOf(late), nullptr);
    EXPECT_EQ(TNVCVNavTree::NodeData(NodeOf("btnOk")), ItemOf(HostComponent("btnOk")));
    EXPECT_EQ(Repository->RootCount(), 2);

    // the data module: no Go To Active, Refresh works
    TV()->HoverNode(NodeOf(Module));
    Tree->PopupMenu()->Popup(100, 100);
    EXPECT_EQ(Tree->PopupMenu()->ShownCaptions(), (std::vector<std::string>{"ShowPath", "Refresh"}));
    Tree->PopupMenu()->ChooseShown(1);
    EXPECT_EQ(Reloads, 2);
    // The form was last before its own refresh, so that could not show where a rebuilt branch
    // goes. The module can: it moves from index 0 to 1, behind the form, because a fresh branch is
    // appended and not sorted in.
    EXPECT_EQ(NodeOf(Module)->Index(), 1);
    EXPECT_EQ(NodeOf(Host)->Index(), 0);
}

TEST_F(NavTreeTest, RefreshOnOtherNodesDoesNothingAndReloadRootRefusesThem) {
    Load();
    const int nodes = TV()->TotalNodeCount();
    // The command is offered on any node but acts only on roots; elsewhere it ends quietly,
    // whereas a direct call of ReloadRoot raises.
    Choose(NodeOf("btnOk"), "Refresh");
    EXPECT_EQ(Reloads, 0);
    EXPECT_EQ(TV()->TotalNodeCount(), nodes);
    // Written as a try block because the message is compared too; ADD_FAILURE is reached only if
    // nothing was thrown.
    try {
        Tree->ReloadRoot(NodeOf("btnOk"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Incorrect type for refresh");
    }
}

TEST_F(NavTreeTest, ReloadNodeChildrenRebuildsFromTheItemSortedWithoutEvent) {
    Load();
    TTMSFNCTreeViewNode* panel = NodeOf("pnlTop");
    TNVSupportRepoCompRef* item = ItemOf(HostComponent("pnlTop"));
    item->AddLabel("Settings");
    // Only the item's list changes; the button itself stays on the form. Its missing node
    // afterwards shows that the children are rebuilt from the item and not from the living
    // component, unlike a refresh of the branch.
    std::erase(item->ItemList(), ItemOf(HostComponent("btnCancel")));
    Tree->ReloadNodeChildren(panel);
    EXPECT_EQ(ChildTexts(panel), (std::vector<std::string>{"btnOk", "Settings", "TLabel"}));
    EXPECT_EQ(Reloads, 0);
    EXPECT_EQ(NodeOf("btnCancel"), nullptr);
    TTMSFNCTreeViewNode* folder = panel->Nodes()->Items(1);
    Tree->ReloadNodeChildren(folder);  // a folder has no item: nothing happens
    Tree->ReloadNodeChildren(NodeOf("tmrHost"));  // no children before or after
    EXPECT_EQ(NodeOf("tmrHost")->GetChildCount(), 0);
    EXPECT_EQ(panel->GetChildCount(), 3);
}

// The application node's children are the roots' branches: reloading them builds what a load
// builds, and a refresh of a branch afterwards replaces that branch and its items.
TEST_F(NavTreeTest, ReloadingTheApplicationNodeRebuildsTheBranchesThatRefreshReplaces) {
    AddStandardTools();
    Load();
    const int nodes = TV()->TotalNodeCount();
    TTMSFNCTreeViewNode* appNode = Tree->AppNode();
    Tree->ReloadNodeChildren(appNode);
    EXPECT_EQ(Reloads, 0);
    EXPECT_EQ(ChildTexts(appNode), (std::vector<std::string>{"dmInspHost", "frmInspHost"}));
    EXPECT_EQ(TV()->TotalNodeCount(), nodes);
    EXPECT_EQ(ChildTexts(NodeOf("pnlTop")), (std::vector<std::string>{"btnCancel", "btnOk", "TLabel"}));
    EXPECT_EQ(TNVCVNavTree::NodeData(NodeOf(Host)), Repository->RootByName("frmInspHost"));
    EXPECT_EQ(TNVCVNavTree::NodeData(NodeOf("btnOk")), ItemOf(HostComponent("btnOk")));

    // Taken after the reload, so it watches the item that the rebuilt nodes are bound to and that
    // the refresh is expected to free.
    const TWeakRef<TNVSupportRepoCompRef> oldOk = ItemOf(HostComponent("btnOk"));
    Choose(NodeOf(Host), "Refresh");
    EXPECT_EQ(Reloads, 1);
    EXPECT_FALSE(oldOk.Alive());
    EXPECT_EQ(TV()->TotalNodeCount(), nodes);
    EXPECT_EQ(TNVCVNavTree::NodeData(NodeOf("btnOk")), ItemOf(HostComponent("btnOk")));
    // Every node with an item is bound to a living one.
    TV()->IterateNodes([](TTMSFNCTreeViewNode* N) {
        // NodeData answers null for an item that has been freed although DataObject is still set,
        // so this finds nodes left pointing at a dead item while letting folders pass.
        EXPECT_TRUE(!N->DataObject() || TNVCVNavTree::NodeData(N)) << N->PlainText(0);
        return true;
    });
    // The application node survives the refresh, as only its children were replaced, so the
    // pointer can be used again.
    Tree->ReloadNodeChildren(appNode);
    Choose(NodeOf(Module), "Refresh");
    EXPECT_EQ(Reloads, 2);
    EXPECT_EQ(TV()->TotalNodeCount(), nodes);
}

TEST_F(NavTreeTest, LoadingFailuresAreLoggedAndTheRestLoads) {
    AddTools(TDataModule::ClassInfo(), [](TNVSupportRepoCompRef* AItem) {
        // A null entry in a folder of the module is one failure, the edit deleted below from the
        // form another. Each must be logged without keeping the module's timer from getting its
        // node.
        AItem->AddLabel("Holes")->ItemList().push_back(nullptr);
    });
    // Built here so that the edit can be deleted between building and loading; Load then uses this
    // repository as it stands.
    BuildRepository();
    delete HostComponent("edtName");  // its item cannot name it any more
    TakeLog();
    Load();
    const auto log = TakeLog();
    EXPECT_TRUE(Has(log, "Loading Tree Items failed for :frmInspHost"));
    EXPECT_TRUE(Has(log, "Holes path= null object found adding sub component"));
    EXPECT_NE(NodeOf(Module), nullptr);
    EXPECT_NE(NodeOf(Module->FindComponent("tmrModule")), nullptr) << "the other root loads";
}

TEST_F(NavTreeTest, ComponentsThatGoNeverCrashTheTree) {
    AddStandardTools();
    Load();
    // Fetched while the button lives, since its hash is needed for the lookup. The calls that
    // follow all go through this node after its component has gone.
    TTMSFNCTreeViewNode* okNode = NodeOf("btnOk");
    delete HostComponent("btnOk");
    TV()->HoverNode(okNode);
    Tree->PopupMenu()->Popup(100, 100);
    Tree->PopupMenu()->CloseMenu();
    Choose(okNode, "ShowPath");
    TTMSFNCTreeViewNode* root = nullptr;
    EXPECT_TRUE(Tree->RepoRootNodeForChild(okNode, root));
    Tree->ReloadNodeChildren(okNode);
    Choose(NodeOf(Host), "Refresh");
    EXPECT_EQ(Reloads, 1);
    EXPECT_EQ(ChildTexts(NodeOf("pnlTop")), (std::vector<std::string>{"btnCancel", "TLabel"}));

    // the whole form goes: its branch stays until refreshed, and refreshing it is refused
    TTMSFNCTreeViewNode* form = NodeOf(Host);
    delete Host;
    // Cleared so that nothing later, such as the teardown, uses the freed form.
    Host = nullptr;
    TV()->HoverNode(form);
    Tree->PopupMenu()->Popup(100, 100);
    Tree->PopupMenu()->CloseMenu();
    EXPECT_THROW(Tree->ReloadRoot(form), Exception);
}

}  // namespace
}  // namespace inspector_test
