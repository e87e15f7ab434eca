// The session store opening an arbitrary file read-only, then everything a session viewer asks of
// it: every step of the manifest restored and displayed, its analysis, every image, every
// information stream and record. Only the platform's exceptions may leave.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "rtl/IOUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiff.h"

namespace {

// Set once at start-up and used by every run. It is a global because the exit handler is a plain
// function pointer and cannot capture; being constructed before that handler is registered, it is
// still alive when the handler runs.
std::string gPath;

// Confines a platform exception to one probe, so a damaged item does not keep the later ones from
// being read. Exceptions of other types pass through.
template <class F>
void Try(F AProc) {
    try {
        AProc();
    } catch (const Exception&) {
    }
}

// Each step gets two separate probes, so one that cannot be restored still has its analysis read.
void ReadSteps(TNVSupSessionStore& AStore) {
    TNVSupSessionStepInfoList* steps = AStore.Manifest()->StepInfos();
    for (int i = 0; i < steps->Count(); ++i) {
        TNVSupSessionStepInfo* info = steps->Items(i);
        Try([&] {
            // The restored step belongs to the caller; the smart pointer frees it even when
            // displaying throws.
            std::unique_ptr<TNVSSessionStepLog> step(AStore.StepFromGuid(info));
            step->ReportHtmlText();
            step->DisplayString();
            if (auto* tree = dynamic_cast<TNVSSessionStepInfoTree*>(step.get())) {
                TStream* stream = nullptr;
                // The stream is the caller's to delete only when the call returns true.
                if (AStore.GetInfoStream(tree->InfoStreamHeader(), stream)) delete stream;
            }
        });
        Try([&] {
            auto analysis = std::make_unique<TNVStepDiffAnalysis>();
            // The store fills the object through this plain pointer while the smart pointer keeps
            // ownership.
            TNVStepDiffAnalysis* target = analysis.get();
            AStore.ScreenDiffAnalysisFromGuid(info->GUID(), target);
        });
    }
}

void ReadImagesAndRecords(TNVSupSessionStore& AStore) {
    TStringList* bitmaps = AStore.Manifest()->Bitmaps();
    for (int i = 0; i < bitmaps->Count(); ++i)
        Try([&] {
            TGUID id;
            // Manifest strings that are not GUIDs are skipped without asking the store.
            if (TryStringToGUID(bitmaps->Strings(i), id)) AStore.GetBitmap(id);
        });
    TNVSSessionAppInfo app;
    TNVSSessionAppBuildInfo build;
    TNVSSessionAppOSInfo os;
    TNVSSessionAppPathInfo paths;
    TNVSSessionAppTimeInfo time;
    // The casts give the list elements one common type; without them the braced list has no type
    // to deduce.
    for (TNVSSessionInfoBase* record : {static_cast<TNVSSessionInfoBase*>(&app), static_cast<TNVSSessionInfoBase*>(&build),
                                        static_cast<TNVSSessionInfoBase*>(&os), static_cast<TNVSSessionInfoBase*>(&paths),
                                        static_cast<TNVSSessionInfoBase*>(&time)})
        Try([&] { AStore.RestoreInfoItem(record); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
    StartPlatformForFuzzing(AArgc, AArgv);
    // The process id keeps parallel fuzzing processes from overwriting each other's input file.
    const std::string dir = TPath::Combine(TPath::GetTempPath(), "kivo-fuzz-store-" + std::to_string(getpid()));
    TDirectory::CreateDirectory(dir);
    gPath = TPath::Combine(dir, "KVS.Fuzz.input.kivosess");
    // libFuzzer ends the process with exit(): the folder goes with it.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(gPath).parent_path(), ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    TFile::WriteAllBytes(gPath, TBytes(AData, AData + ASize));
    std::unique_ptr<TNVSupSessionStore> store;
    try {
        store = std::make_unique<TNVSupSessionStore>(gPath);
    } catch (const Exception&) {
        // A file the store refuses ends the run normally. An opened store is destroyed on return,
        // before the next run rewrites the same path.
        return 0;
    }
    ReadSteps(*store);
    ReadImagesAndRecords(*store);
    return 0;
}
