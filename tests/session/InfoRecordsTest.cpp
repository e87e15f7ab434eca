// Information records: keys, Linux values, time zones, and the Saved/Reloaded flags.
#include <ctime>
#include <memory>

#include "SessionFixture.h"
#include "rtl/TimeZone.h"
#include "session/VCL.NV.SupportSession.h"

namespace {

// A record whose writing fails, to see the flags after a failed write.
class TFailingInfo : public TNVSSessionAppInfo {
    KIVO_CLASS(TFailingInfo, TNVSSessionAppInfo)
public:
    TFailingInfo() : TNVSSessionAppInfo(false) {}
};

// Sets TZ for one test and restores it.
class TZoneScope {
public:
    // The old value is copied into FOld before setenv, because the pointer from getenv may not
    // survive a change of the variable. tzset makes the C library take up the new zone at once.
    explicit TZoneScope(const char* AZone) {
        const char* old = std::getenv("TZ");
        FHad = old != nullptr;
        if (old) FOld = old;
        setenv("TZ", AZone, 1);
        tzset();
    }
    // FHad keeps a variable that was unset apart from one that was set but empty; the C library
    // treats the two differently, so each has to come back as it was.
    ~TZoneScope() {
        if (FHad)
            setenv("TZ", FOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string FOld;
    bool FHad = false;
};

}  // namespace

// The getter of Broken throws, so writing this record fails as soon as that property is reached.
KIVO_BEGIN_CLASS(TFailingInfo, "Tests.Session")
    c.ReadOnly("Broken", [](const TFailingInfo&) -> std::string { throw EInvalidOperation("cannot read"); });
KIVO_END_CLASS

using InfoRecords = SessionFixture;

TEST_F(InfoRecords, EveryRecordHasItsKeysAndEntryName) {
    struct {
        std::unique_ptr<TNVSSessionInfoBase> Record;
        const char* Entry;
        std::vector<std::string> Keys;
    } cases[] = {
        {std::make_unique<TNVSSessionAppInfo>(), "appinfo.json", {"$type", "AppName", "AppPath", "WorkDir"}},
        {std::make_unique<TNVSSessionAppBuildInfo>(), "buildinfo.json", {"$type", "CompileDefined", "CompileOptions", "CompilerVer", "SysDefined"}},
        {std::make_unique<TNVSSessionAppOSInfo>(), "osinfo.json",
         {"$type", "Architecture", "Build", "Major", "Minor", "Name", "Platform", "ServicePackMajor", "ServicePackMinor"}},
        {std::make_unique<TNVSSessionAppPathInfo>(), "pathinfo.json",
         {"$type", "CachePath", "DocumentsPath", "DownloadsPath", "HomePath", "LibraryPath", "PublicPath", "SharedDocumentsPath",
          "SharedDownloadsPath", "TempPath"}},
        {std::make_unique<TNVSSessionAppTimeInfo>(), "timeinfo.json",
         {"$type", "ISO8601False", "ISO8601True", "TZAbbreviation", "TZDisplayName", "TZHasDST", "TZID", "TZIsAmbiguous",
          "TZIsDaylight", "TZIsInvalid", "TZIsStandard", "TZUtcOffset"}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.Record->InfoFileName(), c.Entry);
        // The lists are complete: a property added to or dropped from a record fails here.
        EXPECT_EQ(Keys(Json(c.Record.get())), c.Keys) << c.Entry;
        EXPECT_FALSE(c.Record->Saved());
        EXPECT_FALSE(c.Record->Reloaded());
    }
}

TEST_F(InfoRecords, ArchitectureAndPlatformNames) {
    // The value 42 lies outside the named constants and has to reach the fallback text, which is
    // compared letter for letter, as in the platform table below.
    const std::pair<TOSArchitecture, const char*> architectures[] = {
        {arIntelX86, "X86"}, {arIntelX64, "X64"}, {arARM32, "Arm32"}, {arARM64, "Arm64"},
        {static_cast<TOSArchitecture>(42), "Unknown Architecture"}};
    for (auto& [a, name] : architectures) EXPECT_EQ(TNVSSessionAppOSInfo::ArchitectureName(a), name);
    const std::pair<TOSPlatform, const char*> platforms[] = {
        {pfWindows, "Windows"}, {pfMacOS, "MacOS"}, {pfiOS, "IOS"}, {pfAndroid, "Android"}, {pfWinRT, "WinRT"},
        {pfLinux, "Linux"}, {static_cast<TOSPlatform>(42), "Unknow Platform"}};
    for (auto& [p, name] : platforms) EXPECT_EQ(TNVSSessionAppOSInfo::PlatformName(p), name);
}

TEST_F(InfoRecords, LiveRecordsDescribeThisMachine) {
    TNVSSessionAppOSInfo os(true);
    EXPECT_EQ(os.Platform, "Linux");
#if defined(__x86_64__)
    EXPECT_EQ(os.Architecture, "X64");
#endif
    EXPECT_EQ(os.Major, TOSVersion::Major());
    EXPECT_EQ(os.Minor, TOSVersion::Minor()) << "the minor version, not the major one";
    EXPECT_FALSE(os.Name.empty());

    TNVSSessionAppPathInfo paths(true);
    EXPECT_EQ(paths.TempPath, TPath::GetTempPath());
    EXPECT_EQ(paths.TempPath.back(), '/');
    EXPECT_EQ(paths.LibraryPath, TPath::GetLibraryPath());
    EXPECT_EQ(paths.HomePath, TPath::GetHomePath());

    TNVSSessionAppInfo app(true);
    // Even a live record holds these placeholders; the application's name and paths are not
    // detected.
    EXPECT_EQ(app.AppName, "not set");
    EXPECT_EQ(app.AppPath, "");
    EXPECT_EQ(app.WorkDir, "");

    TNVSSessionAppBuildInfo build(true);
    EXPECT_FALSE(build.CompilerVer.empty());
    EXPECT_GT(build.CompileOptions()->Count(), 0);
    EXPECT_TRUE(build.SysDefined()->Contains("LINUX"));
}

TEST_F(InfoRecords, TimeZoneRecordFollowsTheZone) {
    // POSIX zone texts count hours west of Greenwich, so the sign flips: "XXX-2" lies two hours
    // ahead of UTC and "YYY+5" five hours behind.
    const struct {
        const char* Zone;
        const char* Offset;
        const char* Suffix;
    } cases[] = {{"XXX-2", "02:00:00", "+02:00"}, {"YYY+5", "-05:00:00", "-05:00"}, {"UTC0", "00:00:00", "Z"}};
    // The 42 milliseconds check the padding to three digits, ".042".
    FreezeClock(EncodeDateTime(2024, 3, 5, 14, 7, 9, 42));
    for (auto& c : cases) {
        // The zone has to be in place before the record is built, since the record takes its
        // values in the constructor.
        TZoneScope zone(c.Zone);
        TNVSSessionAppTimeInfo time(true);
        EXPECT_EQ(time.TZUtcOffset, c.Offset) << c.Zone;
        EXPECT_EQ(time.ISO8601True, "2024-03-05T14:07:09.042Z");
        // The clock digits are the same in both texts, 14:07:09.042: the time is not shifted by
        // the offset, and just the suffix follows the zone.
        EXPECT_EQ(time.ISO8601False, std::string("2024-03-05T14:07:09.042") + c.Suffix);
        EXPECT_FALSE(time.TZHasDST);
        EXPECT_TRUE(time.TZIsStandard);
        EXPECT_FALSE(time.TZIsDaylight || time.TZIsAmbiguous || time.TZIsInvalid);
    }
    // Summer time runs from the last Sunday in March to the last Sunday in October, so 1 July
    // falls inside it and the offset is 1 + 1 = 2 hours.
    TZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    FreezeClock(EncodeDateTime(2024, 7, 1, 12, 0, 0, 0));
    TNVSSessionAppTimeInfo summer(true);
    EXPECT_TRUE(summer.TZHasDST);
    EXPECT_TRUE(summer.TZIsDaylight);
    EXPECT_EQ(summer.TZUtcOffset, "02:00:00");
    EXPECT_EQ(summer.TZAbbreviation, "CEST");
}

TEST_F(InfoRecords, BuildListsAreRefilledNotAppended) {
    TNVSSessionAppBuildInfo written(true);
    TMemoryStream stream;
    written.WriteToStream(&stream);
    EXPECT_TRUE(written.Saved());
    // Writing leaves the stream rewound, ready for a reader.
    EXPECT_EQ(stream.Position(), 0);
    const std::string json(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    EXPECT_NE(json.find("\"CompileOptions\":[\"" + written.CompileOptions()->Strings(0) + "\""), std::string::npos);

    // With online true the lists are already filled when reading starts, so appending would give
    // each option twice. Both passes read the same stream, and nothing rewinds it between them.
    for (bool online : {false, true}) {
        TNVSSessionAppBuildInfo read(online);
        read.ReadFromStream(&stream);
        EXPECT_TRUE(read.Reloaded());
        EXPECT_TRUE(read.Saved());
        EXPECT_EQ(read.CompileOptions()->ToStringArray(), written.CompileOptions()->ToStringArray());
        EXPECT_EQ(read.SysDefined()->ToStringArray(), written.SysDefined()->ToStringArray());
    }
}

TEST_F(InfoRecords, FlagsAfterFailedWritingAndReading) {
    RegisterClass(TFailingInfo::ClassInfo());
    TFailingInfo failing;
    TMemoryStream stream;
    stream.WriteBuffer("old", 3);
    // A failed write does not throw; callers learn of it from Saved alone.
    EXPECT_NO_THROW(failing.WriteToStream(&stream));
    EXPECT_FALSE(failing.Saved());

    TNVSSessionAppInfo app(false);
    // The text stops after the AppPath name, so AppName is read before the reader runs out of
    // input.
    TStringStream bad("{\"$type\":\"TNVSSessionAppInfo\",\"AppName\":\"read\",\"AppPath\":");
    // Reading does not start from the caller's position: AppName is found although the stream
    // stands inside the first name.
    bad.SetPosition(5);
    EXPECT_NO_THROW(app.ReadFromStream(&bad));
    // Saved is set even though reading failed, so it says nothing about a complete read; Reloaded
    // is the flag to test for that.
    EXPECT_TRUE(app.Saved());
    EXPECT_FALSE(app.Reloaded());
    EXPECT_EQ(app.AppName, "read") << "fields read before the failure keep their values";
}
