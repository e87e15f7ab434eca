// The application provider and the form and data-module roots, on real forms, frames (a frame
// inside a frame) and data modules read from form-file texts and shown on the offscreen platform.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "fnc/TMSFNCBitmap.h"
#include "model/VCL.NV.SupportProvider.h"
#include "rtl/IOUtils.h"
#include "rtl/Streaming.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace provider_test {

// The constructor loads the components from the text registered for the class, so SetUpTestSuite
// has to run before a form is created.
class TfrmProvider : public TForm {
    KIVO_CLASS(TfrmProvider, TForm)
public:
    explicit TfrmProvider(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }
};
// Makes no loading call of its own, unlike the form and the data module. Its components still
// arrive from OuterText when a form that contains it is read.
class TfraOuter : public TFrame {
    KIVO_CLASS(TfraOuter, TFrame)
public:
    using TFrame::TFrame;
};
class TfraInner : public TFrame {
    KIVO_CLASS(TfraInner, TFrame)
public:
    using TFrame::TFrame;
};
class TdmProvider : public TDataModule {
    KIVO_CLASS(TdmProvider, TDataModule)
public:
    explicit TdmProvider(TComponent* AOwner) : TDataModule(AOwner) { InitInheritedComponent(this, TDataModule::ClassInfo()); }
};
// A component that reports a hash code of the test's choosing.
class TSameHash : public TComponent {
    KIVO_CLASS(TSameHash, TComponent)
public:
    TSameHash(TComponent* AOwner, const std::string& AName) : TComponent(AOwner) { SetName(AName); }
    // One value for all instances, so any two of them collide in a dictionary keyed by hash code.
    int32_t GetHashCode() const override { return 424242; }
};
KIVO_IMPLEMENT_CLASS(TfrmProvider, "Test.Provider")
KIVO_IMPLEMENT_CLASS(TfraOuter, "Test.Provider")
KIVO_IMPLEMENT_CLASS(TfraInner, "Test.Provider")
KIVO_IMPLEMENT_CLASS(TdmProvider, "Test.Provider")
KIVO_IMPLEMENT_CLASS(TSameHash, "Test.Provider")

const char* const FormText = R"(object frmProvider: TfrmProvider
  Left = 0
  Top = 0
  Caption = 'Provider test'
  ClientWidth = 480
  ClientHeight = 320
  ActiveControl = btnOk
  object pnlTop: TPanel
    Align = alTop
    Height = 60
    Caption = 'Top'
    object btnOk: TButton
      Left = 8
      Top = 8
      Caption = 'OK'
    end
    object TLabel
      Left = 100
      Top = 12
      Caption = 'nameless'
    end
  end
  inline fraOuter: TfraOuter
    Align = alClient
  end
  object tmrTick: TTimer
    Enabled = False
  end
end
)";

// The frame owns four components: the panel, the label, the inner frame and the timer. The inner
// frame lies on the panel, so its owner and its visual parent differ, which the tree test relies
// on.
const char* const OuterText = R"(object fraOuter: TfraOuter
  Width = 400
  Height = 200
  object pnlOuter: TPanel
    Align = alClient
    Caption = 'Outer'
    object lblOuter: TLabel
      Caption = 'outer frame'
    end
    inline fraInner: TfraInner
      Top = 30
    end
  end
  object tmrOuter: TTimer
    Enabled = False
  end
end
)";

// btnOk is also the name of a button on the form. This works because a name has to be unique only
// within its owner; the tests reach this one by the path fraOuter.fraInner.btnOk.
const char* const InnerText = R"(object fraInner: TfraInner
  Width = 200
  Height = 80
  object edtInner: TEdit
    Text = 'inner'
  end
  object btnOk: TButton
    Top = 30
    Caption = 'Inner OK'
  end
end
)";

// Two non-visual components, the base for the counts in the data-module tests.
const char* const ModuleText = R"(object dmProvider: TdmProvider
  object tmrModule: TTimer
    Enabled = False
  end
  object tmrSecond: TTimer
    Enabled = False
  end
end
)";

class ProviderTest : public ::testing::Test {
protected:
    // Runs once per suite, and ScreenInfoTest inherits it, so a full run registers the same
    // classes and texts twice.
    static void SetUpTestSuite() {
        // The texts name their classes, so these must be known before a form is read.
        RegisterClasses({TfrmProvider::ClassInfo(), TfraOuter::ClassInfo(), TfraInner::ClassInfo(), TdmProvider::ClassInfo()});
        RegisterFormText("TfrmProvider", FormText);
        RegisterFormText("TfraOuter", OuterText);
        RegisterFormText("TfraInner", InnerText);
        RegisterFormText("TdmProvider", ModuleText);
    }

    // The form belongs to Application and is deleted in TearDown; the caller must not keep the
    // pointer beyond the test. AfterConstruction is called by hand, since a C++ constructor does
    // not trigger it.
    TfrmProvider* NewForm() {
        auto* form = new TfrmProvider(Application);
        form->AfterConstruction();
        form->Show();
        FForms.push_back(form);
        return form;
    }
    // A test may have deleted a form itself. The weak reference is null then, which prevents a
    // second delete.
    void TearDown() override {
        for (const TWeakRef<TComponent>& c : FForms)
            if (TComponent* alive = c.Get()) delete alive;
    }
    std::vector<TWeakRef<TComponent>> FForms;
};

TEST_F(ProviderTest, FrameInsideAFrameIsExpandedIntoTheFormsDictionary) {
    TfrmProvider* form = NewForm();
    // Created before the root, because the lines checked below are written while the root is
    // built.
    TLogCapture log;
    TNVSRepoForm root(form);

    EXPECT_EQ(root.DisplayName(), "frmProvider");
    EXPECT_EQ(root.AppCompPath(), CompPathName(Application) + "|frmProvider");
    // The form's five are pnlTop, btnOk, the nameless label, fraOuter and tmrTick; the form itself
    // is not counted.
    EXPECT_EQ(root.HashCount(), 11);  // 5 of the form, 4 of the outer frame, 2 of the inner one
    auto* outer = Find<TfraOuter>(form, "fraOuter");
    auto* inner = Find<TfraInner>(form, "fraOuter.fraInner");
    ASSERT_TRUE(outer && inner);
    // A frame owns its parts, so the form's component list does not reach them. Walking all three
    // owners shows that the one dictionary covers them too.
    for (TComponent* owner : {static_cast<TComponent*>(form), static_cast<TComponent*>(outer), static_cast<TComponent*>(inner)})
        for (TComponent* c : owner->ComponentList()) EXPECT_NE(root.FindItem(c->GetHashCode()), nullptr) << c->Name();

    EXPECT_EQ(log.StartingWith("Expanding Frame: "),
              (std::vector<std::string>{"Expanding Frame: fraOuter comp count = 4", "Expanding Frame: fraInner comp count = 2"}));
    // Each search starts at the previous hit, so the indexes prove the order of the steps and not
    // just that the lines exist. A missing line gives -1 and fails the checks.
    const int start = log.IndexOf("RepoRoot::Create: starting to Tree the components");
    const int tree = log.IndexOf("RepoForm::TreeComps: starting the tree process", start);
    const int loaded = log.IndexOf("RepoForm::TreeComps: Hashes loaded with count= 11", tree);
    EXPECT_TRUE(start >= 0 && tree > start && loaded > tree) << start << " " << tree << " " << loaded;
    EXPECT_GT(log.IndexOf("RepoRoot::TreeChildObjects: starting the hash list", loaded), loaded);
    EXPECT_FALSE(log.Contains("RepoRoot::AddChildDiscovery: Parent not found for child "));

    // The tree: non-visual components and the form's own controls under the root, everything else
    // under its visual parent or, for the non-visual parts of a frame, under the frame.
    auto names = [](const TNVSRepoBase* ANode) {
        // A set, so the order among siblings does not matter.
        std::set<std::string> result;
        for (TNVSupportRepoCompRef* item : ANode->Items()) result.insert(item->Text1());
        return result;
    };
    using Set = std::set<std::string>;
    // Goes from the path to the component and by its hash code to its item; the result is null if
    // the component is not in the dictionary.
    auto itemOf = [&](const std::string& APath) { return root.FindItem(Find<TComponent>(form, APath)->GetHashCode()); };
    EXPECT_EQ(names(&root), (Set{"pnlTop", "fraOuter", "tmrTick"}));
    EXPECT_EQ(names(itemOf("pnlTop")), (Set{"btnOk", "}TLabel{"}));
    EXPECT_EQ(names(itemOf("fraOuter")), (Set{"pnlOuter", "tmrOuter"}));
    // fraInner hangs under the panel it lies on, although fraOuter owns it. The timer has no
    // visual parent and so hangs under the frame.
    EXPECT_EQ(names(itemOf("fraOuter.pnlOuter")), (Set{"lblOuter", "fraInner"}));
    EXPECT_EQ(names(itemOf("fraOuter.fraInner")), (Set{"edtInner", "btnOk"}));

    // Level is not simply the number of path parts. The button frmProvider|pnlTop|btnOk has three
    // parts and level 3, while the timer frmProvider|tmrTick has two parts and level 1, and
    // fraOuter's timer has three parts and level 2.
    struct Case {
        std::string Component, Path, Restore;
        int Level;
    };
    const Case cases[] = {
        {"btnOk", "frmProvider|pnlTop|btnOk", "frmProvider\\pnlTop\\btnOk", 3},
        {"tmrTick", "frmProvider|tmrTick", "frmProvider\\tmrTick", 1},
        {"fraOuter.tmrOuter", "frmProvider|fraOuter|tmrOuter", "frmProvider\\fraOuter\\tmrOuter", 2},
        {"fraOuter.fraInner.btnOk", "frmProvider|fraOuter|pnlOuter|fraInner|btnOk",
         "frmProvider\\fraOuter\\pnlOuter\\fraInner\\btnOk", 5},
    };
    for (const Case& c : cases) {
        TNVSupportRepoCompRef* item = itemOf(c.Component);
        ASSERT_NE(item, nullptr) << c.Component;
        EXPECT_EQ(item->AppCompPath(), c.Path);
        EXPECT_EQ(item->AppCompRestorePath(), c.Restore);
        EXPECT_EQ(item->AppCompLevel(), c.Level) << c.Component;
    }
    // The nameless label, found among the panel's children.
    for (TNVSupportRepoCompRef* item : itemOf("pnlTop")->Items()) {
        // Without a name the label has no path to look up, so it is picked by its text. The braces
        // belong to that text only: the restore path and the display name use the bare class name.
        if (item->Text1() != "}TLabel{") continue;
        EXPECT_EQ(item->AppCompRestorePath(), "frmProvider\\pnlTop\\TLabel");
        EXPECT_EQ(item->AppCompDisplayName(), "<FONT color=\"#800000\">TLabel</FONT>");
    }
}

TEST_F(ProviderTest, ComponentsWithTheSameHashCode) {
    TfrmProvider* form = NewForm();
    auto* outer = Find<TfraOuter>(form, "fraOuter");
    // Ownership order: the frame (with third and fourth) comes before first.
    new TSameHash(form, "first");
    // The walk reaches the frame first: "third" enters the dictionary and "fourth" is refused with
    // the frame message. Back in the form's own list, "first" is refused with the component
    // message.
    new TSameHash(outer, "third");
    new TSameHash(outer, "fourth");
    TLogCapture log;
    TNVSRepoForm root(form);
    // The usual 11 plus one of the three new components.
    EXPECT_EQ(root.HashCount(), 12);  // only the first met went in
    EXPECT_EQ(root.FindItem(424242)->Text1(), "third");
    EXPECT_EQ(log.Count("Frame List Exception Duplicates not allowed"), 1);
    EXPECT_EQ(log.Count("Component List Exception Duplicates not allowed"), 1);
}

TEST_F(ProviderTest, ActiveControl) {
    TfrmProvider* form = NewForm();
    TNVSRepoForm root(form);
    EXPECT_TRUE(root.HasActive());
    EXPECT_EQ(root.ActiveHash(), Find<TComponent>(form, "btnOk")->GetHashCode());

    // The root was built while btnOk was active. That it now reports none shows that it asks the
    // form at each call and keeps no copy.
    form->SetActiveControl(nullptr);
    EXPECT_FALSE(root.HasActive());
    // Written out instead of EXPECT_THROW because the message is checked too; FAIL ends the test
    // if nothing is thrown.
    try {
        root.ActiveHash();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "No active control");
    }
}

TEST_F(ProviderTest, ScreenShotIsAPngOfTheForm) {
    TfrmProvider* form = NewForm();
    TNVSRepoForm root(form);
    std::unique_ptr<TTMSFNCBitmap> shot = root.ScreenShot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->IsPNG());
    EXPECT_EQ(shot->Width(), form->Width());
    EXPECT_EQ(shot->Height(), form->Height());
    // Leaves the picture in the output directory for a look by eye; the test does not read it
    // back.
    shot->SaveToFile(TPath::Combine(TestOutputDir(), "model-provider-form.png"));
}

TEST_F(ProviderTest, FormsAreListedWithoutTheInspectorsOwn) {
    NewForm();
    // CreateNew makes a plain form without reading a form text, so this class needs no
    // registration.
    TForm* inspector = TForm::CreateNew(Application);
    // The filter goes by this name, so an ordinary TForm is enough to trigger it.
    inspector->SetName("NVSentroToolForm");
    FForms.push_back(inspector);
    TNVSProvider provider;
    TLogCapture log;
    auto roots = provider.ListForms();
    // Compared with the screen's own count, since other tests may have left forms. The one missing
    // is the filtered form.
    EXPECT_EQ(static_cast<int>(roots.size()), Screen->FormCount() - 1);
    EXPECT_TRUE(std::none_of(roots.begin(), roots.end(), [](const auto& r) { return r->DisplayName() == "NVSentroToolForm"; }));
    EXPECT_TRUE(std::any_of(roots.begin(), roots.end(), [](const auto& r) { return r->DisplayName() == "frmProvider"; }));
    EXPECT_EQ(log.Count("Form filtered =NVSentroToolForm"), 1);
    const auto& lines = log.Lines();
    // Makes sure that the first two lines and the last one are three different lines.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Provider::ListForms: Creating forms list");
    EXPECT_EQ(lines[1], "Provider::ListForms: Screen form count = " + IntToStr(Screen->FormCount()));
    EXPECT_EQ(lines.back(), "Forms Loaded");

    EXPECT_TRUE(TNVSProvider::FilterForm("NVSentroToolForm"));
    // The comparison is case-sensitive.
    EXPECT_FALSE(TNVSProvider::FilterForm("nvsentrotoolform"));
    EXPECT_EQ(provider.AppComp(), Application);
}

TEST_F(ProviderTest, DataModulesOwnedByTheApplicationOnly) {
    auto* owned = new TdmProvider(Application);
    owned->AfterConstruction();
    FForms.push_back(owned);
    // Without an owner nothing else would free this module, hence the unique_ptr. Its own name
    // sets it apart from the module that has to be listed.
    std::unique_ptr<TdmProvider> orphan(new TdmProvider(nullptr));
    orphan->SetName("dmOrphan");
    TfrmProvider* form = NewForm();

    TNVSProvider provider;
    TLogCapture log;
    auto modules = provider.ListDataModules();
    // Exactly one: the module without an owner is left out although it is alive.
    ASSERT_EQ(modules.size(), 1u);
    TNVSRepoDataModule& root = *modules[0];
    EXPECT_EQ(root.DisplayName(), "dmProvider");
    EXPECT_EQ(root.HashCount(), 2);
    EXPECT_EQ(root.ItemCount(), 2);  // every component of the module under its root
    // A data module has no visual nesting, so its components sit directly under the root at level
    // 1.
    for (TNVSupportRepoCompRef* item : root.Items()) EXPECT_EQ(item->AppCompLevel(), 1);
    EXPECT_EQ(root.FindItem(owned->FindComponent("tmrModule")->GetHashCode())->AppCompPath(), "dmProvider|tmrModule");
    EXPECT_EQ(log.Lines().front(), "Provider::ListDataModules: Creating DataModule list");
    EXPECT_EQ(log.Lines().back(), "DataModules loaded");
    EXPECT_TRUE(log.StartingWith("Expanding Frame").empty());

    // Drops the lines of ListDataModules, so that the last check can show that ListRootComps
    // writes none.
    log.Clear();
    std::vector<TComponent*> comps = provider.ListRootComps();
    // At least two and not exactly two, because forms left by other tests may be listed as well.
    ASSERT_GE(comps.size(), 2u);
    EXPECT_EQ(comps[0], owned);  // data modules first
    EXPECT_NE(std::find(comps.begin(), comps.end(), form), comps.end());
    EXPECT_EQ(std::find(comps.begin(), comps.end(), orphan.get()), comps.end());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ProviderTest, DataModuleWithDuplicateHashLogsTheMessageAlone) {
    auto* module = new TdmProvider(Application);
    FForms.push_back(module);
    new TSameHash(module, "one");
    new TSameHash(module, "two");
    TLogCapture log;
    TNVSRepoDataModule root(module);
    // Two timers from the text plus the first TSameHash; the second is refused.
    EXPECT_EQ(root.HashCount(), 3);
    // Count compares whole lines, so this also proves that the message has no prefix, unlike the
    // two messages logged for a form.
    EXPECT_EQ(log.Count("Duplicates not allowed"), 1);
}

TEST_F(ProviderTest, PathsOfTheProcess) {
    TNVSProvider provider;
    const std::string exe = provider.ExecutablePath();
    EXPECT_TRUE(TPath::IsPathRooted(exe));
    EXPECT_EQ(provider.ApplicationName(), TPath::GetFileNameWithoutExtension(exe));
    // The name of the test executable; renaming the build target means changing it here.
    EXPECT_EQ(provider.ApplicationName(), "kivo_model_tests");
    // A dot inside a program's name is not an extension; only an executable's ".exe" is dropped.
    const std::pair<const char*, const char*> names[] = {{"/opt/kivo/KIVO.VCL", "KIVO.VCL"},
                                                         {"/opt/kivo/KIVO.VCL.exe", "KIVO.VCL"},
                                                         {"/opt/kivo/Host.EXE", "Host"},
                                                         {"/opt/kivo/host", "host"}};
    for (const auto& [path, name] : names) EXPECT_EQ(TNVSProvider::ApplicationNameOf(path), name) << path;

    // The working directory belongs to the whole process, so it is saved here and restored before
    // the comparisons on it, which may fail without affecting later tests.
    const std::string before = provider.WorkingDirectory();
    const std::string elsewhere = MakeTempDir("provider-cwd");
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    const std::string after = provider.WorkingDirectory();
    // Asked while the directory is changed: the program's path must not depend on it.
    EXPECT_EQ(provider.ExecutablePath(), exe);
    ASSERT_EQ(chdir(before.c_str()), 0);
    // Both sides lose a trailing delimiter, so only the directory itself is compared.
    EXPECT_EQ(TPath::ExcludeTrailingPathDelimiter(after), TPath::ExcludeTrailingPathDelimiter(TPath::GetFullPath(elsewhere)));
    EXPECT_NE(after, before);
    // Asking for the paths must not leave this file in the working directory.
    EXPECT_FALSE(TFile::Exists(TPath::Combine(elsewhere, "pid.txt")));
}

// Replaces the real monitors with two fixed ones side by side, so the results do not depend on the
// machine that runs the tests.
class ScreenInfoTest : public ProviderTest {
protected:
    void SetUp() override {
        // The call returns the source used until now, which TearDown needs to put back.
        FSaved = SetMonitorSource([] {
            TMonitorInfo left, right;
            left.BoundsRect = Rect(0, 0, 1920, 1080);
            left.WorkareaRect = left.BoundsRect;
            left.Primary = true;
            // Rect takes edges, not sizes: a left edge of 1920 and a right edge of 3200 give the
            // width of 1280 checked below.
            right.BoundsRect = Rect(1920, 0, 1920 + 1280, 1024);
            right.WorkareaRect = right.BoundsRect;
            return std::vector<TMonitorInfo>{left, right};
        });
    }
    void TearDown() override {
        // The forms go first, while the two fixed monitors are still in place; only then does the
        // earlier source return.
        ProviderTest::TearDown();
        SetMonitorSource(FSaved);
    }
    TMonitorSource FSaved;
};

TEST_F(ScreenInfoTest, OneFormOnEachOfTwoDisplays) {
    TfrmProvider* first = NewForm();
    TForm* second = TForm::CreateNew(Application);
    FForms.push_back(second);
    second->SetName("frmRight");
    // Spans x from 2000 to 2300, wholly within the right display (1920 to 3200). The first form
    // spans 100 to 600 and lies wholly on the left one.
    second->SetBounds(2000, 100, 300, 200);
    first->SetBounds(100, 100, 500, 400);
    // Whatever other tests left on the screen is counted apart.
    std::vector<TCustomForm*> others;
    for (TCustomForm* f : Screen->FormList())
        if (f != first && f != second) others.push_back(f);

    // Built only after both forms have their final bounds, which decide the display each is listed
    // under.
    TNVSScreenInfo info;
    ASSERT_EQ(info.DisplayInfo().size(), 2u);
    const TNVSDisplayInfo* left = info.DisplayInfo().at(0).get();
    const TNVSDisplayInfo* right = info.DisplayInfo().at(1).get();
    EXPECT_TRUE(left->Primary());
    EXPECT_FALSE(right->Primary());
    EXPECT_EQ(right->Width(), 1280);
    EXPECT_EQ(right->Height(), 1024);
    // Display numbers start at 0, so the second display has number 1.
    EXPECT_EQ(right->DisplayNum(), 1);

    std::vector<TNVSFormInfo*> onLeft, onRight;
    // The left display may also hold forms left by other tests, so its count is compared with the
    // list and not with a fixed number.
    const int leftCount = info.FormsByDisplay(left, onLeft);
    EXPECT_EQ(info.FormsByDisplay(right, onRight), 1);
    ASSERT_EQ(onRight.size(), 1u);
    EXPECT_EQ(onRight[0]->Form(), second);
    EXPECT_EQ(onRight[0]->FormName(), "frmRight:TForm");
    EXPECT_EQ(leftCount, static_cast<int>(onLeft.size()));
    EXPECT_NE(std::find_if(onLeft.begin(), onLeft.end(), [&](TNVSFormInfo* f) { return f->Form() == first; }), onLeft.end());
    for (TNVSFormInfo* f : onLeft) EXPECT_NE(f->Form(), second);
    // The two forms of this test plus the ones counted apart above.
    EXPECT_EQ(info.FormInfo().size(), others.size() + 2);

    TNVSFormInfo* firstInfo = *std::find_if(onLeft.begin(), onLeft.end(), [&](TNVSFormInfo* f) { return f->Form() == first; });
    EXPECT_EQ(firstInfo->FormName(), "frmProvider:TfrmProvider");
    EXPECT_EQ(firstInfo->Width(), first->Width());
    EXPECT_EQ(firstInfo->ClientHeight(), first->ClientHeight());

    // A display that could not be determined lists no form; the list is appended to, never cleared.
    TNVSDisplayInfo unknown(nullptr);
    EXPECT_EQ(unknown.DisplayNum(), -1);
    // The return value counts what this call adds: 0, while the list still holds its one form.
    EXPECT_EQ(info.FormsByDisplay(&unknown, onRight), 0);
    EXPECT_EQ(onRight.size(), 1u);
}

TEST_F(ScreenInfoTest, InspectorFormIsLeftOut) {
    TForm* inspector = TForm::CreateNew(Application);
    inspector->SetName("NVSentroToolForm");
    FForms.push_back(inspector);
    TLogCapture log;
    TNVSScreenInfo info;
    EXPECT_EQ(log.Count("Form filtered =NVSentroToolForm"), 1);
    // Compares pointers, so the form would be found under whatever text it was listed.
    for (const auto& f : info.FormInfo()) EXPECT_NE(f->Form(), inspector);
}

TEST_F(ProviderTest, FormDestroyedAfterItsRootWasBuilt) {
    TfrmProvider* form = NewForm();
    auto root = std::make_unique<TNVSRepoForm>(form);
    // Fetched while the form is alive, since the lookup needs the button's hash code.
    TNVSupportRepoCompRef* button = root->FindItem(Find<TComponent>(form, "btnOk")->GetHashCode());
    // Takes the button along, because the form owns it, and leaves the weak reference in FForms
    // null, so TearDown skips it.
    delete form;
    // A node whose component is gone reports -2 as its hash, both for the root and for an item
    // below it.
    EXPECT_EQ(root->AppCompHash(), -2);
    EXPECT_EQ(button->AppCompHash(), -2);
    EXPECT_FALSE(button->ParentAccessible());
    // Calls that need the live form raise an exception that a caller can catch, instead of reading
    // freed memory.
    EXPECT_THROW(root->HasActive(), EAccessViolation);
    EXPECT_THROW(root->DisplayName(), EAccessViolation);
    EXPECT_THROW(root->ScreenShot(), EAccessViolation);
    // Building a new root from what the old one now returns for its form fails in the same way.
    EXPECT_THROW(TNVSRepoForm{root->AppComponent()}, EAccessViolation);
}

}  // namespace provider_test
