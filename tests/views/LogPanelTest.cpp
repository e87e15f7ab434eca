// The log panel in the inspector's window, over a real repository and its live session: showing
// and hiding with the "Show Session" button, the poll following the page showing, "Clear" on the
// page showing, the debug log's lines from the logger, and detaching from the logger at the end.

#include "ViewsFixture.h"
#include "fnc/TMSFNCButton.h"
#include "fnc/TMSFNCListBox.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCTableView.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "vcl/StdCtrls.h"
#include "vcl/Timer.h"
#include "views/VCL.NV.CV.DebugLog.h"
#include "views/VCL.NV.CV.InspectLog.h"
#include "views/VCL.NV.CV.LogPanel.h"

namespace {

// Runs the log panel over a repository whose session goes on recording while the panel is shown,
// hidden or cleared. SetUp shows one form, builds the repository and passes it to the panel with
// SetSR. The session page then takes its rows from the session's steps by timer, while the debug
// page gets lines from the logger, which the tests push through with Deliver before they read
// DebugLines. FreeViews takes things down in reverse: panel, repository, form.
class LogPanel : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        Screen1 = TForm::CreateNew(nullptr);
        Screen1->SetName("frmMain");
        Screen1->SetBounds(0, 0, 320, 200);
        auto* label = new TLabel(Screen1);
        label->SetParent(Screen1);
        label->SetBounds(20, 20, 120, 20);
        label->SetCaption("Customer");
        Screen1->Show();
        Repository = std::make_unique<TNVSRepository>();
        ShowButton = new TButton(Form);
        ShowButton->SetCaption("Show Session");
        Panel = std::make_unique<TNVCVLogPanel>(Host, Form);
        Panel->SetSR(Repository.get());
    }
    void FreeViews() override {
        Panel.reset();
        Repository.reset();
        delete Screen1;
    }

    // Relies on the page order, session at 0 and debug log at 1. Another tool at that index would
    // give nullptr, which only the first test checks for.
    TNVCVInspectLog* SessionPage() const { return dynamic_cast<TNVCVInspectLog*>(Panel->PageTool(0)); }
    TNVCVDebugLog* DebugPage() const { return dynamic_cast<TNVCVDebugLog*>(Panel->PageTool(1)); }
    std::vector<std::string> DebugLines() const { return DebugPage()->LogList()->DisplayedTexts(); }
    static void Deliver() { dynamic_cast<TNVLogger*>(Logger.get())->DeliverNow(); }

    TForm* Screen1 = nullptr;
    TButton* ShowButton = nullptr;
    std::unique_ptr<TNVSRepository> Repository;
    std::unique_ptr<TNVCVLogPanel> Panel;
};

TEST_F(LogPanel, BuildsTwoPagesHiddenWithTheSessionShownAtOnce) {
    ASSERT_EQ(Panel->PageControl()->TabCaptions(), (std::vector<std::string>{"Session", "Sentro Debug Log"}));
    ASSERT_NE(SessionPage(), nullptr);
    ASSERT_NE(DebugPage(), nullptr);
    EXPECT_FALSE(Panel->Visible());
    EXPECT_EQ(Panel->ClearButton()->Text(), "Clear");
    EXPECT_EQ(Panel->ClearButton()->Align(), alRight);
    EXPECT_EQ(Panel->PageControl()->ActivePageIndex(), 0);
    // The repository's steps are rows already: its start step and the screenshot of its one form.
    EXPECT_EQ(SessionPage()->Session(), Repository->Session());
    EXPECT_EQ(SessionPage()->TableView()->Items()->Count(), Repository->Session()->Steps()->Count());
    // Keeps the equality above from being met by two empty lists.
    EXPECT_GE(SessionPage()->TableView()->Items()->Count(), 2);
}

TEST_F(LogPanel, ShowSessionTogglesThePanelItsCaptionAndThePoll) {
    Panel->LogPanelShow(ShowButton);
    EXPECT_TRUE(Panel->Visible());
    EXPECT_EQ(ShowButton->Caption(), "Hide Session");
    EXPECT_TRUE(SessionPage()->Timer()->Enabled());
    // Counted after showing the panel, so the checks below measure only the steps this test adds.
    const int rows = SessionPage()->TableView()->Items()->Count();
    Repository->Session()->AddStep("while shown", false);
    Pump(700);
    EXPECT_EQ(SessionPage()->TableView()->Items()->Count(), rows + 1);
    Shot("log-panel-session.png");

    Panel->LogPanelShow(ShowButton);
    EXPECT_FALSE(Panel->Visible());
    EXPECT_EQ(ShowButton->Caption(), "Show Session");
    EXPECT_FALSE(SessionPage()->Timer()->Enabled());
    Repository->Session()->AddStep("while hidden", false);
    Pump(700);
    // The session has recorded the second step, but with the timer off the table stays as it was.
    EXPECT_EQ(SessionPage()->TableView()->Items()->Count(), rows + 1);
}

TEST_F(LogPanel, ClearEmptiesThePageShowingAndSwitchingPagesMovesThePoll) {
    Panel->LogPanelShow(ShowButton);
    Logger->Debug("a line for the debug log");
    Deliver();
    // The debug page needs a line at this point, or the check that "Clear" left it alone would
    // prove nothing.
    ASSERT_FALSE(DebugLines().empty());
    Panel->ClearButton()->Click();
    EXPECT_EQ(SessionPage()->TableView()->Items()->Count(), 0);
    EXPECT_FALSE(DebugLines().empty());

    Panel->PageControl()->ClickTab(1);
    EXPECT_EQ(Panel->PageControl()->ActivePageIndex(), 1);
    EXPECT_FALSE(SessionPage()->Timer()->Enabled());
    Deliver();
    // Switching the page logs a line itself, and the newest line is on top. Here rfind with
    // position 0 tests for a prefix, which leaves the time out of the comparison.
    EXPECT_EQ(DebugLines().front().rfind("log page changed @ ", 0), 0u);
    // Recorded while the session page's timer is off, so it waits in the session. The "Clear" that
    // follows acts on the debug page and must not discard it.
    Repository->Session()->AddStep("on the debug page", false);
    Panel->ClearButton()->Click();
    EXPECT_TRUE(DebugLines().empty());
    EXPECT_EQ(SessionPage()->TableView()->Items()->Count(), 0);
    Logger->Debug("after clear");
    Deliver();
    Shot("log-panel-debug-log.png");

    Panel->PageControl()->ClickTab(0);
    EXPECT_TRUE(SessionPage()->Timer()->Enabled());
    Pump(700);
    EXPECT_EQ(SessionPage()->TableView()->Items()->Count(), 1);  // only the step recorded since
}

TEST_F(LogPanel, ABatchShowsNewestOnTopAboveOlderLinesAndAnEmptyBatchChangesNothing) {
    Deliver();
    // Lines from the set-up are delivered first and then cleared, so that the count of four below
    // is exact.
    DebugPage()->ClearLog(nullptr);
    Logger->Debug("older");
    Deliver();
    TNVLogList batch;
    for (const char* text : {"A", "B", "C"}) batch.push_back(std::make_unique<TNVLogMsg>(TNVLogLevel::Debug, text));
    // The times are read now because the batch is moved into LogMessages, and they are needed to
    // build the expected lines.
    const std::vector<std::string> times = {batch[0]->PrintDTS(false), batch[1]->PrintDTS(false), batch[2]->PrintDTS(false)};
    DebugPage()->LogMessages(std::move(batch));
    const std::vector<std::string> lines = DebugLines();
    ASSERT_EQ(lines.size(), 4u);
    // The batch runs from oldest to newest and is shown the other way round: A, B, C become C, B,
    // A, with "older" below them.
    EXPECT_EQ(lines[0], "C @ " + times[2]);
    EXPECT_EQ(lines[1], "B @ " + times[1]);
    EXPECT_EQ(lines[2], "A @ " + times[0]);
    EXPECT_EQ(lines[3].rfind("older @ ", 0), 0u);
    // The time has a fixed width of 12 characters, so with "C" and " @ " the line is 16 long.
    EXPECT_EQ(lines[0].size(), std::string("C @ hh:nn:ss.zzz").size());

    DebugPage()->LogMessages({});
    EXPECT_EQ(DebugLines(), lines);
}

TEST_F(LogPanel, ASelectedLineStaysSelectedWhenNewerLinesArrive) {
    Panel->LogPanelShow(ShowButton);
    Panel->PageControl()->ClickTab(1);
    Deliver();
    DebugPage()->ClearLog(nullptr);
    Logger->Debug("the line to keep");
    Logger->Debug("a newer line");
    Deliver();
    TTMSFNCListBox* list = DebugPage()->LogList();
    // Finds a line by the start of its text, since its time is not known in advance, and answers
    // -1 when there is none.
    const auto rowOf = [&](const std::string& APrefix) {
        const std::vector<std::string> lines = DebugLines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(APrefix, 0) == 0) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(rowOf("the line to keep @ "), 0);
    list->SetItemIndex(rowOf("the line to keep @ "));
    for (const char* text : {"the next tick", "and the one after"}) {
        Logger->Debug(text);
        Deliver();
        ASSERT_NE(list->SelectedItem(), nullptr) << text;
        EXPECT_EQ(list->SelectedItem()->Text().rfind("the line to keep @ ", 0), 0u) << text;
        // Each new line goes in above and pushes the kept one down. With nothing else logged it
        // starts at row 1 and moves to 2 and then 3, so the index must follow the line and not
        // stay put.
        EXPECT_EQ(list->ItemIndex(), rowOf("the line to keep @ ")) << text;
    }
    Shot("log-panel-debug-log-selected.png");
}

TEST_F(LogPanel, FreeingThePanelDetachesTheDebugLogFromTheLogger) {
    // Hands over waiting lines while the debug page still exists, so that what follows concerns
    // only the line logged after it is gone.
    Deliver();
    // FreeViews resets the same pointer again later, which does nothing once it is empty.
    Panel.reset();
    Logger->Debug("after the window");
    Deliver();
    const std::vector<std::string> left = TakeLog();
    // The line must still come through exactly once: freeing the panel ends its own listening, not
    // the logging.
    EXPECT_EQ(std::count(left.begin(), left.end(), "after the window"), 1);
}

}  // namespace
