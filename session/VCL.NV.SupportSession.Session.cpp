/*
 * Records a support session and opens a recorded one again. One constructor starts a live session
 * with a new store file; the other imports an existing file and rebuilds the steps and information
 * records from it. Steps and bitmaps are kept in memory and also handed to the store, while
 * bitmaps and difference analyses missing from memory are fetched from it on demand. Operations
 * that need the store get it through Store, which throws when there is none, as after importing a
 * file that does not exist.
 */
#include "model/VCL.NV.Logger.h"
#include "rtl/DateUtils.h"
#include "rtl/IOUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiff.h"
#include "session/VCL.NV.SupportSessionTypes.h"

namespace {

void Log(const std::string& AText) {
    // Without a logger the text is dropped, so the error handlers below can call this at any time.
    if (Logger) Logger->Debug(AText);
}

// An application name becomes part of file and folder names: it must stay one name.
void CheckFileNamePart(const std::string& AName) {
    // The two dot names contain only valid characters but mean the current and the parent folder,
    // so they are tested separately.
    if (AName == "." || AName == ".." || !TPath::HasValidFileNameChars(AName))
        throw EArgumentException("Invalid characters in path");
}

}  // namespace

KIVO_BEGIN_CLASS(TNVSSession, "VCL.NV.SupportSession")
    KIVO_PROP_RO(StartTime);
    KIVO_PROP_RO(EndTime);
    KIVO_PROP_RO(Steps);
    KIVO_PROP_RO(ApplicationName);
    KIVO_PROP_RO(OSInfo);
    KIVO_PROP_RO(PathInfo);
    KIVO_PROP_RO(BuildInfo);
    KIVO_PROP_RO(AppInfo);
    KIVO_PROP_RO(TimeInfo);
KIVO_END_CLASS

void TNVSSession::RegisterJSONDependency() {
    // Registration makes the classes known by name to the code that rebuilds objects from JSON.
    // StoreImport therefore calls this before it opens a store.
    RegisterClasses({TNVSSessionStepBase::ClassInfo(), TNVSSessionStepLog::ClassInfo(), TNVSSessionStepInspector::ClassInfo(),
                     TNVSSessionScreenDiff::ClassInfo(), TNVSSessionScreenShot::ClassInfo(), TNVSupSessionStepInfo::ClassInfo(),
                     TNVSupSessionInfo::ClassInfo(), TNVSupSessionManifest::ClassInfo(), TNVSSessionAppOSInfo::ClassInfo(),
                     TNVSSessionAppBuildInfo::ClassInfo(), TNVSSessionAppTimeInfo::ClassInfo(), TNVSSessionCompExport::ClassInfo(),
                     TNVSSessionStepBitmap::ClassInfo(), TNVSSessionInfoStreamHeader::ClassInfo(),
                     TNVSSessionStepInfoStream::ClassInfo(), TNVSSessionStepInfoTree::ClassInfo(), TNVSSessionBookmark::ClassInfo()});
}

std::string TNVSSession::SupportSessionDir() {
    const std::string dir = TPath::Combine(TPath::GetTempPath(), "KIVO");
    if (!TDirectory::Exists(dir)) TDirectory::CreateDirectory(dir);
    return dir;
}

std::string TNVSSession::SupportSessionTempDir() const {
    // Checked on each call, because the name of an imported session comes from the file's manifest
    // and not from this program.
    CheckFileNamePart(FApplicationName);
    const std::string dir = TPath::Combine(SupportSessionDir(), FApplicationName);
    if (!TDirectory::Exists(dir)) TDirectory::CreateDirectory(dir);
    return dir;
}

void TNVSSession::CreateParts(bool AOnline) {
    // Both constructors call this first, since everything after it uses these objects. AOnline
    // decides whether the records collect values now or stay empty for RestoreInfoItem.
    FBMC = std::make_unique<TTMSFNCBitmapContainer>(nullptr);
    FSteps = std::make_unique<TNVSSessionStepList>();
    FOSInfo = std::make_unique<TNVSSessionAppOSInfo>(AOnline);
    FBuildInfo = std::make_unique<TNVSSessionAppBuildInfo>(AOnline);
    FAppInfo = std::make_unique<TNVSSessionAppInfo>(AOnline);
    FPathInfo = std::make_unique<TNVSSessionAppPathInfo>(AOnline);
    FTimeInfo = std::make_unique<TNVSSessionAppTimeInfo>(AOnline);
}

TNVSSession::TNVSSession(const std::string& AApplicationName) : FApplicationName(AApplicationName) {
    CreateParts(true);
    FAppInfo->AppName = FApplicationName;
    RegisterJSONDependency();
    FStartTime = Now();
    FEndTime = FStartTime;
    // The name is checked with its prefix, as it goes into the path. An application "Demo" started
    // on 5 March 2024 at 14:07:09 gives "KVS.Demo.2024-03-05_14-07-09" plus the live extension;
    // "nn" stands for minutes because "mm" is the month.
    CheckFileNamePart("KVS." + FApplicationName);
    FStorePath = TPath::Combine(SupportSessionDir(), "KVS." + FApplicationName + "." +
                                                         FormatDateTime("yyyy-mm-dd_hh-nn-ss", FStartTime) +
                                                         TNVSupSessionStore::LiveExtension);
    FSessionStore = std::make_unique<TNVSupSessionStore>(FStorePath, FApplicationName);
    // A failure here does not stop the session, but it skips the records that follow in this
    // block. FAppInfo is left to SaveAppInfo, because its path and folder are filled in later.
    try {
        FSessionStore->AddInfoItem(FBuildInfo.get());
        FSessionStore->AddInfoItem(FOSInfo.get());
        FSessionStore->AddInfoItem(FPathInfo.get());
        FSessionStore->AddInfoItem(FTimeInfo.get());
    } catch (const std::exception&) {
        Log("Error adding info objects to Session Store");
    }
    FSteps->Add(std::make_unique<TNVSSessionStepLog>("Session started", true));
}

// The unnamed bool only tells this constructor apart from the live one; its value is not used.
TNVSSession::TNVSSession(const std::string& AStorePath, bool) {
    CreateParts(false);
    StoreImport(AStorePath);
    // StoreImport leaves the store null when the file does not exist, and the records then keep
    // their defaults.
    if (FSessionStore) {
        FSessionStore->RestoreInfoItem(FAppInfo.get());
        FSessionStore->RestoreInfoItem(FPathInfo.get());
        FSessionStore->RestoreInfoItem(FOSInfo.get());
        FSessionStore->RestoreInfoItem(FBuildInfo.get());
        FSessionStore->RestoreInfoItem(FTimeInfo.get());
    }
}

TNVSSession::~TNVSSession() {
    // The store was given plain pointers to steps and information records, so it goes first, while
    // they still exist.
    FSessionStore.reset();
    FSteps.reset();
    FBMC.reset();
    FStepDiffAnalysis.clear();
    FOSInfo.reset();
    FBuildInfo.reset();
    FAppInfo.reset();
    FPathInfo.reset();
    FTimeInfo.reset();
}

TNVSupSessionStore& TNVSSession::Store(const char* AOperation) const {
    // The operation's name goes into the message, for example "Session has no store: AddStep is
    // not available".
    if (!FSessionStore) throw ESessionNoStore(std::string("Session has no store: ") + AOperation + " is not available");
    return *FSessionStore;
}

void TNVSSession::StoreImport(const std::string& AFileName) {
    if (!TFile::Exists(AFileName)) return;
    FStorePath = AFileName;
    RegisterJSONDependency();
    // The old store is closed before the new one is built. Assignment alone would open the new one
    // first, with both open at once, even on the same file.
    FSessionStore.reset();
    FSessionStore = std::make_unique<TNVSupSessionStore>(AFileName);
    TNVSupSessionManifest* manifest = FSessionStore->Manifest();
    FApplicationName = manifest->ApplicationName();
    FStartTime = manifest->StartTime();
    FEndTime = manifest->EndTime();
    for (TNVSupSessionStepInfo* line : *manifest->StepInfos()) {
        try {
            FSteps->Add(FSessionStore->StepFromGuid(line));
        } catch (const std::exception&) {
            // An unreadable step is logged and skipped, so FSteps can be shorter than the
            // manifest's list and positions in the two need not match.
            Log("Error restoring Step from store");
        }
    }
}

void TNVSSession::StepAdd(std::unique_ptr<TNVSSessionStepLog> AStep) {
    if (!AStep) throw Exception("not a step");
    // Fetched before the list changes, so a session without a store throws and gains no step.
    TNVSupSessionStore& store = Store("StepAdd");
    // AStep is empty after the move; the list owns the step from then on and the store gets a
    // plain pointer.
    TNVSSessionStepLog* step = AStep.get();
    FSteps->Add(std::move(AStep));
    store.AddStep(step);
}

void TNVSSession::AddStep(const std::string& AStepMessage, bool ASysGenerated) {
    // Called only for its check, so that the error names AddStep and not StepAdd.
    Store("AddStep");
    StepAdd(std::make_unique<TNVSSessionStepLog>(AStepMessage, ASysGenerated));
}

void TNVSSession::AddBookmark(std::unique_ptr<TNVSSessionBookmark> ABookmark) { StepAdd(std::move(ABookmark)); }

void TNVSSession::AddScreenShot(const std::string& AScreenName, std::unique_ptr<TTMSFNCBitmap> ABitmap,
                                bool ASysGenerated, const std::string& AMsg) {
    Store("AddScreenShot");
    auto step = std::make_unique<TNVSSessionScreenShot>(AScreenName, AScreenName + " Screen Shot " + AMsg, ASysGenerated);
    // Copied before the step is moved away; the same GUID then ties the bitmap to its step.
    const TGUID guid = step->BitmapGuid();
    StepAdd(std::move(step));
    AddBitmap(std::move(ABitmap), guid);
}

void TNVSSession::AddBitmap(std::unique_ptr<TTMSFNCBitmap> ABitmap, const TGUID& AGuid) {
    TNVSupSessionStore& store = Store("AddBitmap");
    // The container is served while ABitmap still owns the image. In the other order the pointer
    // would already be null, since the store takes ownership.
    FBMC->AddBitmap(AGuid.ToString(), ABitmap.get());
    store.AddBitmap(AGuid, std::move(ABitmap));
}

bool TNVSSession::AddInfoStream(TStream* AStream, TNVSSessionInfoStreamHeader* AStreamHeader) {
    TNVSupSessionStore& store = Store("AddInfoStream");
    // The file name identifies a stream within the store. A name already listed returns false and
    // nothing is written.
    if (store.Manifest()->InfoStreams()->IndexOf(AStreamHeader->InfoStreamFileName()) >= 0) {
        Log("Guid collision saving stream to session");
        return false;
    }
    store.AddInfoStream(AStreamHeader, AStream);
    return true;
}

void TNVSSession::SaveAppInfo() {
    // Looked up outside the try block, so a missing store still throws, while a failed write is
    // only logged.
    TNVSupSessionStore& store = Store("SaveAppInfo");
    try {
        store.AddInfoItem(FAppInfo.get());
    } catch (const std::exception&) {
        Log("Error adding AppInfo to Session Store");
    }
}

TTMSFNCBitmap* TNVSSession::BitmapByGuid(const TGUID& AGuid) {
    const std::string name = AGuid.ToString();
    // A cached bitmap is returned without touching the store, so this works even in a session that
    // has none.
    if (TTMSFNCBitmap* cached = FBMC->FindBitmap(name)) return cached;
    std::unique_ptr<TTMSFNCBitmap> stored = Store("BitmapByGuid").GetBitmap(AGuid);
    // The result comes from the container's entry, not from the loaded object, which is freed on
    // return. Callers must not delete it.
    return FBMC->AddBitmap(name, stored.get())->Bitmap();
}

bool TNVSSession::InfoStreamByHeader(TNVSSessionInfoStreamHeader* AStreamHeader, TStream*& AStream) {
    const bool found = Store("InfoStreamByHeader").GetInfoStream(AStreamHeader, AStream);
    // Rewound whenever there is a stream, whatever the result, so callers read from the start.
    if (AStream) AStream->SetPosition(0);
    return found;
}

bool TNVSSession::StepDiffAnalysis(const TGUID& AStepGuid, TNVStepDiffAnalysis*& AStepDiffAnalysis) {
    auto it = FStepDiffAnalysis.find(AStepGuid);
    // An analysis is computed once per step and stays owned by the session; callers only borrow
    // the pointer.
    if (it != FStepDiffAnalysis.end()) {
        AStepDiffAnalysis = it->second.get();
        return true;
    }
    TNVSupSessionStore& store = Store("StepDiffAnalysis");
    auto analysis = std::make_unique<TNVStepDiffAnalysis>();
    TNVStepDiffAnalysis* filling = analysis.get();
    // Cleared first, so a failure returns false with a null pointer. Failures are not kept, and
    // the next call asks the store again.
    AStepDiffAnalysis = nullptr;
    if (!store.ScreenDiffAnalysisFromGuid(AStepGuid, filling)) return false;
    // Taken before the move; the object itself stays at the same address when the map takes
    // ownership.
    AStepDiffAnalysis = analysis.get();
    FStepDiffAnalysis.emplace(AStepGuid, std::move(analysis));
    return true;
}

void TNVSSession::StoreRelease() { Store("StoreRelease").ReleaseZip(); }

void TNVSSession::StoreReset(const std::string& AFileName) { Store("StoreReset").ResetZip(AFileName); }
