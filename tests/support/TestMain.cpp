// Test main: the real application object on Qt's offscreen platform, so tests drive real controls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "TestUnits.h"
#include "init/PlatformInit.h"
#include "vcl/Application.h"

namespace {
// Runs the executable's units around the tests (not when tests are only listed).
class TUnitsEnvironment : public ::testing::Environment {
public:
    explicit TUnitsEnvironment(std::vector<const TUnitInit*> AUnits) : FUnits(std::move(AUnits)) {}
    void SetUp() override {
        for (const TUnitInit* u : FUnits)
            if (u->Initialize) u->Initialize();
    }
    void TearDown() override {
        for (auto it = FUnits.rbegin(); it != FUnits.rend(); ++it)
            if ((*it)->Finalize) (*it)->Finalize();
    }

private:
    std::vector<const TUnitInit*> FUnits;
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Without a runtime folder Qt makes one in the temporary folder and leaves it there.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::string runtime = MakeTempDir("kivo-runtime");
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    InitializePlatform(argc, argv);
    Application->ShowExceptionHook = nullptr;  // no message boxes in tests
    ::testing::AddGlobalTestEnvironment(new TUnitsEnvironment(TestUnits()));
    const int rc = RUN_ALL_TESTS();
    RunUnitFinalizations();
    FinalizePlatform();
    RemoveTempDirs();
    return rc;
}
