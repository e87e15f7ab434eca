// Index
// [SECTION] Class descriptors
// [SECTION] Manifest, manifest lines, session info record
// [SECTION] Store: creation and finishing
// [SECTION] Store: additions
// [SECTION] Store: reading back
#include "session/VCL.NV.SupportSession.Store.h"

#include "fnc/TMSFNCJSONReader.h"
#include "fnc/TMSFNCPersistence.h"
#include "model/VCL.NV.Logger.h"
#include "rtl/DateUtils.h"
#include "rtl/IOUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiff.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "vcl/Timer.h"

namespace {

constexpr const char* kUnit = "VCL.NV.SupportSession";
// Written only when a live session finishes, so its absence tells the reading constructor that the
// session was cut short.
constexpr const char* kManifestEntry = "manifest.json";
// Written when the archive is created, so even a session that ended abruptly has its start time
// and application name.
constexpr const char* kSessionInfoEntry = "sessioninfo.json";

void Log(const std::string& AText) {
    if (Logger) Logger->Debug(AText);
}

// Additions use the default '/'. The reading methods pass '\\' as a second try, for archives whose
// entry names hold a backslash.
std::string StepEntry(const TGUID& AID, char ASeparator = '/') { return std::string("Step") + ASeparator + AID.ToString(); }
std::string BitmapEntry(const TGUID& AID, char ASeparator = '/') { return std::string("BM") + ASeparator + AID.ToString() + ".png"; }

// Closes the archive when an operation that wrote leaves, also after a failure; a failure to close
// after a failure is not allowed to hide the first one.
class TCloseGuard {
public:
    explicit TCloseGuard(TZipFile& AZip) : FZip(AZip) {}
    // Destructors are noexcept by default, so without noexcept(false) a failing Close would end
    // the program instead of reaching the caller.
    ~TCloseGuard() noexcept(false) {
        // Comparing with the count taken at construction, not with zero, matters when the guard
        // itself runs during unwinding. With one exception already in flight at construction, 1 >
        // 1 is false and a Close failure is still reported; a new exception inside the guarded
        // scope makes it 2 > 1 and the Close failure is swallowed.
        if (std::uncaught_exceptions() > FExceptions) {
            try {
                FZip.Close();
            } catch (...) {
            }
        } else {
            FZip.Close();
        }
    }

private:
    TZipFile& FZip;
    int FExceptions = std::uncaught_exceptions();
};

}  // namespace

// [SECTION] Class descriptors

KIVO_BEGIN_CLASS(TNVSupSessionStepInfo, kUnit)
    KIVO_PROP(ID);
    KIVO_PROP(ClassTypeName);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSupSessionManifest, kUnit)
    KIVO_PROP(StartTime);
    KIVO_PROP(EndTime);
    // The three lists have no setter: the manifest creates them in its constructor and keeps them
    // for life.
    KIVO_PROP_RO(Bitmaps);
    KIVO_PROP_RO(InfoStreams);
    KIVO_PROP_RO(StepInfos);
    KIVO_PROP(ApplicationName);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSupSessionInfo, kUnit)
    KIVO_PROP_FIELD(Version);
    KIVO_PROP_FIELD(StartTime);
    KIVO_PROP_FIELD(ApplicationName);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TNVSupSessionStore, kUnit)

// [SECTION] Manifest, manifest lines, session info record

TNVSupSessionStepInfo::TNVSupSessionStepInfo(const TGUID& AID, const std::string& AClassType) : FID(AID) {
    SetClassTypeName(AClassType);
}

void TNVSupSessionStepInfo::SetClassTypeName(const std::string& AValue) {
    FClassType = AValue;
    // The name is kept even when no class is registered for it, so StepFromGuid can still log what
    // it could not restore.
    FClass = AValue.empty() ? nullptr : GetClass(AValue);
}

TNVSupSessionManifest::TNVSupSessionManifest(const std::string& AApplicationName)
    : FStartTime(Now()),
      FEndTime(FStartTime),
      FBitmaps(std::make_unique<TStringList>()),
      FInfoStreams(std::make_unique<TStringList>()),
      FStepInfos(std::make_unique<TNVSupSessionStepInfoList>()),
      FApplicationName(AApplicationName) {}

TNVSupSessionManifest::~TNVSupSessionManifest() = default;

void TNVSupSessionManifest::AddStep(const TGUID& AID, const std::string& AClassName) {
    FStepInfos->Add(std::make_unique<TNVSupSessionStepInfo>(AID, AClassName));
    // EndTime follows the latest addition, so it is close to the real end even between heartbeat
    // ticks.
    FEndTime = Now();
}

void TNVSupSessionManifest::AddBitmap(const TGUID& AID) {
    FBitmaps->Add(AID.ToString());
    FEndTime = Now();
}

TNVSupSessionInfo::TNVSupSessionInfo(const std::string& AApplicationName)
    : StartTime(Now()), ApplicationName(AApplicationName) {}

// [SECTION] Store: creation and finishing

TNVSupSessionStore::TNVSupSessionStore(const std::string& AStorePath, const std::string& AApplicationName)
    : FStorePath(AStorePath), FZipStore(std::make_unique<TZipFile>()), FZipMode(zmReadWrite) {
    // Both constructors call this before they save or load any JSON.
    TNVSSession::RegisterJSONDependency();
    FManifest = std::make_unique<TNVSupSessionManifest>(AApplicationName);

    // The first archive is built in memory and saved in one go, replacing any file of that name.
    TMemoryStream memory;
    {
        TZipFile zip;
        zip.Open(&memory, zmWrite);
        TNVSupSessionInfo info(FManifest->ApplicationName());
        const std::string json = TTMSFNCPersistence::SaveSettingsToString(&info);
        zip.Add(json.data(), json.size(), kSessionInfoEntry);
        // Closing completes the zip directory in memory, so it has to come before SaveToFile;
        // saving earlier would leave an archive without its directory.
        zip.Close();
    }
    memory.SaveToFile(FStorePath);

    FHeartBeat = std::make_unique<TTimer>(nullptr);
    FHeartBeat->SetInterval(HeartBeatInterval);
    // The tick uses the manifest and the archive, so the timer starts last, when both are ready,
    // and FinishStore destroys it first.
    FHeartBeat->OnTimer.Bind(this, &TNVSupSessionStore::HeartBeatTick, "HeartBeatTick");
    FHeartBeat->SetEnabled(true);
}

TNVSupSessionStore::TNVSupSessionStore(const std::string& AStorePath)
    : FStorePath(AStorePath), FZipStore(std::make_unique<TZipFile>()), FZipMode(zmRead) {
    TNVSSession::RegisterJSONDependency();
    // The archive stays open after construction, and the zmRead mode makes FinishStore skip the
    // manifest entry and the rename.
    const TZipRecoveryReport report = FZipStore->OpenRecovered(FStorePath);
    if (report.Damaged) Log("SessionStore::Open: " + FStorePath + " is damaged; " + report.Summary());
    FManifest = std::make_unique<TNVSupSessionManifest>("");
    const int index = FZipStore->IndexOf(kManifestEntry);
    if (index >= 0) {
        const TBytes data = FZipStore->Read(index);
        TTMSFNCPersistence::LoadSettingsFromString(FManifest.get(), std::string(data.begin(), data.end()));
    } else if (FZipStore->IndexOf(kSessionInfoEntry) >= 0) {
        RebuildManifest();
    } else {
        FZipStore->Read(kManifestEntry);  // raises the archive's "not found" error
    }
}

// An unfinished archive has no "manifest.json": its steps, images and streams are listed from its
// entries, in their order; the times come from "sessioninfo.json" and the comment's manifest.
void TNVSupSessionStore::RebuildManifest() {
    TNVSupSessionInfo info;
    const TBytes infoData = FZipStore->Read(kSessionInfoEntry);
    TTMSFNCPersistence::LoadSettingsFromString(&info, std::string(infoData.begin(), infoData.end()));
    FManifest->SetApplicationName(info.ApplicationName);
    FManifest->SetStartTime(info.StartTime);
    // Start time serves as the end time until the comment supplies a better one; if the comment
    // cannot be loaded, the session appears with zero length.
    FManifest->SetEndTime(info.StartTime);
    try {
        TNVSupSessionManifest comment;
        TTMSFNCPersistence::LoadSettingsFromString(&comment, FZipStore->Comment());
        // Heartbeat ticks and image additions refresh the comment, so this is the last end time
        // known before the session broke off.
        FManifest->SetEndTime(comment.EndTime());
    } catch (const std::exception&) {  // no comment yet, or one cut at the format's limit
    }
    for (const std::string& name : FZipStore->FileNames()) {
        TGUID id;
        // "Step/" and "Step\" are both five characters, so substr(5) leaves the GUID text. An
        // entry whose rest is not a GUID is not listed.
        if ((StartsText("Step/", name) || StartsText("Step\\", name)) && TryStringToGUID(name.substr(5), id)) {
            std::string className;
            try {
                const TBytes data = FZipStore->Read(name);
                TTMSFNCJSONReader reader(std::string(data.begin(), data.end()));
                reader.ReadBeginObject();
                // The class name is taken only when "$type" is the very first key. Otherwise it
                // stays empty, the line gets no class, and StepFromGuid raises for it.
                if (reader.ReadName() == "$type") className = reader.ReadString();
            } catch (const std::exception&) {  // listed all the same: restoring it logs the problem
            }
            // Added to the list directly, because the manifest's AddStep would overwrite the
            // recovered EndTime with the current time. The same holds for images below.
            FManifest->StepInfos()->Add(std::make_unique<TNVSupSessionStepInfo>(id, className));
        } else if ((StartsText("BM/", name) || StartsText("BM\\", name)) && EndsText(".png", name) &&
                   TryStringToGUID(name.substr(3, name.size() - 7), id)) {
            FManifest->Bitmaps()->Add(id.ToString());
        } else if (StartsText("InfoStreams/", name)) {
            FManifest->InfoStreams()->Add(name);
        }
    }
    Log(Format("SessionStore::Open: %s has no manifest.json; rebuilt it from %d steps, %d images and %d streams",
               FStorePath.c_str(), FManifest->StepInfos()->Count(), FManifest->Bitmaps()->Count(),
               FManifest->InfoStreams()->Count()));
}

TNVSupSessionStore::~TNVSupSessionStore() {
    // An exception leaving a destructor would end the program, and the last Close in FinishStore
    // lies outside that method's own try block.
    try {
        FinishStore();
    } catch (const std::exception& e) {
        Log(std::string("SessionStore::FinishStore: ") + e.what());
    }
}

void TNVSupSessionStore::FinishStore() {
    // The timer goes first, so no tick can reopen the archive or touch the manifest while they are
    // being finished and released.
    FHeartBeat.reset();
    // Only a live archive still named with LiveExtension is finished. The size test keeps the
    // subtraction below from wrapping, as the extension is 9 characters long: "a.kivoinsp" has 10,
    // so substr(0, 1) keeps "a" and the result is "a.kivosess".
    if (FZipMode != zmRead && FStorePath.size() >= 9 && FStorePath.ends_with(LiveExtension)) {
        const std::string finished = FStorePath.substr(0, FStorePath.size() - 9) + FinishedExtension;
        try {
            OpenZip();
            {
                // The inner block ends before the rename, so the guard has written the directory
                // by then. If that closing fails, the exception skips the rename and the file
                // keeps its live name.
                TCloseGuard close(*FZipStore);
                const std::string json = TTMSFNCPersistence::SaveSettingsToString(FManifest.get());
                FZipStore->Add(json.data(), json.size(), kManifestEntry);
            }
            // The archive object is released before the move, since a file still held open may
            // refuse to be renamed.
            FZipStore.reset();
            TFile::Move(FStorePath, finished);
        } catch (const std::exception& e) {
            Log(std::string("SessionStore::FinishStore: the archive stays ") + FStorePath + ": " + e.what());
        }
    }
    // Null after a successful finish; still set for a read-only store or after a failure above.
    if (FZipStore) FZipStore->Close();
    FZipStore.reset();
    FManifest.reset();
}

// Every operation opens the archive in the store's mode; the platform closes an earlier opening.
// A live archive that an earlier failure left torn is repaired first.
void TNVSupSessionStore::OpenZip() {
    if (!FZipStore) FZipStore = std::make_unique<TZipFile>();
    // Reading tolerates damage on each opening and leaves the file as it is; only the live mode
    // below repairs it on disk.
    if (FZipMode == zmRead) {
        FZipStore->OpenRecovered(FStorePath);
        return;
    }
    try {
        FZipStore->Open(FStorePath, FZipMode);
    } catch (const EZipException& e) {
        const TZipRecoveryReport report = TZipFile::Repair(FStorePath);
        Log("SessionStore::Open: " + FStorePath + " was damaged (" + e.Message + "); " + report.Summary());
        // One retry only: if the repaired archive does not open either, the exception goes to the
        // caller.
        FZipStore->Open(FStorePath, FZipMode);
    }
}

TZipRecoveryReport TNVSupSessionStore::Recover(const std::string& AStorePath) {
    // Works on a path alone, with no store object. The report is returned in any case but logged
    // only when damage was found.
    const TZipRecoveryReport report = TZipFile::Repair(AStorePath);
    if (report.Damaged) Log("SessionStore::Recover: " + AStorePath + ": " + report.Summary());
    return report;
}

void TNVSupSessionStore::ReleaseZip() {
    // Only closes the archive; the object and the manifest stay, and the next operation opens the
    // file again.
    if (FZipStore) FZipStore->Close();
}

// Takes effect at the next OpenZip. The manifest is kept, and FinishStore derives the finished
// name from the new path too.
void TNVSupSessionStore::ResetZip(const std::string& AStorePath) { FStorePath = AStorePath; }

// [SECTION] Store: additions

namespace {
// Only what the comment can hold is written: a long session's manifest would cost more each time.
void SetManifestComment(TZipFile& AZip, TNVSupSessionManifest* AManifest) {
    // The zip format keeps the comment length in 16 bits, so a longer manifest is cut and may no
    // longer load as JSON; RebuildManifest allows for that.
    AZip.SetComment(TTMSFNCPersistence::SaveSettingsPrefixToString(AManifest, TZipFile::MaxCommentLength));
}
}  // namespace

void TNVSupSessionStore::AddStep(TNVSSessionStepLog* AStepLog) {
    if (!AStepLog) throw EArgumentException("SessionStore::AddStep: no step");
    OpenZip();
    TCloseGuard close(*FZipStore);
    const std::string json = TTMSFNCPersistence::SaveSettingsToString(AStepLog);
    FZipStore->Add(json.data(), json.size(), StepEntry(AStepLog->IDGUID()));
    // The line is added after the entry, so a failed write does not leave the manifest naming a
    // step that was never added.
    FManifest->AddStep(AStepLog->IDGUID(), AStepLog->ClassName());
}

void TNVSupSessionStore::AddStepBitmap(TNVSSessionStepLog* AStepBitmap) { AddStep(AStepBitmap); }

void TNVSupSessionStore::AddBitmap(const TGUID& AID, std::unique_ptr<TTMSFNCBitmap> ABitmap) {
    // Must come before SetManifestComment below, so that the comment written with this image
    // already lists it.
    FManifest->AddBitmap(AID);
    OpenZip();
    TCloseGuard close(*FZipStore);
    // The image's own bytes go in as they are: no copy of a screenshot on its way to the archive.
    static const TBytes none;
    // The parameter ABitmap outlives the local guard, so the image's bytes stay valid until the
    // archive has been closed.
    FZipStore->Add(ABitmap ? ABitmap->Data() : none, BitmapEntry(AID));
    // The refreshed comment goes out with the same closing: one directory write instead of two,
    // and no moment where the archive on disk has the image but not yet its comment.
    SetManifestComment(*FZipStore, FManifest.get());
}

void TNVSupSessionStore::AddInfoStream(TNVSSessionInfoStreamHeader* AStreamHeader, TStream* AStream) {
    if (!AStreamHeader || !AStream) throw EArgumentException("SessionStore::AddInfoStream: no header or stream");
    OpenZip();
    TCloseGuard close(*FZipStore);
    // The caller may have just written the stream and left its position at the end.
    AStream->SetPosition(0);
    const std::string name = AStreamHeader->InfoStreamFileName();
    FZipStore->Add(AStream, name);
    // The manifest keeps the full entry name here, extension included, whereas images are listed
    // by GUID alone because their extension is fixed.
    FManifest->InfoStreams()->Add(name);
}

void TNVSupSessionStore::AddInfoItem(TNVSSessionInfoBase* AInfoItem) {
    if (!AInfoItem) throw EArgumentException("SessionStore::AddInfoItem: no record");
    OpenZip();
    TCloseGuard close(*FZipStore);
    TMemoryStream data;
    AInfoItem->WriteToStream(&data);  // a failure there only clears the record's Saved flag
    // These records get no manifest line; RestoreInfoItem finds them again by InfoFileName alone.
    FZipStore->Add(&data, AInfoItem->InfoFileName());
}

void TNVSupSessionStore::UpdateManifestComment() {
    OpenZip();
    TCloseGuard close(*FZipStore);
    SetManifestComment(*FZipStore, FManifest.get());
}

void TNVSupSessionStore::HeartBeatTick(TObject*) {
    // Set before the comment is written, so that the comment carries this tick's time. With a
    // 30-second interval, an idle session that breaks off loses about that much of its length at
    // most, as long as the ticks succeed.
    FManifest->SetEndTime(Now());
    try {
        UpdateManifestComment();
    } catch (...) {  // the next tick tries again
    }
}

// [SECTION] Store: reading back

int TNVSupSessionStore::FindEntry(const std::string& AName, const std::string& AFallback) {
    const int index = FZipStore->IndexOf(AName);
    // A negative result means not found; without a fallback name it is returned as it is.
    if (index >= 0 || AFallback.empty()) return index;
    return FZipStore->IndexOf(AFallback);
}

std::unique_ptr<TTMSFNCBitmap> TNVSupSessionStore::GetBitmap(const TGUID& AID) {
    // The reading methods use no close guard: the archive stays open until the next OpenZip or
    // ReleaseZip.
    OpenZip();
    const int index = FindEntry(BitmapEntry(AID), BitmapEntry(AID, '\\'));
    if (index < 0) {
        Log("Bitmap not found " + BitmapEntry(AID));
        return std::make_unique<TTMSFNCBitmap>();
    }
    return std::make_unique<TTMSFNCBitmap>(FZipStore->Read(index));
}

bool TNVSupSessionStore::GetInfoStream(TNVSSessionInfoStreamHeader* AStreamHeader, TStream*& AStream) {
    OpenZip();
    const std::string name = AStreamHeader->InfoStreamFileName();
    const int index = FZipStore->IndexOf(name);
    // Raised before AStream is assigned, so the caller's pointer is unchanged when the entry is
    // missing.
    if (index < 0) throw ESessionInfoStreamNotFound("InfoStream not found in store" + name);
    AStream = FZipStore->ReadStream(index);
    return true;
}

void TNVSupSessionStore::RestoreInfoItem(TNVSSessionInfoBase* AInfoItem) {
    try {
        OpenZip();
        const int index = FZipStore->IndexOf(AInfoItem->InfoFileName());
        // Caught just below, so a missing entry is logged and the record keeps the values it had;
        // the caller sees no exception.
        if (index < 0) throw Exception("File not found in session");
        std::unique_ptr<TStream> stream(FZipStore->ReadStream(index));
        stream->SetPosition(0);
        AInfoItem->ReadFromStream(stream.get());
    } catch (const Exception& e) {
        Log("Error restoring info item " + AInfoItem->ClassName() + " ex:" + e.Message);
    } catch (const std::exception& e) {
        Log("Error restoring info item " + AInfoItem->ClassName() + " ex:" + e.what());
    }
}

std::unique_ptr<TNVSSessionStepLog> TNVSupSessionStore::StepFromGuid(TNVSupSessionStepInfo* AStepInfo) {
    const TClass cls = AStepInfo->ClassInst();
    std::unique_ptr<TNVSSessionStepLog> step;
    // Classes are compared exactly, so a derived class does not match its parent's branch. A new
    // kind of step needs its own branch here, or archives that hold it raise at the end of this
    // chain.
    if (cls == TNVSSessionStepLog::ClassInfo())
        step = std::make_unique<TNVSSessionStepLog>("", false);
    else if (cls == TNVSSessionStepInspector::ClassInfo())
        step = std::make_unique<TNVSSessionStepInspector>("", false);
    else if (cls == TNVSSessionScreenShot::ClassInfo())
        step = std::make_unique<TNVSSessionScreenShot>("", "", false);
    else if (cls == TNVSSessionCompExport::ClassInfo())
        step = std::make_unique<TNVSSessionCompExport>("", false);
    else if (cls == TNVSSessionStepInfoTree::ClassInfo())
        step = std::make_unique<TNVSSessionStepInfoTree>("", "");
    else if (cls == TNVSSessionBookmark::ClassInfo())
        step = std::make_unique<TNVSSessionBookmark>("");
    else {
        // With no registered class there is no descriptor to ask, so the name stored in the
        // manifest line is logged instead.
        Log((cls ? cls->Name : AStepInfo->ClassTypeName()) + " not in Step from Guid");
        throw ESessionStepFromStoreUnknown("Class not in Factory method");
    }
    // The result is not used: when the entry cannot be read, the caller still gets a step of the
    // right class, holding its constructor's values.
    StepFromStream(AStepInfo, step.get());
    return step;
}

bool TNVSupSessionStore::StepFromStream(TNVSupSessionStepInfo* AStepInfo, TNVSSessionStepLog* AStepLog) {
    try {
        OpenZip();
        const int index = FindEntry(StepEntry(AStepInfo->GUID()), StepEntry(AStepInfo->GUID(), '\\'));
        if (index < 0) throw Exception("Step not found in session");
        std::unique_ptr<TStream> stream(FZipStore->ReadStream(index));
        stream->SetPosition(0);
        // The inner try separates bad JSON from a missing or unreadable entry in the log. Neither
        // error leaves this method.
        try {
            TTMSFNCPersistence::LoadSettingsFromStream(AStepLog, stream.get());
        } catch (const std::exception&) {
            Log("Json Load error");
        }
    } catch (const std::exception&) {
        Log("stream error");
    }
    // A newly built step carries its own new GUID, so the IDs match only once the stored ID has
    // been loaded. This comparison is how a caller learns of the failures caught above.
    return AStepLog->ID() == AStepInfo->ID();
}

bool TNVSupSessionStore::ScreenDiffAnalysisFromGuid(const TGUID& AStepGuid, TNVStepDiffAnalysis*& AStepDiffAnalysis) {
    OpenZip();
    const std::string name = "Analysis/ScreenDiff/" + AStepGuid.ToString();
    const int index = FZipStore->IndexOf(name);
    // No stored analysis is a normal outcome: nothing is logged and the caller's object is not
    // touched.
    if (index < 0) return false;
    std::unique_ptr<TStream> stream(FZipStore->ReadStream(index));
    stream->SetPosition(0);
    // Loads into the object the caller passes in, so it must already exist. Unlike in
    // StepFromStream, a load error goes to the caller.
    AStepDiffAnalysis->JsonLoad(stream.get());
    return true;
}
