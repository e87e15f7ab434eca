// The form-file text reader on arbitrary text: the parser, the writer's text of what was parsed
// (which must parse to the same text again), and reading into real components of the platform's
// registered classes. Only the platform's exceptions may leave.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "rtl/Streaming.h"
#include "rtl/StreamingText.h"

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
    StartPlatformForFuzzing(AArgc, AArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text = InputText(AData, ASize);
    try {
        const std::string printed = streaming::PrintObjectText(streaming::ParseObjectText(text));
        if (streaming::PrintObjectText(streaming::ParseObjectText(printed)) != printed) std::abort();
    } catch (const Exception&) {
        return 0;
    }
    try {
        std::unique_ptr<TComponent> root(CreateComponentFromText(text, nullptr));
        WriteComponentToText(root.get());
    } catch (const Exception&) {
    }
    return 0;
}
