/*
 * Prepares the process for harnesses that need platform objects, ending with a logger whose queue
 * is always empty.
 */
#include "FuzzSupport.h"

#include <cstdlib>
#include <memory>

#include "init/PlatformInit.h"
#include "model/VCL.NV.Logger.h"
#include "vcl/Application.h"

namespace {
class TDroppingLogger : public ILogger {
public:
    void Debug(const std::string&) override {}
    void Debug(std::string&&) override {}
    void Debug(const std::string&, const Exception&) override {}
    TNVLogList LogQueue() override { return {}; }
    void SetLogReceiver(const TLogMessageEvent&) override {}
};
}  // namespace

void StartPlatformForFuzzing(int* AArgc, char*** AArgv) {
    // The final 0 keeps a platform plugin already chosen in the environment, so a run can still be
    // watched on a real display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitializePlatform(*AArgc, *AArgv);
    Application->ShowExceptionHook = nullptr;
    Logger = std::make_shared<TDroppingLogger>();
}
