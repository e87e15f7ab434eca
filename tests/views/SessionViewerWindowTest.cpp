// The standalone viewer's window on archives: a finished one shown whole and untouched, a torn one
// shown as far as it goes with the damage in the status bar, refusals of what is no archive, and
// "Save report".
#include "SessionArchives.h"
#include "ViewsFixture.h"
#include "fnc/TMSFNCButton.h"
#include "fnc/TMSFNCImage.h"
#include "fnc/TMSFNCStatusBar.h"
#include "fnc/TMSFNCTableView.h"
#include "fnc/TMSFNCUtils.h"
#include "session/VCL.NV.SupportSessionReport.h"
#include "views/VCL.NV.CV.InspectLog.h"
#include "views/VCL.NV.CV.SessionViewerWindow.h"

namespace {

// Gives each test a viewer window of its own, shown and still empty; the tests load it with
// OpenArchive and read the rows through Table. The base fixture points TMPDIR at a private folder
// and calls FreeViews first in its TearDown.
class SessionViewerWindow : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        Window = new TNVCVSessionViewerWindow(nullptr);
        // Set up in a fixed order: AfterConstruction runs once the constructor has returned and
        // before the window is shown.
        Window->AfterConstruction();
        Window->Show();
    }
    // Two tests delete the window themselves and set the pointer to null; deleting null does
    // nothing, so this stays correct after them.
    void FreeViews() override { delete Window; }
    TTMSFNCTableView* Table() const { return Window->Viewer()->TableView(); }

    // Owned by the fixture. A test that deletes it must reset it to null, or FreeViews would
    // delete it a second time.
    TNVCVSessionViewerWindow* Window = nullptr;
};

TEST_F(SessionViewerWindow, AFinishedArchiveIsShownWholeAndNeverWritten) {
    const std::string archive = TSessionArchives::Record();
    const TFileSnapshot untouched(archive);
    Window->OpenArchive(archive);
    // One row for each recorded step: log line, screenshot, export, tree, inspector step and
    // bookmark.
    ASSERT_EQ(Table()->Items()->Count(), 6);
    EXPECT_EQ(Window->StatusText(), "6 steps, read-only | Finished session: " + TPath::GetFileName(archive));
    EXPECT_TRUE(Window->ArchiveState().Notes().empty());
    EXPECT_TRUE(Window->SaveReportButton()->Enabled());
    EXPECT_NE(Window->Caption().find("KVS.Viewer."), std::string::npos);

    // Rows count from 0, and row 0 is the plain log step. Rows 1 to 4 are the screenshot, export,
    // tree and inspector step; ending on row 4 leaves the inspector detail open for the checks
    // that follow.
    for (int row = 1; row <= 4; ++row) EXPECT_TRUE(Table()->ShowDetailControl(row)) << row;
    auto* detail = Window->Viewer()->InspectDetail();
    ASSERT_TRUE(detail->Visible());
    EXPECT_FALSE(detail->ImageAfter()->Marks().empty()) << "the differences recorded in the archive";
    Window->GetFormImage()->SaveToFile(TestOutputDir() + "/session-viewer-window.png");
    // Going back from the inspector step to the screenshot checks that the image detail is filled
    // again after other kinds of detail were shown.
    ASSERT_TRUE(Table()->ShowDetailControl(1));
    EXPECT_FALSE(Window->Viewer()->DetailImage()->Bitmap()->IsEmpty());

    // The window goes before the comparison, so that a write made while closing would show up too.
    delete Window;
    Window = nullptr;
    EXPECT_TRUE(TFileSnapshot(archive) == untouched) << "bytes or modification time changed";
}

TEST_F(SessionViewerWindow, ATornArchiveIsShownAsFarAsItGoesAndSaysSo) {
    const std::string torn = TSessionArchives::RecordTorn(FDir);
    // Taken after RecordTorn has cut the file, so it describes the torn state that opening must
    // preserve.
    const TFileSnapshot untouched(torn);
    Window->OpenArchive(torn);
    // The steps written before the cut: the log step, the screenshot, the export and the tree.
    ASSERT_EQ(Table()->Items()->Count(), 4);
    EXPECT_EQ(Window->StatusText(), "4 steps, read-only | Damaged archive, read as far as it goes. Unfinished session: killed.kivoinsp");
    // The status bar text has the short form of the damage; the hint carries the longer account
    // with what was done to read the file.
    EXPECT_NE(Window->StatusBar()->Hint().find("The archive is damaged and was read as far as it goes: rebuilt the directory"),
              std::string::npos);
    ASSERT_TRUE(Table()->ShowDetailControl(1));
    EXPECT_FALSE(Window->Viewer()->DetailImage()->Bitmap()->IsEmpty());
    Window->GetFormImage()->SaveToFile(TestOutputDir() + "/session-viewer-torn.png");
    delete Window;
    Window = nullptr;
    EXPECT_TRUE(TFileSnapshot(torn) == untouched) << "bytes or modification time changed";
    // The 9 characters cut off are ".kivoinsp", so this looks for "killed.kivosess" next to the
    // torn file. Viewing an unfinished session must not produce a finished archive from it.
    EXPECT_FALSE(TFile::Exists(torn.substr(0, torn.size() - 9) + ".kivosess"));
}

TEST_F(SessionViewerWindow, WhatIsNoArchiveIsRefusedWithAClearMessage) {
    const struct {
        std::string Path;
        std::string Message;
    } cases[] = {
        {TSessionArchives::NotAnArchive(FDir), "Not a session archive: "},
        {FDir + "/missing.kivosess", "Session archive not found: "},
    };
    // Both cases use the same window, so the second one also runs after a refusal has already
    // happened.
    for (const auto& c : cases) {
        try {
            Window->OpenArchive(c.Path);
            // Reached only when OpenArchive returns without throwing. The failure is recorded and
            // the test goes on to the state checks.
            ADD_FAILURE() << c.Path << " was opened";
        } catch (const ESessionReportError& e) {
            // Compares the start of the message, with the full path in it; a reason may follow.
            EXPECT_EQ(e.Message.rfind(c.Message + c.Path, 0), 0u) << e.Message;
        }
        // After a refusal the window holds no session and no rows, and offers no report to save.
        EXPECT_EQ(Window->Session(), nullptr);
        EXPECT_EQ(Table()->Items()->Count(), 0);
        EXPECT_FALSE(Window->SaveReportButton()->Enabled());
    }
}

TEST_F(SessionViewerWindow, SaveReportWritesTheReportWhereTheUserSays) {
    const std::string archive = TSessionArchives::Record();
    Window->OpenArchive(archive);
    std::string proposed;
    std::string answer = FDir + "/report.html";
    // Answers the save dialog in place of a user; returning true confirms it. The lambda captures
    // answer by reference, so assigning a new value before a click changes where that click saves.
    const TTMSFNCFileDialogHandler previous = TTMSFNCUtils::SetFileDialogHandler([&](const TTMSFNCFileDialogRequest& R, std::string& APath) {
        proposed = R.FileName;
        APath = answer;
        return true;
    });
    Window->SaveReportButton()->Click();
    // The proposed name is the archive's own file name with its extension changed to ".html",
    // without a folder.
    EXPECT_EQ(proposed, TPath::GetFileName(TPath::ChangeExtension(archive, ".html")));
    EXPECT_EQ(Window->StatusText(), "6 steps, read-only | Report saved: " + answer);
    const std::string html = TFile::ReadAllText(answer);
    EXPECT_NE(html.find("<h1>Session report: Viewer</h1>"), std::string::npos);
    EXPECT_NE(html.find("Login fails"), std::string::npos);

    answer = FDir + "/no/such/folder/report.html";
    Window->SaveReportButton()->Click();
    // A failed save is reported in the status bar and the step count stays in front of it. Only
    // the start is compared, as more detail may follow the path.
    EXPECT_EQ(Window->StatusText().rfind("6 steps, read-only | Report not saved: Could not write the report " + answer, 0), 0u)
        << Window->StatusText();

    const TFileSnapshot untouched(archive);
    // The user picks the open archive itself as the target. The save must be refused before
    // anything is written, which the snapshot taken just above confirms.
    answer = archive;
    Window->SaveReportButton()->Click();
    EXPECT_EQ(Window->StatusText(), "6 steps, read-only | Report not saved: The report would replace the session archive: " + archive);
    EXPECT_TRUE(TFileSnapshot(archive) == untouched);
    // The handler refers to local variables of this test, so it must be replaced before they go
    // out of scope.
    TTMSFNCUtils::SetFileDialogHandler(previous);
}

// Damage and lack of a proper end are separate notes, and this archive has both: it was copied
// while the session was still being recorded, then cut.
TEST_F(SessionViewerWindow, TheReportOfATornArchiveSaysItIsDamaged) {
    const std::string torn = TSessionArchives::RecordTorn(FDir);
    Window->OpenArchive(torn);
    ASSERT_TRUE(Window->Viewer()->SaveReportTo(FDir + "/torn.html"));
    const std::string html = TFile::ReadAllText(FDir + "/torn.html");
    EXPECT_NE(html.find("The archive is damaged and was read as far as it goes"), std::string::npos);
    EXPECT_NE(html.find("The session was not finished"), std::string::npos);
}

}  // namespace
