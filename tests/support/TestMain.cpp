// Test main: the real application object on Qt's offscreen platform, so tests drive real controls.
#include <gtest/gtest.h>

#include <cstdlib>

#include "rtl/UnitInit.h"
#include "vcl/Application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitializePlatform(argc, argv);
    Application->ShowExceptionHook = nullptr;  // no message boxes in tests
    const int rc = RUN_ALL_TESTS();
    RunUnitFinalizations();
    FinalizePlatform();
    return rc;
}
