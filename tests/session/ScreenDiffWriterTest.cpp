// The screen-difference writer: real form screenshots compared, the analysis entry written into the
// live archive in the document form that the session reads back, and the writer's refusals.
#include <memory>

#include "FormShots.h"
#include "SessionFixture.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiff.h"
#include "session/VCL.NV.SupportSessionDiffWriter.h"
#include "session/VCL.NV.SupportSessionTypes.h"

namespace {

// A copy of the image with each region outlined in red, two pixels outside it.
void SaveMarked(const TBitmap& AImage, const std::vector<TRect>& ARegions, const std::string& AName) {
    TBitmap marked;
    marked.Assign(const_cast<TBitmap*>(&AImage));
    marked.Canvas()->Brush()->SetColor(clRed);
    for (const TRect& r : ARegions) {
        // FrameRect draws a line one pixel wide just inside its rectangle, in the brush colour.
        // Growing the region by one and then by two pixels gives a double line that hides none of
        // the changed pixels.
        marked.Canvas()->FrameRect(Rect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1));
        marked.Canvas()->FrameRect(Rect(r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2));
    }
    marked.SaveToFile(TestOutputDir() + "/" + AName);
}

// Shared edges count as contained.
bool Contains(const TRect& AOuter, const TRect& AInner) {
    return AInner.Left >= AOuter.Left && AInner.Top >= AOuter.Top && AInner.Right <= AOuter.Right &&
           AInner.Bottom <= AOuter.Bottom;
}

// The cast cuts off fractions, which loses nothing here because the regions are written in whole
// pixels.
std::vector<TRect> AsRects(const std::vector<TRectF>& ARects) {
    std::vector<TRect> out;
    for (const TRectF& r : ARects) out.push_back(Rect(int(r.Left), int(r.Top), int(r.Right), int(r.Bottom)));
    return out;
}

// Swaps the live archive's ending, nine characters long, for the finished one; the path must
// therefore be a live session's.
std::string FinishedPath(const std::string& ALivePath) { return ALivePath.substr(0, ALivePath.size() - 9) + ".kivosess"; }

}  // namespace

using ScreenDiffWriter = SessionFixture;

TEST_F(ScreenDiffWriter, FormScreenshotsGiveTheChangedControlsRegions) {
    const struct {
        const char* Name;
        void (*Change)(TDiffForm&);
        int MinRects, MaxRects;
    } cases[] = {
        {"caption", [](TDiffForm& F) { F.Label->SetCaption("Supplier address"); }, 1, 3},
        {"colour", [](TDiffForm& F) { F.Panel->SetColor(RGB(0x33, 0x99, 0xCC)); }, 1, 1},
        {"nothing", [](TDiffForm&) {}, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDiffForm form;
        // Taken before the change, because a new caption may resize the label. The area checked
        // later has to cover both the old text and the new one.
        const TRect labelBefore = form.Label->BoundsRect();
        std::unique_ptr<TBitmap> before = form.Image();
        c.Change(form);
        std::unique_ptr<TBitmap> after = form.Image();
        const TRect labelArea = Rect(labelBefore.Left, labelBefore.Top, std::max(labelBefore.Right, form.Label->BoundsRect().Right),
                                     std::max(labelBefore.Bottom, form.Label->BoundsRect().Bottom));

        TNVSSession session("DiffForms");
        TRecording recording;
        // Pairs come before the step: AddStep copies the pairs recorded so far into it, and a
        // later pair would not be part of it.
        recording.AddPair(session, "frmDiff", before.get(), after.get());
        TNVSSessionStepInspector* step = recording.AddStep(session);
        // Must run before StepDiffAnalysis below, which reads the entry written here.
        ASSERT_TRUE(WriteStepScreenDiffAnalysis(session, *step));  // decodes the stored PNGs

        // The caller's bitmaps give the same result as the stored images.
        const auto inMemory = ComputeStepScreenDiffs(
            session, *step, {{recording.Pairs[0].Before, before.get()}, {recording.Pairs[0].After, after.get()}});
        ASSERT_EQ(inMemory.size(), 1u);
        const TNVSScreenCompare& compare = inMemory[0].Compare;

        TNVStepDiffAnalysis* analysis = nullptr;
        ASSERT_TRUE(session.StepDiffAnalysis(step->IDGUID(), analysis));
        TNVSScreenDiffInfo* info = nullptr;
        ASSERT_TRUE(analysis->ScreenDiffInfo("frmDiff", info));
        // The comparison is exact on purpose: the score has to be written with enough digits to
        // read back as the same double.
        EXPECT_EQ(info->Score, compare.Score) << "the score survives the document exactly";
        ASSERT_NE(info->Diffs, nullptr);
        EXPECT_EQ(AsRects(*info->Diffs), compare.Diffs);

        EXPECT_GE(int(compare.Diffs.size()), c.MinRects);
        EXPECT_LE(int(compare.Diffs.size()), c.MaxRects);
        if (std::string(c.Name) == "nothing") {
            EXPECT_EQ(info->Score, 1.0);
        } else {
            EXPECT_LT(info->Score, 1.0);
            // A new caption may change pixels only within the label's old and new bounds, a new
            // colour only within the panel.
            const TRect area = std::string(c.Name) == "caption" ? labelArea : form.Panel->BoundsRect();
            for (const TRect& r : compare.Diffs) EXPECT_TRUE(Contains(area, r)) << r.Left << "," << r.Top << " " << r.Width();
        }
        if (std::string(c.Name) == "colour") {
            const TRect panel = form.Panel->BoundsRect();
            ASSERT_EQ(compare.Diffs.size(), 1u);
            // Together with the containment check this bounds the region from both sides: for the
            // 160 x 100 panel it is at least 156 x 96 and lies within the panel.
            EXPECT_GE(compare.Diffs[0].Width(), panel.Width() - 4) << "the panel's face, inside its bevel";
            EXPECT_GE(compare.Diffs[0].Height(), panel.Height() - 4);
        }
        // The marked images are for looking at and are not checked; the case name keeps them from
        // overwriting each other.
        SaveMarked(*before, compare.Diffs, std::string("screen-diff-") + c.Name + "-before.png");
        SaveMarked(*after, compare.Diffs, std::string("screen-diff-") + c.Name + "-after.png");
    }
}

TEST_F(ScreenDiffWriter, StepOfSeveralScreensIsWrittenOnceAndReadBackFinished) {
    TDiffForm form;
    std::unique_ptr<TBitmap> plain = form.Image();
    form.Label->SetCaption("Another caption");
    std::unique_ptr<TBitmap> changed = form.Image();
    TBitmap wider;
    // Its content does not matter, since a different size alone gives score 0 and a region over
    // the whole union.
    wider.SetSize(plain->Width() + 40, plain->Height());

    std::string path;
    TGUID stepId;
    {
        // The session owns the step and ends with this scope, so the path and the step's GUID are
        // copied out for the checks that follow.
        TNVSSession session("DiffSteps");
        path = session.SessionPath();
        TRecording recording;
        // The quotes in the name have to survive escaping in the document and the lookup after
        // reading.
        recording.AddPair(session, "Main \"one\"", plain.get(), changed.get());
        recording.AddPair(session, "Resized", plain.get(), &wider);
        // This second pair compares an image with itself and would score 1, so the score below 1
        // read back later shows that the first pair was kept.
        recording.AddPair(session, "Main \"one\"", changed.get(), changed.get());
        // With no bitmaps AddPair leaves both GUIDs zero and stores nothing; such a screen is left
        // out of the document.
        recording.AddPair(session, "NoImages", nullptr, nullptr);
        // One missing image is not the same as two: the screen stays in the document with score 0.
        recording.AddPair(session, "AfterMissing", plain.get(), nullptr);
        TNVSSessionStepInspector* step = recording.AddStep(session);
        stepId = step->IDGUID();
        // Discards what was logged while recording, so the counts below concern the write alone.
        TakeLog();
        ASSERT_TRUE(WriteStepScreenDiffAnalysis(session, *step));
        const auto log = TakeLog();
        EXPECT_EQ(Count(log, "ScreenDiff::Compute: screen Main \"one\" listed twice; the first pair is kept"), 1);
        EXPECT_EQ(Count(log, "ScreenDiff::Compute: screen NoImages has no images"), 1);
        EXPECT_EQ(Count(log, "Bitmap not found BM/" + TGUID{}.ToString() + ".png"), 0) << "an unset GUID is not looked up";

        // A zip archive can hold two entries of the same name, so the writer itself has to look
        // for an existing one.
        EXPECT_FALSE(WriteStepScreenDiffAnalysis(session, *step)) << "the reader would see only the first";
        EXPECT_EQ(Count(TakeLog(), "ScreenDiff::Write: the archive already holds " + ScreenDiffAnalysisEntryName(stepId) +
                                       "; nothing written"),
                  1);
    }
    const std::vector<std::string> names = EntryNames(FinishedPath(path));
    EXPECT_EQ(std::count(names.begin(), names.end(), ScreenDiffAnalysisEntryName(stepId)), 1);
    EXPECT_EQ(names.back(), "manifest.json") << "the store finishes the archive as usual";
    // A negative result means there is no verdict, and the check is skipped.
    if (const int rc = UnzipTest(FinishedPath(path)); rc >= 0) {
        EXPECT_EQ(rc, 0);
    }

    TNVSSession readBack(FinishedPath(path), true);
    TNVStepDiffAnalysis* analysis = nullptr;
    ASSERT_TRUE(readBack.StepDiffAnalysis(stepId, analysis));
    // Five pairs less the repeated name and the screen without images leave three.
    EXPECT_EQ(analysis->ScreenCount(), 3);
    TNVSScreenDiffInfo* info = nullptr;
    ASSERT_TRUE(analysis->ScreenDiffInfo("Main \"one\"", info));
    EXPECT_LT(info->Score, 1.0);
    ASSERT_TRUE(analysis->ScreenDiffInfo("Resized", info));
    EXPECT_EQ(info->Score, 0.0);
    EXPECT_EQ(AsRects(*info->Diffs), std::vector<TRect>{Rect(0, 0, plain->Width() + 40, plain->Height())});
    ASSERT_TRUE(analysis->ScreenDiffInfo("AfterMissing", info));
    EXPECT_EQ(info->Score, 0.0);
    EXPECT_FALSE(analysis->ScreenDiffInfo("NoImages", info));
}

TEST_F(ScreenDiffWriter, SessionsThatCannotTakeTheEntryRefuse) {
    TNVSSessionStepInspector step("x", false);
    // Opening a missing archive does not throw here; the refusal comes when the entry is to be
    // written.
    TNVSSession noStore(FDir + "/missing.kivosess", true);
    EXPECT_THROW(WriteStepScreenDiffAnalysis(noStore, step), ESessionNoStore);

    std::string path;
    {
        // Creates a session and ends it at once, which leaves a finished archive to open
        // read-only.
        TNVSSession live("DiffReadOnly");
        path = FinishedPath(live.SessionPath());
    }
    const auto before = EntryNames(path);
    TNVSSession readOnly(path, true);
    // Caught by hand so that the message can be compared; an exception of another type still fails
    // the test.
    try {
        WriteStepScreenDiffAnalysis(readOnly, step);
        ADD_FAILURE() << "wrote into a read-only session";
    } catch (const ESupportSessionException& e) {
        EXPECT_EQ(e.Message, "The session archive is read-only: the screen difference analysis cannot be stored");
    }
    // The refusal must come before anything is added to the archive.
    EXPECT_EQ(EntryNames(path), before);
}

TEST(ScreenDiffDocument, FollowsTheReadersFormat) {
    std::vector<TNVSScreenDiffEntry> screens(2);
    screens[0].ScreenName = "Main \"1\"\\ Ü";
    screens[0].Compare.Score = 0.5;
    screens[0].Compare.Diffs = {Rect(1, 2, 4, 6), Rect(10, 20, 40, 60)};
    screens[1].ScreenName = "Other";
    // Edges turn back into sizes: Rect(1, 2, 4, 6) is written with w 3 and h 4. Non-ASCII letters
    // are escaped, and a screen without changes still gets an empty Diffs array.
    EXPECT_EQ(ScreenDiffAnalysisJson(screens),
              "[{\"ScreenName\":\"Main \\\"1\\\"\\\\ \\u00DC\",\"Score\":0.5,\"Diffs\":[{\"x\":1,\"y\":2,\"w\":3,\"h\":4},"
              "{\"x\":10,\"y\":20,\"w\":30,\"h\":40}]},{\"ScreenName\":\"Other\",\"Score\":1,\"Diffs\":[]}]");
    EXPECT_EQ(ScreenDiffAnalysisJson({}), "[]");

    // 1 - 1/691200 is about 0.9999986, which five decimals would round up to 1.
    screens[1].Compare.Score = 1.0 - 1.0 / (960.0 * 720.0);  // one pixel of a large screen
    TNVStepDiffAnalysis analysis;
    TStringStream stream(ScreenDiffAnalysisJson(screens));
    analysis.JsonLoad(&stream);
    TNVSScreenDiffInfo* info = nullptr;
    ASSERT_TRUE(analysis.ScreenDiffInfo("Main \"1\"\\ Ü", info));
    EXPECT_EQ(*info->Diffs, (std::vector<TRectF>{RectF(1, 2, 4, 6), RectF(10, 20, 40, 60)}));
    ASSERT_TRUE(analysis.ScreenDiffInfo("Other", info));
    EXPECT_LT(info->Score, 1.0) << "a nearly identical screen never reads back as identical";
    EXPECT_EQ(info->Score, screens[1].Compare.Score);
}
