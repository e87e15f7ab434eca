// The inspector's building blocks: neutral alignment, the popup item factory, tool bars and tool
// areas with buttons by name and help buttons, the display bases and the log page base.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fnc/TMSFNCPageControl.h"
#include "inspector/VCL.NV.Layout.h"
#include "inspector/VCL.NV.PopupMenu.h"
#include "inspector/VCL.NVKIVO.CV.Types.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Shell.h"
#include "vcl/StdCtrls.h"

namespace layout_blocks_test {

// Gives each test a 640 by 200 form with one client-aligned layout on it, and diverts shell opens
// into Opened so that a click on a link starts nothing outside the program. Controls are made with
// plain new because the form, directly or through another component, owns them; the single delete
// in TearDown releases them all. Objects that are not components live on the stack or in smart
// pointers and are gone before that.
class LayoutBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = TForm::CreateNew(nullptr);
        Form->SetBounds(0, 0, 640, 200);
        Host = new TNVLayout(Form);
        Host->SetParent(Form);
        Host->SetAlignment(TNVControlAlignment::caClient);
        // The lambda captures this, so it must not outlive the fixture; the previous handler is
        // kept for TearDown to put back.
        FOldShell = SetShellOpenHandler([this](const std::string& ATarget) {
            Opened.push_back(ATarget);
            return true;
        });
    }
    void TearDown() override {
        SetShellOpenHandler(FOldShell);
        delete Form;
    }

    TForm* Form = nullptr;
    TNVLayout* Host = nullptr;
    std::vector<std::string> Opened;

private:
    TShellOpenHandler FOldShell;
};

TEST(NVAlignTest, MapsEachMemberToThePlatformAlignmentOfTheSameName) {
    // The last row casts 42, which none of the other rows use, and expects alNone: an unknown
    // value falls back to no alignment instead of failing.
    const struct {
        TNVControlAlignment In;
        TAlign Out;
    } cases[] = {
        {TNVControlAlignment::caNone, alNone},     {TNVControlAlignment::caTop, alTop},
        {TNVControlAlignment::caBottom, alBottom}, {TNVControlAlignment::caLeft, alLeft},
        {TNVControlAlignment::caRight, alRight},   {TNVControlAlignment::caClient, alClient},
        {static_cast<TNVControlAlignment>(42), alNone},
    };
    for (const auto& c : cases) EXPECT_EQ(TNVAlign::GetAlign(c.In), c.Out) << static_cast<int>(c.In);
}

TEST_F(LayoutBlocksTest, LayoutIsAPlainPanelAlignedThroughTheNeutralAlignment) {
    auto* layout = new TNVLayout(Form);
    // An ownerless panel on the stack supplies the defaults to compare with, so the test repeats
    // no default values of its own.
    TPanel plain(nullptr);
    EXPECT_EQ(layout->BevelOuter(), plain.BevelOuter());
    EXPECT_EQ(layout->Color(), plain.Color());
    EXPECT_EQ(layout->Align(), alNone);
    layout->SetParent(Host);
    layout->SetAlignment(TNVControlAlignment::caTop);
    EXPECT_EQ(layout->Align(), alTop);
    // Top alignment stretches the layout over the host's client width, which loses the bevel on
    // both sides: a host 640 wide with a bevel of 1 leaves 638.
    EXPECT_EQ(layout->Width(), Host->Width() - 2 * Host->BevelWidth());  // inside the bevel
    EXPECT_EQ(std::string(layout->ClassType()->UnitName), "VCL.NV.Layout");
}

TEST_F(LayoutBlocksTest, PopupMenuAppendsOwnedItemsWithTheirHandlers) {
    auto* menu = new TNVPopupMenu(Form);
    std::vector<std::string> clicked;
    TNotifyEvent handler;
    // One handler serves both items, so the sender's caption is what tells the clicks apart. The
    // cast holds because an item passes itself as the sender.
    handler.Bind([&](TObject* Sender) { clicked.push_back(static_cast<TMenuItem*>(Sender)->Caption()); });
    menu->AddMenuItem("First", handler);
    TMenuItem* second = menu->AddMenuItem("Second", handler);
    ASSERT_EQ(menu->Items()->Count(), 2);
    EXPECT_EQ(menu->Items()->Items(0)->Caption(), "First");
    EXPECT_EQ(menu->Items()->Items(1), second);
    EXPECT_EQ(second->Owner(), menu);
    // Clicking in the reverse of the adding order shows that each click reaches its own item and
    // that the log does not merely follow the list.
    second->Click();
    menu->Items()->Items(0)->Click();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Second", "First"}));
    EXPECT_NE(GetPropInfo(menu, "PopupComponent"), nullptr);  // published
}

TEST_F(LayoutBlocksTest, ToolBarFillsItsLayoutAndFindsItsButtonsByExactName) {
    auto* bar = new TNVCVToolBar(Host);
    // The bar takes the host's owner, the form, as its own owner, while the host becomes its
    // parent without a SetParent call here.
    EXPECT_EQ(bar->Owner(), Form);
    EXPECT_EQ(bar->Parent(), Host);
    EXPECT_EQ(bar->Align(), alClient);
    EXPECT_FALSE(bar->OptionsMenu()->ShowButton());

    int clicks = 0;
    TNotifyEvent onClick;
    onClick.Bind([&](TObject*) { ++clicks; });
    TTMSFNCToolBarButton* show = bar->NewButton("Show Session", onClick);
    TTMSFNCToolBarButton* mark = bar->NewButton("Bookmark");
    EXPECT_EQ(show->Text(), "Show Session");
    EXPECT_EQ(show->Width(), 80);
    EXPECT_EQ(show->Owner(), Form);
    EXPECT_EQ(show->CurrentBitmap(), nullptr);  // the program has no such images: text only
    EXPECT_EQ(bar->ButtonByName("Bookmark"), mark);
    EXPECT_EQ(bar->ButtonByName("bookmark"), nullptr);  // case-sensitive
    EXPECT_EQ(bar->ButtonByName("Nothing"), nullptr);
    show->Click();
    EXPECT_EQ(clicks, 1);

    bar->ButtonDisable("Nothing");  // no such button: nothing happens
    bar->ButtonDisable("Bookmark");
    EXPECT_FALSE(mark->Enabled());
    EXPECT_TRUE(show->Enabled());

    delete mark;  // a button freed elsewhere is no longer handed out
    EXPECT_EQ(bar->ButtonByName("Bookmark"), nullptr);
    // A name whose button has been freed is treated like an unknown name, so the bar must not
    // reach through a stale pointer here.
    bar->ButtonDisable("Bookmark");

    bar->ColorSet(MakeColor(250, 235, 215));
    EXPECT_EQ(bar->Appearance()->Fill()->Color(), MakeColor(250, 235, 215));
    EXPECT_EQ(bar->Appearance()->Fill()->Kind(), gfkSolid);
}

TEST_F(LayoutBlocksTest, DuplicateButtonNameAddsTheButtonThenRaises) {
    auto* bar = new TNVCVToolBar(Host);
    TTMSFNCToolBarButton* first = bar->NewButton("Run");
    // The button is created before its name is registered, so the exception comes too late to
    // prevent it: the bar then holds two buttons while the name still leads to the first. A caller
    // that catches EListError has to reckon with the extra button.
    EXPECT_THROW(bar->NewButton("Run"), EListError);
    EXPECT_EQ(bar->Buttons().size(), 2u);
    EXPECT_EQ(bar->ButtonByName("Run"), first);

    auto* area = new TNVCVToolArea(Host);
    area->SetParent(Host);
    area->NewButton("Run");
    EXPECT_THROW(area->NewButton("Run"), EListError);
    // The area puts its buttons into its inner bar, so the leftover button is counted there
    // although the area raised the error.
    EXPECT_EQ(area->ToolBar()->Buttons().size(), 2u);
}

TEST_F(LayoutBlocksTest, ToolAreaButtonsAreFoundOnlyThroughTheArea) {
    auto* area = new TNVCVToolArea(Host);
    area->SetParent(Host);
    area->SetAlignment(TNVControlAlignment::caTop);
    EXPECT_EQ(area->Height(), 32);
    EXPECT_EQ(area->Owner(), Form);
    EXPECT_EQ(area->ToolBar()->Owner(), Form);
    EXPECT_EQ(area->ToolBar()->Parent(), area);
    EXPECT_EQ(area->ToolBar()->Align(), alClient);

    // The area creates the button in its inner bar but records the name for itself alone. The two
    // sets of names are separate in both directions: the bar does not know "Refresh", and the area
    // does not know "Inner".
    TTMSFNCToolBarButton* refresh = area->NewButton("Refresh");
    EXPECT_EQ(refresh->Parent(), area->ToolBar());
    EXPECT_EQ(refresh->Width(), 80);
    EXPECT_EQ(area->ButtonByName("Refresh"), refresh);
    EXPECT_EQ(area->ToolBar()->ButtonByName("Refresh"), nullptr);

    area->ToolBar()->NewButton("Inner");
    EXPECT_EQ(area->ButtonByName("Inner"), nullptr);
    area->ButtonDisable("Inner");  // not the area's: nothing happens
    EXPECT_TRUE(area->ToolBar()->ButtonByName("Inner")->Enabled());
    area->ButtonDisable("Refresh");
    EXPECT_FALSE(refresh->Enabled());

    area->ColorSet(clYellow);
    EXPECT_EQ(area->ToolBar()->Appearance()->Fill()->Color(), clYellow);
}

TEST_F(LayoutBlocksTest, CustomControlsStackFromTheLeftInCallOrderWhateverTheIndex) {
    auto* area = new TNVCVToolArea(Host);
    area->SetParent(Host);
    area->SetAlignment(TNVControlAlignment::caTop);
    auto* first = new TEdit(Form);
    first->SetWidth(90);
    auto* second = new TCheckBox(Form);
    second->SetWidth(70);
    // The indexes 5 and 0 contradict the call order on purpose. If they decided the place, the
    // check box would come first; instead the edit takes 90 pixels at the left, the check box the
    // next 70, and the bar starts 160 pixels from the edit's left side.
    area->AddCustomControl(first, 5);
    area->AddCustomControl(second, 0);
    EXPECT_EQ(first->Parent(), area);
    EXPECT_EQ(first->Align(), alLeft);
    const int edge = area->ClientRect().Left + 1;  // inside the panel's bevel
    EXPECT_LE(first->Left(), edge);
    EXPECT_EQ(second->Left(), first->Left() + first->Width());
    EXPECT_EQ(area->ToolBar()->Left(), second->Left() + second->Width());  // the bar takes the rest
    EXPECT_GT(area->ToolBar()->Width(), 0);
}

TEST_F(LayoutBlocksTest, EachHelpLinkSetAddsAHelpButtonAtTheRightOpeningItsOwnLink) {
    auto* area = new TNVCVToolArea(Host);
    area->SetParent(Host);
    area->SetAlignment(TNVControlAlignment::caTop);
    EXPECT_EQ(area->HelpButton(), nullptr);
    area->HelpLinkSet("https://help.test/one.html");
    // HelpButton returns the newest button, so the first has to be fetched before the second call
    // replaces it as the answer.
    TTMSFNCToolBarButton* one = area->HelpButton();
    area->HelpLinkSet("https://help.test/two.html");
    TTMSFNCToolBarButton* two = area->HelpButton();
    ASSERT_NE(one, two);
    for (TTMSFNCToolBarButton* b : {one, two}) {
        EXPECT_EQ(b->Text(), "Help");
        EXPECT_EQ(b->Parent(), area);  // beside the bar, not in it
        EXPECT_EQ(b->Owner(), Form);
        EXPECT_EQ(b->Align(), alRight);
    }
    const int right = area->ClientRect().Right;
    // Right-aligned buttons stack inwards in the order they were made: the first keeps the edge,
    // give or take one pixel of bevel, the second ends where the first begins, and the bar ends at
    // or before the second.
    EXPECT_GE(one->Left() + one->Width(), right - 1);  // the first stays at the very edge
    EXPECT_EQ(two->Left() + two->Width(), one->Left());
    EXPECT_LE(area->ToolBar()->Left() + area->ToolBar()->Width(), two->Left());
    // Newest first, so that Opened can show each button kept the link it was made with and not the
    // one set last.
    two->Click();
    one->Click();
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://help.test/two.html", "https://help.test/one.html"}));
}

TEST(SentroHelpTest, BaseComesFromTheSettingThenTheEnvironmentThenTheDefault) {
    // The variable and the setting are shared by the whole process, so both are cleared here and
    // again at the end; otherwise the outcome would depend on which tests ran before. An empty
    // setting counts as none and lets the environment decide.
    unsetenv(SentroHelpBaseVariable);
    SentroHelpBaseSet("");
    EXPECT_EQ(SentroHelpBase(), DefaultSentroHelpBase);
    EXPECT_EQ(SentroHelpLink("/sentro/inspectors/object-plus.html"),
              std::string(DefaultSentroHelpBase) + "/sentro/inspectors/object-plus.html");

    // This base ends in a slash and the path starts with one, yet the link has a single slash
    // between them. Later a base and a path that both lack it get one inserted.
    setenv(SentroHelpBaseVariable, "https://intranet.test/docs/", 1);
    EXPECT_EQ(SentroHelpLink("/sentro/a.html"), "https://intranet.test/docs/sentro/a.html");
    setenv(SentroHelpBaseVariable, "file:///etc/passwd", 1);  // not a web site: ignored
    EXPECT_EQ(SentroHelpBase(), DefaultSentroHelpBase);

    SentroHelpBaseSet("http://localhost:8080");
    EXPECT_EQ(SentroHelpLink("sentro/b.html"), "http://localhost:8080/sentro/b.html");
    // An unusable base in the environment is passed over silently, but one set by code raises, and
    // the base set before it stays in force.
    EXPECT_THROW(SentroHelpBaseSet("javascript:alert(1)"), EArgumentException);
    EXPECT_EQ(SentroHelpBase(), "http://localhost:8080");
    SentroHelpBaseSet("");
    unsetenv(SentroHelpBaseVariable);
}

// Counts what reaches SetSession.
class TCountingDisplay : public TNVCVDisplayBase {
public:
    using TNVCVDisplayBase::TNVCVDisplayBase;
    // Counts first and then hands the call on, so the base class still stores the session and
    // Session can be checked as well.
    void SetSession(TNVSSession* ASession) override {
        ++Calls;
        TNVCVDisplayBase::SetSession(ASession);
    }
    int Calls = 0;
};

TEST_F(LayoutBlocksTest, DisplayBasesKeepOwnerLayoutAndPageWithoutCreatingControls) {
    const int before = Form->ComponentCount();
    TCountingDisplay display(Host, Form);
    EXPECT_EQ(display.Layout(), Host);
    EXPECT_EQ(display.Owner(), Form);
    EXPECT_FALSE(display.SRAssigned());
    // Setting no repository still goes through the virtual SetSession, with a null session, so a
    // derived display hears of that change too.
    display.SetSR(nullptr);
    EXPECT_EQ(display.Calls, 1);
    EXPECT_EQ(display.Session(), nullptr);

    auto* pc = new TTMSFNCPageControl(Form);
    pc->SetParent(Host);
    TTMSFNCPageControlPage* page = pc->AddPage("Tool");
    TNVCVToolPage toolPage(page);
    EXPECT_EQ(toolPage.ToolPage(), page);
    // The tool page is given no owner argument; it takes the owner of the page's container.
    EXPECT_EQ(toolPage.Owner(), page->Container()->Owner());
    EXPECT_EQ(Form->ComponentCount(), before + 2);  // the page control and its container only
}

// A log page that records when its user interface was built.
class TRecordingLogPage : public TNVCVLogToolBase {
public:
    TRecordingLogPage(TTMSFNCPageControlContainer* AContainer, TComponent* AOwner, std::vector<std::string>* ALog)
        : TNVCVLogToolBase(AContainer, AOwner), FLog(ALog) {
        FLog->push_back("constructed");
    }
    // A call made from the base constructor could not reach this override, because the derived
    // part does not exist yet at that point. The log therefore has to show "constructed" before
    // this entry.
    void CreateLogUI() override {
        FLog->push_back("CreateLogUI");
        // Owned by the form and only parented to the page container, so the label outlives this
        // object.
        auto* label = new TLabel(FOwner);
        label->SetParent(FPageContainer);
    }
    void Activate() override { FLog->push_back("Activate"); }
    void DeActivate() override { FLog->push_back("DeActivate"); }
    void ClearLog(TObject*) override { FLog->push_back("ClearLog"); }

private:
    // Belongs to the test, which declares it before the page so that it is destroyed after it.
    std::vector<std::string>* FLog;
};

TEST_F(LayoutBlocksTest, LogPageBuildsItsUserInterfaceOnceConstructionIsComplete) {
    auto* pc = new TTMSFNCPageControl(Form);
    pc->SetParent(Host);
    TTMSFNCPageControlContainer* container = pc->AddPage("Log")->Container();
    std::vector<std::string> log;
    // Create is the way to make a log page: it finishes construction and then calls CreateLogUI,
    // which a plain constructor call would leave undone.
    std::unique_ptr<TRecordingLogPage> page = TNVCVLogToolBase::Create<TRecordingLogPage>(container, Form, &log);
    EXPECT_EQ(log, (std::vector<std::string>{"constructed", "CreateLogUI"}));
    EXPECT_EQ(page->PageContainer(), container);
    EXPECT_EQ(page->Owner(), Form);
    EXPECT_EQ(container->ControlCount(), 1);
    page.reset();
    EXPECT_EQ(container->ControlCount(), 1);  // the controls belong to the form
}

}  // namespace layout_blocks_test
