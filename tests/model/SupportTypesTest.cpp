// Repository items on small component classes of the test's own: paths, levels, mark-up, the tree
// of a root, folders, transforms, and items whose components are destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "ModelTestSupport.h"
#include "model/VCL.NV.SupportTypes.h"

namespace items_test {

// A component with a visual parent that it forgets when the parent goes.
class TTestControl : public TComponent {
    KIVO_CLASS(TTestControl, TComponent)
public:
    // The parent may be null and the name empty. Owner and parent are independent, which lets
    // tests place a component under a parent that does not own it.
    explicit TTestControl(TComponent* AOwner, TComponent* AParent = nullptr, const std::string& AName = "")
        : TComponent(AOwner), FParent(AParent) {
        SetName(AName);
    }
    // Answers true even when the parent is null or gone, so code that asks must still check what
    // GetParentComponent returns.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return FParent.Get(); }
    // Changes only the parent link. The owner stays the same and no repository item is told, which
    // the test of a moved component relies on.
    void MoveTo(TComponent* AParent) { FParent = AParent; }

private:
    // A weak reference, so GetParentComponent gives null once the parent has been destroyed and
    // never a dangling pointer.
    TWeakRef<TComponent> FParent;
};

// Exists for its class name, which shows up in the path of a nameless component, and as a
// descendant of TTestControl for the transform test.
class TLabel : public TTestControl {
    KIVO_CLASS(TLabel, TTestControl)
public:
    using TTestControl::TTestControl;
};

// A component without a visual parent: the form, the application stand-in and non-visual parts.
class TTestPlain : public TComponent {
    KIVO_CLASS(TTestPlain, TComponent)
public:
    explicit TTestPlain(TComponent* AOwner, const std::string& AName = "") : TComponent(AOwner) { SetName(AName); }
};

class TTestApp : public TTestPlain {
    KIVO_CLASS(TTestApp, TTestPlain)
public:
    using TTestPlain::TTestPlain;
};

KIVO_IMPLEMENT_CLASS(TTestControl, "Test.Items")
KIVO_IMPLEMENT_CLASS(TLabel, "Test.Items")
KIVO_IMPLEMENT_CLASS(TTestPlain, "Test.Items")
KIVO_IMPLEMENT_CLASS(TTestApp, "Test.Items")

// A root that takes every component that its component owns, directly or through owned components.
class TTestRoot : public TNVSRepoRoot {
    KIVO_CLASS(TTestRoot, TNVSRepoRoot)
public:
    explicit TTestRoot(TComponent* AComponent, std::function<void()> ABeforeTree = nullptr)
        : TNVSRepoRoot(AComponent), FBeforeTree(std::move(ABeforeTree)) {
        // CreateTree is called here and not left to the base constructor, because it needs the
        // TreeComps override, which is not in force while the base is being constructed.
        // FBeforeTree is already set by then.
        CreateTree();
    }
    std::string GetDisplayName() const override { return AppComponent() ? AppComponent()->Name() : ""; }
    void TreeComps() override {
        Collect(AppComponent());
        // Runs when all items exist and have stored their paths, but before any is placed in the
        // tree. Tests use this gap to destroy or move a component.
        if (FBeforeTree) FBeforeTree();
        TreeChildObjects(1);
    }

private:
    // Goes down the ownership chain, depth first, and not along visual parents. Y is therefore
    // reached through the frame that owns it, and the starting component gets no entry of its own.
    void Collect(TComponent* AOwner) {
        for (TComponent* c : AOwner->ComponentList()) {
            AddHash(std::make_unique<TNVSupportRepoItem>(c));
            Collect(c);
        }
    }
    std::function<void()> FBeforeTree;
};
KIVO_IMPLEMENT_CLASS(TTestRoot, "Test.Items")

// frmMain (owned by a nameless application stand-in) with pnlTop, btnOk and a nameless label on
// the panel, a non-visual X, a frame on the panel that owns a non-visual Y, and a lone control.
struct TSampleTree {
    // Members are initialised in the order of declaration, and each uses earlier ones as owner or
    // parent, so the lines cannot be rearranged freely.
    TTestApp* App = new TTestApp(nullptr);
    TTestPlain* Form = new TTestPlain(App, "frmMain");
    TTestControl* Panel = new TTestControl(Form, Form, "pnlTop");
    TTestControl* Button = new TTestControl(Form, Panel, "btnOk");
    TLabel* Label = new TLabel(Form, Panel);
    TTestPlain* X = new TTestPlain(Form, "X");
    TTestControl* Frame = new TTestControl(Form, Panel, "fraInner");
    TTestPlain* Y = new TTestPlain(Frame, "Y");
    // Has neither owner nor parent, so nothing else frees it and no root finds it.
    TTestControl* Lone = new TTestControl(nullptr, nullptr, "lone");

    ~TSampleTree() {
        // Deleting App frees the form and everything owned below it, including components a test
        // has added to the form. Lone is separate; a test that deletes it must set the pointer to
        // null.
        if (Lone) delete Lone;
        delete App;
    }
};

const std::string Red = " <FONT color=\"#FF0000\">\\</FONT> ";
// Only the opening tag: each use adds the class name and the closing tag itself, while Red is a
// complete separator.
const std::string DarkRed = "<FONT color=\"#800000\">";

TEST(RepoItemTest, PathsLevelsAndMarkup) {
    TSampleTree t;
    struct Case {
        TComponent* Component;
        std::string Path;
        int Level;
        std::string DisplayName;
        std::string DisplayPath;
        std::string RestorePath;
        TComponent* Parent;  // expected parent-hash source; nullptr: -1
    };
    // In these rows a component without a visual parent is linked to its owner first, and from
    // there only visual parents are followed. Y goes to fraInner, pnlTop and frmMain and stops
    // there; only the form's own path shows the application. The level is not the number of links:
    // X and Panel both have two, but levels 1 and 2.
    const Case cases[] = {
        {t.Button, "frmMain|pnlTop|btnOk", 3, "btnOk", "frmMain" + Red + "pnlTop" + Red + "btnOk", "frmMain\\pnlTop\\btnOk",
         t.Panel},
        {t.Label, "frmMain|pnlTop|}TLabel{", 3, DarkRed + "TLabel</FONT>",
         "frmMain" + Red + "pnlTop" + Red + DarkRed + "TLabel</FONT>", "frmMain\\pnlTop\\TLabel", t.Panel},
        {t.X, "frmMain|X", 1, "X", "frmMain" + Red + "X", "frmMain\\X", t.Form},
        {t.Panel, "frmMain|pnlTop", 2, "pnlTop", "frmMain" + Red + "pnlTop", "frmMain\\pnlTop", t.Form},
        {t.Y, "frmMain|pnlTop|fraInner|Y", 3, "Y", "frmMain" + Red + "pnlTop" + Red + "fraInner" + Red + "Y",
         "frmMain\\pnlTop\\fraInner\\Y", t.Frame},
        {t.Form, "}TTestApp{|frmMain", 1, "frmMain", DarkRed + "TTestApp</FONT>" + Red + "frmMain", "TTestApp\\frmMain",
         t.App},
        {t.App, "}TTestApp{", -1, DarkRed + "TTestApp</FONT>", DarkRed + "TTestApp</FONT>", "TTestApp", nullptr},
        {t.Lone, "lone", -1, "lone", "lone", "lone", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        TNVSupportRepoItem item(c.Component);
        EXPECT_EQ(item.AppComponent(), c.Component);
        EXPECT_EQ(item.AppCompPath(), c.Path);
        EXPECT_EQ(item.AppCompLevel(), c.Level);
        EXPECT_EQ(item.AppCompDisplayName(), c.DisplayName);
        EXPECT_EQ(item.AppCompDisplayPath(), c.DisplayPath);
        EXPECT_EQ(item.AppCompRestorePath(), c.RestorePath);
        // Rebuilds the readable form from the stored path alone, without a component:
        // "frmMain|pnlTop|}TLabel{" becomes "frmMain\pnlTop\TLabel", with the brace marks dropped.
        EXPECT_EQ(CompRestorePath(c.Path), c.RestorePath) << "a stored path reads the same";
        EXPECT_EQ(item.AppCompHash(), c.Component->GetHashCode());
        // Lone and App have neither parent nor owner and give -1. X has only an owner, the form,
        // and gives the form's hash.
        EXPECT_EQ(item.AppCompParentHash(), c.Parent ? c.Parent->GetHashCode() : -1);
        EXPECT_EQ(item.AppCompClassName(), c.Component->ClassName());
        EXPECT_EQ(item.Text2(), c.Component->ClassName());
    }
    // Text1 keeps the brace marks of the path, whereas the display name shows the same class name
    // in colour.
    EXPECT_EQ(TNVSupportRepoItem(t.Label).Text1(), "}TLabel{");
}

TEST(RepoItemTest, PathBuildingLogsEachLink) {
    TSampleTree t;
    TLogCapture log;
    TNVSupportRepoItem item(t.Button);
    // The path grows from the component upwards: each further link is put in front, although the
    // log says "append". Comparing the whole list also proves that the constructor logs nothing
    // else.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{" path set to btnOk", "append path set to pnlTop|btnOk",
                                                     "append path set to frmMain|pnlTop|btnOk"}));
}

TEST(RepoItemTest, BlankNamesAreNameless) {
    struct Case {
        std::string Name, ClassName, Expected;
    };
    const Case cases[] = {
        {"", "TEdit", "}TEdit{"},
        {"   ", "TLabel", "}TLabel{"},
        {"\t ", "TPanel", "}TPanel{"},
        {"btnOk", "TButton", "btnOk"},
    };
    // This overload works on plain strings, so class names without a component behind them can be
    // tried. Names of only spaces or tabs count as empty.
    for (const Case& c : cases) EXPECT_EQ(CompPathName(c.Name, c.ClassName), c.Expected) << "'" << c.Name << "'";
    // The component overload has no answer for null and raises, unlike an item built on null,
    // which gives an empty path.
    EXPECT_THROW(CompPathName(nullptr), EAccessViolation);
}

TEST(RepoItemTest, VisualParentName) {
    TSampleTree t;
    TNVSupportRepoItem button(t.Button), x(t.X);
    EXPECT_TRUE(button.ParentAccessible());
    EXPECT_EQ(button.AppCompParentName(), "pnlTop");
    // ParentAccessible looks at the visual parent only, while AppCompParentHash falls back on the
    // owner. An item can thus have a parent hash and still refuse to name a parent.
    EXPECT_FALSE(x.ParentAccessible());  // owner only, no visual parent
    try {
        x.AppCompParentName();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Parent Not accessible");
    }
}

TEST(RepoItemTest, NilComponent) {
    TNVSupportRepoItem item(nullptr);
    // An item that never had a component reports -1 and is not "lost"; one whose component was
    // destroyed reports -2 and is. The two states must stay distinguishable.
    EXPECT_EQ(item.AppCompHash(), -1);
    EXPECT_EQ(item.AppCompLevel(), -1);
    EXPECT_EQ(item.AppCompPath(), "");
    EXPECT_FALSE(item.ParentAccessible());
    EXPECT_FALSE(item.AppComponentLost());
    // The parent hash raises here, although for a live component without a parent it is -1.
    EXPECT_THROW(item.AppCompParentHash(), EAccessViolation);
}

// The item is not told; every read that needs the component reports it gone without touching it.
TEST(RepoItemTest, ComponentDestroyedAfterItemWasBuilt) {
    TSampleTree t;
    // The items have to be built before the deletions, because the path is stored at construction
    // and is all that remains readable later.
    auto button = std::make_unique<TNVSupportRepoItem>(t.Button);
    auto label = std::make_unique<TNVSupportRepoItem>(t.Label);
    TNVSupportRepoItem panel(t.Panel);
    delete t.Button;
    // The label and the frame have the panel as parent but the form as owner, so they survive its
    // deletion.
    delete t.Panel;  // the label's parent

    EXPECT_EQ(button->AppCompHash(), -2);
    EXPECT_TRUE(button->AppComponentLost());
    EXPECT_EQ(button->AppComponent(), nullptr);
    EXPECT_FALSE(button->ParentAccessible());
    EXPECT_THROW(button->AppCompParentName(), Exception);
    EXPECT_THROW(button->AppCompParentHash(), EAccessViolation);
    EXPECT_THROW(button->AppCompClassName(), EAccessViolation);
    // The display name is read from the component on each call and so raises, while the restore
    // path below comes from the stored path and still works.
    EXPECT_THROW(button->AppCompDisplayName(), EAccessViolation);
    EXPECT_THROW(button->Text1(), EAccessViolation);
    EXPECT_THROW(button->Text2(), EAccessViolation);
    EXPECT_EQ(button->AppCompRestorePath(), "frmMain\\pnlTop\\btnOk");  // kept from when it was built
    EXPECT_EQ(panel.AppCompHash(), -2);

    // The label lives on without a parent.
    EXPECT_FALSE(label->ParentAccessible());
    // With the visual parent gone, the owner takes its place as the source of the parent hash.
    EXPECT_EQ(label->AppCompParentHash(), t.Form->GetHashCode());
}

TEST(RepoItemTest, LabelsAreFoundByExactText) {
    TSampleTree t;
    TNVSupportRepoItem item(t.Button);
    TLogCapture log;
    TNVSRepoLabel* fields = item.AddLabel("Fields");
    // A second call with the same text returns the existing folder and logs nothing, so callers
    // may ask for a folder without checking first. The comparison is case-sensitive: "fields"
    // makes a new one.
    EXPECT_EQ(item.AddLabel("Fields"), fields);
    TNVSRepoLabel* lower = item.AddLabel("fields");
    EXPECT_NE(lower, fields);
    EXPECT_EQ(log.Count("Label Added: Fields"), 1);
    EXPECT_EQ(log.Count("Label Added: fields"), 1);
    EXPECT_EQ(item.Labels(), (std::vector<TNVSRepoLabel*>{fields, lower}));
    EXPECT_EQ(fields->Text1(), "Fields");
    EXPECT_EQ(fields->Text2(), "RepoText2");
    EXPECT_EQ(fields->ItemCount(), 0);
}

TEST(RepoRootTest, TreeFollowsParentsAndOwners) {
    TSampleTree t;
    TLogCapture log;
    TTestRoot root(t.Form);
    EXPECT_EQ(root.DisplayName(), "frmMain");
    // Panel, Button, Label, X, Frame and Y. The form is the root itself and is not counted; App
    // and Lone lie outside what the form owns.
    EXPECT_EQ(root.HashCount(), 6);
    EXPECT_EQ(log.Lines().front(), " path set to frmMain");
    const int created = log.IndexOf("RepoRoot::Create: starting to Tree the components");
    EXPECT_GE(created, 0);
    EXPECT_GT(log.IndexOf("RepoRoot::TreeChildObjects: starting the hash list", created), created);

    // Gathers the children into a set, so the test depends on who is under whom and not on the
    // order of the hash list.
    auto childComponents = [](const TNVSRepoBase* ANode) {
        std::set<TComponent*> result;
        for (TNVSupportRepoCompRef* item : ANode->Items()) result.insert(item->AppComponent());
        return result;
    };
    using Set = std::set<TComponent*>;
    // The panel is here through its visual parent and X through its owner, which shows both kinds
    // of link in one level.
    EXPECT_EQ(childComponents(&root), (Set{t.Panel, t.X}));
    EXPECT_EQ(childComponents(root.FindItem(t.Panel->GetHashCode())), (Set{t.Button, t.Label, t.Frame}));
    EXPECT_EQ(childComponents(root.FindItem(t.Frame->GetHashCode())), (Set{t.Y}));
    EXPECT_EQ(root.FindItem(t.Button->GetHashCode())->ItemCount(), 0);
    EXPECT_EQ(root.FindItem(t.Lone->GetHashCode()), nullptr);
    EXPECT_FALSE(log.Contains("RepoRoot::AddChildDiscovery: Parent not found for child "));
}

TEST(RepoRootTest, ItemWhoseParentIsOutsideTheRootStaysOutOfTheTree) {
    TSampleTree t;
    auto other = std::make_unique<TTestControl>(nullptr, nullptr, "pnlElsewhere");
    // Owned by the form, so it is collected, but its parent lies outside the root and has no item
    // there.
    auto* stray = new TTestControl(t.Form, other.get(), "edtStray");
    TLogCapture log;
    TTestRoot root(t.Form);
    EXPECT_EQ(log.Count("RepoRoot::AddChildDiscovery: Parent not found for child "), 1);
    TNVSupportRepoCompRef* item = root.FindItem(stray->GetHashCode());
    ASSERT_NE(item, nullptr);
    int references = 0;
    // The stray item stays in the hash list and can be found, but must be nobody's child. The root
    // is not in its own hash list, so its children are counted in a separate loop.
    for (const auto& [hash, node] : root.Hashes())
        for (TNVSupportRepoCompRef* child : node->Items()) references += child == item;
    for (TNVSupportRepoCompRef* child : root.Items()) references += child == item;
    EXPECT_EQ(references, 0);
}

TEST(RepoRootTest, FailureOfOneItemIsLoggedAndTheOthersGoOn) {
    TSampleTree t;
    TLogCapture log;
    // Y's item is already in the hash list when its component goes, so tree building meets an item
    // that can no longer give its parent.
    TTestRoot root(t.Form, [&] { delete t.Y; });  // gone between discovery and tree building
    EXPECT_EQ(log.Count("RepoRoot::TreeChildObjects: Failed processing branch loop TNVSupportRepoItem"), 1);
    EXPECT_EQ(log.Count("RepoRoot::TreeChildObjects: Failed processing child hash for TNVSupportRepoItem"), 1);
    // The panel and X are still placed: a failure ends the work on that one item, not the whole
    // loop.
    EXPECT_EQ(root.ItemCount(), 2);
    EXPECT_EQ(root.FindItem(t.Frame->GetHashCode())->ItemCount(), 0);
}

// The tree places an item where its path says: under the parent it had when it was collected.
TEST(RepoRootTest, AComponentMovedAfterCollectionStaysWhereItsPathPutsIt) {
    TSampleTree t;
    // The hook runs after the item has stored its path and before the tree is built, so the path
    // and the live parent disagree at the deciding moment.
    TTestRoot root(t.Form, [&] { t.Button->MoveTo(t.Form); });
    TNVSupportRepoCompRef* button = root.FindItem(t.Button->GetHashCode());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->AppCompPath(), "frmMain|pnlTop|btnOk");
    const std::vector<TNVSupportRepoCompRef*> underPanel = root.FindItem(t.Panel->GetHashCode())->Items();
    EXPECT_NE(std::find(underPanel.begin(), underPanel.end(), button), underPanel.end());
    const std::vector<TNVSupportRepoCompRef*> top = root.Items();
    EXPECT_EQ(std::find(top.begin(), top.end(), button), top.end());
    // Asked now, the item names the parent the component has moved to.
    EXPECT_EQ(button->AppCompParentHash(), t.Form->GetHashCode());
}

// An item that counts how often it is freed.
class TCountedItem : public TNVSupportRepoItem {
    KIVO_CLASS(TCountedItem, TNVSupportRepoItem)
public:
    TCountedItem(TComponent* AComponent, int* AFreed) : TNVSupportRepoItem(AComponent), FFreed(AFreed) {}
    // Writes through a pointer to the test's counter, so the counter must outlive each item,
    // including those a root holds.
    ~TCountedItem() override { ++*FFreed; }

private:
    int* FFreed;
};
KIVO_IMPLEMENT_CLASS(TCountedItem, "Test.Items")

TEST(RepoRootTest, AddFolderChildOwnsWhatItTakesAndFreesWhatItRefuses) {
    TSampleTree t;
    auto outsider = std::make_unique<TTestPlain>(nullptr, "fldOutside");
    int freed = 0;
    {
        TTestRoot root(t.Form);
        const int before = root.HashCount();
        auto item = std::make_unique<TCountedItem>(outsider.get(), &freed);
        // Taken before the move and used only for comparing addresses, to show that the root keeps
        // this very item.
        const TNVSupportRepoCompRef* added = item.get();
        EXPECT_TRUE(root.AddFolderChild(std::move(item)));
        EXPECT_EQ(root.FindItem(outsider->GetHashCode()), added);

        // Refused: a second item for the same component, and one for a component the root has.
        EXPECT_FALSE(root.AddFolderChild(std::make_unique<TCountedItem>(outsider.get(), &freed)));
        // The component already has an item from discovery, and that one stays; the newcomer is
        // the one freed.
        EXPECT_FALSE(root.AddFolderChild(std::make_unique<TCountedItem>(t.Button, &freed)));
        EXPECT_EQ(freed, 2) << "a refused item is freed at once, and only once";
        EXPECT_EQ(root.HashCount(), before + 1);
        EXPECT_EQ(root.FindItem(outsider->GetHashCode()), added);
        EXPECT_EQ(root.FindItem(t.Button->GetHashCode())->AppComponent(), t.Button);

        TLogCapture log;
        // Null is answered with false and a log line, not with an exception, and leaves the list
        // as it was.
        EXPECT_FALSE(root.AddFolderChild(nullptr));
        EXPECT_EQ(log.StartingWith("Failed trying to add folder child ").size(), 1u);
        EXPECT_EQ(root.HashCount(), before + 1);
        EXPECT_EQ(freed, 2);
    }
    // Two refused items plus the accepted one, which is freed when the root leaves the block
    // above.
    EXPECT_EQ(freed, 3) << "the root frees the item it took";
}

// A descriptor that notes what its item still shows while the item frees it.
class TRecordingTool : public TNVSInspectToolBase {
    KIVO_CLASS(TRecordingTool, TNVSInspectToolBase)
public:
    TRecordingTool(TNVSupportRepoCompRef* ARefComp, std::string* ASeen) : TNVSInspectToolBase(ARefComp), FSeen(ASeen) {}
    // Reads the item from within the tool's destructor, so the item has to free its tools while
    // its own path and component reference are still intact.
    ~TRecordingTool() override { *FSeen = RefComp()->AppCompPath() + " " + IntToStr(RefComp()->AppCompHash()); }

private:
    std::string* FSeen;
};
KIVO_IMPLEMENT_CLASS(TRecordingTool, "Test.Items")

TEST(RepoItemTest, ToolsAreOwnedAndFreedFirst) {
    TSampleTree t;
    std::string seen;
    {
        TNVSupportRepoItem item(t.Button);
        auto tool = std::make_unique<TRecordingTool>(&item, &seen);
        TRecordingTool* first = tool.get();
        // ToolAdd returns the position of the new tool, which callers can pass straight on to
        // ToolMove.
        EXPECT_EQ(item.ToolAdd(std::move(tool)), 0);
        EXPECT_EQ(item.ToolAdd(std::make_unique<TRecordingTool>(&item, &seen)), 1);
        EXPECT_EQ(item.Tools().front(), first);
        EXPECT_EQ(first->RefComp(), &item);
        EXPECT_EQ(first->AppComponent(), t.Button);
        TNVSInspectToolBase* second = item.Tools()[1];
        item.ToolMove(1, 0);
        EXPECT_EQ(item.Tools(), (std::vector<TNVSInspectToolBase*>{second, first}));
        // With two tools the valid positions are 0 and 1, and both the source and the target are
        // checked.
        EXPECT_THROW(item.ToolMove(2, 0), EListError);
        EXPECT_THROW(item.ToolMove(0, -1), EListError);
    }
    // Both tools write to the same string and the last one freed wins; the text is the same for
    // either. The button is still alive here, so a real hash is expected and not -2.
    EXPECT_EQ(seen, "frmMain|pnlTop|btnOk " + IntToStr(t.Button->GetHashCode()));
}

// Attaches a tool and a folder, then fails when asked to.
class TTxTest : public TNVSTransformBase {
    KIVO_CLASS(TTxTest, TNVSTransformBase)
public:
    TTxTest() : TNVSTransformBase(TTestControl::ClassInfo()) {}
    bool Fail = false;
    int Runs = 0;
    TNVSupportRepoCompRef* SeenItem = nullptr;
    TNVSRepoRoot* SeenRoot = nullptr;

protected:
    // Attaches the tool and the folder before it may throw, so a test can tell whether changes
    // made before a failure are kept.
    void DoTransform() override {
        ++Runs;
        SeenItem = FRepoComponent;
        SeenRoot = FRepoRoot;
        FRepoComponent->ToolAdd(std::make_unique<TNVSInspectToolBase>(FRepoComponent));
        AddRepoLabel("Folder");
        if (Fail) throw EConvertError("bad value");
    }
};
KIVO_IMPLEMENT_CLASS(TTxTest, "Test.Items")

TEST(TransformBaseTest, AppliesToItsClassAndDescendantsOnly) {
    TSampleTree t;
    TTestRoot root(t.Form);
    TTxTest tx;
    EXPECT_EQ(tx.TransClassName(), "TTestControl");
    EXPECT_EQ(tx.TransformClass(), TTestControl::ClassInfo());

    struct Case {
        TComponent* Component;
        bool Applies;
    };
    for (const Case& c : {Case{t.Button, true}, Case{t.Label, true}, Case{t.X, false}, Case{t.Form, false}}) {
        TNVSupportRepoCompRef* item = root.FindItem(c.Component->GetHashCode());
        // The form has no entry in the hash list, because it is the root's own component, so the
        // root itself serves as its item.
        if (!item) item = &root;
        tx.Runs = 0;
        tx.Transform(item, &root);
        EXPECT_EQ(tx.Runs, c.Applies ? 1 : 0) << c.Component->Name();
        EXPECT_EQ(item->ToolCount(), c.Applies ? 1 : 0);
        EXPECT_EQ(item->Labels().size(), c.Applies ? 1u : 0u);
    }
    // Left by the last run that applied, as a skipped transform does not reach DoTransform and
    // leaves the noted values alone.
    EXPECT_EQ(tx.SeenRoot, &root);

    TNVSupportRepoItem nil(nullptr);
    tx.Runs = 0;
    tx.Transform(&nil, &root);
    EXPECT_EQ(tx.Runs, 0);

    // Lone is a TTestControl and would match if it were alive, so the unchanged count shows that a
    // lost component is skipped.
    auto gone = std::make_unique<TNVSupportRepoItem>(t.Lone);
    delete t.Lone;
    // Keeps the destructor of TSampleTree from deleting it a second time.
    t.Lone = nullptr;
    tx.Transform(gone.get(), &root);
    EXPECT_EQ(tx.Runs, 0);
}

TEST(TransformBaseTest, FailureKeepsEarlierChangesAndNamesTheTargetClass) {
    TSampleTree t;
    TNVSupportRepoItem item(t.Button);
    TTxTest tx;
    tx.Fail = true;
    try {
        // The root is only passed through to DoTransform, which here does no more than note it, so
        // null will do.
        tx.Transform(&item, nullptr);
        FAIL() << "no exception";
    } catch (const ETransformIndividualFailed& e) {
        // The original EConvertError is replaced: its text "bad value" does not appear, only the
        // transform's target class.
        EXPECT_EQ(e.Message, "Could not execute transform for TTestControl");
    }
    // Nothing is rolled back on failure, so a transform that throws halfway leaves its earlier
    // tools and folders on the item.
    EXPECT_EQ(item.ToolCount(), 1);
    ASSERT_EQ(item.Labels().size(), 1u);
    EXPECT_EQ(item.Labels()[0]->Text1(), "Folder");
}

TEST(RepoBaseTest, TextsAndClassDescriptors) {
    TNVSRepoLabel label("Indexes");
    EXPECT_EQ(label.Text1(), "Indexes");
    EXPECT_EQ(label.Text2(), "RepoText2");
    EXPECT_EQ(label.ClassName(), "TNVSRepoLabel");
    EXPECT_EQ(label.UnitName(), "VCL.NV.SupportTypes");
    EXPECT_TRUE(TNVSRepoRoot::ClassInfo()->InheritsFrom(TNVSupportRepoCompRef::ClassInfo()));
    EXPECT_TRUE(TNVSAppReference::ClassInfo()->InheritsFrom(TNVSRepoBase::ClassInfo()));
    EXPECT_EQ(TNVSTransformBase::ClassInfo()->UnitName, "VCL.NV.SupportTypes");

    TNVSAppReference app(nullptr);
    app.SetAppName("KIVO.VCL");
    EXPECT_EQ(app.AppName(), "KIVO.VCL");
    EXPECT_EQ(app.AppAlias(), "");
    // Reads the value by property name through the class's type information, so AppName must be
    // published there as well as having its accessor.
    EXPECT_EQ(GetStrProp(&app, "AppName"), "KIVO.VCL");
}

}  // namespace items_test
