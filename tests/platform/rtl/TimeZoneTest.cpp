/*
 * Checks how local times are classified, given offsets and abbreviations, and converted to and
 * from universal time. A test first selects a zone with a ScopedTZ object and then asks
 * TTimeZone::Local for it, so that object must stay alive while the zone is used. Fixed dates in
 * 2024 around the Berlin clock changes cover the hour that is skipped and the hour that occurs
 * twice. The last test replaces the source of the current time, which is shared state and is reset
 * at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "TestSupport.h"
#include "rtl/DateUtils.h"
#include "rtl/TimeZone.h"

namespace {

// The year comes last so that it can default to 2024, the year whose transition dates the tables
// use.
TDateTime At(uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMin, uint16_t AYear = 2024) {
    return EncodeDateTime(AYear, AMonth, ADay, AHour, AMin, 0, 0);
}

}  // namespace

TEST(TimeZone, ClassifiesLocalTimesAroundTransitions) {
    ScopedTZ berlin("Europe/Berlin");
    const TTimeZone& tz = TTimeZone::Local();
    struct Case {
        const char* What;
        TDateTime Local;
        TLocalTimeType Type;
        int OffsetHours;        // standard reading
        int ForcedOffsetHours;  // daylight reading
        const char* Abbreviation;
    };
    // On 31 March clocks jump from 2:00 to 3:00, so 2:30 doesn't exist and takes the standard
    // offset. On 27 October they go back from 3:00 to 2:00, so 2:30 occurs twice, first as CEST
    // and then as CET.
    const Case cases[] = {
        {"winter", At(1, 15, 12, 0), lttStandard, 1, 1, "CET"},
        {"summer", At(7, 15, 12, 0), lttDaylight, 2, 2, "CEST"},
        {"just before the gap", At(3, 31, 1, 59), lttStandard, 1, 1, "CET"},
        {"in the gap", At(3, 31, 2, 30), lttInvalid, 1, 1, "CET"},
        {"after the gap", At(3, 31, 3, 0), lttDaylight, 2, 2, "CEST"},
        {"before the repeat", At(10, 27, 1, 59), lttDaylight, 2, 2, "CEST"},
        {"repeated hour", At(10, 27, 2, 30), lttAmbiguous, 1, 2, "CET"},
        {"after the repeat", At(10, 27, 3, 0), lttStandard, 1, 1, "CET"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tz.GetLocalTimeType(c.Local), c.Type) << c.What;
        EXPECT_EQ(tz.IsInvalidTime(c.Local), c.Type == lttInvalid) << c.What;
        EXPECT_EQ(tz.IsAmbiguousTime(c.Local), c.Type == lttAmbiguous) << c.What;
        EXPECT_EQ(tz.IsDaylightTime(c.Local), c.Type == lttDaylight) << c.What;
        // A repeated time reads as standard unless daylight is asked for, so it is both ambiguous
        // and standard.
        EXPECT_EQ(tz.IsStandardTime(c.Local), c.Type == lttStandard || c.Type == lttAmbiguous) << c.What;
        EXPECT_EQ(tz.GetUtcOffset(c.Local).TotalHours(), c.OffsetHours) << c.What;
        // The flag matters only for the repeated hour; a winter time keeps its offset of 1 even
        // when daylight is forced.
        EXPECT_EQ(tz.GetUtcOffset(c.Local, true).TotalHours(), c.ForcedOffsetHours) << c.What;
        EXPECT_EQ(tz.GetAbbreviation(c.Local), c.Abbreviation) << c.What;
    }
    EXPECT_TRUE(tz.IsDaylightTime(At(10, 27, 2, 30), true));
    EXPECT_EQ(tz.GetAbbreviation(At(10, 27, 2, 30), true), "CEST");
    EXPECT_EQ(tz.ID(), "Europe/Berlin");
    EXPECT_EQ(tz.GetDisplayName(At(7, 1, 0, 0)), "Europe/Berlin (CEST)");
    // Asked with a January date, so the answer concerns whether the zone has daylight time, not
    // whether it applies at that moment.
    EXPECT_TRUE(tz.HasDST(At(1, 1, 0, 0)));
}

TEST(TimeZone, ConvertsBetweenLocalAndUniversalTime) {
    ScopedTZ berlin("Europe/Berlin");
    const TTimeZone& tz = TTimeZone::Local();
    struct Case {
        TDateTime Local;
        bool ForceDaylight;
        TDateTime Utc;
    };
    // Universal time is local time minus the offset. The repeated 2:30 gives 1:30 with offset 1
    // and 0:30 with offset 2, and half past midnight on 1 January falls back into the previous
    // year.
    const Case cases[] = {
        {At(1, 15, 12, 0), false, At(1, 15, 11, 0)},
        {At(7, 15, 12, 0), false, At(7, 15, 10, 0)},
        {At(10, 27, 2, 30), false, At(10, 27, 1, 30)},  // second pass of the repeated hour
        {At(10, 27, 2, 30), true, At(10, 27, 0, 30)},   // first pass
        {At(1, 1, 0, 30), false, At(12, 31, 23, 30, 2023)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeToMSecs(tz.ToUniversalTime(c.Local, c.ForceDaylight)), DateTimeToMSecs(c.Utc))
            << FormatDateTime("yyyy-mm-dd hh:nn", c.Local);
    }
    // Every UTC instant maps to local time and back, across both transitions, to the millisecond.
    for (TDateTime utc = IncMilliSecond(At(3, 30, 23, 0), 123); utc < At(4, 1, 0, 0); utc = IncMinute(utc, 17)) {
        // A step of 17 minutes doesn't divide the hour, so the samples fall on varying minutes,
        // and the extra 123 ms would expose a conversion that drops milliseconds.
        const TDateTime local = tz.ToLocalTime(utc);
        EXPECT_EQ(DateTimeToMSecs(tz.ToUniversalTime(local)), DateTimeToMSecs(utc));
    }
    // Two instants an hour apart share one local time: 0:30 + 2 h and 1:30 + 1 h are both 2:30.
    EXPECT_EQ(DateTimeToMSecs(tz.ToLocalTime(At(10, 27, 0, 30))), DateTimeToMSecs(At(10, 27, 2, 30)));
    EXPECT_EQ(DateTimeToMSecs(tz.ToLocalTime(At(10, 27, 1, 30))), DateTimeToMSecs(At(10, 27, 2, 30)));
}

TEST(TimeZone, OtherZonesAndTheSpanText) {
    struct Case {
        const char* Zone;
        const char* OffsetText;
        const char* Id;
        bool HasDst;
    };
    // The offsets are those of 15 January, when Sydney has daylight time, hence 11 hours. The ID
    // leaves out a leading colon and the zoneinfo directory.
    const Case cases[] = {
        {"Asia/Kolkata", "05:30:00", "Asia/Kolkata", false},
        {"America/New_York", "-05:00:00", "America/New_York", true},
        {"UTC", "00:00:00", "UTC", false},
        {":Europe/Helsinki", "02:00:00", "Europe/Helsinki", true},
        {"/usr/share/zoneinfo/Australia/Sydney", "11:00:00", "Australia/Sydney", true},
    };
    for (const auto& c : cases) {
        ScopedTZ zone(c.Zone);
        const TTimeZone& tz = TTimeZone::Local();
        EXPECT_EQ(tz.GetUtcOffset(At(1, 15, 12, 0)).ToString(), c.OffsetText) << c.Zone;
        EXPECT_EQ(tz.ID(), c.Id) << c.Zone;
        EXPECT_EQ(tz.HasDST(At(6, 1, 0, 0)), c.HasDst) << c.Zone;
    }
    // Five ticks print as 0.0000005 s, so a tick is 100 ns. Days and fractions appear here because
    // they are not zero.
    EXPECT_EQ(TTimeSpan{TTimeSpan::TicksPerDay + 3 * TTimeSpan::TicksPerHour + 5}.ToString(), "1.03:00:00.0000005");
    // The sign is written once for the whole span: minus 2.5 hours is "-02:30:00".
    EXPECT_EQ(TTimeSpan{-(2 * TTimeSpan::TicksPerHour + 30 * TTimeSpan::TicksPerMinute)}.ToString(), "-02:30:00");
}

TEST(TimeZone, CurrentMomentFollowsTheClock) {
    ScopedTZ berlin("Europe/Berlin");
    // Fixes the current time at noon on 1 July, so the properties without a date argument give
    // summer values whenever the test runs.
    SetNowProvider([] { return At(7, 1, 12, 0); });
    EXPECT_EQ(TTimeZone::Local().Abbreviation(), "CEST");
    EXPECT_EQ(TTimeZone::Local().UtcOffset().ToString(), "02:00:00");
    EXPECT_EQ(TTimeZone::Local().DisplayName(), "Europe/Berlin (CEST)");
    // The provider outlives this test, so it is removed to keep the fixed time from reaching later
    // ones.
    SetNowProvider(nullptr);
}
