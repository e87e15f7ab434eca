// The record JSON loader on arbitrary text, into each kind of record a session archive holds. The
// first byte picks the record; the rest is the text. A record that loads is displayed, written,
// and must read back into a fresh record that writes the same text.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "fnc/TMSFNCPersistence.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"

namespace {

using TMakeRecord = std::function<std::unique_ptr<TPersistent>()>;

// The factories are built on the first call and shared by later runs. Their order and number
// decide which record a first byte selects, so adding, removing or moving an entry changes what
// saved inputs exercise.
const std::vector<TMakeRecord>& Records() {
    static const std::vector<TMakeRecord> records = {
        [] { return std::make_unique<TNVSSessionStepLog>("", false); },
        [] { return std::make_unique<TNVSSessionScreenShot>("", "", false); },
        [] { return std::make_unique<TNVSSessionBookmark>(""); },
        [] { return std::make_unique<TNVSSessionStepInfoTree>("", ""); },
        [] { return std::make_unique<TNVSSessionCompExport>("", false); },
        [] { return std::make_unique<TNVSSessionStepInspector>("", false); },
        [] { return std::make_unique<TNVSSessionAppInfo>(); },
        [] { return std::make_unique<TNVSSessionAppBuildInfo>(); },
        [] { return std::make_unique<TNVSSessionAppOSInfo>(); },
        [] { return std::make_unique<TNVSSessionAppPathInfo>(); },
        [] { return std::make_unique<TNVSSessionAppTimeInfo>(); },
        [] { return std::make_unique<TNVSupSessionManifest>(); },
        [] { return std::make_unique<TNVSupSessionInfo>(); },
    };
    return records;
}

// Only step records have display text; any other record fails the cast and passes through
// untouched. The results are dropped because the calls matter only for what they might throw or
// break.
void Display(TPersistent* ARecord) {
    if (auto* step = dynamic_cast<TNVSSessionStepBase*>(ARecord)) {
        step->ReportHtmlText();
        step->DisplayString();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
    StartPlatformForFuzzing(AArgc, AArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    // An empty input has no selector byte, and ASize - 1 below would wrap around.
    if (ASize == 0) return 0;
    // With 13 factories, a first byte of 200 gives 200 % 13 = 5, the step inspector record.
    const TMakeRecord& make = Records()[AData[0] % Records().size()];
    const std::string text = InputText(AData + 1, ASize - 1);
    std::unique_ptr<TPersistent> record = make();
    try {
        TTMSFNCPersistence::LoadSettingsFromString(record.get(), text);
    } catch (const Exception&) {
        // Rejected text is an ordinary outcome. Past this point nothing is caught, so an exception
        // while displaying, writing or reading back ends the run as a finding.
        return 0;
    }
    Display(record.get());
    const std::string written = TTMSFNCPersistence::SaveSettingsToString(record.get());
    std::unique_ptr<TPersistent> again = make();
    TTMSFNCPersistence::LoadSettingsFromString(again.get(), written);
    Display(again.get());
    // The second text is compared with the first, not with the input, which may differ in spacing
    // or order and still load.
    if (TTMSFNCPersistence::SaveSettingsToString(again.get()) != written) std::abort();
    return 0;
}
