// The host's way in: a form read from its form text with the Sentro button and the start-up
// component, ShowSentro finding the one window again, and the window's failures.
#include <memory>

#include "InspectorFixture.h"
#include "inspector/VCL.NV.KIVO.DT.Sentro.h"
#include "inspector/VCL.NV.KIVO.Sentro.h"
#include "rtl/Streaming.h"
#include "vcl/Application.h"
#include "vcl/Timer.h"

namespace inspector_test {

// A host form carrying both embedding components, as a host's form text stores them.
class TfrmEmbedHost : public TForm {
    KIVO_CLASS(TfrmEmbedHost, TForm)
public:
    // Fills the form from the text registered for its class, so RegisterFormText has to run before
    // a form is constructed.
    explicit TfrmEmbedHost(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }
};
KIVO_IMPLEMENT_CLASS(TfrmEmbedHost, "Test.Inspector")

namespace {

// The sample's settings: 960 by 720, a quarter of a second.
const char* const EmbedText = R"(object frmEmbedHost: TfrmEmbedHost
  Caption = 'Embedding host'
  ClientWidth = 320
  ClientHeight = 200
  object btnSentro: TNVKIVOSentro
    Left = 8
    Top = 8
  end
  object AppInspector: TNVKIVOAppInspectorVCL
    StartupDelay = 250
    FormWidth = 960
    FormHeight = 720
  end
end
)";

// The real window is never held in a member here: tests look it up through FindSentroForm, as a
// host would, while Embed holds the host form read last.
class SentroEntryTest : public InspectorFixture {
protected:
    static void SetUpTestSuite() {
        InspectorFixture::SetUpTestSuite();
        RegisterClasses({TfrmEmbedHost::ClassInfo()});
    }
    void SetUp() override {
        InspectorFixture::SetUp();
        AddStandardTools();
        delete Window;  // the real window takes its place and name
        Window = nullptr;
        // Points the registration back at the static text, because ReadHost leaves it naming a
        // string that dies with the previous test's fixture.
        RegisterFormText("TfrmEmbedHost", EmbedText);
    }
    void TearDown() override {
        // The window goes before the host form, since a window opened by the start-up component
        // refers to options which that component holds. With no window open this deletes null,
        // which does nothing.
        delete TNVKIVOSentroAPI::FindSentroForm();
        delete Embed;
        InspectorFixture::TearDown();
    }
    // Keeps the new form in Embed without freeing an earlier one, so a test that reads a second
    // host must delete the first itself.
    TfrmEmbedHost* ReadHost(const std::string& AText) {
        FText = AText;  // kept while the registration names it
        RegisterFormText("TfrmEmbedHost", FText.c_str());
        Embed = new TfrmEmbedHost(Application);
        // Called by hand, because a plain new expression runs the constructors and nothing after
        // them.
        Embed->AfterConstruction();
        Embed->Show();
        return Embed;
    }
    // Usable only after ReadHost. The cast is unchecked and relies on the form text giving this
    // name to a component of this class.
    TNVKIVOAppInspectorVCL* Starter() const { return static_cast<TNVKIVOAppInspectorVCL*>(Embed->FindComponent("AppInspector")); }
    static int SentroFormCount() {
        int n = 0;
        // Compares the exact class, so a descendant would not count; each match adds 1 to the sum.
        for (int i = 0; i < Screen->FormCount(); ++i) n += Screen->Forms(i)->ClassType() == TNVKIVOSentroForm::ClassInfo();
        return n;
    }
    // Runs the message loop until the window exists or the time is up.
    static TNVKIVOSentroForm* WaitForWindow(int AMilliseconds) {
        // Time is counted in nominal steps, not read from a clock: 500 gives at most 20 rounds of
        // 25 ms. A window that already exists ends the wait before any message is processed.
        for (int waited = 0; waited < AMilliseconds && !TNVKIVOSentroAPI::FindSentroForm(); waited += 25)
            Application->ProcessMessagesFor(25);
        return TNVKIVOSentroAPI::FindSentroForm();
    }
    static std::string Replace(std::string AText, const std::string& AFrom, const std::string& ATo) {
        // Changes the first occurrence only. If AFrom is missing, find returns npos and replace
        // throws out_of_range, so a mistyped setting stops the test instead of quietly running it
        // on unchanged text.
        AText.replace(AText.find(AFrom), AFrom.size(), ATo);
        return AText;
    }

    TfrmEmbedHost* Embed = nullptr;
    std::string FText;
};

TEST_F(SentroEntryTest, TheStartupComponentOpensA960By720WindowAfterItsDelayOnce) {
    ReadHost(EmbedText);
    TNVKIVOAppInspectorVCL* starter = Starter();
    ASSERT_NE(starter->StartTimer(), nullptr);
    EXPECT_EQ(starter->StartTimer()->Interval(), 250);
    EXPECT_TRUE(starter->StartTimer()->Enabled());
    EXPECT_EQ(TNVKIVOSentroAPI::FindSentroForm(), nullptr);  // not before the loop runs
    TNVKIVOSentroForm* window = WaitForWindow(3000);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Width(), 960);
    EXPECT_EQ(window->Height(), 720);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->Owner(), Application);
    EXPECT_EQ(window->Caption(), "Sentro by Nuvaro - VCL - 2022.11.15");
    EXPECT_EQ(window->Name(), "NVSentroToolForm");
    // Compares addresses: the window has to refer to the component's own options object, not to a
    // copy with equal values.
    EXPECT_EQ(window->SentroOptions(), starter->SentroOptions());
    ASSERT_NE(window->UITools(), nullptr);
    EXPECT_EQ(window->UITools()->StatusText(), "Reopening inspectors");
    EXPECT_FALSE(starter->StartTimer()->Enabled());
    // Longer than the 250 ms interval, so a timer that went on repeating would fire again before
    // the windows are counted.
    Application->ProcessMessagesFor(400);
    EXPECT_EQ(SentroFormCount(), 1);
}

TEST_F(SentroEntryTest, NothingOpensWithoutShowOnStartupWithDelayZeroOrInDesignMode) {
    // The delay stays at 250, which leaves ShowOnStartup as the one reason for the timer to be
    // off. The wait of 500 ms below is twice that delay.
    ReadHost(Replace(EmbedText, "StartupDelay = 250", "StartupDelay = 250\n    ShowOnStartup = False"));
    ASSERT_NE(Starter()->StartTimer(), nullptr);
    EXPECT_FALSE(Starter()->StartTimer()->Enabled());
    EXPECT_EQ(WaitForWindow(500), nullptr);
    // ReadHost overwrites Embed, so the first form has to go before the second is read.
    delete Embed;

    ReadHost(Replace(EmbedText, "StartupDelay = 250", "StartupDelay = 0"));
    // The timer object still exists with a delay of zero, but a timer with interval 0 does not
    // fire.
    EXPECT_EQ(Starter()->StartTimer()->Interval(), 0);
    EXPECT_EQ(WaitForWindow(300), nullptr);

    auto designed = std::make_unique<TNVKIVOAppInspectorVCL>(nullptr);
    // The designing state is set before Loaded, which is called by hand as nothing streams this
    // component. It must then create no timer, neither one it reports nor one it merely owns.
    designed->SetDesigning(true);
    designed->Loaded();
    EXPECT_EQ(designed->StartTimer(), nullptr);
    EXPECT_EQ(designed->ComponentCount(), 0);
}

TEST_F(SentroEntryTest, DefaultsStreamAsTheyShouldAndOnlyChangedValuesAreWritten) {
    auto fresh = std::make_unique<TNVKIVOAppInspectorVCL>(nullptr);
    EXPECT_EQ(fresh->StartupDelay(), 1500);
    EXPECT_EQ(fresh->FormWidth(), 480);
    EXPECT_EQ(fresh->FormHeight(), 480);
    EXPECT_TRUE(fresh->ShowOnStartup());
    EXPECT_TRUE(fresh->ReOpenInspectors());
    EXPECT_TRUE(fresh->SentroOptions()->ReOpenInspectors());
    ReadHost(EmbedText);
    const std::string text = WriteComponentToText(Embed);
    for (const char* line : {"StartupDelay = 250", "FormWidth = 960", "FormHeight = 720", "btnSentro: TNVKIVOSentro"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // These names may not occur anywhere in the text: the two settings still have their default of
    // True, and the button's click handling and version are not the host's to store.
    for (const char* absent : {"ShowOnStartup", "ReOpenInspectors", "OnClick", "Version"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST_F(SentroEntryTest, TheButtonOpensADefaultWindowAndItsVersionIsFixed) {
    ReadHost(EmbedText);
    // Stops the delayed start, so that the window found below can only come from the button.
    Starter()->StartTimer()->SetEnabled(false);
    auto* button = static_cast<TNVKIVOSentro*>(Embed->FindComponent("btnSentro"));
    EXPECT_EQ(button->Caption(), "Sentro");
    EXPECT_EQ(button->Version(), "2.1.0.0");
    const TPropInfo* version = GetPropInfo(button, "Version");
    ASSERT_NE(version, nullptr);
    // An empty setter makes the property read-only to streaming and to property editors.
    EXPECT_FALSE(static_cast<bool>(version->Setter));
    button->Click();
    TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
    ASSERT_NE(window, nullptr);
    // The host's start-up component asks for 960 by 720, but the button passes no options, so the
    // window takes the default of 480 by 480.
    EXPECT_EQ(window->Width(), 480);
    EXPECT_EQ(window->Height(), 480);
    EXPECT_EQ(window->SentroOptions(), nullptr);
    EXPECT_EQ(window->UITools()->StatusText(), "Inspectors Closed");
}

TEST_F(SentroEntryTest, AStoredCaptionReplacesTheButtonsOwn) {
    // The caption is inserted into the button's own block, the only place where this line occurs,
    // and has to win over the "Sentro" that the button gives itself.
    ReadHost(Replace(EmbedText, "    Left = 8\n", "    Left = 8\n    Caption = 'Inspect'\n"));
    EXPECT_EQ(static_cast<TNVKIVOSentro*>(Embed->FindComponent("btnSentro"))->Caption(), "Inspect");
}

TEST_F(SentroEntryTest, ASecondShowSentroRestoresTheSameWindowAndKeepsItsSize) {
    TNVKIVOSentroOptions wide(true);
    wide.SetFormWidth(700);
    wide.SetFormHeight(500);
    TNVKIVOSentroAPI::ShowSentro(&wide);
    TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
    ASSERT_NE(window, nullptr);
    TNVKIVOSentroOptions other(false);
    // Round 0 starts from a minimized window, round 1 from a closed one and round 2 from a hidden
    // one. Round 1 passes null and the others pass different options; the width of 700 and the
    // pointer to wide must survive all three.
    for (int round = 0; round < 3; ++round) {
        if (round == 0) window->SetWindowState(wsMinimized);
        if (round == 1) window->Close();  // hides only
        if (round == 2) window->Hide();
        TNVKIVOSentroAPI::ShowSentro(round == 1 ? nullptr : &other);
        EXPECT_EQ(TNVKIVOSentroAPI::FindSentroForm(), window);
        EXPECT_EQ(window->WindowState(), wsNormal);
        EXPECT_TRUE(window->Visible());
        EXPECT_EQ(window->Width(), 700);
        EXPECT_EQ(window->SentroOptions(), &wide);
    }
    EXPECT_EQ(SentroFormCount(), 1);
}

TEST_F(SentroEntryTest, AWindowThatCannotBeBuiltIsFreedAndReported) {
    // Another component of the application already has the window's name.
    TForm* squatter = TForm::CreateNew(Application);
    squatter->SetName("NVSentroToolForm");
    // Counted with the squatter already in place, so an equal count afterwards shows that the
    // half-built window was removed from the application.
    const int components = Application->ComponentCount();
    try {
        TNVKIVOSentroAPI::ShowSentro();
        // Records a failure without throwing, so the handler below does not catch it and the
        // remaining checks still run.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Failed to create Support form");
    }
    EXPECT_EQ(Application->ComponentCount(), components);
    EXPECT_EQ(SentroFormCount(), 0);
    // Application owns this form, and its name would block the window in later tests.
    delete squatter;
}

TEST_F(SentroEntryTest, ListComponentsListsTheWindowsOwnComponents) {
    TNVKIVOSentroAPI::ShowSentro();
    TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
    TNVKIVOSentroForm::TCompList list;
    window->ListComponents(list);
    EXPECT_EQ(static_cast<int>(list.size()), window->ComponentCount());
    // Asserted before the lookup below, since operator[] would insert an empty entry for a missing
    // key and the test would then dereference it.
    ASSERT_TRUE(list.count(window->InspectPanel()->GetHashCode()));
    EXPECT_EQ(list[window->InspectPanel()->GetHashCode()]->AppComponent(), window->InspectPanel());
}

}  // namespace
}  // namespace inspector_test
