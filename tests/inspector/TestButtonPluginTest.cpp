// A plugin tool written as one unit: registered by its unit's initialization, it adds a "Button"
// page to the tab of every TButton and none to other components, and it works on the live button.
#include <memory>

#include "InspectorFixture.h"
#include "VCL.NVKIVO.TI.TestButton.h"
#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

namespace inspector_test {
namespace {

class ButtonPluginTest : public InspectorFixture {
protected:
    void SetUp() override {
        InspectorFixture::SetUp();
        AddStandardTools();
        VCL_NVKIVO_TI_TestButton_Unit.Initialize();  // as the program's start-up does
        // Follows the plugin's initialization, so that its registration is there when the
        // repository is built.
        BuildRepository();
        Pane = std::make_unique<TNVCVDetailPane>(Layout, Window);
        Pane->SetSR(Repository.get());
    }
    void TearDown() override {
        // The pane goes first because it was handed plain pointers to the tabs; both go before the
        // base fixture takes down the window and layout they were built on.
        Pane.reset();
        Tabs.clear();
        InspectorFixture::TearDown();
    }
    // Tabs owns the new tab and the pane gets a plain pointer. The vector may grow on later calls,
    // but the tab itself does not move, so the returned pointer holds until TearDown.
    TNVCVDetailTab* Open(TComponent* AComponent) {
        Tabs.push_back(std::make_unique<TNVCVDetailTab>(ItemOf(AComponent), nullptr));
        Pane->AddSupPage(Tabs.back().get());
        return Tabs.back().get();
    }
    // Returns null when no tool on the tab is of the plugin's class, which is how a test sees that
    // the page was not added.
    static TNVKIVOToolInstButton* ButtonTool(TNVCVDetailTab* ATab) {
        for (auto& [page, tool] : ATab->Tools())
            if (auto* button = dynamic_cast<TNVKIVOToolInstButton*>(tool.get())) return button;
        return nullptr;
    }

    std::unique_ptr<TNVCVDetailPane> Pane;
    std::vector<std::unique_ptr<TNVCVDetailTab>> Tabs;
};

TEST_F(ButtonPluginTest, ButtonsGetTheButtonPageAndOtherComponentsDoNot) {
    TNVCVDetailTab* ok = Open(HostComponent("btnOk"));
    ASSERT_EQ(ok->TabControl()->PageCount(), 2);
    EXPECT_EQ(ok->TabControl()->Page(0)->Text(), "Object Plus");
    EXPECT_EQ(ok->TabControl()->Page(1)->Text(), "Button");
    // Brings the plugin's page to the front, so that the screenshot shows it and not the first
    // page.
    ok->TabControl()->SetActivePageIndex(1);
    Window->Show();
    Window->GetFormImage()->SaveToFile(TestOutputDir() + "/inspector-button-plugin.png");
    TNVCVDetailTab* edit = Open(HostComponent("edtName"));
    ASSERT_EQ(edit->TabControl()->PageCount(), 1);
    EXPECT_EQ(ButtonTool(edit), nullptr);
}

TEST_F(ButtonPluginTest, TheToolWorksOnTheLiveButtonAndOutlivesIt) {
    auto* button = static_cast<TButton*>(HostComponent("btnOk"));
    int clicks = 0;
    button->OnClick.Bind([&](TObject*) { ++clicks; });
    TNVKIVOToolInstButton* tool = ButtonTool(Open(button));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->CaptionEdit()->Text(), "OK");
    EXPECT_EQ(tool->StatusMessage(), "Inspecting btnOk");
    EXPECT_EQ(tool->ToolBar()->HelpButton()->DataString(), SentroHelpLink("/sentro/inspectors/button.html"));

    // Editing the text is not enough: the caption of the live button is checked after Apply has
    // been clicked.
    tool->CaptionEdit()->SetText("Accept");
    tool->ToolBar()->ButtonByName("Apply")->Click();
    EXPECT_EQ(button->Caption(), "Accept");
    EXPECT_EQ(tool->StatusMessage(), "Caption set to Accept");
    tool->ToolBar()->ButtonByName("Click")->Click();
    // The tool's Click has to reach the handler bound above, exactly once.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(tool->StatusMessage(), "Clicked btnOk");

    // The tool stays open while its button is destroyed. Both commands then run without a button,
    // and the message is checked after the second, so it is Apply's result that counts.
    delete button;
    tool->ToolBar()->ButtonByName("Click")->Click();
    tool->ToolBar()->ButtonByName("Apply")->Click();
    EXPECT_EQ(tool->StatusMessage(), "The button is gone");
}

}  // namespace
}  // namespace inspector_test
