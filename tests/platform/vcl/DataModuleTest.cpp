/*
 * Checks the life of a data module: creation through the application, its events, its place in the
 * screen's list, and loading from form text. One module class writes its events to a log so that
 * their order and timing can be compared. Another pair of classes is read from text, where the
 * form refers to a menu inside the module, so the module has to be created first. The application
 * and the screen are shared by the tests, so each one deletes what it creates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Application.h"
#include "vcl/DataModule.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "rtl/Streaming.h"

namespace {

// Both handlers log the number of owned components. The child is created after they are bound, so
// "create 1" shows that OnCreate waits for the constructor's end, and "destroy 1" that the child
// is still there during OnDestroy.
class TRecordingModule : public TDataModule {
public:
    explicit TRecordingModule(TComponent* AOwner) : TDataModule(AOwner) {
        OnCreate.Bind([this](TObject*) { Log->push_back("create " + std::to_string(ComponentCount())); });
        OnDestroy.Bind([this](TObject*) { Log->push_back("destroy " + std::to_string(ComponentCount())); });
        new TComponent(this);
    }
    // Must point to a live vector before a module is created, because the handlers use it without
    // a check.
    static inline std::vector<std::string>* Log = nullptr;
};

}  // namespace

TEST(DataModule, CreateFormRaisesOnCreateAndDeleteRaisesOnDestroyWhileComponentsLive) {
    std::vector<std::string> log;
    TRecordingModule::Log = &log;
    const int before = Screen->DataModuleCount();
    TRecordingModule* dm = nullptr;
    Application->CreateForm(dm);
    EXPECT_EQ(dm->Owner(), Application);
    ASSERT_EQ(Screen->DataModuleCount(), before + 1);
    EXPECT_EQ(Screen->DataModules(before), dm);
    dm->AfterConstruction();  // a second call does not raise OnCreate again
    delete dm;
    EXPECT_EQ(Screen->DataModuleCount(), before);
    EXPECT_EQ(log, (std::vector<std::string>{"create 1", "destroy 1"}));
}

TEST(DataModule, IsRegisteredAndCreatableByName) {
    TClass cls = GetClass("TDataModule");
    ASSERT_NE(cls, nullptr);
    TObject* obj = cls->Create(nullptr);
    auto* dm = dynamic_cast<TDataModule*>(obj);
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(Screen->DataModules(Screen->DataModuleCount() - 1), dm);
    delete dm;
}

TEST(DataModule, ExceptionInOnDestroyReachesApplicationHandlerAndDeleteCompletes) {
    std::string seen;
    Application->OnException.Bind([&](TObject*, const Exception& E) { seen = E.Message; });
    auto* dm = new TDataModule(Application);
    dm->OnDestroy.Bind([](TObject*) { throw Exception("boom"); });
    // The count includes the module, so one less after the delete shows that it left its owner in
    // spite of the exception.
    const int before = Application->ComponentCount();
    delete dm;
    // The handler refers to a local string and has to go before the test returns.
    Application->OnException.Clear();
    EXPECT_EQ(seen, "boom");
    EXPECT_EQ(Application->ComponentCount(), before - 1);
}

namespace {

class TTextModule : public TDataModule {
    KIVO_CLASS(TTextModule, TDataModule)
public:
    explicit TTextModule(TComponent* AOwner) : TDataModule(AOwner) { InitInheritedComponent(this, TDataModule::ClassInfo()); }
    void DataModuleCreate(TObject*) { Created = true; }
    bool Created = false;
};

class TTextModuleForm : public TForm {
    KIVO_CLASS(TTextModuleForm, TForm)
public:
    explicit TTextModuleForm(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }
};

const char* const ModuleText = R"(object dmText: TTextModule
  OnCreate = DataModuleCreate
  Height = 150
  Width = 215
  object PopupMenu1: TPopupMenu
    object Item1: TMenuItem
      Caption = 'Item1'
    end
  end
end
)";

// The reference is written as module name, dot, component name, so it depends on the name dmText
// from the text above.
const char* const ModuleFormText = R"(object frmUsesModule: TTextModuleForm
  Caption = 'Uses the module'
  PopupMenu = dmText.PopupMenu1
end
)";

}  // namespace

// Publishing the method under its name is what lets the line OnCreate = DataModuleCreate in the
// text find it.
KIVO_BEGIN_CLASS(TTextModule, "DataModuleTest")
    c.Method("DataModuleCreate", &TTextModule::DataModuleCreate);
KIVO_END_CLASS
KIVO_IMPLEMENT_CLASS(TTextModuleForm, "DataModuleTest")

TEST(DataModule, ReadFromItsTextAndNamedByFormTexts) {
    // Classes and texts have to be registered before CreateForm, since the constructors read the
    // texts.
    RegisterClasses({TTextModule::ClassInfo(), TTextModuleForm::ClassInfo()});
    RegisterFormText("TTextModule", ModuleText);
    RegisterFormText("TTextModuleForm", ModuleFormText);
    TTextModule* dm = nullptr;
    Application->CreateForm(dm);
    EXPECT_TRUE(dm->Created);
    EXPECT_EQ(dm->Name(), "dmText");
    auto* menu = dynamic_cast<TPopupMenu*>(dm->FindComponent("PopupMenu1"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Items()->Count(), 1);
    TTextModuleForm* form = nullptr;
    Application->CreateForm(form);
    EXPECT_EQ(form->PopupMenu(), menu) << "a reference into another root, found by the module's name";
    delete dm;
    // The menu died with the module, so the form's reference must have been cleared; otherwise it
    // would dangle.
    EXPECT_EQ(form->PopupMenu(), nullptr);
    delete form;
}
