// The pack's page control as the detail pane uses it: close buttons on every tab, closing that
// only hides, a before-close handler that can refuse, page changes with their previous and
// current index (-1 for none), hidden pages, page data objects, pages added and removed.
#include <QTabBar>
#include <QToolButton>

#include "FncTestSupport.h"
#include "fnc/TMSFNCPageControl.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

// Builds one page control on the test form and records its page changes and closings. A test that
// binds OnChangePage or OnClosePage again replaces the recorder, and the matching list then stays
// as it was.
class PageControlFixture : public FncFixture {
protected:
    void SetUp() override {
        FncFixture::SetUp();
        PC = Make<TTMSFNCPageControl>();
        // The containers take their names from this one: the first becomes "ClientMainContainer1".
        PC->SetName("ClientMain");
        PC->SetAlign(alClient);
        PC->OnChangePage.Bind([this](TObject*, int APrevious, int ACurrent) { Changes.push_back({APrevious, ACurrent}); });
        PC->OnClosePage.Bind([this](TObject*, int AIndex) { Closed.push_back(AIndex); });
    }
    void AddPages(std::initializer_list<const char*> ACaptions) {
        for (const char* caption : ACaptions) PC->AddPage(caption);
    }
    TTMSFNCPageControl* PC = nullptr;
    // Pairs of previous and current index. Inside the tests this member hides the alias of the
    // same name, which is why expected values are written as ::Changes.
    std::vector<std::pair<int, int>> Changes;
    std::vector<int> Closed;
};

using Changes = std::vector<std::pair<int, int>>;

}  // namespace

TEST_F(PageControlFixture, FirstPageBecomesActiveAndEachPageHasItsContainer) {
    AddPages({"App", "Form1", "Button1"});
    EXPECT_EQ(PC->ActivePageIndex(), 0);
    // Only the first page added raises a change, from none (-1) to 0; the two after it leave the
    // active page alone.
    EXPECT_EQ(Changes, (::Changes{{-1, 0}}));
    EXPECT_EQ(PC->TabCaptions(), (std::vector<std::string>{"App", "Form1", "Button1"}));
    for (int i = 0; i < PC->PageCount(); ++i) {
        TTMSFNCPageControlContainer* container = PC->Page(i)->Container();
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->Parent(), PC);
        // The form owns the container although the page control is its parent, so freeing a page
        // control has to free its containers explicitly.
        EXPECT_EQ(container->Owner(), Form);
        EXPECT_EQ(container->Page(), PC->Page(i));
        EXPECT_EQ(container->Name(), "ClientMainContainer" + std::to_string(i + 1));
    }
    // Only the active page's container shows, and it fills the page area.
    Form->Show();
    EXPECT_TRUE(PC->Page(0)->Container()->Widget()->isVisible());
    EXPECT_FALSE(PC->Page(1)->Container()->Widget()->isVisible());
    EXPECT_EQ(PC->Page(0)->Container()->BoundsRect(), PC->DisplayRect());
}

TEST_F(PageControlFixture, CloseButtonsOnEveryTabUnlessAPageRemovesItsOwn) {
    AddPages({"App", "Form1", "Button1"});
    PC->SetCloseButtons(true);
    // The page's own setting wins over the control's: tab 0 has no button while the others keep
    // theirs.
    PC->Page(0)->SetCloseButton(false);  // the default page
    EXPECT_FALSE(PC->TabHasCloseButton(0));
    EXPECT_TRUE(PC->TabHasCloseButton(1));
    EXPECT_TRUE(PC->TabHasCloseButton(2));
    PC->SetCloseButtons(false);
    EXPECT_FALSE(PC->TabHasCloseButton(1));
}

TEST_F(PageControlFixture, ClosingTheActivePageHidesItAndLeavesNoPageActive) {
    AddPages({"App", "Form1", "Button1"});
    PC->SetCloseButtons(true);
    PC->SetCloseAction(ttcaHide);
    auto* label = Make<TLabel>(PC->Page(2)->Container());
    PC->SetActivePageIndex(2);
    // Drops the changes made during setup (-1 to 0, then 0 to 2), so that only the closing is
    // recorded.
    Changes.clear();
    EXPECT_TRUE(PC->ClosePage(2));
    EXPECT_EQ(Closed, std::vector<int>{2});
    // No neighbour takes over: the current index becomes -1, although two visible pages remain.
    EXPECT_EQ(Changes, (::Changes{{2, -1}}));
    EXPECT_EQ(PC->ActivePageIndex(), -1);
    EXPECT_EQ(PC->PageCount(), 3);  // only hidden: the page and its controls stay
    EXPECT_FALSE(PC->Page(2)->Visible());
    EXPECT_EQ(label->Parent(), PC->Page(2)->Container());
    EXPECT_EQ(PC->TabCaptions(), (std::vector<std::string>{"App", "Form1"}));

    // Showing the page again and making it current, as the pane's ActivatePage does.
    PC->Page(2)->SetVisible(true);
    // The page has to be visible first, because a hidden page cannot be made active.
    PC->SetActivePage(PC->Page(2));
    EXPECT_EQ(PC->ActivePageIndex(), 2);
    EXPECT_EQ(Changes.back(), std::make_pair(-1, 2));
}

TEST_F(PageControlFixture, TheTabCloseButtonClosesItsOwnPage) {
    AddPages({"App", "Form1", "Button1"});
    PC->SetCloseButtons(true);
    PC->SetCloseAction(ttcaHide);
    auto* tabs = PC->Widget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // Tab 1 belongs to page 1 here because no page is hidden yet.
    auto* second = qobject_cast<QToolButton*>(tabs->tabButton(1, QTabBar::RightSide));
    ASSERT_NE(second, nullptr);
    second->click();
    EXPECT_EQ(Closed, std::vector<int>{1});
    EXPECT_FALSE(PC->Page(1)->Visible());
    EXPECT_EQ(PC->ActivePageIndex(), 0);  // another page was active: it stays
}

TEST_F(PageControlFixture, BeforeCloseHandlerRefusesBySettingTheActionToNone) {
    AddPages({"App", "Form1"});
    PC->SetCloseAction(ttcaHide);
    std::vector<int> asked;
    PC->OnBeforeClosePage.Bind([&](TObject*, int AIndex, TTMSFNCPageControlCloseAction& AAction) {
        asked.push_back(AIndex);
        // AAction arrives holding the control's close action and is passed by reference. Page 1 is
        // left untouched and is therefore hidden as configured.
        if (AIndex == 0) AAction = ttcaNone;
    });
    EXPECT_FALSE(PC->ClosePage(0));
    EXPECT_TRUE(PC->Page(0)->Visible());
    EXPECT_TRUE(Closed.empty());
    EXPECT_EQ(PC->ActivePageIndex(), 0);
    EXPECT_TRUE(PC->ClosePage(1));
    // The handler is asked for both pages, while Closed holds only the page that really closed.
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
    EXPECT_EQ(Closed, std::vector<int>{1});
}

TEST_F(PageControlFixture, FreeingCloseRemovesThePageWithItsControls) {
    AddPages({"App", "Form1", "Button1"});
    // Freeing is the default action. The rest of the test depends on it, so a different default
    // stops the test here.
    ASSERT_EQ(PC->CloseAction(), ttcaFree);
    auto* edit = Make<TEdit>(PC->Page(1)->Container());
    // The id is taken while the edit exists; after the close the pointer must not be used, but the
    // registry can still be asked about the id.
    const int32_t editId = edit->ObjectId();
    PC->SetActivePageIndex(1);
    std::vector<int> pagesSeenByClose;
    PC->OnClosePage.Bind([&](TObject*, int) { pagesSeenByClose.push_back(PC->PageCount()); });
    EXPECT_TRUE(PC->ClosePage(1));
    EXPECT_EQ(pagesSeenByClose, std::vector<int>{3});  // raised before the page goes
    EXPECT_EQ(PC->PageCount(), 2);
    EXPECT_FALSE(ObjectRegistry::IsAlive(editId));
    EXPECT_EQ(PC->ActivePageIndex(), -1);
    EXPECT_EQ(PC->TabCaptions(), (std::vector<std::string>{"App", "Button1"}));
}

TEST_F(PageControlFixture, APageControlFreedOnItsOwnTakesItsPagesContentsAlong) {
    // The detail pane frees a tab's inner page control, and with it every tool page's controls.
    auto* inner = Make<TTMSFNCPageControl>(PC->AddPage("Button1")->Container());
    auto* panel = Make<TPanel>(inner->AddPage("Object Plus")->Container());
    auto* edit = Make<TEdit>(panel);
    // Both ids are read before the delete, for the container and for a control nested two levels
    // below it.
    const int32_t containerId = inner->Page(0)->Container()->ObjectId(), editId = edit->ObjectId();
    delete inner;
    EXPECT_FALSE(ObjectRegistry::IsAlive(containerId));
    EXPECT_FALSE(ObjectRegistry::IsAlive(editId));
    // The outer page's container must no longer list the deleted page control as a child.
    EXPECT_EQ(PC->Page(0)->Container()->ControlCount(), 0);
}

TEST_F(PageControlFixture, ChangeHandlersSeeADyingPageAsHidden) {
    AddPages({"App", "Form1"});
    PC->SetActivePageIndex(1);
    std::vector<bool> visibleDuringChange;
    PC->OnChangePage.Bind([&](TObject*, int, int ACurrent) {
        // Looks only at the change to "no page". Page(1) must still be reachable at that moment,
        // so the event has to come before the page leaves the list.
        if (ACurrent < 0) visibleDuringChange.push_back(PC->Page(1)->Visible());
    });
    PC->RemovePage(1);
    // One entry shows that the change was raised exactly once, and its value that the page was
    // already hidden.
    EXPECT_EQ(visibleDuringChange, std::vector<bool>{false});
    EXPECT_EQ(PC->PageCount(), 1);
}

TEST_F(PageControlFixture, TabClicksAskBeforeTheyChangeThePage) {
    AddPages({"Properties", "Events", "Plus", "TypInfo"});
    Changes.clear();
    bool allow = false;
    // Reads allow by reference, so the first click is refused and the second passes.
    PC->OnBeforeChangePage.Bind([&](TObject*, int, int, bool& AAllow) { AAllow = allow; });
    PC->ClickTab(2);
    EXPECT_EQ(PC->ActivePageIndex(), 0);
    EXPECT_TRUE(Changes.empty());
    allow = true;
    PC->ClickTab(3);
    EXPECT_EQ(PC->ActivePageIndex(), 3);
    // The single change runs from 0 to 3: the refused click on tab 2 left no trace.
    EXPECT_EQ(Changes, (::Changes{{0, 3}}));
}

TEST_F(PageControlFixture, HiddenPagesHaveNoTabAndCannotBecomeActive) {
    AddPages({"A", "B", "C"});
    PC->Page(1)->SetVisible(false);
    EXPECT_EQ(PC->TabCaptions(), (std::vector<std::string>{"A", "C"}));
    // Tabs count only visible pages: with B hidden, tab 0 is A and tab 1 is C, which is page 2. A
    // hidden page has no tab and maps to -1.
    EXPECT_EQ(PC->TabToPage(1), 2);
    EXPECT_EQ(PC->PageToTab(1), -1);
    PC->SetActivePageIndex(1);
    // Activating a hidden page is ignored without an error, whereas an index outside the pages (3,
    // with 0 to 2 valid) throws. An index of -1 is accepted and means no page.
    EXPECT_EQ(PC->ActivePageIndex(), 0);
    EXPECT_THROW(PC->SetActivePageIndex(3), EListError);
    PC->SetActivePageIndex(-1);
    EXPECT_EQ(PC->ActivePage(), nullptr);
}

TEST_F(PageControlFixture, PagesCarryTheirDataObjectAndUpdatesWaitForTheBracket) {
    // Stays with the test: pages and containers only refer to a data object and must not free it,
    // since this one is on the stack.
    TObject tab;
    PC->BeginUpdate();
    TTMSFNCPageControlPage* page = PC->AddPage("Object Plus");
    page->SetDataObject(&tab);
    PC->AddPage();
    // The pages exist already, since page could be given its data object, but no tab appears until
    // EndUpdate closes the bracket.
    EXPECT_TRUE(PC->TabCaptions().empty());
    PC->EndUpdate();
    EXPECT_EQ(PC->TabCaptions(), (std::vector<std::string>{"Object Plus", ""}));
    EXPECT_EQ(PC->Page(0)->DataObject(), &tab);
    PC->Page(1)->Container()->SetDataObject(&tab);
    EXPECT_EQ(PC->Page(1)->Container()->DataObject(), &tab);
    TTMSFNCPageControlPage* inserted = PC->InsertPage(0, "First");
    EXPECT_EQ(inserted->PageIndex(), 0);
    EXPECT_EQ(PC->ActivePage(), page);
    // Inserting in front moves the active page from index 0 to 1. The page itself stays active, so
    // an index kept by a caller goes stale while a page pointer does not.
    EXPECT_EQ(PC->ActivePageIndex(), 1);
}
