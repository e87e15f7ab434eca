// The local time zone, answered by the C library's zone rules (TZ, /etc/localtime).
#pragma once

#include <cstdint>
#include <string>

#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

// A signed duration in ticks of 100 ns.
struct TTimeSpan {
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

    int64_t Ticks = 0;

    static TTimeSpan FromSeconds(int64_t ASeconds) { return {ASeconds * TicksPerSecond}; }
    int Days() const { return static_cast<int>(Ticks / TicksPerDay); }
    int Hours() const { return static_cast<int>(Ticks / TicksPerHour % 24); }
    int Minutes() const { return static_cast<int>(Ticks / TicksPerMinute % 60); }
    int Seconds() const { return static_cast<int>(Ticks / TicksPerSecond % 60); }
    double TotalSeconds() const { return static_cast<double>(Ticks) / TicksPerSecond; }
    double TotalHours() const { return static_cast<double>(Ticks) / TicksPerHour; }
    bool operator==(const TTimeSpan&) const = default;
    // "[-][d.]hh:mm:ss[.fffffff]": the day count only for a day or more, the fraction only when not zero.
    std::string ToString() const;
};

// How a local wall-clock time relates to the zone's rules.
enum TLocalTimeType {
    lttStandard,   // standard time
    lttDaylight,   // daylight-saving time
    lttAmbiguous,  // the repeated hour when daylight-saving time ends: it happens twice
    lttInvalid     // the skipped hour when daylight-saving time starts: it never happens
};

// A time zone. Operations take local date-times unless they say otherwise. ForceDaylight picks the
// daylight-saving reading of an ambiguous local time (the standard one otherwise).
class TTimeZone {
public:
    virtual ~TTimeZone() = default;

    // The local zone; it follows TZ (after tzset) and the system's zone file at every call.
    static TTimeZone& Local();

    // "Europe/Berlin" from TZ, /etc/timezone or the /etc/localtime link; "" when none of them says.
    virtual std::string ID() const;
    // Offset from UTC at that local time (a skipped local time answers with the offset before the gap).
    TTimeSpan GetUtcOffset(TDateTime ADateTime, bool AForceDaylight = false) const;
    std::string GetAbbreviation(TDateTime ADateTime, bool AForceDaylight = false) const;   // "CEST"
    std::string GetDisplayName(TDateTime ADateTime, bool AForceDaylight = false) const;    // "Europe/Berlin (CEST)"
    TLocalTimeType GetLocalTimeType(TDateTime ADateTime) const;
    bool IsStandardTime(TDateTime ADateTime, bool AForceDaylight = false) const;
    bool IsDaylightTime(TDateTime ADateTime, bool AForceDaylight = false) const;
    bool IsAmbiguousTime(TDateTime ADateTime) const { return GetLocalTimeType(ADateTime) == lttAmbiguous; }
    bool IsInvalidTime(TDateTime ADateTime) const { return GetLocalTimeType(ADateTime) == lttInvalid; }
    // Whether the zone changes to daylight-saving time at some point of that date's year.
    bool HasDST(TDateTime ADateTime) const;
    TDateTime ToUniversalTime(TDateTime ADateTime, bool AForceDaylight = false) const;
    TDateTime ToLocalTime(TDateTime AUtcDateTime) const;

    // The same questions for the present moment.
    TTimeSpan UtcOffset() const;
    std::string Abbreviation() const;
    std::string DisplayName() const;

protected:
    // Offset in seconds (east positive), abbreviation and daylight flag at a UTC instant.
    struct TZoneAt {
        int64_t Offset = 0;
        std::string Abbreviation;
        bool Daylight = false;
    };
    virtual TZoneAt ZoneAt(int64_t AUnixSeconds) const;

private:
    // The UTC instant(s) that show the given local wall time; Count 0 for a skipped time.
    struct TResolved {
        int Count = 0;
        int64_t Instant[2] = {0, 0};  // earlier first
        int64_t GapInstant = 0;       // an instant just before a gap, for Count 0
    };
    TResolved Resolve(int64_t ALocalSeconds) const;
    TZoneAt ZoneFor(TDateTime ADateTime, bool AForceDaylight) const;
};
