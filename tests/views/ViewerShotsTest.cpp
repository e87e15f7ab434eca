// Screenshots of the session viewer with each kind of detail open, for a person to look at: a
// screenshot, a component export, an exported tree, an inspector step with its differences
// outlined, and a long log line. Each also checks that the detail is what shows.
#include "../session/FormShots.h"
#include "InspectLogFixture.h"
#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCImage.h"
#include "session/VCL.NV.SupportSessionDiffWriter.h"
#include "vcl/StdCtrls.h"

namespace {

// Builds one session with a step of each kind and assigns it to the page; each test then opens a
// row by its number. The order of the steps in SetUp fixes those numbers, so a step inserted there
// shifts the rows the tests below it open.
class ViewerShots : public InspectLogFixture {
protected:
    void SetUp() override {
        InspectLogFixture::SetUp();
        LiveSession();
        TDiffForm form;
        // The width of 640 is what the Screenshot test expects of the stored bitmap, so the two
        // change together.
        form.Form->SetBounds(0, 0, 640, 400);
        // Taken before the caption and the panel colour change; After is taken once both have
        // changed, so the pair differs in the label and the panel.
        Before = form.Image();
        form.Label->SetCaption("Supplier address");
        form.Panel->SetColor(RGB(0x33, 0x99, 0xCC));
        After = form.Image();

        auto shot = std::make_unique<TNVSSessionScreenShot>("frmKIVOVCL", "Session Started", true);
        Session->AddBitmap(Stored(*Before), shot->BitmapGuid());
        Add(std::move(shot));
        auto export_ = std::make_unique<TNVSSessionCompExport>("Component exported: btnOne", false);
        export_->SetTxtExport("object btnOne: TButton\r\n  Left = 10\r\n  Top = 10\r\n  Width = 75\r\n  Height = 25\r\n"
                              "  Caption = 'One'\r\n  TabOrder = 0\r\n  OnClick = btnOneClick\r\nend");
        Add(std::move(export_));
        AddTree("App Info exported to the session");
        TRecording recording;
        recording.AddPair(*Session, "frmKIVOVCL", Before.get(), After.get());
        // The second form has the same picture before and after, so the step also holds a pair
        // without a difference.
        recording.AddPair(*Session, "frmSecond", Before.get(), Before.get());
        TNVSSessionStepInspector* step = recording.AddStep(*Session, [](TNVSSessionStepInspector& S) {
            S.SetPropertyName("Caption");
            S.SetPreviousValue("Customer");
            S.SetPropertyValue("Supplier address");
            S.SetCompPath("frmKIVOVCL|pgcMain|}TTabSheet{|lblCustomer");
        });
        // Runs on the step just recorded with its image pairs. The marks that
        // InspectorStepWithDifferences looks for come from the differences stored with that step.
        WriteStepScreenDiffAnalysis(*Session, *step);
        Session->AddStep("Repo::ReloadModel: a long line of the inspector's own diagnostics, reporting every root it rebuilt "
                         "(frmKIVOVCL, dmKIVO, frmSecond) with the number of components found in each, the transforms "
                         "applied and the time spent, which is longer than a row can show.",
                         true);
        Session->AddStep("Bookmark saved", false);
        Page->AssignSession(Session.get());
    }
    // A failed ASSERT_TRUE leaves only this function: the picture is not taken, but the calling
    // test carries on with its own checks.
    void Open(int ARow, const std::string& AShot) {
        ASSERT_TRUE(Table()->ShowDetailControl(ARow));
        Shot(AShot);
    }
    std::unique_ptr<TBitmap> Before, After;
};

// Row 0 is already taken before the steps added in SetUp, so the screenshot, added first, is row
// 1.
TEST_F(ViewerShots, Screenshot) {
    Open(1, "viewer-screenshot.png");
    EXPECT_TRUE(Page->DetailImage()->Visible());
    EXPECT_EQ(Page->DetailImage()->Bitmap()->Width(), 640);
}

TEST_F(ViewerShots, ComponentExport) {
    Open(2, "viewer-component-export.png");
    EXPECT_TRUE(Page->DetailMemo()->Visible());
}

TEST_F(ViewerShots, ExportedTree) {
    Open(3, "viewer-info-tree.png");
    EXPECT_TRUE(Page->DetailTree()->Visible());
}

TEST_F(ViewerShots, InspectorStepWithDifferences) {
    Open(4, "viewer-inspector-step.png");
    EXPECT_TRUE(Detail()->Visible());
    EXPECT_FALSE(Detail()->ImageAfter()->Marks().empty());
}

// The long line is the fifth step added in SetUp; its full text opens in a text detail of its own.
TEST_F(ViewerShots, LongLogLine) {
    Open(5, "viewer-long-text.png");
    EXPECT_TRUE(Page->TextDetail()->Visible());
}

// No detail is opened here. The 7 rows are the six steps added in SetUp and the row that precedes
// them.
TEST_F(ViewerShots, RowsOnly) {
    Shot("viewer-rows.png");
    EXPECT_EQ(Rows(), 7);
}

}  // namespace
