/*
 * Gathers facts about the running program and its machine into records and turns each record into
 * JSON and back. A record built online collects its values in its constructor; one built offline
 * keeps its defaults until ReadFromStream fills it. The persistence library works through the
 * properties registered here, so a renamed property no longer matches the key in archives already
 * written. Failures while writing or reading do not reach the caller as exceptions but show in the
 * Saved and Reloaded flags.
 */
#include "session/VCL.NV.SupportSession.Info.h"

#include "fnc/TMSFNCPersistence.h"
#include "rtl/DateUtils.h"
#include "rtl/IOUtils.h"
#include "rtl/TimeZone.h"

namespace {
constexpr const char* kUnit = "VCL.NV.SupportSession";
}

// [SECTION] Class descriptors: the published properties are the keys of each entry

KIVO_IMPLEMENT_CLASS(TNVSSessionInfoBase, kUnit)

KIVO_BEGIN_CLASS(TNVSSessionAppInfo, kUnit)
    KIVO_PROP_FIELD(AppName);
    KIVO_PROP_FIELD(AppPath);
    KIVO_PROP_FIELD(WorkDir);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionAppBuildInfo, kUnit)
    KIVO_PROP_FIELD(CompilerVer);
    // The three lists are published without a setter: their contents can change, but the record
    // keeps the list objects it created and later deletes.
    KIVO_PROP_RO(SysDefined);
    KIVO_PROP_RO(CompileDefined);
    KIVO_PROP_RO(CompileOptions);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionAppOSInfo, kUnit)
    KIVO_PROP_FIELD(Architecture);
    KIVO_PROP_FIELD(Platform);
    KIVO_PROP_FIELD(Build);
    KIVO_PROP_FIELD(Major);
    KIVO_PROP_FIELD(Minor);
    KIVO_PROP_FIELD(Name);
    KIVO_PROP_FIELD(ServicePackMajor);
    KIVO_PROP_FIELD(ServicePackMinor);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionAppPathInfo, kUnit)
    KIVO_PROP_FIELD(HomePath);
    KIVO_PROP_FIELD(TempPath);
    KIVO_PROP_FIELD(CachePath);
    KIVO_PROP_FIELD(DocumentsPath);
    KIVO_PROP_FIELD(DownloadsPath);
    KIVO_PROP_FIELD(LibraryPath);
    KIVO_PROP_FIELD(SharedDocumentsPath);
    KIVO_PROP_FIELD(SharedDownloadsPath);
    KIVO_PROP_FIELD(PublicPath);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVSSessionAppTimeInfo, kUnit)
    KIVO_PROP_FIELD(ISO8601True);
    KIVO_PROP_FIELD(ISO8601False);
    KIVO_PROP_FIELD(TZAbbreviation);
    KIVO_PROP_FIELD(TZDisplayName);
    KIVO_PROP_FIELD(TZID);
    KIVO_PROP_FIELD(TZUtcOffset);
    KIVO_PROP_FIELD(TZHasDST);
    KIVO_PROP_FIELD(TZIsStandard);
    KIVO_PROP_FIELD(TZIsAmbiguous);
    KIVO_PROP_FIELD(TZIsDaylight);
    KIVO_PROP_FIELD(TZIsInvalid);
KIVO_END_CLASS

// [SECTION] Base: writing and reading the record's entry

TNVSSessionInfoBase::TNVSSessionInfoBase(bool) {}

void TNVSSessionInfoBase::WriteToStream(TMemoryStream* AStream) {
    try {
        // Without clearing, the tail of a longer earlier record would remain behind the new JSON
        // when a stream is used again.
        AStream->Clear();
        TTMSFNCPersistence::SaveSettingsToStream(this, AStream);
        AStream->SetPosition(0);
        // Set last, so the flag is true only when saving and rewinding both went through. After a
        // failure the stream may hold part of a record, so check Saved before using it.
        FSaved = true;
    } catch (const std::exception&) {
        FSaved = false;
    }
}

void TNVSSessionInfoBase::ReadFromStream(TStream* AStream) {
    try {
        AStream->SetPosition(0);
        TTMSFNCPersistence::LoadSettingsFromStream(this, AStream);
        FReloaded = true;
        FSaved = true;
    } catch (const std::exception&) {
        // Cleared explicitly, because an earlier successful read of the same record may have set
        // it.
        FReloaded = false;
        FSaved = true;
    }
}

// [SECTION] The records

TNVSSessionAppInfo::TNVSSessionAppInfo(bool AOnline) : TNVSSessionInfoBase(AOnline) {
    // During construction the virtual call reaches this class's own CollectInfo; an override in a
    // class derived from this one would not run. The same holds for the other records.
    if (AOnline) CollectInfo();
}

// A placeholder: a live TNVSSession puts its application name here right after creating its
// records.
void TNVSSessionAppInfo::CollectInfo() { AppName = "not set"; }

// The lists are created in both modes, so the getters never return null and an offline record has
// lists ready to be filled. CollectInfo needs them, so it runs after the initializers.
TNVSSessionAppBuildInfo::TNVSSessionAppBuildInfo(bool AOnline)
    : TNVSSessionInfoBase(AOnline), FSysDefined(new TStringList), FCompileDefined(new TStringList), FCompileOptions(new TStringList) {
    if (AOnline) CollectInfo();
}

TNVSSessionAppBuildInfo::~TNVSSessionAppBuildInfo() {
    delete FSysDefined;
    delete FCompileDefined;
    delete FCompileOptions;
}

// What this build was made with; fixed when the program is compiled.
void TNVSSessionAppBuildInfo::CollectInfo() {
#if defined(__clang__)
    // Clang is tested first because it defines __GNUC__ too and would otherwise be reported with
    // the GCC version it claims to match.
    CompilerVer = Format("%d.%d.%d", __clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
    CompilerVer = Format("%d.%d.%d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
    CompilerVer = "0";
#endif

#ifdef NDEBUG
    // NDEBUG also decides the assertions entry below, so RELEASE and "C+ : Assertions" never
    // appear together. Entries are appended without clearing the lists, so collect once per
    // record.
    FSysDefined->Add("RELEASE");
#else
    FSysDefined->Add("DEBUG");
#endif
#ifdef __linux__
    FSysDefined->Add("LINUX");
#endif
#if defined(__x86_64__)
    // On a processor other than these three, no CPU entry is added.
    FSysDefined->Add("CPUX64");
#elif defined(__aarch64__)
    FSysDefined->Add("CPUARM64");
#elif defined(__i386__)
    FSysDefined->Add("CPUX86");
#endif

#ifdef QT_WIDGETS_LIB
    FCompileDefined->Add("QT_WIDGETS_LIB");
#endif
#if defined(__SANITIZE_ADDRESS__)
    FCompileDefined->Add("ASAN");
#endif
#if defined(__SANITIZE_THREAD__)
    FCompileDefined->Add("TSAN");
#endif

#ifdef __OPTIMIZE__
    // GCC and Clang define __OPTIMIZE__ from -O1 upwards, so a plain -O0 build lacks this entry.
    FCompileOptions->Add("O+ : Optimization");
#endif
#ifndef NDEBUG
    FCompileOptions->Add("C+ : Assertions");
#endif
#ifdef __EXCEPTIONS
    FCompileOptions->Add("X+ : Exceptions");
#endif
    // Takes the two year digits from the standard's date: 201703 / 100 = 2017, and 2017 % 100 =
    // 17, which gives "std=c++17".
    FCompileOptions->Add(Format("std=c++%ld : Language standard", (__cplusplus / 100) % 100));
}

TNVSSessionAppOSInfo::TNVSSessionAppOSInfo(bool AOnline) : TNVSSessionInfoBase(AOnline) {
    if (AOnline) CollectInfo();
}

std::string TNVSSessionAppOSInfo::ArchitectureName(TOSArchitecture AArchitecture) {
    // With no default branch, the compiler can warn when a new enumerator is left out; such a
    // value gets the text after the switch.
    switch (AArchitecture) {
        case arIntelX86: return "X86";
        case arIntelX64: return "X64";
        case arARM32: return "Arm32";
        case arARM64: return "Arm64";
    }
    return "Unknown Architecture";
}

std::string TNVSSessionAppOSInfo::PlatformName(TOSPlatform APlatform) {
    switch (APlatform) {
        case pfWindows: return "Windows";
        case pfMacOS: return "MacOS";
        case pfiOS: return "IOS";
        case pfAndroid: return "Android";
        case pfWinRT: return "WinRT";
        case pfLinux: return "Linux";
    }
    return "Unknow Platform";
}

void TNVSSessionAppOSInfo::CollectInfo() {
    Build = TOSVersion::Build();
    Major = TOSVersion::Major();
    Minor = TOSVersion::Minor();
    Name = TOSVersion::Name();
    ServicePackMajor = TOSVersion::ServicePackMajor();
    ServicePackMinor = TOSVersion::ServicePackMinor();
    // Stored as words, so the JSON does not depend on the numeric order of the enumerations.
    Architecture = ArchitectureName(TOSVersion::Architecture());
    Platform = PlatformName(TOSVersion::Platform());
}

TNVSSessionAppPathInfo::TNVSSessionAppPathInfo(bool AOnline) : TNVSSessionInfoBase(AOnline) {
    if (AOnline) CollectInfo();
}

void TNVSSessionAppPathInfo::CollectInfo() {
    // The paths are a snapshot; a later change of the environment does not reach the record.
    HomePath = TPath::GetHomePath();
    TempPath = TPath::GetTempPath();
    CachePath = TPath::GetCachePath();
    DocumentsPath = TPath::GetDocumentsPath();
    DownloadsPath = TPath::GetDownloadsPath();
    LibraryPath = TPath::GetLibraryPath();
    SharedDocumentsPath = TPath::GetSharedDocumentsPath();
    SharedDownloadsPath = TPath::GetSharedDownloadsPath();
    PublicPath = TPath::GetPublicPath();
}

TNVSSessionAppTimeInfo::TNVSSessionAppTimeInfo(bool AOnline) : TNVSSessionInfoBase(AOnline) {
    if (AOnline) CollectInfo();
}

void TNVSSessionAppTimeInfo::CollectInfo() {
    TTimeZone& zone = TTimeZone::Local();
    // The local clock time is formatted once with each value of the flag, and the field names
    // carry that value. Now is read afresh for each field, so the values can lie a moment apart.
    ISO8601True = DateToISO8601(Now(), true);
    ISO8601False = DateToISO8601(Now(), false);
    TZAbbreviation = zone.GetAbbreviation(Now(), false);
    TZUtcOffset = zone.GetUtcOffset(Now()).ToString();
    TZID = zone.ID();
    TZDisplayName = zone.GetDisplayName(Now(), false);
    TZHasDST = zone.HasDST(Now());
    TZIsStandard = zone.IsStandardTime(Now());
    // An ambiguous time occurs twice, when clocks are set back; an invalid one is skipped, when
    // they are set forward.
    TZIsAmbiguous = zone.IsAmbiguousTime(Now());
    TZIsDaylight = zone.IsDaylightTime(Now());
    TZIsInvalid = zone.IsInvalidTime(Now());
}
