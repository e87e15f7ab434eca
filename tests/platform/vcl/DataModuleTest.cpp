#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Application.h"
#include "vcl/DataModule.h"
#include "vcl/Forms.h"

namespace {

class TRecordingModule : public TDataModule {
public:
    explicit TRecordingModule(TComponent* AOwner) : TDataModule(AOwner) {
        OnCreate.Bind([this](TObject*) { Log->push_back("create " + std::to_string(ComponentCount())); });
        OnDestroy.Bind([this](TObject*) { Log->push_back("destroy " + std::to_string(ComponentCount())); });
        new TComponent(this);
    }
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
    const int before = Application->ComponentCount();
    delete dm;
    Application->OnException.Clear();
    EXPECT_EQ(seen, "boom");
    EXPECT_EQ(Application->ComponentCount(), before - 1);
}
