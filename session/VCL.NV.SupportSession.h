// Unit VCL.NV.SupportSession: the support session. The ordered steps recorded while the inspector
// is open, the images and information streams they refer to, five information records about the
// environment, and the store that keeps all of it in a zip archive. The unit's steps
// (VCL.NV.SupportSession.Steps.h), information records (.Info.h) and store (.Store.h) have headers
// of their own, included here.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCBitmapContainer.h"
#include "fnc/TMSFNCTypes.h"
#include "rtl/Classes.h"
#include "rtl/DateTime.h"
#include "rtl/GUID.h"
#include "rtl/Streams.h"
#include "session/VCL.NV.SupportSession.Info.h"
#include "session/VCL.NV.SupportSession.Steps.h"
#include "session/VCL.NV.SupportSession.Store.h"

class TNVStepDiffAnalysis;

using TNVSSessionStepList = TTMSFNCObjectList<TNVSSessionStepBase>;

class TNVSSession : public TPersistent {
    KIVO_CLASS(TNVSSession, TPersistent)
public:
    // A live session: collects the records, creates the archive in the session folder and writes
    // the build, OS, path and time-zone records. Its first step is the in-memory "Session started".
    explicit TNVSSession(const std::string& AApplicationName);
    // A session read back from a finished archive; without a file at AStorePath the session is
    // empty and has no store (store operations then raise ESessionNoStore). ARestore is not used.
    TNVSSession(const std::string& AStorePath, bool ARestore);
    // Finishes the archive (the store's destruction), then frees steps, images, analyses, records.
    ~TNVSSession() override;

    // Registers the record classes with the class registry (again: no effect).
    static void RegisterJSONDependency();
    // The temporary folder's "KIVO" folder, created when missing.
    static std::string SupportSessionDir();
    // The session folder's folder for this application, created when missing.
    std::string SupportSessionTempDir() const;

    // Appends the step (the session owns it from then on) and writes it; raises "not a step" for
    // nullptr. A writing error passes to the caller and the step stays in the list.
    void StepAdd(std::unique_ptr<TNVSSessionStepLog> AStep);
    void AddStep(const std::string& AStepMessage, bool ASysGenerated);
    void AddBookmark(std::unique_ptr<TNVSSessionBookmark> ABookmark);
    // A screenshot step and its image.
    void AddScreenShot(const std::string& AScreenName, std::unique_ptr<TTMSFNCBitmap> ABitmap, bool ASysGenerated,
                       const std::string& AMsg);
    // Caches a copy under the GUID's text and stores the image.
    void AddBitmap(std::unique_ptr<TTMSFNCBitmap> ABitmap, const TGUID& AGuid);
    // Stores the stream's content unless its entry is already listed (then logs and answers false).
    // The caller keeps the stream.
    bool AddInfoStream(TStream* AStream, TNVSSessionInfoStreamHeader* AStreamHeader);
    // Writes "appinfo.json"; an error is logged.
    void SaveAppInfo();
    // The image from the cache, else from the archive (an empty image when it has none); the
    // session keeps it.
    TTMSFNCBitmap* BitmapByGuid(const TGUID& AGuid);
    // A new stream (the caller frees it) at position 0; ESessionInfoStreamNotFound when missing.
    bool InfoStreamByHeader(TNVSSessionInfoStreamHeader* AStreamHeader, TStream*& AStream);
    // The cached analysis of the step, else the archive's; false (and nullptr) when there is none.
    bool StepDiffAnalysis(const TGUID& AStepGuid, TNVStepDiffAnalysis*& AStepDiffAnalysis);
    // Reads a finished archive's steps into this session.
    void StoreImport(const std::string& AFileName);
    void StoreRelease();
    void StoreReset(const std::string& AFileName);

    TDateTime StartTime() const { return FStartTime; }
    TDateTime EndTime() const { return FEndTime; }
    TNVSSessionStepList* Steps() const { return FSteps.get(); }
    const std::string& ApplicationName() const { return FApplicationName; }
    const std::string& SessionPath() const { return FStorePath; }
    TNVSSessionAppOSInfo* OSInfo() const { return FOSInfo.get(); }
    TNVSSessionAppPathInfo* PathInfo() const { return FPathInfo.get(); }
    TNVSSessionAppBuildInfo* BuildInfo() const { return FBuildInfo.get(); }
    TNVSSessionAppInfo* AppInfo() const { return FAppInfo.get(); }
    TNVSSessionAppTimeInfo* TimeInfo() const { return FTimeInfo.get(); }
    TNVSupSessionStore* SessionStore() const { return FSessionStore.get(); }

private:
    TNVSupSessionStore& Store(const char* AOperation) const;
    void CreateParts(bool AOnline);

    TDateTime FStartTime;
    TDateTime FEndTime;
    std::unique_ptr<TNVSSessionStepList> FSteps;
    std::unique_ptr<TTMSFNCBitmapContainer> FBMC;
    std::map<TGUID, std::unique_ptr<TNVStepDiffAnalysis>> FStepDiffAnalysis;
    std::string FApplicationName;
    std::string FStorePath;
    std::unique_ptr<TNVSSessionAppOSInfo> FOSInfo;
    std::unique_ptr<TNVSSessionAppPathInfo> FPathInfo;
    std::unique_ptr<TNVSSessionAppBuildInfo> FBuildInfo;
    std::unique_ptr<TNVSSessionAppInfo> FAppInfo;
    std::unique_ptr<TNVSSessionAppTimeInfo> FTimeInfo;
    std::unique_ptr<TNVSupSessionStore> FSessionStore;
};
