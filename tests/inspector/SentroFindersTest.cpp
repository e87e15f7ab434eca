// Pick, highlight and search in the real inspector window, driven by synthetic mouse and key
// events; screenshots of the window and of the highlight frame on the host form.
#include <memory>

#include "InspectorFixture.h"
#include "inspector/VCL.NV.KIVO.Sentro.h"
#include "vcl/Application.h"
#include "vcl/ControlPicker.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace inspector_test {
namespace {

class SentroFindersTest : public InspectorFixture {
protected:
    void SetUp() override {
        InspectorFixture::SetUp();
        AddStandardTools();
        delete Window;  // the real window takes its place and name
        Window = nullptr;
        TNVKIVOSentroOptions options(false);
        options.SetFormWidth(720);
        options.SetFormHeight(520);
        TNVKIVOSentroAPI::ShowSentro(&options);
        Sentro = TNVKIVOSentroAPI::FindSentroForm();
        ASSERT_NE(Sentro, nullptr);
        CV = Sentro->UITools();
        Host->SetBounds(760, 40, 480, 320);
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Sentro;
        InspectorFixture::TearDown();
    }
    TTMSFNCTreeViewNode* NodeOf(TComponent* AComponent) const {
        TTMSFNCTreeViewNode* node = nullptr;
        CV->TreeDisp()->NodeByDBKey(IntToStr(AComponent->GetHashCode()), node);
        return node;
    }
    void ClickNode(TComponent* AComponent) {
        TTMSFNCTreeViewNode* node = NodeOf(AComponent);
        CV->TreeDisp()->ExpandToNode(node, true, false);
        CV->TreeDisp()->TV()->ClickNode(node);
    }
    TTMSFNCTreeViewNode* Selected() const { return CV->TreeDisp()->TV()->SelectedNode(); }
    std::vector<std::string> ShownNames() const {
        std::vector<std::string> names;
        TTMSFNCTreeView* tv = CV->TreeDisp()->TV();
        tv->IterateNodes([&](TTMSFNCTreeViewNode* N) {
            if (tv->IsNodeVisible(N) && N->DataObject()) names.push_back(N->PlainText(0));
            return true;
        });
        return names;
    }
    void Save(const std::string& AName) { Sentro->GetFormImage()->SaveToFile(TestOutputDir() + "/" + AName); }

    TNVKIVOSentroForm* Sentro = nullptr;
    TNVCVSentro* CV = nullptr;
};

TEST_F(SentroFindersTest, PickTakesTheNextClickOnAHostControlAwayFromIt) {
    auto* cancel = static_cast<TButton*>(HostComponent("btnCancel"));
    int clicks = 0;
    cancel->OnClick.Bind([&](TObject*) { ++clicks; });
    SyntheticInput::Click(cancel, 5, 5);
    ASSERT_EQ(clicks, 1);  // the synthetic click reaches a control when nothing picks

    CV->ToolBar()->ButtonByName("Pick")->Click();
    EXPECT_TRUE(CV->Picking());
    SyntheticInput::Click(CV->TreeDisp()->TV(), 5, 5);  // the inspector's own controls are not picked
    EXPECT_TRUE(CV->Picking());
    SyntheticInput::Click(cancel, 5, 5);
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(CV->Picking());
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected(), NodeOf(cancel));
    EXPECT_NE(CV->TabOf(Selected()->DBKey()), nullptr);
    SyntheticInput::Click(cancel, 5, 5);
    EXPECT_EQ(clicks, 2);  // one click only was taken
}

// A control's widget may have inner parts of its own (a line edit's text control) beside the one
// that ties it to the control: the pick still names the control that was clicked.
TEST_F(SentroFindersTest, PickNamesTheClickedControlWhateverItsWidgetHoldsInside) {
    for (const char* name : {"edtName", "btnOk", "pnlTop"}) {
        auto* control = static_cast<TControl*>(HostComponent(name));
        CV->PickSet(true);
        SyntheticInput::Click(control, 5, 5);
        Application->ProcessMessages();
        EXPECT_FALSE(CV->Picking()) << name;
        EXPECT_EQ(Selected(), NodeOf(control)) << name;
    }
}

TEST_F(SentroFindersTest, EscOrASecondPressCancelsPicking) {
    auto* ok = static_cast<TButton*>(HostComponent("btnOk"));
    const size_t tabs = CV->ComponentTabs().size();
    CV->ToolBar()->ButtonByName("Pick")->Click();
    SyntheticInput::Key(Host, VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_FALSE(CV->Picking());
    CV->ToolBar()->ButtonByName("Pick")->Click();
    CV->ToolBar()->ButtonByName("Pick")->Click();
    EXPECT_FALSE(CV->Picking());
    int clicks = 0;
    ok->OnClick.Bind([&](TObject*) { ++clicks; });
    SyntheticInput::Click(ok, 5, 5);
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(CV->ComponentTabs().size(), tabs);
    // A picked control that dies before the report arrives is simply not inspected.
    CV->PickSet(true);
    SyntheticInput::Click(ok, 5, 5);
    delete ok;
    Application->ProcessMessages();
    EXPECT_EQ(CV->ComponentTabs().size(), tabs);
}

TEST_F(SentroFindersTest, HighlightFollowsHoverAndSelectionAndNeverOutlivesItsControl) {
    ClickNode(HostComponent("btnOk"));
    TControlHighlight* highlight = CV->Highlight();
    ASSERT_NE(highlight, nullptr);
    EXPECT_TRUE(highlight->Visible());
    EXPECT_EQ(highlight->Target(), HostComponent("btnOk"));
    auto* ok = static_cast<TControl*>(HostComponent("btnOk"));
    const TPoint origin = ok->ClientToScreen(TPoint{0, 0});
    const TRect frame = highlight->FrameRect();
    EXPECT_LE(frame.Left, origin.X);
    EXPECT_LE(frame.Top, origin.Y);
    EXPECT_GE(frame.Right, origin.X + ok->Width());
    EXPECT_GE(frame.Bottom, origin.Y + ok->Height());
    highlight->FormImageWithFrame(Host)->SaveToFile(TestOutputDir() + "/inspector-highlight.png");

    TTMSFNCTreeView* tv = CV->TreeDisp()->TV();
    tv->HoverNode(NodeOf(HostComponent("edtName")));
    EXPECT_EQ(highlight->Target(), HostComponent("edtName"));
    tv->HoverNode(NodeOf(HostComponent("tmrHost")));  // non-visual: nothing
    EXPECT_FALSE(highlight->Visible());
    tv->HoverNode(nullptr);  // off the rows: the selection again
    EXPECT_EQ(highlight->Target(), ok);

    CV->ToolBar()->ButtonByName("Highlight")->Click();
    EXPECT_FALSE(highlight->Visible());
    tv->HoverNode(NodeOf(HostComponent("edtName")));
    EXPECT_FALSE(highlight->Visible());
    CV->ToolBar()->ButtonByName("Highlight")->Click();
    EXPECT_TRUE(highlight->Visible());

    delete ok;  // dies while outlined
    EXPECT_FALSE(highlight->Visible());
    EXPECT_EQ(highlight->Target(), nullptr);
    tv->HoverNode(nullptr);  // the selected node's component is gone: nothing
    EXPECT_FALSE(highlight->Visible());
    tv->HoverNode(NodeOf(HostComponent("edtName")));
    EXPECT_TRUE(highlight->Visible());
    Sentro->Close();  // hidden inspector: no frame
    EXPECT_FALSE(highlight->Visible());
}

TEST_F(SentroFindersTest, SearchFiltersAsYouTypeBesideTheColumnFilter) {
    TEdit* box = CV->SearchBox();
    ASSERT_NE(box, nullptr);
    struct Case { const char* Text; std::vector<std::string> Shown; };
    const std::string app = CV->TreeDisp()->AppNode()->PlainText(0);
    const Case cases[] = {
        {"btn", {app, "frmInspHost", "pnlTop", "btnCancel", "btnOk"}},
        {"BTNOK", {app, "frmInspHost", "pnlTop", "btnOk"}},
        {"tedit", {app, "frmInspHost", "edtName"}},            // class name
        {"pnltop\\btnc", {app, "frmInspHost", "pnlTop", "btnCancel"}},  // path
        {"tlabel", {app, "frmInspHost", "pnlTop", "TLabel"}},   // the nameless label by its class
        {"nothing like it", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        box->SetText(c.Text);
        EXPECT_EQ(ShownNames(), c.Shown);
    }
    box->SetText("btn");
    Save("inspector-search.png");
    SyntheticInput::Key(box, VK_ESCAPE);
    EXPECT_EQ(box->Text(), "");
    EXPECT_GT(ShownNames().size(), 6u);

    // Beside the column filter: both hold.
    CV->TreeDisp()->TV()->SelectFilterValue(0, "btnOk");
    box->SetText("btn");
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{app, "frmInspHost", "pnlTop", "btnOk"}));
    CV->TreeDisp()->TV()->RemoveFilters();
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{app, "frmInspHost", "pnlTop", "btnCancel", "btnOk"}));

    SyntheticInput::Key(box, VK_RETURN);  // opens the first match
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected(), NodeOf(HostComponent("btnCancel")));
    EXPECT_NE(CV->TabOf(Selected()->DBKey()), nullptr);

    // Showing a node the search hides drops the search.
    CV->SentroProxy()->SwitchToHash(IntToStr(HostComponent("edtName")->GetHashCode()));
    EXPECT_EQ(box->Text(), "");
    EXPECT_EQ(Selected(), NodeOf(HostComponent("edtName")));
}

TEST_F(SentroFindersTest, ScreenshotsOfTheTreeAndADetailTab) {
    CV->TreeDisp()->ExpandToNode(NodeOf(HostComponent("btnOk")), true, false);
    Save("inspector-window-tree.png");
    ClickNode(HostComponent("btnOk"));
    Save("inspector-window-detail.png");
    EXPECT_NE(CV->TabOf(IntToStr(HostComponent("btnOk")->GetHashCode())), nullptr);
}

}  // namespace
}  // namespace inspector_test
