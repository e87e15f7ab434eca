// The screen-difference analysis reader on arbitrary text; what it read is looked up screen by
// screen. Only the reader's exceptions may leave.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "rtl/Streams.h"
#include "session/VCL.NV.SupportSessionDiff.h"

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
    StartPlatformForFuzzing(AArgc, AArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    TStringStream stream(InputText(AData, ASize));
    TNVStepDiffAnalysis analysis;
    try {
        analysis.JsonLoad(&stream);
    } catch (const Exception&) {
    }
    TNVSScreenDiffInfo* info = nullptr;
    analysis.ScreenDiffInfo("frmMain", info);
    analysis.JSON();
    return 0;
}
