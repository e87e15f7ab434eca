// The session viewer on a live session that is fed steps while the viewer runs: rows per poll, the
// last row selected, "Clear", which rows open which detail, and the detail of each step kind.

#include "InspectLogFixture.h"
#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCImage.h"
#include "vcl/StdCtrls.h"
#include "vcl/Timer.h"

namespace {

// Checks the session viewer from its table: steps go into a live session, and rows, selection,
// footer and details are read back. LiveSession records "Session started" as step 0, so a test's
// own steps begin at row 1, and row and step numbers agree until the log is cleared. AssignSession
// shows the steps present at once; later ones need Activate, whose timer the tests wait for with
// Pump. Repeat makes messages of an exact length.
std::string Repeat(char AChar, int ACount) { return std::string(static_cast<size_t>(ACount), AChar); }

TEST_F(InspectLogFixture, FirstPollShowsEveryStepAndSelectsTheLastLaterStepsComeAtTheNextTick) {
    LiveSession();  // "Session started"
    AddShot("frmMain", SolidImage(40, 30, clRed));
    AddShot("frmSecond", SolidImage(40, 30, clBlue));
    Page->AssignSession(Session.get());
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(RowText(0), Session->Steps()->Items(0)->DisplayString());
    EXPECT_NE(RowText(0).find("Session started"), std::string::npos);
    EXPECT_NE(RowText(2).find("frmSecond Screen Shot "), std::string::npos);
    EXPECT_EQ(Table()->SelectedItemIndex(), 2);
    EXPECT_EQ(Table()->Items()->Items(1)->DataObject(), Session->Steps()->Items(1));
    // One past the index of the last step shown: steps 0 to 2 give 3.
    EXPECT_EQ(Page->LastStep(), 3);

    // Not active yet: the timer waits.
    Session->AddStep("fourth", false);
    // Longer than one 500 ms interval, so a running timer would have added the fourth row by now.
    Pump(700);
    EXPECT_EQ(Rows(), 3);
    Page->Activate();
    EXPECT_TRUE(Page->Timer()->Enabled());
    EXPECT_EQ(Page->Timer()->Interval(), 500);
    Pump(700);
    ASSERT_EQ(Rows(), 4);
    EXPECT_NE(RowText(3).find("fourth"), std::string::npos);
    EXPECT_EQ(Table()->SelectedItemIndex(), 3);
    Page->DeActivate();
    EXPECT_FALSE(Page->Timer()->Enabled());
}

TEST_F(InspectLogFixture, WithoutASessionActivateDoesNotStartThePoll) {
    Page->Activate();
    EXPECT_FALSE(Page->Timer()->Enabled());
    EXPECT_EQ(Rows(), 0);
}

TEST_F(InspectLogFixture, StepsFedWhileTheViewerRunsAllArriveInOrder) {
    LiveSession();
    Page->AssignSession(Session.get());
    Page->Activate();
    TTimer feeder(nullptr);
    feeder.SetInterval(60);
    int fed = 0;
    feeder.OnTimer.Bind([&](TObject*) {
        // The check comes before the increment, so the texts run from "fed 1" to "fed 25" and
        // later ticks add nothing.
        if (fed < 25) Session->AddStep("fed " + std::to_string(++fed), false);
    });
    feeder.SetEnabled(true);
    // 25 ticks of 60 ms take at least 1500 ms, which leaves about 700 ms to spare.
    Pump(2200);
    feeder.SetEnabled(false);
    // Gives the poll one more 500 ms interval to fetch the steps fed last.
    Pump(600);
    // Tells a feeder that ran too slowly from a viewer that lost rows.
    ASSERT_EQ(fed, 25);
    ASSERT_EQ(Rows(), 26);
    for (int i = 0; i < Rows(); ++i) EXPECT_EQ(Table()->Items()->Items(i)->DataObject(), Session->Steps()->Items(i));
    EXPECT_EQ(Table()->SelectedItemIndex(), 25);
}

TEST_F(InspectLogFixture, ClearEmptiesTheTableUntilTheNextStepAndClearedStepsNeverReturn) {
    LiveSession();
    Session->AddStep("one", false);
    Page->AssignSession(Session.get());
    Page->Activate();
    ASSERT_EQ(Rows(), 2);
    Page->ClearLog(nullptr);
    EXPECT_EQ(Rows(), 0);
    // Lets a poll pass with no new step, which must not bring the cleared rows back.
    Pump(700);
    EXPECT_EQ(Rows(), 0);
    Session->AddStep("after clear", false);
    Pump(700);
    ASSERT_EQ(Rows(), 1);
    EXPECT_NE(RowText(0).find("after clear"), std::string::npos);
    // Clearing drops rows, not steps: "Session started" and "one" are still steps 0 and 1, so row
    // 0 now holds step 2.
    EXPECT_EQ(Table()->Items()->Items(0)->DataObject(), Session->Steps()->Items(2));
}

TEST_F(InspectLogFixture, LogLinesOpenOnlyFromAHundredCharactersAndBookmarksNever) {
    LiveSession();
    // The length of what DisplayString puts around an empty message. It must stay below 100,
    // because Repeat casts its count to size_t and a negative one would become huge.
    const int prefix = static_cast<int>(TNVSSessionStepLog("", false).DisplayString().size());
    struct Case {
        std::string Message;
        bool Opens;
    };
    // The limit applies to the whole row text, not the message. With a prefix of 20, 79 characters
    // make 99 and stay closed, while 80 make 100 and open.
    const Case cases[] = {{"short", false}, {Repeat('x', 99 - prefix), false}, {Repeat('y', 100 - prefix), true},
                          {Repeat('z', 400), true}};
    for (const Case& c : cases) Session->AddStep(c.Message, false);
    auto bookmark = std::make_unique<TNVSSessionBookmark>(Repeat('b', 300));
    Session->AddBookmark(std::move(bookmark));
    Page->AssignSession(Session.get());

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(RowText(i + 1).size());
        // Short lines carry the same detail control as long ones, so having one does not mean that
        // the row opens.
        EXPECT_EQ(Table()->Items()->Items(i + 1)->DetailControl(), Page->TextDetail());
        EXPECT_EQ(Table()->ShowDetailControl(i + 1), cases[i].Opens);
        if (cases[i].Opens) {
            EXPECT_EQ(Page->TextDetail()->Text(), RowText(i + 1));
            EXPECT_EQ(Page->TextDetail()->Left(), 8) << "the full text starts where the row's text does";
        }
    }
    EXPECT_FALSE(Table()->ShowDetailControl(5));  // the bookmark
    // Row 4 was open just before, so the refused bookmark must also leave no earlier detail open.
    EXPECT_EQ(Table()->DetailItemIndex(), -1);
}

TEST_F(InspectLogFixture, ComponentExportOpensItsTextInTheMemo) {
    LiveSession();
    auto step = std::make_unique<TNVSSessionCompExport>("Exported btnOne", false);
    step->SetTxtExport("object btnOne: TButton\r\n  Caption = 'One'\r\nend");
    Add(std::move(step));
    Page->AssignSession(Session.get());
    ASSERT_TRUE(Table()->ShowDetailControl(1));
    EXPECT_EQ(Page->DetailMemo()->Text(), "object btnOne: TButton\r\n  Caption = 'One'\r\nend");
    EXPECT_EQ(Table()->Footer()->Text(), RowText(1));
    EXPECT_TRUE(Page->DetailMemo()->Visible());
    ASSERT_TRUE(Table()->HideDetailControl());
    EXPECT_EQ(Table()->Footer()->Text(), "");
}

TEST_F(InspectLogFixture, ExportedTreeLoadsBackAndAStreamThatIsNoTreeIsRefusedWithItsName) {
    LiveSession();
    AddTree("App Info exported");
    TNVSSessionStepInfoTree* missing = AddTree("lost", false);
    // Starts like a saved tree but breaks off inside the array, so this stream is found and fails
    // on reading, while the one of "lost" is not there at all.
    TNVSSessionStepInfoTree* garbage = AddTree("garbage", true, "{\"$type\":\"TTMSFNCTreeView\",\"Nodes\":[1,");
    Page->AssignSession(Session.get());
    ASSERT_TRUE(Table()->ShowDetailControl(1));
    TTMSFNCTreeView* tree = Page->DetailTree();
    ASSERT_EQ(tree->Nodes()->Count(), 1);
    EXPECT_EQ(tree->Nodes()->Items(0)->Text(0), "Application");
    ASSERT_EQ(tree->Nodes()->Items(0)->GetChildCount(), 2);
    EXPECT_EQ(tree->Nodes()->Items(0)->Nodes()->Items(1)->Text(1), "/opt/kivo/KIVO.VCL");
    EXPECT_EQ(tree->Columns()->Items(1)->Text(), "Value");
    // Empties the log, so that the counts below see only lines from the failed openings.
    TakeLog();

    for (TNVSSessionStepInfoTree* step : {missing, garbage}) {
        const int row = step == missing ? 2 : 3;
        EXPECT_FALSE(Table()->ShowDetailControl(row));
        EXPECT_EQ(Table()->Footer()->Text(), "Failed to load tree");
        const std::vector<std::string> log = TakeLog();
        // The file name follows "store" without a space, and std::count compares whole lines, so
        // the text must match exactly.
        EXPECT_EQ(std::count(log.begin(), log.end(), "Failed to load info tree from store" + step->InfoStreamHeader()->InfoStreamFileName()), 1);
    }
}

TEST_F(InspectLogFixture, ScreenshotRowShowsItsImageAndAMissingOneIsEmptyAndLoggedOnce) {
    LiveSession();
    AddShot("frmMain", SolidImage(64, 48, clRed));
    AddShot("frmGone", nullptr);
    Page->AssignSession(Session.get());
    ASSERT_TRUE(Table()->ShowDetailControl(1));
    EXPECT_EQ(Page->DetailImage()->Bitmap()->Width(), 64);
    EXPECT_EQ(Table()->Footer()->Text(), RowText(1));
    TakeLog();

    for (int attempt = 0; attempt < 2; ++attempt) {
        // Unlike a missing tree, a missing image does not refuse the row: the detail opens with an
        // empty bitmap.
        ASSERT_TRUE(Table()->ShowDetailControl(2));
        EXPECT_TRUE(Page->DetailImage()->Bitmap()->IsEmpty());
        EXPECT_EQ(CountStartingWith(TakeLog(), "Bitmap not found "), attempt == 0 ? 1 : 0);
        // Going back to row 1 makes the next pass open row 2 anew; that second opening must log
        // nothing.
        ASSERT_TRUE(Table()->ShowDetailControl(1));
    }
    ASSERT_TRUE(Table()->HideDetailControl());
    EXPECT_FALSE(Page->DetailImage()->Visible());
}

TEST_F(InspectLogFixture, OpeningTheScreenshotMenuCopiesTheImageEvenWhenDismissed) {
    LiveSession();
    std::unique_ptr<TTMSFNCBitmap> image = SolidImage(30, 20, clGreen);
    // Copied before the image is moved into the session, which leaves the pointer empty.
    const TBytes expected = image->Data();
    AddShot("frmMain", std::move(image));
    Page->AssignSession(Session.get());
    ASSERT_TRUE(Table()->ShowDetailControl(1));
    RightClick(Page->DetailImage());
    ASSERT_TRUE(Page->DetailImagePopup()->Showing());
    EXPECT_EQ(Page->DetailImagePopup()->ShownCaptions(), std::vector<std::string>{"Copy to Clipboard"});
    Page->DetailImagePopup()->CloseMenu();
    // Nothing was chosen from the menu, so the copy was made when it opened.
    EXPECT_EQ(ClipImage, expected);

    // Cleared so that the check below cannot pass on the image copied before.
    ClipImage.clear();
    RightClick(Page->DetailImage());
    Page->DetailImagePopup()->ChooseShown(0);
    Application->ProcessMessages();
    EXPECT_EQ(ClipImage, expected);
}

}  // namespace
