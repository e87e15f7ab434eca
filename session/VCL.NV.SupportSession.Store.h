// The session store of unit VCL.NV.SupportSession. A live session writes every step, image
// and information stream into a zip archive the moment it arrives; the file is a complete archive
// after every addition. When the session ends the store adds "manifest.json" and renames the file
// from ".kivoinsp" to ".kivosess". A finished (or an unfinished, damaged) archive opens read-only.
#pragma once

#include <memory>
#include <string>

#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCTypes.h"
#include "rtl/Classes.h"
#include "rtl/DateTime.h"
#include "rtl/GUID.h"
#include "rtl/StringList.h"
#include "rtl/Zip.h"
#include "session/VCL.NV.SupportSession.Info.h"
#include "session/VCL.NV.SupportSession.Steps.h"

class TTimer;
class TNVStepDiffAnalysis;

// One manifest line per stored step.
class TNVSupSessionStepInfo : public TPersistent {
    KIVO_CLASS(TNVSupSessionStepInfo, TPersistent)
public:
    explicit TNVSupSessionStepInfo(const TGUID& AID = {}, const std::string& AClassType = {});

    const TGUID& GUID() const { return FID; }
    std::string ID() const { return FID.ToString(); }
    void SetID(const std::string& AValue) { FID = StringToGUID(AValue); }
    const std::string& ClassTypeName() const { return FClassType; }
    // Also looks the class up in the class registry (nullptr when none is registered by that name).
    void SetClassTypeName(const std::string& AValue);
    TClass ClassInst() const { return FClass; }

private:
    TGUID FID;
    std::string FClassType;
    TClass FClass = nullptr;
};

using TNVSupSessionStepInfoList = TTMSFNCObjectList<TNVSupSessionStepInfo>;

// The table of contents of an archive.
class TNVSupSessionManifest : public TPersistent {
    KIVO_CLASS(TNVSupSessionManifest, TPersistent)
public:
    explicit TNVSupSessionManifest(const std::string& AApplicationName = {});
    ~TNVSupSessionManifest() override;

    // A line for the step; EndTime := now.
    void AddStep(const TGUID& AID, const std::string& AClassName);
    // The image's GUID text; EndTime := now.
    void AddBitmap(const TGUID& AID);

    TDateTime StartTime() const { return FStartTime; }
    void SetStartTime(TDateTime AValue) { FStartTime = AValue; }
    TDateTime EndTime() const { return FEndTime; }
    void SetEndTime(TDateTime AValue) { FEndTime = AValue; }
    TStringList* Bitmaps() const { return FBitmaps.get(); }
    TStringList* InfoStreams() const { return FInfoStreams.get(); }
    TNVSupSessionStepInfoList* StepInfos() const { return FStepInfos.get(); }
    const std::string& ApplicationName() const { return FApplicationName; }
    void SetApplicationName(const std::string& AValue) { FApplicationName = AValue; }

private:
    TDateTime FStartTime;
    TDateTime FEndTime;
    std::unique_ptr<TStringList> FBitmaps;
    std::unique_ptr<TStringList> FInfoStreams;
    std::unique_ptr<TNVSupSessionStepInfoList> FStepInfos;
    std::string FApplicationName;
};

// The record of "sessioninfo.json", the archive's first entry.
class TNVSupSessionInfo : public TPersistent {
    KIVO_CLASS(TNVSupSessionInfo, TPersistent)
public:
    explicit TNVSupSessionInfo(const std::string& AApplicationName = {});

    int Version = 1;
    TDateTime StartTime;
    std::string ApplicationName;
};

class TNVSupSessionStore : public TObject {
    KIVO_CLASS(TNVSupSessionStore, TObject)
public:
    // A live store: creates the archive at AStorePath (replacing any file) holding "sessioninfo.json".
    TNVSupSessionStore(const std::string& AStorePath, const std::string& AApplicationName);
    // Opens an archive read-only and reads its "manifest.json". A damaged archive is opened from its
    // entries' local headers and an unfinished one (no manifest) gets its manifest rebuilt from its
    // entries; both are logged. Nothing is ever written.
    explicit TNVSupSessionStore(const std::string& AStorePath);
    // Finishes a live archive (manifest entry, rename to ".kivosess"); a failure there is logged and
    // leaves the ".kivoinsp" file in place.
    ~TNVSupSessionStore() override;

    void AddStep(TNVSSessionStepLog* AStepLog);
    void AddStepBitmap(TNVSSessionStepLog* AStepBitmap);
    // Writes the image (none: an empty entry); it is freed also when writing fails.
    void AddBitmap(const TGUID& AID, std::unique_ptr<TTMSFNCBitmap> ABitmap);
    // The stored image; an empty one (logged) when the archive has none.
    std::unique_ptr<TTMSFNCBitmap> GetBitmap(const TGUID& AID);
    // Stores the whole stream (from its start) as the header's entry; the caller keeps the stream.
    void AddInfoStream(TNVSSessionInfoStreamHeader* AStreamHeader, TStream* AStream);
    // A new stream owned by the caller; raises ESessionInfoStreamNotFound when the entry is missing.
    bool GetInfoStream(TNVSSessionInfoStreamHeader* AStreamHeader, TStream*& AStream);
    void AddInfoItem(TNVSSessionInfoBase* AInfoItem);
    void RestoreInfoItem(TNVSSessionInfoBase* AInfoItem);
    // A new step of the line's class filled from its entry; raises ESessionStepFromStoreUnknown for
    // a class that cannot be restored.
    std::unique_ptr<TNVSSessionStepLog> StepFromGuid(TNVSupSessionStepInfo* AStepInfo);
    bool StepFromStream(TNVSupSessionStepInfo* AStepInfo, TNVSSessionStepLog* AStepLog);
    bool ScreenDiffAnalysisFromGuid(const TGUID& AStepGuid, TNVStepDiffAnalysis*& AStepDiffAnalysis);
    void ReleaseZip();
    void ResetZip(const std::string& AStorePath);

    // Writes the manifest into the archive comment (cut at 65,535 bytes).
    void UpdateManifestComment();
    void HeartBeatTick(TObject* ASender);

    // Rebuilds a damaged archive's directory on disk from its entries (the recovery operation).
    static TZipRecoveryReport Recover(const std::string& AStorePath);

    const std::string& StorePath() const { return FStorePath; }
    TNVSupSessionManifest* Manifest() const { return FManifest.get(); }
    TZipMode ZipMode() const { return FZipMode; }
    TTimer* HeartBeat() const { return FHeartBeat.get(); }

    static constexpr int HeartBeatInterval = 30000;
    static constexpr const char* LiveExtension = ".kivoinsp";
    static constexpr const char* FinishedExtension = ".kivosess";

private:
    void OpenZip();
    void FinishStore();
    void RebuildManifest();
    int FindEntry(const std::string& AName, const std::string& AFallback = {});

    std::string FStorePath;
    std::unique_ptr<TZipFile> FZipStore;
    std::unique_ptr<TNVSupSessionManifest> FManifest;
    TZipMode FZipMode = zmReadWrite;
    std::unique_ptr<TTimer> FHeartBeat;
};
