// The detail of an inspector step in the session viewer: the change, the screen chosen by the
// component's path, the before/after screenshots with the analysed differences outlined (real form
// screenshots, the analysis as the recording side writes it), the noise level, the "Diffs?" boxes,
// and the images' popup menus.

#include "../session/FormShots.h"
#include "InspectLogFixture.h"
#include "fnc/TMSFNCCheckBox.h"
#include "fnc/TMSFNCComboBox.h"
#include "fnc/TMSFNCEdit.h"
#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCImage.h"
#include "rtl/Zip.h"
#include "session/VCL.NV.SupportSessionDiffWriter.h"

namespace {

class InspectStepDetail : public InspectLogFixture {
protected:
    // An inspector step over screens of the given names; the first screen's label caption changed.
    TNVSSessionStepInspector* RecordCaptionChange(const std::vector<std::string>& AScreens, const std::string& APath,
                                                  bool AAnalyse = true) {
        TRecording recording;
        TNVSScreenImages images;
        for (size_t i = 0; i < AScreens.size(); ++i) {
            TDiffForm form;
            Before.push_back(form.Image());
            if (i == 0) form.Label->SetCaption("Supplier address");
            After.push_back(form.Image());
            recording.AddPair(*Session, AScreens[i], Before.back().get(), After.back().get());
        }
        TNVSSessionStepInspector* step = recording.AddStep(*Session, [&](TNVSSessionStepInspector& S) {
            S.SetPropertyName("Caption");
            S.SetPreviousValue("Customer");
            S.SetPropertyValue("Supplier address");
            S.SetCompPath(APath);
        });
        if (AAnalyse) WriteStepScreenDiffAnalysis(*Session, *step);
        return step;
    }
    // Opens the step's row (the last one) and returns the detail view.
    TNVCVInspectLog::TNVCVInspectStepDetail* Open() {
        Page->AssignSession(Session.get());
        EXPECT_TRUE(Table()->ShowDetailControl(Rows() - 1));
        return Detail();
    }
    static bool DiffControlsShown(TNVCVInspectLog::TNVCVInspectStepDetail* D) {
        return D->BeforeDrawDiffs()->Visible() && D->AfterDrawDiffs()->Visible() && D->BeforeNoiseLevel()->Visible() &&
               D->AfterNoiseLevel()->Visible();
    }

    std::vector<std::unique_ptr<TBitmap>> Before, After;
};

TEST_F(InspectStepDetail, TheChangeAndTheScreenWhoseNameStartsThePath) {
    const struct {
        const char* Path;
        int Chosen;
    } cases[] = {
        {"frmSecond|pnlTop|lblName", 1},
        {"frmMain|btnOne", 0},
        {"dmData|qryOrders", 0},      // no screen name starts the path: the first
        {"frmSecondary|edtOne", 2},  // the last screen whose name is a prefix
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        LiveSession();
        TNVSSessionStepInspector* step = RecordCaptionChange({"frmMain", "frmSecond", "frmSecondary"}, c.Path, false);
        auto* detail = Open();
        ASSERT_TRUE(detail->Visible());
        EXPECT_EQ(detail->InspectorStep(), step);
        EXPECT_EQ(detail->DetailText()->Text(),
                  step->DispPropertyName() + " :: " + step->DispPropertyPreviousValue() + " --> " + step->DispPropertyValue());
        EXPECT_EQ(detail->Screens()->Items()->Count(), 3);
        EXPECT_EQ(detail->Screens()->ItemIndex(), c.Chosen);
        EXPECT_EQ(detail->ImageBefore()->Bitmap()->Data(), Session->BitmapByGuid(step->ScreenDiffs()->Items(c.Chosen)->BeforeGuid())->Data());
        EXPECT_EQ(detail->ImageAfter()->Bitmap()->Data(), Session->BitmapByGuid(step->ScreenDiffs()->Items(c.Chosen)->AfterGuid())->Data());
        EXPECT_EQ(Table()->Footer()->Text(), step->DTSString() + " Path=" + step->CompDisplayPath());
        EXPECT_FALSE(detail->DiffAnalyzed());
        EXPECT_FALSE(DiffControlsShown(detail));
        Page->ClearLog(nullptr);
    }
}

TEST_F(InspectStepDetail, DifferencesAreOutlinedOnBothImagesAboveTheNoiseLevel) {
    LiveSession();
    RecordCaptionChange({"frmMain", "frmSecond"}, "frmMain|lblCustomer");
    auto* detail = Open();
    ASSERT_TRUE(detail->DiffAnalyzed());
    ASSERT_TRUE(DiffControlsShown(detail));
    EXPECT_EQ(detail->BeforeNoiseLevel()->Text(), "8");
    EXPECT_TRUE(detail->BeforeDrawDiffs()->Checked());
    const size_t marks = detail->ImageBefore()->Marks().size();
    ASSERT_GE(marks, 1u);
    ASSERT_EQ(detail->ImageAfter()->Marks().size(), marks);
    // The marks cover the label, mapped onto the image as it is drawn.
    const TRectF first = detail->ImageAfter()->Marks()[0].Rect;
    EXPECT_LE(first.Left, 30);
    EXPECT_GE(first.Right, 80);
    const TRect drawn = detail->ImageAfter()->MarkRect(0);
    const TRect picture = detail->ImageAfter()->PictureRect();
    EXPECT_GE(drawn.Left, picture.Left);
    EXPECT_LE(drawn.Right, picture.Right);

    // Unticking reloads the image without marks; a noise level above every region leaves none on
    // ticking again; editing the level alone changes nothing.
    detail->AfterDrawDiffs()->SetChecked(false);
    EXPECT_TRUE(detail->ImageAfter()->Marks().empty());
    EXPECT_EQ(detail->ImageBefore()->Marks().size(), marks);
    detail->AfterNoiseLevel()->SetText("100000");
    EXPECT_TRUE(detail->ImageAfter()->Marks().empty());
    detail->AfterDrawDiffs()->SetChecked(true);
    EXPECT_TRUE(detail->ImageAfter()->Marks().empty());
    detail->AfterNoiseLevel()->SetText("8");
    detail->AfterDrawDiffs()->SetChecked(false);
    detail->AfterDrawDiffs()->SetChecked(true);
    EXPECT_EQ(detail->ImageAfter()->Marks().size(), marks);

    // The second screen did not change: no controls, no marks.
    detail->Screens()->SetItemIndex(1);
    detail->ShowScreen(1);
    EXPECT_FALSE(DiffControlsShown(detail));
    EXPECT_TRUE(detail->ImageBefore()->Marks().empty());
    EXPECT_TRUE(detail->ImageAfter()->Marks().empty());
}

TEST_F(InspectStepDetail, AnUnreadableAnalysisReachesTheCaller) {
    LiveSession();
    TNVSSessionStepInspector* step = RecordCaptionChange({"frmMain"}, "frmMain", false);
    {
        TZipFile zip;
        zip.Open(Session->SessionPath(), zmReadWrite);
        const std::string bad = R"([{"Score":1,"ScreenName":"frmMain"}])";
        zip.Add(bad.data(), bad.size(), ScreenDiffAnalysisEntryName(step->IDGUID()));
        zip.Close();
    }
    Page->AssignSession(Session.get());
    EXPECT_ANY_THROW(Table()->ShowDetailControl(Rows() - 1));
}

TEST_F(InspectStepDetail, CopyToClipboardCopiesTheImageTheMenuWasOpenedOn) {
    LiveSession();
    RecordCaptionChange({"frmMain"}, "frmMain|lblCustomer");
    auto* detail = Open();
    ClipImage.clear();
    RightClick(detail->ImageAfter());
    ASSERT_TRUE(detail->ImageAfterPopup()->Showing());
    EXPECT_EQ(detail->ActiveImage(), detail->ImageAfter());
    EXPECT_TRUE(ClipImage.empty());  // opening the menu copies nothing
    detail->ImageAfterPopup()->ChooseShown(0);
    Application->ProcessMessages();
    EXPECT_EQ(ClipImage, detail->ImageAfter()->Bitmap()->Data());
    EXPECT_NE(ClipImage, detail->ImageBefore()->Bitmap()->Data());

    RightClick(detail->ImageBefore());
    detail->ImageBeforePopup()->ChooseShown(0);
    Application->ProcessMessages();
    EXPECT_EQ(ClipImage, detail->ImageBefore()->Bitmap()->Data());
}

TEST_F(InspectStepDetail, AStepWithoutScreensShowsNone) {
    LiveSession();
    RecordCaptionChange({}, "frmMain|btnOne");
    auto* detail = Open();
    EXPECT_EQ(detail->Screens()->Items()->Count(), 0);
    EXPECT_TRUE(detail->ImageBefore()->Bitmap()->IsEmpty());
    EXPECT_FALSE(DiffControlsShown(detail));
}

}  // namespace
