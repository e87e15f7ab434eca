// The detail pane: one tab per inspected component with one tool page per tool, the standard tool
// page layout, failing tools, closing and reopening tabs, the page history, and tabs whose
// component, item or page went away.
#include <memory>

#include "InspectorFixture.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCStatusBar.h"
#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "model/VCL.NV.SupportProvider.h"
#include "vcl/Application.h"
#include "vcl/Graphics.h"
#include "vcl/Shell.h"
#include "vcl/StdCtrls.h"

namespace inspector_test {
namespace {

// Records the pane's three events as tab pointers, in the order they arrive. A test first
// registers its tools, then calls Build, then Open for each component. The tabs belong to this
// fixture and not to the pane, so a recorded pointer stays valid after the tab's page is gone.
class DetailPaneTest : public InspectorFixture {
protected:
    void SetUp() override {
        // The base class creates Layout and Window, which the pane needs, so it runs first. The
        // events are bound before any page exists, so even the first tab is recorded.
        InspectorFixture::SetUp();
        Pane = std::make_unique<TNVCVDetailPane>(Layout, Window);
        Pane->OnDetailPageAdd.Bind([this](TObject*, TNVCVDetailTab* ATab) { Added.push_back(ATab); });
        Pane->OnDetailPageClose.Bind([this](TObject*, TNVCVDetailTab* ATab) { Closed.push_back(ATab); });
        Pane->OnDetailPageChange.Bind([this](TObject*, TNVCVDetailTab* ATab) { Changed.push_back(ATab); });
    }
    void TearDown() override {
        // The pane holds pointers to the tabs, the repository and the layout, so it goes before
        // all of them. The base class then frees the repository and the window.
        Pane.reset();
        Tabs.clear();
        InspectorFixture::TearDown();
    }

    // Tools must be registered before this call, because the items get them while the repository
    // is built. Open depends on it too, since ItemOf searches the repository.
    void Build() {
        BuildRepository();
        Pane->SetSR(Repository.get());
    }
    // A tab for the component's item, added to the pane as the controller does.
    TNVCVDetailTab* Open(TComponent* AComponent) {
        // The vector holds pointers, so when it grows for a later tab the earlier tabs stay where
        // they are, and the addresses given to the pane and the tests remain good.
        Tabs.push_back(std::make_unique<TNVCVDetailTab>(ItemOf(AComponent), nullptr));
        Pane->AddSupPage(Tabs.back().get());
        return Tabs.back().get();
    }
    TNVCVDetailTab* OpenApplicationAsDefault() {
        TNVCVDetailTab* tab = Open(Application);
        Pane->SetDefaultPage(tab);
        return tab;
    }
    // Lists the captions in index order. A page without a caption gives an empty string, which is
    // how the page of a failed tool appears.
    static std::vector<std::string> PageCaptions(TTMSFNCPageControl* APC) {
        std::vector<std::string> captions;
        for (int i = 0; i < APC->PageCount(); ++i) captions.push_back(APC->Page(i)->Text());
        return captions;
    }
    TTMSFNCPageControl* PC() const { return Pane->PC(); }

    std::unique_ptr<TNVCVDetailPane> Pane;
    std::vector<std::unique_ptr<TNVCVDetailTab>> Tabs;
    // Plain pointers into Tabs. Tests clear Changed before the step they examine, so that
    // activations from their preparation do not count.
    std::vector<TNVCVDetailTab*> Added, Closed, Changed;
};

TEST_F(DetailPaneTest, PaneIsTheClientPageControlOfItsLayout) {
    AddStandardTools();
    Build();
    EXPECT_EQ(PC()->Name(), "ClientMain");
    EXPECT_EQ(PC()->Owner(), Window);
    EXPECT_EQ(PC()->Parent(), Layout);
    EXPECT_EQ(PC()->Align(), alClient);
    EXPECT_TRUE(PC()->CloseButtons());
    EXPECT_EQ(Pane->SR(), Repository.get());
    EXPECT_EQ(Pane->Session(), Repository->Session());
    // No tab has been opened yet, so 0 is the value before any default page is chosen.
    EXPECT_EQ(Pane->DefaultPage(), 0);
}

TEST_F(DetailPaneTest, ApplicationTabIsTheUnclosableDefaultPageWithoutAddEvent) {
    AddStandardTools();
    Build();
    TNVCVDetailTab* app = OpenApplicationAsDefault();
    ASSERT_NE(app->TabItem(), nullptr);
    EXPECT_EQ(app->TabItem()->Index(), 0);
    EXPECT_EQ(Pane->AppDetailTab(), app);
    // Open ran before SetDefaultPage, so the pane has to recognise the application's tab by itself
    // while adding it. Setting the default page afterwards would be too late to hold back the
    // event.
    EXPECT_TRUE(Added.empty());
    EXPECT_FALSE(PC()->TabHasCloseButton(0));
    EXPECT_EQ(PC()->ActivePageIndex(), 0);
    EXPECT_EQ(app->TabItem()->DataObject(), app);

    EXPECT_FALSE(PC()->ClosePage(0));  // refused silently
    EXPECT_TRUE(app->TabItem()->Visible());
    EXPECT_TRUE(Closed.empty());
}

TEST_F(DetailPaneTest, ComponentTabHasOnePageperToolInToolsOrderWithTheStandardLayout) {
    AddStandardTools();
    // btnOk is a TComponent and a TButton, so it gets "Object Plus" from the standard tools and
    // "Button Tool" from here. "App Info" is only for TApplication. That gives the two captions,
    // tools and inspector tabs expected below.
    AddTools(TButton::ClassInfo(), [](TNVSupportRepoCompRef* AItem) {
        AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "Button Tool"));
    });
    Build();
    OpenApplicationAsDefault();
    TComponent* ok = HostComponent("btnOk");
    TNVCVDetailTab* tab = Open(ok);

    EXPECT_EQ(PC()->PageCount(), 2);
    EXPECT_EQ(tab->TabItem()->Text(), "btnOk");
    EXPECT_EQ(tab->TabDisplayName(), "btnOk");
    // The tab identifies its component by the hash code written as decimal text. SetRepoComp
    // relies on the same identity when it refuses another component.
    EXPECT_EQ(tab->AppCompHash(), IntToStr(ok->GetHashCode()));
    EXPECT_EQ(Added, std::vector<TNVCVDetailTab*>{tab});
    // Open does not call ActivatePage, so adding the tab must also have made it current.
    EXPECT_EQ(PC()->ActivePage(), tab->TabItem());
    EXPECT_TRUE(PC()->TabHasCloseButton(1));

    TTMSFNCPageControl* inner = tab->TabControl();
    ASSERT_NE(inner, nullptr);
    // Parent and owner differ on purpose: the outer page's container displays the inner page
    // control, while the window owns it.
    EXPECT_EQ(inner->Parent(), tab->TabItem()->Container());
    EXPECT_EQ(inner->Owner(), Window);
    EXPECT_EQ(PageCaptions(inner), (std::vector<std::string>{"Object Plus", "Button Tool"}));
    EXPECT_EQ(tab->Tools().size(), 2u);
    EXPECT_EQ(tab->InspectorTabs().size(), 2u);

    TNVCVToolInstance* tool = tab->ToolOfPage(inner->Page(0));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->ToolInfo(), ItemOf(ok)->Tools()[0]);
    EXPECT_EQ(tool->ToolInfo()->AppComponent(), ok);
    EXPECT_EQ(tool->Owner(), Window);
    EXPECT_EQ(tool->ToolPage(), inner->Page(0));
    EXPECT_EQ(tool->SR(), Repository.get());
    EXPECT_EQ(tool->Session(), Repository->Session());
    EXPECT_EQ(tool->InspectorCVInfo()->ToolPage, inner->Page(0));
    EXPECT_EQ(tool->InspectorCVInfo()->Repository, Repository.get());

    // the standard layout: outer layout, tool bar row, client area, status bar
    TNVLayout* client = tool->ToolArea();
    ASSERT_NE(client, nullptr);
    // The tool gives access to its client area but not to the outer layout, so the test reaches
    // that one as the client's parent.
    auto* outer = dynamic_cast<TNVLayout*>(client->Parent());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->Parent(), inner->Page(0)->Container());
    EXPECT_EQ(outer->Color(), RGB(255, 222, 173));
    EXPECT_FALSE(outer->ParentBackground());
    EXPECT_TRUE(outer->AlignWithMargins());
    EXPECT_EQ(outer->Margins()->Left(), 2);
    EXPECT_EQ(client->Color(), RGB(233, 150, 122));
    EXPECT_EQ(client->Caption(), "Client");
    EXPECT_EQ(client->Align(), alClient);
    EXPECT_TRUE(client->AlignWithMargins());
    EXPECT_EQ(client->Margins()->Bottom(), 2);
    EXPECT_EQ(tool->ToolBar()->Parent(), outer);
    EXPECT_EQ(tool->ToolBar()->Align(), alTop);
    EXPECT_EQ(tool->ToolBar()->Height(), 32);
    // The first ToolBar() is the row in the layout, with the alignment and height checked above.
    // The second is the bar inside that row, which carries the fill colour.
    EXPECT_EQ(tool->ToolBar()->ToolBar()->Appearance()->Fill()->Color(), RGB(250, 235, 215));
    // The button, the help link and the "Ready" text come from
    // TTestToolInstance::InitToolInstance. Finding them shows that it ran when the bars and the
    // client area already existed.
    EXPECT_NE(tool->ToolBar()->ButtonByName("Refresh"), nullptr);
    ASSERT_NE(tool->ToolBar()->HelpButton(), nullptr);
    EXPECT_EQ(tool->ToolBar()->HelpButton()->DataString(), SentroHelpLink("/sentro/inspectors/test-tool.html"));
    ASSERT_NE(tool->StatusBar(), nullptr);
    EXPECT_EQ(tool->StatusBar()->Align(), alBottom);
    EXPECT_EQ(tool->StatusBar()->Height(), 20);
    EXPECT_EQ(tool->StatusBar()->Panels()->Count(), 1);
    EXPECT_EQ(tool->StatusMessage(), "Ready");
    // StatusMessageProc returns a callable that can be handed to other code. Calling it writes to
    // the same single panel that StatusMessageSet fills.
    tool->StatusMessageProc()("Exported 3 rows");
    EXPECT_EQ(tool->StatusBar()->Panels()->Items(0)->Text(), "Exported 3 rows");
}

TEST_F(DetailPaneTest, FailingToolsKeepOrLoseTheirPageAndTheOthersWork) {
    // Six descriptors give three pages and two instances. "First" and "Third" work. "Broken"
    // throws in InitToolInstance, when its page is already laid out, so the page stays without a
    // caption. The plain tool, "No UI" and "Empty" never deliver an instance and leave no page.
    AddTools(TButton::ClassInfo(), [](TNVSupportRepoCompRef* AItem) {
        AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "First"));
        AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "Broken", TToolBehaviour::FailsInInit));
        AItem->ToolAdd(std::make_unique<TTestPlainTool>(AItem));
        AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "No UI", TToolBehaviour::FailsInInitToolUI));
        AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "Empty", TToolBehaviour::ReturnsNothing));
        AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "Third"));
    });
    Build();
    // Drops the lines written while the repository was built, so that the log below holds only
    // what Open caused.
    TakeLog();
    TNVCVDetailTab* tab = Open(HostComponent("btnOk"));
    const auto log = TakeLog();

    TTMSFNCPageControl* inner = tab->TabControl();
    EXPECT_EQ(PageCaptions(inner), (std::vector<std::string>{"First", "", "Third"}));
    EXPECT_TRUE(Has(log, "Error Creating Tool instance : Error in Tool Initilization = Broken"));
    EXPECT_TRUE(Has(log, "Inspect Tool type check failed for TTestPlainTool"));
    EXPECT_TRUE(Has(log, "Error adding page : descriptor cannot build No UI"));
    EXPECT_TRUE(Has(log, "Error adding page : Tool TTestInspectTool created no instance"));
    // the failed tool has no instance; its page shows the layout built before the failure
    EXPECT_EQ(tab->Tools().size(), 2u);
    EXPECT_EQ(tab->ToolOfPage(inner->Page(1)), nullptr);
    EXPECT_EQ(inner->Page(1)->Container()->ControlCount(), 1);
    // Page 1 is left out because ToolOfPage returns null for it. The working tools on both sides
    // show that one failure does not stop the loop over the tools.
    for (int i : {0, 2}) EXPECT_EQ(tab->ToolOfPage(inner->Page(i))->StatusMessage(), "Ready");
}

TEST_F(DetailPaneTest, ItemWithoutToolsGetsNoPage) {
    Build();  // no transforms: no item has a tool
    TNVCVDetailTab* tab = Open(HostComponent("edtName"));
    EXPECT_TRUE(Has(TakeLog(), "No tools found to create tab"));
    EXPECT_EQ(PC()->PageCount(), 0);
    // The tab object exists, but it never got a page. Code that takes a tab must therefore expect
    // a null TabItem.
    EXPECT_EQ(tab->TabItem(), nullptr);
    EXPECT_TRUE(Added.empty());
    Pane->DelSupPage(tab);  // a tab without page: nothing to remove
    EXPECT_TRUE(Closed.empty());
}

TEST_F(DetailPaneTest, ClosingTheCurrentTabHidesItAndReportsThePreviousVisibleTab) {
    AddStandardTools();
    Build();
    TNVCVDetailTab* app = OpenApplicationAsDefault();
    TNVCVDetailTab* ok = Open(HostComponent("btnOk"));
    TNVCVDetailTab* cancel = Open(HostComponent("btnCancel"));
    // The page indices are now 0 for the application, 1 for btnOk, 2 for btnCancel and 3 for
    // edtName.
    TNVCVDetailTab* edit = Open(HostComponent("edtName"));
    Pane->ActivatePage(cancel->TabItem());
    Pane->ActivatePage(edit->TabItem());
    ASSERT_EQ(PC()->ActivePage(), edit->TabItem());
    // Opening and activating the tabs may have reported changes too. After this, whatever arrives
    // comes from the two closes.
    Changed.clear();
    TakeLog();

    // cancel's page was current before edit's, but it is closed first: the history skips it
    EXPECT_TRUE(PC()->ClosePage(cancel->TabItem()->Index()));
    EXPECT_FALSE(cancel->TabItem()->Visible());
    EXPECT_TRUE(PC()->ClosePage(edit->TabItem()->Index()));
    EXPECT_EQ(Closed, (std::vector<TNVCVDetailTab*>{cancel, edit}));
    // edtName still has index 3 although btnCancel's page was closed before it. Closing only hides
    // a page, so the indices behind it do not move.
    EXPECT_TRUE(Has(TakeLog(), "close page  3"));
    // back() on an empty vector is undefined, so the test has to stop here if no change was
    // reported.
    ASSERT_FALSE(Changed.empty());
    EXPECT_EQ(Changed.back(), ok);  // the page that was current before, still visible
    EXPECT_NE(edit->TabControl(), nullptr);  // a closed tab keeps its tools
    EXPECT_EQ(edit->Tools().size(), 1u);

    // the controller shows it again through ActivatePage
    Pane->ActivatePage(edit->TabItem());
    EXPECT_TRUE(edit->TabItem()->Visible());
    EXPECT_EQ(PC()->ActivePage(), edit->TabItem());
    EXPECT_EQ(Changed.back(), edit);
    // The history is a stack of page indices, not of tabs, and its top is the page that is current
    // now.
    EXPECT_EQ(Pane->PageHistory().top(), edit->TabItem()->Index());
    (void)app;
}

TEST_F(DetailPaneTest, ClosingWithAnEmptyHistoryFallsBackToTheFirstPage) {
    AddStandardTools();
    Build();
    TNVCVDetailTab* app = OpenApplicationAsDefault();
    TNVCVDetailTab* ok = Open(HostComponent("btnOk"));
    while (!Pane->PageHistory().empty()) const_cast<std::stack<int>&>(Pane->PageHistory()).pop();
    Changed.clear();
    EXPECT_TRUE(PC()->ClosePage(ok->TabItem()->Index()));
    // With nothing in the history, page 0 takes over, which is the application's. The comparison
    // also demands that the change is reported exactly once.
    EXPECT_EQ(Changed, std::vector<TNVCVDetailTab*>{app});
}

TEST_F(DetailPaneTest, DelSupPageRemovesTheTabsPagesAndReportsTheClose) {
    AddStandardTools();
    Build();
    TNVCVDetailTab* app = OpenApplicationAsDefault();
    TNVCVDetailTab* ok = Open(HostComponent("btnOk"));
    // The tab owns its tools through this map, so the plain pointer stays usable as long as the
    // tab lives, even after its page is gone.
    TNVCVToolInstance* tool = ok->Tools().begin()->second.get();
    // The callable is fetched while the status bar still exists and is called after the bar was
    // freed, as code that kept it would do.
    TNVCVToolPageStatusMessage sink = tool->StatusMessageProc();
    TWeakRef<TTMSFNCPageControl> inner = ok->TabControl();

    // Unlike closing, which hides the page and keeps the tools' controls, this destroys them: the
    // weak reference dies and the page count drops from 2 to 1.
    Pane->DelSupPage(ok);
    EXPECT_FALSE(inner.Alive());
    EXPECT_EQ(ok->TabItem(), nullptr);
    EXPECT_EQ(PC()->PageCount(), 1);
    EXPECT_EQ(Closed, std::vector<TNVCVDetailTab*>{ok});
    // the tool outlives its controls until the controller frees the tab: nothing may touch them
    EXPECT_EQ(tool->ToolArea(), nullptr);
    tool->StatusMessageSet("late");
    sink("late");
    // The text lives in the status bar only. Without the bar the late messages are dropped and the
    // tool reads back an empty one.
    EXPECT_EQ(tool->StatusMessage(), "");

    Pane->DelSupPage(app);  // the default page: no close event
    EXPECT_EQ(Closed.size(), 1u);
    EXPECT_EQ(PC()->PageCount(), 0);
}

TEST_F(DetailPaneTest, TabIdentityChecksAndComponentsThatGo) {
    AddStandardTools();
    Build();
    auto* ok = static_cast<TButton*>(HostComponent("btnOk"));
    TNVCVDetailTab* tab = Open(ok);

    TNVCVDetailTab nothing(nullptr, nullptr);
    // "###" means that the tab never had an item. A tab whose component has died gives "-2"
    // instead, as checked at the end of this test.
    EXPECT_EQ(nothing.AppCompHash(), "###");
    try {
        nothing.RepoComp();
        ADD_FAILURE() << "RepoComp read without an item";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "RepoComp invalid");
    }

    // Remembered to show that a refused move leaves the tab on its old item.
    TNVSupportRepoCompRef* before = tab->RepoComp();
    try {
        tab->SetRepoComp(ItemOf(HostComponent("btnCancel")));
        ADD_FAILURE() << "moved to another component";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Hash code mis match, can not update repo reference");
    }
    EXPECT_EQ(tab->RepoComp(), before);

    // a reload replaces the items: the tab and its tools move to the fresh ones
    TNVCVToolInstance* tool = tab->Tools().begin()->second.get();
    // Only the items are replaced. btnOk itself lives on with the same hash code, so its fresh
    // item can be found by that code, and the tool survives because the tab owns it.
    TNVSRepoRoot* fresh = Repository->ReloadRepoRoot(Repository->RootByName("frmInspHost"));
    EXPECT_EQ(tool->ToolInfo(), nullptr);  // its descriptor went with the old item
    EXPECT_THROW(tab->RepoComp(), Exception);
    TNVSupportRepoCompRef* item = fresh->FindItem(ok->GetHashCode());
    tab->SetRepoComp(item);
    EXPECT_EQ(tab->RepoComp(), item);
    // One SetRepoComp call on the tab is enough: it also gives the existing tool instance its new
    // descriptor.
    EXPECT_EQ(tool->ToolInfo(), item->Tools()[0]);

    // the component dies under the open tab
    delete ok;
    EXPECT_EQ(tab->AppCompHash(), "-2");
    EXPECT_EQ(tab->AppObject(), nullptr);
    EXPECT_THROW(tab->SetRepoComp(item), Exception);  // a lost component matches nothing
    // A tab must remain removable after its component has died, so removal cannot depend on the
    // component.
    Pane->DelSupPage(tab);
    EXPECT_EQ(PC()->PageCount(), 0);
}

// A tool page built without a repository, as plugins may do.
class TStandaloneTool : public TNVKIVOPluginToolInstance {
public:
    TStandaloneTool(TTMSFNCPageControlPage* APage, TNVSSession* ASession, bool AFail)
        : TNVKIVOPluginToolInstance(APage, ASession), FFail(AFail) {}
    // Runs inside Create once the layout is built, so an exception thrown here reaches whoever
    // called Create.
    void InitToolInstance() override {
        if (FFail) throw EConvertError("standalone failure");
    }
    std::string DisplayName() const override { return "Standalone"; }

private:
    bool FFail;
};

TEST_F(DetailPaneTest, SecondConstructorBuildsWithoutRepositoryAndReportsLayoutFailures) {
    auto* pc = new TTMSFNCPageControl(Window);
    pc->SetParent(Layout);
    TTMSFNCPageControlPage* page = pc->AddPage("Standalone");
    // Create does more than construct: the tool is expected to be initialized when it returns. A
    // base class constructor could not do that, since virtual calls made there do not reach the
    // override in the derived class.
    std::unique_ptr<TStandaloneTool> tool = TNVCVToolInstance::Create<TStandaloneTool>(page, nullptr, false);
    EXPECT_FALSE(tool->SRAssigned());
    EXPECT_NE(tool->ToolArea(), nullptr);
    // Nobody passes the window here, so the tool has to find its owner by way of the page.
    EXPECT_EQ(tool->Owner(), Window);
    EXPECT_TRUE(tool->Initialized());

    try {  // the failure of the tool itself passes unchanged
        TNVCVToolInstance::Create<TStandaloneTool>(pc->AddPage("Failing"), nullptr, true);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "standalone failure");
    }
    TTMSFNCPageControlPage loose(nullptr);  // a page of no page control has no container
    try {
        // The tool is told not to fail, so the exception can only come from building the layout.
        // It has a type of its own, which lets callers tell it from a failure of the tool.
        TNVCVToolInstance::Create<TStandaloneTool>(&loose, nullptr, false);
        ADD_FAILURE();
    } catch (const ECVToolPageLayoutCreateException& e) {
        EXPECT_EQ(e.Message, "Error Creating tool page layout");
    }
}

TEST_F(DetailPaneTest, ScreenshotOfADetailTabWithAToolPage) {
    AddStandardTools();
    AddTools(TButton::ClassInfo(), [](TNVSupportRepoCompRef* AItem) {
        AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "Button Tool"));
    });
    Build();
    OpenApplicationAsDefault();
    TNVCVDetailTab* tab = Open(HostComponent("btnOk"));
    // Page 1 is "Button Tool", so the picture shows a page other than the first.
    tab->TabControl()->SetActivePageIndex(1);
    Window->Show();
    std::unique_ptr<TBitmap> image = Window->GetFormImage();
    image->SaveToFile(TestOutputDir() + "/inspector-detail-tab.png");
    // the tool page's colours are on screen
    int page = 0, client = 0;
    // Every second pixel in both directions is a quarter of the image. For 960 by 720 pixels that
    // is 480 * 360 = 172800 samples.
    for (int y = 0; y < image->Height(); y += 2)
        for (int x = 0; x < image->Width(); x += 2) {
            page += image->Pixel(x, y) == RGB(255, 222, 173);
            client += image->Pixel(x, y) == RGB(233, 150, 122);
        }
    // The outer layout shows only where its children leave it uncovered, such as the 2 pixel
    // margins, so a low limit is enough. The client area fills the rest, and its 10000 samples
    // stand for about 40000 pixels.
    EXPECT_GT(page, 100);
    EXPECT_GT(client, 10000);
}

}  // namespace
}  // namespace inspector_test
