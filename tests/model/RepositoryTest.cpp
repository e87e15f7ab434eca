// The repository over a real form and data module, with test transforms registered through the
// plugin registry in a chosen order, and its live session archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "ModelTestSupport.h"
#include "data/DBClient.h"
#include "data/FDConnection.h"
#include "data/FDDataSet.h"
#include "TestSupport.h"
#include "fnc/TMSFNCBitmap.h"
#include "model/VCL.NV.SupportProvider.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/IOUtils.h"
#include "rtl/StringList.h"
#include "rtl/Streaming.h"
#include "rtl/Zip.h"
#include "session/VCL.NV.SupportSession.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace repository_test {

// Both test roots pass their direct base class to InitInheritedComponent, which streams in the
// text registered for the derived class. That text must be registered before construction, which
// SetUpTestSuite sees to.
class TfrmRepo : public TForm {
    KIVO_CLASS(TfrmRepo, TForm)
public:
    explicit TfrmRepo(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }
};
class TdmRepo : public TDataModule {
    KIVO_CLASS(TdmRepo, TDataModule)
public:
    explicit TdmRepo(TComponent* AOwner) : TDataModule(AOwner) { InitInheritedComponent(this, TDataModule::ClassInfo()); }
};
KIVO_IMPLEMENT_CLASS(TfrmRepo, "Test.Repository")
KIVO_IMPLEMENT_CLASS(TdmRepo, "Test.Repository")

const char* const FormText = R"(object frmRepo: TfrmRepo
  Caption = 'Repository test'
  ClientWidth = 400
  ClientHeight = 300
  object pnlMain: TPanel
    Align = alClient
    Caption = ''
    object btnOne: TButton
      Left = 10
      Top = 10
      Caption = 'One'
    end
    object btnTwo: TButton
      Left = 10
      Top = 50
      Caption = 'Two'
    end
    object lblNote: TLabel
      Left = 120
      Top = 14
      Caption = 'Note'
    end
  end
  object tmrRepo: TTimer
    Enabled = False
  end
end
)";

// Query and client data set differ on purpose. qryRepo has one index and one aggregate but no
// stored fields, so its fields exist only while it is open; cdsRepo stores two field components
// and has neither indexes nor aggregates. The folder labels expected further down follow from
// this.
const char* const ModuleText = R"(object dmRepo: TdmRepo
  object tmrModule: TTimer
    Enabled = False
  end
  object conRepo: TFDConnection
    Params.Strings = (
      'Database=:memory:'
      'DriverID=SQLite')
    LoginPrompt = False
  end
  object qryRepo: TFDQuery
    Connection = conRepo
    Indexes = <
      item
        Name = 'byA'
        Fields = 'a'
      end>
    Aggregates = <
      item
        Name = 'total'
        Expression = 'SUM(b)'
      end>
    SQL.Strings = (
      'select 1 as a, 2 as b')
  end
  object cdsRepo: TClientDataSet
    object cdsRepoYear: TIntegerField
      FieldName = 'Year'
    end
    object cdsRepoMonth: TIntegerField
      FieldName = 'Month'
    end
  end
end
)";

// A tool descriptor known by its caption.
class TTestTool : public TNVSInspectToolBase {
    KIVO_CLASS(TTestTool, TNVSInspectToolBase)
public:
    // The item passed here is handed to the base as the tool's reference; the same item must then
    // receive the tool through ToolAdd, which takes over ownership.
    TTestTool(TNVSupportRepoCompRef* ARefComp, std::string ACaption) : TNVSInspectToolBase(ARefComp), Caption(std::move(ACaption)) {}
    std::string Caption;
};
KIVO_IMPLEMENT_CLASS(TTestTool, "Test.Repository")

std::vector<std::string> Captions(const TNVSupportRepoCompRef* AItem) {
    std::vector<std::string> result;
    // The cast is unchecked and holds only because the transforms in these tests attach nothing
    // but TTestTool. A transform adding another kind of tool must not be registered where Captions
    // is used.
    for (TNVSInspectToolBase* tool : AItem->Tools()) result.push_back(static_cast<TTestTool*>(tool)->Caption);
    return result;
}

// The application's three tools, each moved to the front, as the application tools do.
class TTxTestApplication : public TNVSTransformBase {
    KIVO_CLASS(TTxTestApplication, TNVSTransformBase)
public:
    TTxTestApplication() : TNVSTransformBase(TApplication::ClassInfo()) {}

protected:
    void DoTransform() override {
        // ToolAdd returns the new tool's index and ToolMove brings it to 0, so the list ends up in
        // reverse of this loop. Starting from [Object Plus], the steps give [App Comps, Object
        // Plus], then Screen Info in front, then App Info in front.
        for (const char* caption : {"App Comps", "Screen Info", "App Info"})
            FRepoComponent->ToolMove(FRepoComponent->ToolAdd(std::make_unique<TTestTool>(FRepoComponent, caption)), 0);
    }
};
// One tool on every item.
class TTxTestObject : public TNVSTransformBase {
    KIVO_CLASS(TTxTestObject, TNVSTransformBase)
public:
    // TObject is the ancestor of the other target classes, so this transform matches the
    // application reference and the roots as well as plain components.
    TTxTestObject() : TNVSTransformBase(TObject::ClassInfo()) {}

protected:
    void DoTransform() override { FRepoComponent->ToolAdd(std::make_unique<TTestTool>(FRepoComponent, "Object Plus")); }
};
// Fails on every item of its class.
class TTxTestFailing : public TNVSTransformBase {
    KIVO_CLASS(TTxTestFailing, TNVSTransformBase)
public:
    explicit TTxTestFailing(TClass AClass) : TNVSTransformBase(AClass) {}

protected:
    // Throws before attaching anything, so an item it fails on shows only what other transforms
    // gave it.
    void DoTransform() override { throw EConvertError("always"); }
};
// The connection's two tools.
class TTxTestFDConnection : public TNVSTransformBase {
    KIVO_CLASS(TTxTestFDConnection, TNVSTransformBase)
public:
    TTxTestFDConnection() : TNVSTransformBase(TFDConnection::ClassInfo()) {}

protected:
    void DoTransform() override {
        FRepoComponent->ToolAdd(std::make_unique<TTestTool>(FRepoComponent, "Query"));
        FRepoComponent->ToolAdd(std::make_unique<TTestTool>(FRepoComponent, "Browse"));
    }
};
// The grid tool, and the fields in a folder: field items moved out of the data set's children,
// items made for fields that are no components; each field gets its own Object Plus.
class TTxTestDataSet : public TNVSTransformBase {
    KIVO_CLASS(TTxTestDataSet, TNVSTransformBase)
public:
    TTxTestDataSet() : TNVSTransformBase(TDataSet::ClassInfo()) {}

protected:
    // Handles two sorts of field. Stored fields are components of the module and already have
    // items among the data set's children; fields made on opening have none and get one here.
    // Either way the folder ends up with one item per field, in field order.
    void DoTransform() override {
        FRepoComponent->ToolAdd(std::make_unique<TTestTool>(FRepoComponent, "DataSet Grid"));
        auto* dataSet = static_cast<TDataSet*>(FRepoComponent->AppComponent());
        const int count = dataSet->FieldCount();
        // A closed data set without stored fields reports 0 and gets the grid tool but no empty
        // "Fields(0)" folder.
        if (count == 0) return;
        TNVSRepoLabel* folder = AddRepoLabel("Fields(" + IntToStr(count) + ")");
        // A reference, not a copy: the erase below must change the item's own child list, or a
        // stored field would show both under the data set and in the folder.
        auto& children = FRepoComponent->ItemList();
        for (int i = 0; i < count; ++i) {
            TField* field = dataSet->Fields()->Fields(i);
            // Matched by component address, since the item for a stored field refers to the very
            // TField that Fields() returns.
            auto child = std::find_if(children.begin(), children.end(),
                                      [&](TNVSupportRepoCompRef* c) { return c->AppComponent() == field; });
            TNVSupportRepoCompRef* item = nullptr;
            if (child != children.end()) {
                item = *child;
                // Erasing drops only the pointer from the child list. The item itself stays alive
                // in the root's hash list, so it can be put into the folder afterwards.
                children.erase(child);
            } else {
                auto made = std::make_unique<TNVSupportRepoCompRef>(field);
                // The raw pointer has to be taken before the move, because made is empty
                // afterwards. It stays valid only if the root accepts the item, hence the continue
                // on refusal.
                item = made.get();
                if (!FRepoRoot->AddFolderChild(std::move(made))) continue;  // refused: freed
            }
            // Folders are not walked when transforms are applied, so TTxTestObject never reaches
            // an item that sits only in one. Without this line the fields would have no Object
            // Plus.
            item->ToolAdd(std::make_unique<TTestTool>(item, "Object Plus"));
            folder->AddChild(item);
        }
    }
};
// Folders with the numbers of indexes and aggregates.
class TTxTestFDDataSet : public TNVSTransformBase {
    KIVO_CLASS(TTxTestFDDataSet, TNVSTransformBase)
public:
    TTxTestFDDataSet() : TNVSTransformBase(TFDDataSet::ClassInfo()) {}

protected:
    void DoTransform() override {
        // The cast relies on the base running DoTransform only for components of the target class
        // or its descendants.
        auto* dataSet = static_cast<TFDDataSet*>(FRepoComponent->AppComponent());
        // Each folder appears only for a count above zero. The caption has a space before the
        // bracket, unlike "Fields(2)", and the tests compare the exact text.
        if (dataSet->Indexes()->Count() > 0) AddRepoLabel("Indexes (" + IntToStr(dataSet->Indexes()->Count()) + ")");
        if (dataSet->Aggregates()->Count() > 0) AddRepoLabel("Aggregates (" + IntToStr(dataSet->Aggregates()->Count()) + ")");
    }
};
KIVO_IMPLEMENT_CLASS(TTxTestFDConnection, "Test.Repository")
KIVO_IMPLEMENT_CLASS(TTxTestDataSet, "Test.Repository")
KIVO_IMPLEMENT_CLASS(TTxTestFDDataSet, "Test.Repository")
KIVO_IMPLEMENT_CLASS(TTxTestApplication, "Test.Repository")
KIVO_IMPLEMENT_CLASS(TTxTestObject, "Test.Repository")
KIVO_IMPLEMENT_CLASS(TTxTestFailing, "Test.Repository")

// A root of neither kind the repository knows.
class TOddRoot : public TNVSRepoRoot {
    // Being neither a TNVSRepoForm nor a TNVSRepoDataModule, it drives ReloadRepoRoot into its
    // refusal. Its tree is left empty, as that test needs only the type.
    KIVO_CLASS(TOddRoot, TNVSRepoRoot)
public:
    using TNVSRepoRoot::TNVSRepoRoot;
    std::string GetDisplayName() const override { return "odd"; }
    void TreeComps() override {}
};
KIVO_IMPLEMENT_CLASS(TOddRoot, "Test.Repository")

class RepositoryTest : public ::testing::Test {
protected:
    // Runs once before the first SetUp, which already constructs both classes and so needs their
    // class and text registrations in place.
    static void SetUpTestSuite() {
        RegisterClasses({TfrmRepo::ClassInfo(), TdmRepo::ClassInfo()});
        RegisterFormText("TfrmRepo", FormText);
        RegisterFormText("TdmRepo", ModuleText);
    }

    void SetUp() override {
        FDir = MakeTempDir("kivo-repository");
        const char* tmp = std::getenv("TMPDIR");
        // Remembers whether the variable existed at all, so that TearDown can tell an unset TMPDIR
        // from an empty one and put back the right state.
        FHadTmp = tmp != nullptr;
        // Copied before setenv, because the pointer from getenv may no longer be valid once the
        // environment is changed.
        if (tmp) FOldTmp = tmp;
        setenv("TMPDIR", FDir.c_str(), 1);
        { TNVKIVOTransformClasses drain; }  // nothing left over from other tests

        FModule = new TdmRepo(Application);
        // AfterConstruction is called by hand once the outermost constructor has returned, here
        // and for the form.
        FModule->AfterConstruction();
        FForm = new TfrmRepo(Application);
        FForm->AfterConstruction();
        FForm->Show();
        // Stands in for the inspector's own window. Only its name marks it: the tests expect no
        // root for it and no screenshot of it.
        FInspector = TForm::CreateNew(Application);
        FInspector->SetName("NVSentroToolForm");
    }
    void TearDown() override {
        // The repository goes first, while the components its items refer to still exist and
        // TMPDIR still points to the test's directory. The components then go in reverse order of
        // creation, and the environment is restored last.
        FRepository.reset();
        // The casts give the braced list one common element type; without them the three different
        // pointer types could not form a list.
        for (TComponent* c : {static_cast<TComponent*>(FInspector), static_cast<TComponent*>(FForm), static_cast<TComponent*>(FModule)})
            delete c;
        { TNVKIVOTransformClasses drain; }
        if (FHadTmp)
            setenv("TMPDIR", FOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // Must be called before Build, since the repository fetches its transforms from the registry
    // during construction. The specific application transform is registered before the general
    // one, so the tests can show that registration order does not decide the order of application.
    void RegisterStandardTransforms() {
        PluginRegistry()->AddTransform(std::make_unique<TTxTestApplication>());
        PluginRegistry()->AddTransform(std::make_unique<TTxTestObject>());
    }
    // Construction alone does all the work: it loads the roots, runs the transforms and starts the
    // session. The fixture keeps ownership, so the returned reference is good until FRepository is
    // reset, in a test or in TearDown.
    TNVSRepository& Build() {
        FRepository = std::make_unique<TNVSRepository>();
        return *FRepository;
    }
    // Picks the steps of one type by dynamic_cast and keeps their order in the session. The
    // pointers still belong to the session's step list.
    template <class T>
    std::vector<T*> StepsOf() const {
        std::vector<T*> result;
        TNVSSessionStepList* steps = FRepository->Session()->Steps();
        for (int i = 0; i < steps->Count(); ++i)
            if (auto* s = dynamic_cast<T*>(steps->Items(i))) result.push_back(s);
        return result;
    }
    // Reads the archive from disk through a second handle, so the tests see what has really been
    // written and not what the session holds in memory.
    static std::vector<std::string> EntryNames(const std::string& APath) {
        TZipFile zip;
        zip.Open(APath, zmRead);
        return zip.FileNames();
    }
    // Every item of every root, roots included.
    std::vector<TNVSupportRepoCompRef*> AllItems() const {
        std::vector<TNVSupportRepoCompRef*> items;
        for (TNVSRepoRoot* root : FRepository->Roots()) {
            items.push_back(root);
            // A root is not in its own hash list, so it is added separately above. Items held in
            // folders are in this list too, as the root owns them. The application reference
            // belongs to no root and has to be checked on its own.
            for (const auto& [hash, item] : root->Hashes()) items.push_back(item.get());
        }
        return items;
    }

    std::string FDir;
    // Application owns these three, but TearDown deletes them explicitly so that each test starts
    // with fresh components.
    TdmRepo* FModule = nullptr;
    TfrmRepo* FForm = nullptr;
    TForm* FInspector = nullptr;
    std::unique_ptr<TNVSRepository> FRepository;

private:
    std::string FOldTmp;
    bool FHadTmp = false;
};

TEST_F(RepositoryTest, BuildsRootsApplicationReferenceAndSessionSteps) {
    RegisterStandardTransforms();
    // Capturing has to start before Build, because the lines checked below are written during
    // construction.
    TLogCapture log;
    TNVSRepository& repo = Build();

    EXPECT_EQ(repo.RootCount(), 2);  // the inspector's own form is left out
    ASSERT_NE(repo.RootByName("frmRepo"), nullptr);
    ASSERT_NE(repo.RootByName("dmRepo"), nullptr);
    EXPECT_NE(As<TNVSRepoForm>(repo.RootByName("frmRepo")), nullptr);
    EXPECT_NE(As<TNVSRepoDataModule>(repo.RootByName("dmRepo")), nullptr);
    std::unique_ptr<TStringList> screens = repo.ScreenList();
    // Only forms are listed: the data module is a root but does not appear here.
    ASSERT_EQ(screens->Count(), 1);
    EXPECT_EQ(screens->Strings(0), "frmRepo");

    TNVSSession* session = repo.Session();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->ApplicationName(), "kivo_model_tests");
    EXPECT_EQ(repo.AppRef()->AppName(), session->ApplicationName());
    EXPECT_EQ(repo.AppRef()->AppAlias(), "");
    EXPECT_EQ(repo.AppRef()->AppComponent(), Application);
    EXPECT_EQ(repo.AppRef()->AppCompLevel(), -1);
    EXPECT_EQ(session->AppInfo()->AppPath, TNVSProvider().ExecutablePath());
    EXPECT_EQ(session->AppInfo()->WorkDir, TNVSProvider().WorkingDirectory());

    auto loaded = StepsOf<TNVSSessionStepLog>();
    EXPECT_EQ(std::count_if(loaded.begin(), loaded.end(),
                            [](TNVSSessionStepLog* s) { return s->StepMessage() == "Repository Loaded and Transformed" && s->SysGenerated(); }),
              1);
    auto shots = StepsOf<TNVSSessionScreenShot>();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]->FormName(), "frmRepo");
    EXPECT_EQ(shots[0]->StepMessage(), "Session Started");
    EXPECT_TRUE(shots[0]->SysGenerated());
    // The step carries only the bitmap's GUID; the picture itself is looked up in the session.
    TTMSFNCBitmap* image = session->BitmapByGuid(shots[0]->BitmapGuid());
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsPNG());
    EXPECT_EQ(image->Width(), FForm->Width());

    // The live archive holds the screenshot and both steps.
    const std::string live = session->SessionPath();
    const auto entries = EntryNames(live);
    auto has = [&](const std::string& AName) { return std::find(entries.begin(), entries.end(), AName) != entries.end(); };
    EXPECT_TRUE(has("BM/" + shots[0]->BitmapGuid().ToString() + ".png"));
    EXPECT_TRUE(has("Step/" + shots[0]->ID()));
    EXPECT_TRUE(has("appinfo.json"));

    const std::vector<std::string> expected = {
        "Provider Created successfully",
        "Transforms Created successfully",
        "Application Name set to kivo_model_tests",
        "Repo::ReloadModel, Dictionary ready ",
        "Repo::ReloadModel, Form list count = 1",
        "Repo::ReloadModel, Dictionary ready ",
        "Repo::ReloadModel: Ready for transform ",
        "Model loaded successfully",
    };
    // Checks order while allowing other lines in between. Each search starts just behind the
    // previous match, so the "Dictionary ready" line, listed twice, must really occur twice. The
    // form count is 1 although two forms exist, as the inspector's is left out.
    int at = 0;
    for (const std::string& line : expected) {
        const int found = log.IndexOf(line, at);
        EXPECT_GE(found, at) << line;
        // A missing line gives a negative index, so max keeps the old starting point: the failure
        // is reported once and the remaining lines are still searched from the right place.
        at = std::max(at, found + 1);
    }

    // Freeing the repository finishes the session's archive.
    FRepository.reset();
    // The last nine characters of the live path, its ending, are replaced by .kivosess to get the
    // finished file's name.
    EXPECT_TRUE(TFile::Exists(live.substr(0, live.size() - 9) + ".kivosess"));
}

TEST_F(RepositoryTest, EveryTransformReachesEveryItemOnceGeneralClassesFirst) {
    RegisterStandardTransforms();
    TNVSRepository& repo = Build();
    // Object Plus stands last although TTxTestObject ran first: the application's tools were each
    // moved to the front afterwards.
    EXPECT_EQ(Captions(repo.AppRef()), (std::vector<std::string>{"App Info", "Screen Info", "App Comps", "Object Plus"}));
    const auto items = AllItems();
    // The five are pnlMain, btnOne, btnTwo, lblNote and tmrRepo. The six are tmrModule, conRepo,
    // qryRepo, cdsRepo and its two stored fields. A change to either form text has to be followed
    // here.
    EXPECT_EQ(items.size(), 2u + 5u + 6u);  // two roots, the form's five components, the module's six
    for (TNVSupportRepoCompRef* item : items)
        EXPECT_EQ(Captions(item), std::vector<std::string>{"Object Plus"}) << item->AppCompPath();
}

// The system's order of registration: application, object, connection, FireDAC data set, data set.
TEST_F(RepositoryTest, DataSetsGetObjectPlusFirstThenTheGridAndTheirFolders) {
    // The FireDAC data set transform is registered ahead of the TDataSet one, yet the query's
    // labels are expected with Fields first. This shows that transforms are ordered by class, from
    // general to specific, whatever the registration order.
    PluginRegistry()->AddTransform(std::make_unique<TTxTestApplication>());
    PluginRegistry()->AddTransform(std::make_unique<TTxTestObject>());
    PluginRegistry()->AddTransform(std::make_unique<TTxTestFDConnection>());
    PluginRegistry()->AddTransform(std::make_unique<TTxTestFDDataSet>());
    PluginRegistry()->AddTransform(std::make_unique<TTxTestDataSet>());
    auto* query = dynamic_cast<TFDQuery*>(FModule->FindComponent("qryRepo"));
    ASSERT_NE(query, nullptr);
    // Has to happen before Build: the fields exist only while the query is open, and the transform
    // counts them at that moment.
    query->Open();  // default fields: no components of the module
    ASSERT_EQ(query->FieldCount(), 2);

    TNVSRepository& repo = Build();
    TNVSRepoRoot* module = repo.RootByName("dmRepo");
    ASSERT_NE(module, nullptr);
    auto labelTexts = [](const TNVSRepoBase* AItem) {
        std::vector<std::string> texts;
        for (TNVSRepoLabel* l : AItem->Labels()) texts.push_back(l->Text1());
        return texts;
    };

    // Items are found by the hash code of their component, not by name or path.
    TNVSupportRepoCompRef* queryItem = module->FindItem(query->GetHashCode());
    ASSERT_NE(queryItem, nullptr);
    EXPECT_EQ(Captions(queryItem), (std::vector<std::string>{"Object Plus", "DataSet Grid"}));
    EXPECT_EQ(labelTexts(queryItem), (std::vector<std::string>{"Fields(2)", "Indexes (1)", "Aggregates (1)"}));
    TNVSRepoLabel* fields = queryItem->Labels()[0];
    ASSERT_EQ(fields->ItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        TNVSupportRepoCompRef* field = fields->Items()[i];
        EXPECT_EQ(field->AppComponent(), query->Fields()->Fields(i));
        EXPECT_EQ(module->FindItem(field->AppCompHash()), field);  // known to the root
        EXPECT_EQ(Captions(field), std::vector<std::string>{"Object Plus"});
    }

    // Never opened, yet it has two fields, because they are stored in the module's text.
    auto* clients = FModule->FindComponent("cdsRepo");
    TNVSupportRepoCompRef* clientsItem = module->FindItem(clients->GetHashCode());
    EXPECT_EQ(Captions(clientsItem), (std::vector<std::string>{"Object Plus", "DataSet Grid"}));
    EXPECT_EQ(labelTexts(clientsItem), std::vector<std::string>{"Fields(2)"});
    EXPECT_EQ(clientsItem->ItemCount(), 0);  // its field items moved into the folder
    for (TNVSupportRepoCompRef* field : clientsItem->Labels()[0]->Items())
        EXPECT_EQ(Captions(field), std::vector<std::string>{"Object Plus"});  // once: folders are not walked

    TNVSupportRepoCompRef* connection = module->FindItem(FModule->FindComponent("conRepo")->GetHashCode());
    EXPECT_EQ(Captions(connection), (std::vector<std::string>{"Object Plus", "Query", "Browse"}));
    EXPECT_EQ(Captions(repo.AppRef()), (std::vector<std::string>{"App Info", "Screen Info", "App Comps", "Object Plus"}));
}

TEST_F(RepositoryTest, ScreenShotAddsOneBitmapPerCallUnderANewGuid) {
    RegisterStandardTransforms();
    TNVSRepository& repo = Build();
    // The build has already written entries, among them the session's first screenshot, so the
    // test measures growth and not a fixed total.
    const size_t entriesBefore = EntryNames(repo.Session()->SessionPath()).size();
    const TGUID first = repo.ScreenShot("frmRepo");
    const TGUID second = repo.ScreenShot("frmRepo");
    EXPECT_NE(first, second);
    for (const TGUID& g : {first, second}) {
        TTMSFNCBitmap* image = repo.Session()->BitmapByGuid(g);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->IsPNG());
    }
    const auto entries = EntryNames(repo.Session()->SessionPath());
    // Exactly two more entries for two calls: a direct ScreenShot stores the bitmap but writes no
    // step.
    EXPECT_EQ(entries.size(), entriesBefore + 2);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "BM/" + second.ToString() + ".png"), entries.end());

    // Three ways to miss: a root that is no form, a name that exists nowhere, and a form that
    // exists but is left out of the repository.
    for (const char* name : {"dmRepo", "frmNowhere", "NVSentroToolForm"}) {
        try {
            repo.ScreenShot(name);
            ADD_FAILURE() << name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Form not found");
        }
    }
}

TEST_F(RepositoryTest, ReloadRepoRootPicksUpControlsAddedAndRemovedAtRunTime) {
    RegisterStandardTransforms();
    TNVSRepository& repo = Build();
    const int steps = repo.Session()->Steps()->Count();

    auto* panel = dynamic_cast<TPanel*>(FForm->FindComponent("pnlMain"));
    ASSERT_NE(panel, nullptr);
    // Owner and parent play different parts: the form as owner makes the button discoverable, and
    // the panel as parent puts it at frmRepo|pnlMain|btnAdded.
    auto* added = new TButton(FForm);
    added->SetName("btnAdded");
    added->SetParent(panel);
    delete FForm->FindComponent("btnTwo");

    // The root is replaced, not updated, so callers must go on with the returned pointer and drop
    // the one they passed in.
    TNVSRepoRoot* fresh = repo.ReloadRepoRoot(repo.RootByName("frmRepo"));
    ASSERT_NE(As<TNVSRepoForm>(fresh), nullptr);
    EXPECT_EQ(repo.RootByName("frmRepo"), fresh);
    EXPECT_EQ(repo.RootCount(), 2);
    TNVSupportRepoCompRef* item = fresh->FindItem(added->GetHashCode());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->AppCompPath(), "frmRepo|pnlMain|btnAdded");
    EXPECT_EQ(Captions(item), std::vector<std::string>{"Object Plus"});  // transformed
    // Five components, less btnTwo, plus btnAdded, makes five again. The count alone would not
    // notice a missed change, hence the checks by hash and path around it.
    EXPECT_EQ(fresh->HashCount(), 5);
    for (const auto& [hash, node] : fresh->Hashes()) EXPECT_NE(node->AppCompPath(), "frmRepo|pnlMain|btnTwo");
    EXPECT_EQ(repo.Session()->Steps()->Count(), steps);  // the session is not told

    TNVSRepoRoot* module = repo.ReloadRepoRoot(repo.RootByName("dmRepo"));
    EXPECT_NE(As<TNVSRepoDataModule>(module), nullptr);
    EXPECT_EQ(repo.RootCount(), 2);

    // Lives on the stack, so the repository must refuse it without taking it over. The root count
    // checked afterwards shows that the refusal changed nothing.
    TOddRoot odd(FForm);
    try {
        repo.ReloadRepoRoot(&odd);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Unknown repo root on reload");
    }
    EXPECT_EQ(repo.RootCount(), 2);
}

TEST_F(RepositoryTest, ReloadRepositoryRebuildsEveryRoot) {
    RegisterStandardTransforms();
    TNVSRepository& repo = Build();
    // Left without a name, so it can be recognised only by its hash code.
    auto* added = new TLabel(FForm);
    added->SetParent(FForm);
    repo.ReloadRepository();
    EXPECT_EQ(repo.RootCount(), 2);
    EXPECT_NE(repo.RootByName("frmRepo")->FindItem(added->GetHashCode()), nullptr);
    // One shot from the build and one from the reload, in the same session. ReloadRepoRoot, by
    // contrast, adds no steps.
    EXPECT_EQ(StepsOf<TNVSSessionScreenShot>().size(), 2u);
}

TEST_F(RepositoryTest, FailingTransformIsLoggedOncePerItemOfItsClass) {
    PluginRegistry()->AddTransform(std::make_unique<TTxTestObject>());
    PluginRegistry()->AddTransform(std::make_unique<TTxTestFailing>(TButton::ClassInfo()));
    TLogCapture log;
    TNVSRepository& repo = Build();
    // The class name and "Failed" run together in the logged text, so the expected string must
    // have no space there.
    EXPECT_EQ(log.Count("Transform for TButtonFailed"), 2);  // btnOne and btnTwo
    EXPECT_FALSE(log.Contains("Transform Repo Failed"));
    // The general transform's work survives on the two buttons, and the items of other classes are
    // not affected by the failure.
    for (TNVSupportRepoCompRef* item : AllItems()) EXPECT_EQ(Captions(item), std::vector<std::string>{"Object Plus"});
    EXPECT_EQ(Captions(repo.AppRef()), std::vector<std::string>{"Object Plus"});
}

TEST_F(RepositoryTest, ConstructionFailures) {
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        std::function<void()> Restore;
        std::string Logged;
    };
    // Captured by reference, so the form that Arrange creates is the one that Restore deletes.
    TForm* twin = nullptr;
    const Case cases[] = {
        {"no plugin registry", [] { VCL_NVKIVO_Registry_Unit.Finalize(); }, [] { VCL_NVKIVO_Registry_Unit.Initialize(); },
         "Repository failed: Failed to Discover Transforms"},
        {"two roots of one name",
         [&] {
             // Created without an owner, so it can bear the same name as Application's frmRepo,
             // and Restore has to delete it.
             twin = TForm::CreateNew(nullptr);
             twin->SetName("frmRepo");
         },
         [&] { delete twin; }, "Repository failed: Duplicates not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        TLogCapture log;
        try {
            TNVSRepository repo;
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            // The exception text is the same for both causes; only the log tells them apart, which
            // is why each case carries its own expected line.
            EXPECT_EQ(e.Message, "Could not create repository");
        }
        EXPECT_EQ(log.Count(c.Logged), 1);
        // Restore must be reached for later cases and TearDown to work, for example with the
        // registry back in place. That is why the checks above use EXPECT and ADD_FAILURE, which
        // do not leave the test.
        c.Restore();
    }
}

}  // namespace repository_test
