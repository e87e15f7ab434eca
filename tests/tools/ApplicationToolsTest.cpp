// The application tools on the application object's tab: page order, the ownership tree, the
// session's facts live and from a stored session, the forms and displays, and their export.
#include <memory>

#include "ToolsFixture.h"
#include "fnc/TMSFNCPageControl.h"
#include "session/VCL.NV.SupportSession.h"
#include "tools/Application/VCL.NVKIVO.TI.Application.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"

namespace tools_test {
namespace {

// Checks the tools on the application object's tab by reading their tree views, a toolbar and the
// session steps they export. SetUp runs the base fixture, builds the host and then opens the tab,
// and most tests fetch a tool from that tab by its type. The stored-session test instead makes its
// own tool on a page of its own. A test that changes the host after the tab was opened calls
// Reload before it looks for the change in the tree.
class ApplicationToolsTest : public ToolsFixture {
protected:
    void SetUp() override {
        ToolsFixture::SetUp();
        Build();
        Tab = Open(Application);
    }
    static std::vector<std::string> TopTexts(TTMSFNCTreeView* ATV) {
        std::vector<std::string> texts;
        for (int i = 0; i < ATV->Nodes()->Count(); ++i) texts.push_back(ATV->Nodes()->Items(i)->Text(0));
        return texts;
    }
    // Gives the first node whose text in column 0 equals AText, or null when there is none. With
    // AUnder set, only nodes below it count. The callback returns false once a node matches, so
    // that the walk can end there.
    static TTMSFNCTreeViewNode* Find(TTMSFNCTreeView* ATV, const std::string& AText, TTMSFNCTreeViewNode* AUnder = nullptr) {
        TTMSFNCTreeViewNode* found = nullptr;
        ATV->IterateNodes([&](TTMSFNCTreeViewNode* ANode) {
            if (ANode->Text(0) == AText && (!AUnder || ANode->IsDescendantOf(AUnder))) found = ANode;
            return !found;
        });
        return found;
    }
    TNVCVDetailTab* Tab = nullptr;
};

TEST_F(ApplicationToolsTest, PagesInTheirOrder) {
    EXPECT_EQ(PageCaptions(Tab), (std::vector<std::string>{"App Info", "Screen Info", "App Comps", "Object Plus"}));
    Snapshot(Tab, "App Info", "tools-app-info.png");
    Snapshot(Tab, "Screen Info", "tools-screen-info.png");
    Snapshot(Tab, "App Comps", "tools-app-comps.png");
}

TEST_F(ApplicationToolsTest, AppCompsListsDataModulesFirstAndNotTheInspector) {
    auto* tool = Tool<TNVKIVOToolInstAppCompList>(Tab);
    ASSERT_NE(tool, nullptr);
    EXPECT_NE(tool->ToolBar()->ButtonByName("Reload"), nullptr);
    TTMSFNCTreeView* tv = tool->TV();
    ASSERT_EQ(tv->Columns()->Count(), 4);
    const std::vector<std::string> roots = TopTexts(tv);
    ASSERT_GE(roots.size(), 2u);
    EXPECT_EQ(roots.front(), "dmToolsHost");
    // A count, not a search: the host has to be a root exactly once, and the window that holds the
    // tools not at all. Only top rows are compared, so the same name deeper in the tree would not
    // matter.
    EXPECT_EQ(std::count(roots.begin(), roots.end(), Host->Name()), 1);
    EXPECT_EQ(std::count(roots.begin(), roots.end(), Window->Name()), 0);
    // ownership, with the visual parent's hash code in column 3
    TTMSFNCTreeViewNode* label = Find(tv, "Label1");
    ASSERT_NE(label, nullptr);
    // The tree follows ownership: Label1 hangs below the host, its owner, although it sits
    // visually on pnlFoxLabel. That is why the panel shows up only as a hash code in the last of
    // the four columns.
    EXPECT_EQ(label->Parent()->Text(0), Host->Name());
    EXPECT_EQ(label->Text(3), std::to_string(HostComponent("pnlFoxLabel")->GetHashCode()));
    TTMSFNCTreeViewNode* frame = Find(tv, "FramedVCL1");
    ASSERT_NE(frame, nullptr);
    // The search is limited to the frame's branch, so a node of that name elsewhere would not
    // satisfy it.
    EXPECT_NE(Find(tv, "FrameSubFramedVCL1", frame), nullptr);
    // Reload reads the live application again
    TComponent* added = new TComponent(Host);
    // The host owns the new component and frees it, so the test does not. The name is set before
    // Reload because the tree is searched by that text.
    added->SetName("cmpAdded");
    tool->Reload();
    EXPECT_NE(Find(tool->TV(), "cmpAdded"), nullptr);
}

TEST_F(ApplicationToolsTest, AppInfoLiveShowsTheMainFormRow) {
    auto* tool = Tool<TNVKIVOToolInstAppInfoList>(Tab);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(TopTexts(tool->TV()), (std::vector<std::string>{"Process Image Info", "Build Information",
                                                               "Path Information - using TPath", "OS Information",
                                                               "Time Information"}));
    EXPECT_NE(Find(tool->TV(), "Main Form"), nullptr);
    EXPECT_NE(Find(tool->TV(), "TLocalTimeType - enum"), nullptr);
    // Column 0 holds the label and column 1 its value, which has to agree with what the live
    // session reports.
    EXPECT_EQ(Find(tool->TV(), "Application Name")->Text(1), Repository->Session()->ApplicationName());
}

TEST_F(ApplicationToolsTest, AppInfoOfAStoredSessionWithoutRecords) {
    // No archive has this name, so the session has no records to offer. It is declared before the
    // tool that holds its address, and locals are destroyed in reverse order, so the tool goes
    // first.
    TNVSSession stored(TempDir + "/no-such-archive.kivosess", false);
    auto* pc = new TTMSFNCPageControl(Window);
    pc->SetParent(Window);
    TTMSFNCPageControlPage* page = pc->AddPage("stored");
    auto tool = std::make_unique<TNVKIVOToolInstAppInfoList>(page, &stored);
    tool->Initialize();
    EXPECT_EQ(TopTexts(tool->TV()), (std::vector<std::string>{
                                         "Process Image Info - not in session", "Build Information - not in session",
                                         "Path Information - not in session", "OS Information - not in session",
                                         "Time Information - not in session"}));
    EXPECT_EQ(Find(tool->TV(), "Main Form"), nullptr);
    // Five nodes in total are exactly the five top rows checked above, so none of them has
    // children.
    EXPECT_EQ(tool->TV()->TotalNodeCount(), 5);
}

TEST_F(ApplicationToolsTest, ScreenInfoListsEveryFormUnderFormsAndUnderItsDisplay) {
    auto* tool = Tool<TNVKIVOToolInstAppScreenList>(Tab);
    ASSERT_NE(tool, nullptr);
    TTMSFNCTreeView* tv = tool->TV();
    EXPECT_EQ(TopTexts(tv), (std::vector<std::string>{"Forms", "Displays"}));
    TTMSFNCTreeViewNode* forms = tv->Nodes()->Items(0);
    TTMSFNCTreeViewNode* displays = tv->Nodes()->Items(1);
    // The number of forms is taken from the tree itself, because it depends on what the fixture
    // has opened. The same number must then return in the caption of the display's branch: three
    // forms would give "Forms on display(3)".
    const int formCount = forms->GetChildCount();
    ASSERT_GE(formCount, 1);
    // rfind with position 0 looks at the start of the text only, so a result of 0 means that the
    // text begins with this prefix.
    EXPECT_EQ(forms->Nodes()->Items(0)->Text(0).rfind("Form = ", 0), 0u);
    EXPECT_EQ(forms->Nodes()->Items(0)->Text(1).rfind("w=", 0), 0u);
    ASSERT_EQ(displays->GetChildCount(), 1);
    TTMSFNCTreeViewNode* on = Find(tv, "Forms on display(" + std::to_string(formCount) + ")", displays);
    ASSERT_NE(on, nullptr);
    // With one display, each form counted under Forms has to be listed on that display too.
    EXPECT_EQ(on->GetChildCount(), formCount);
    EXPECT_NE(Find(tv, "DPI Scale", forms), nullptr);
    EXPECT_NE(Find(tv, "Physical Workarea", displays), nullptr);
}

TEST_F(ApplicationToolsTest, AFormMovedToASecondDisplayIsListedThereAfterReload) {
    // Replaces the real monitors with two side by side: the left one covers x from 0 to 1920, the
    // right one from 1920 to 3200. The previous source is kept, and the test puts it back after
    // its checks.
    const TMonitorSource saved = SetMonitorSource([] {
        TMonitorInfo left, right;
        left.BoundsRect = Rect(0, 0, 1920, 1080);
        left.WorkareaRect = left.BoundsRect;
        left.Primary = true;
        right.BoundsRect = Rect(1920, 0, 1920 + 1280, 1024);
        right.WorkareaRect = right.BoundsRect;
        return std::vector<TMonitorInfo>{left, right};
    });
    auto* tool = Tool<TNVKIVOToolInstAppScreenList>(Tab);
    // The form spans x from 2000 to 2500 and y from 100 to 400, so it lies wholly on the right
    // monitor. The tree still shows the old place until Reload.
    Host->SetBounds(2000, 100, 500, 300);
    tool->Reload();
    TTMSFNCTreeView* tv = tool->TV();
    TTMSFNCTreeViewNode* displays = tv->Nodes()->Items(1);
    ASSERT_EQ(displays->GetChildCount(), 2);
    const std::string name = Host->Name() + ":" + Host->ClassName();
    auto listedOn = [&](int ADisplay) {
        TTMSFNCTreeViewNode* display = displays->Nodes()->Items(ADisplay);
        // The branch with the forms is the last child of a display's node, after the rows with the
        // display's own facts. A row added behind it would break this lookup.
        TTMSFNCTreeViewNode* on = display->Nodes()->Items(display->GetChildCount() - 1);
        for (int i = 0; i < on->GetChildCount(); ++i)
            if (on->Nodes()->Items(i)->Text(0) == name) return true;
        return false;
    };
    EXPECT_FALSE(listedOn(0));
    EXPECT_TRUE(listedOn(1));
    SetMonitorSource(saved);
}

TEST_F(ApplicationToolsTest, ExportTwiceAddsTwoStepsWithTheirOwnStreams) {
    auto* tool = Tool<TNVKIVOToolInstAppScreenList>(Tab);
    TNVSSessionStepList* steps = Repository->Session()->Steps();
    // The session may already hold steps, so the two new ones are found relative to this count, at
    // before and before + 1.
    const int before = steps->Count();
    tool->Export();
    tool->Export();
    ASSERT_EQ(steps->Count(), before + 2);
    auto* first = As<TNVSSessionStepInfoTree>(steps->Items(before));
    auto* second = As<TNVSSessionStepInfoTree>(steps->Items(before + 1));
    ASSERT_TRUE(first && second);
    // The blank at the end belongs to the expected message.
    EXPECT_EQ(first->StepMessage(), "Export Display / Screen Info ");
    // Two exports of the same tool need different stream names, or both steps would lead to the
    // same stored tree.
    EXPECT_NE(first->InfoStreamHeader()->InfoStreamFileName(), second->InfoStreamHeader()->InfoStreamFileName());
    for (auto* step : {first, second}) {
        TStream* stream = nullptr;
        ASSERT_TRUE(Repository->Session()->InfoStreamByHeader(step->InfoStreamHeader(), stream));
        // The caller owns the stream it gets through the second argument. The holder frees it at
        // the end of each pass, and also when a check leaves the test early.
        std::unique_ptr<TStream> hold(stream);
        // The export reads back into a tree with the same top rows.
        TTMSFNCTreeView copy(nullptr);
        copy.LoadSettingsFromStream(stream);
        EXPECT_EQ(TopTexts(&copy), TopTexts(tool->TV()));
    }
}

}  // namespace
}  // namespace tools_test
