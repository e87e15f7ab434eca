// The information records of unit VCL.NV.SupportSession: they describe where a session was
// recorded (application, build, operating system, folders, time zone). Each is one JSON entry of
// the archive; a live session collects them from the running system.
#pragma once

#include <string>

#include "rtl/Classes.h"
#include "rtl/OSVersion.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

class TNVSSessionInfoBase : public TPersistent {
    KIVO_CLASS(TNVSSessionInfoBase, TPersistent)
public:
    // Both flags false. Each record collects its values in its own constructor when AOnline is true,
    // once its own fields exist.
    explicit TNVSSessionInfoBase(bool AOnline);

    bool Reloaded() const { return FReloaded; }
    bool Saved() const { return FSaved; }

    virtual void CollectInfo() = 0;
    virtual std::string InfoFileName() const = 0;

    // Empties the stream, writes the record's JSON, rewinds; Saved tells whether that worked.
    // Errors go no further.
    void WriteToStream(TMemoryStream* AStream);
    // Reads the record's JSON from position 0. Success: Reloaded and Saved true; an error: Reloaded
    // false, Saved true (the entry was found), fields read before the error keep their values.
    void ReadFromStream(TStream* AStream);

private:
    bool FReloaded = false;
    bool FSaved = false;
};

// "appinfo.json"
class TNVSSessionAppInfo : public TNVSSessionInfoBase {
    KIVO_CLASS(TNVSSessionAppInfo, TNVSSessionInfoBase)
public:
    explicit TNVSSessionAppInfo(bool AOnline = false);
    void CollectInfo() override;  // AppName "not set"; the path and folder are filled by the session's owner
    std::string InfoFileName() const override { return "appinfo.json"; }

    std::string AppName;
    std::string AppPath;
    std::string WorkDir;
};

// "buildinfo.json": how this program was built.
class TNVSSessionAppBuildInfo : public TNVSSessionInfoBase {
    KIVO_CLASS(TNVSSessionAppBuildInfo, TNVSSessionInfoBase)
public:
    explicit TNVSSessionAppBuildInfo(bool AOnline = false);
    ~TNVSSessionAppBuildInfo() override;
    void CollectInfo() override;
    std::string InfoFileName() const override { return "buildinfo.json"; }

    std::string CompilerVer;
    TStringList* SysDefined() const { return FSysDefined; }
    TStringList* CompileDefined() const { return FCompileDefined; }
    TStringList* CompileOptions() const { return FCompileOptions; }

private:
    TStringList* FSysDefined;      // owned
    TStringList* FCompileDefined;  // owned
    TStringList* FCompileOptions;  // owned
};

// "osinfo.json"
class TNVSSessionAppOSInfo : public TNVSSessionInfoBase {
    KIVO_CLASS(TNVSSessionAppOSInfo, TNVSSessionInfoBase)
public:
    explicit TNVSSessionAppOSInfo(bool AOnline = false);
    void CollectInfo() override;
    std::string InfoFileName() const override { return "osinfo.json"; }

    // "X86", "X64", "Arm32", "Arm64", else "Unknown Architecture".
    static std::string ArchitectureName(TOSArchitecture AArchitecture);
    // "Windows", "MacOS", "IOS", "Android", "WinRT", "Linux", else "Unknow Platform".
    static std::string PlatformName(TOSPlatform APlatform);

    std::string Architecture;
    std::string Platform;
    int Build = 0;
    int Major = 0;
    int Minor = 0;
    std::string Name;
    int ServicePackMajor = 0;
    int ServicePackMinor = 0;
};

// "pathinfo.json": the user's and the machine's well-known folders.
class TNVSSessionAppPathInfo : public TNVSSessionInfoBase {
    KIVO_CLASS(TNVSSessionAppPathInfo, TNVSSessionInfoBase)
public:
    explicit TNVSSessionAppPathInfo(bool AOnline = false);
    void CollectInfo() override;
    std::string InfoFileName() const override { return "pathinfo.json"; }

    std::string HomePath;
    std::string TempPath;
    std::string CachePath;
    std::string DocumentsPath;
    std::string DownloadsPath;
    std::string LibraryPath;
    std::string SharedDocumentsPath;
    std::string SharedDownloadsPath;
    std::string PublicPath;
};

// "timeinfo.json": the local time and the local time zone at the moment of collection.
class TNVSSessionAppTimeInfo : public TNVSSessionInfoBase {
    KIVO_CLASS(TNVSSessionAppTimeInfo, TNVSSessionInfoBase)
public:
    explicit TNVSSessionAppTimeInfo(bool AOnline = false);
    void CollectInfo() override;
    std::string InfoFileName() const override { return "timeinfo.json"; }

    std::string ISO8601True;
    std::string ISO8601False;
    std::string TZAbbreviation;
    std::string TZDisplayName;
    std::string TZID;
    std::string TZUtcOffset;
    bool TZHasDST = false;
    bool TZIsStandard = false;
    bool TZIsAmbiguous = false;
    bool TZIsDaylight = false;
    bool TZIsInvalid = false;
};
