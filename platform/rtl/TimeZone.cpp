/*
 * Answers time-zone questions by asking localtime_r for the offset at a UTC instant and searching
 * backwards from there for local times. A local time goes through Resolve, which finds the zero,
 * one or two instants that show it; ZoneFor picks one of them, and the offset, abbreviation and
 * UTC conversion follow from that choice. A UTC time needs no search and goes straight to ZoneAt.
 * ZoneAt is virtual, so a subclass can supply other rules to the same arithmetic.
 */
#include "rtl/TimeZone.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "rtl/DateUtils.h"

namespace {

// 25569 is the number of days from day zero of TDateTime, 1899-12-30, to 1970-01-01.
constexpr int64_t kUnixEpochMs = 25569LL * MSecsPerDay;

// Counts milliseconds from 1970 on the value's own clock; no zone offset is applied, so a UTC
// value can be passed as well.
int64_t LocalMsOf(TDateTime AValue) { return DateTimeToMSecs(AValue) - kUnixEpochMs; }

// Rounds down where plain division rounds towards zero, so times before 1970 land in the right
// second: -1500 / 1000 gives -1 with a remainder, and the correction makes it -2.
int64_t FloorDiv(int64_t A, int64_t B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }

// The zone name after ".../zoneinfo/", or the text itself.
std::string AfterZoneInfo(const std::string& APath) {
    const size_t p = APath.find("zoneinfo/");
    return p == std::string::npos ? APath : APath.substr(p + 9);
}

}  // namespace

std::string TTimeSpan::ToString() const {
    const int64_t a = Ticks < 0 ? -Ticks : Ticks;
    const int64_t days = a / TicksPerDay;
    // Seven digits hold a whole second of ticks: 15,000,000 ticks leave 5,000,000 here and print
    // as "00:00:01.5000000".
    const int64_t frac = a % TicksPerSecond;
    std::string s = Ticks < 0 ? "-" : "";
    if (days) s += std::to_string(days) + ".";
    s += Format("%02d:%02d:%02d", static_cast<int>(a / TicksPerHour % 24), static_cast<int>(a / TicksPerMinute % 60),
                static_cast<int>(a / TicksPerSecond % 60));
    if (frac) s += Format(".%07lld", static_cast<long long>(frac));
    return s;
}

TTimeZone& TTimeZone::Local() {
    static TTimeZone local;
    return local;
}

std::string TTimeZone::ID() const {
    if (const char* tz = std::getenv("TZ")) {
        std::string s = tz;
        if (s.empty()) return "UTC";  // the C library reads an empty TZ as UTC
        // POSIX lets a leading colon mark an implementation-defined TZ value; it is not part of
        // the name.
        if (s[0] == ':') s.erase(0, 1);
        return AfterZoneInfo(s);
    }
    std::ifstream f("/etc/timezone");
    std::string line;
    if (f && std::getline(f, line) && !Trim(line).empty()) return Trim(line);
    char buf[512];
    const ssize_t n = ::readlink("/etc/localtime", buf, sizeof buf - 1);
    // readlink does not terminate the buffer, so the length has to come from its result.
    if (n > 0) return AfterZoneInfo(std::string(buf, static_cast<size_t>(n)));
    return "";
}

TTimeZone::TZoneAt TTimeZone::ZoneAt(int64_t AUnixSeconds) const {
    const time_t t = static_cast<time_t>(AUnixSeconds);
    tm local{};
    TZoneAt z;
    // On failure the default answer stands: offset 0, no abbreviation, no daylight time.
    if (!localtime_r(&t, &local)) return z;
    z.Offset = local.tm_gmtoff;
    z.Abbreviation = local.tm_zone ? local.tm_zone : "";
    z.Daylight = local.tm_isdst > 0;
    return z;
}

// Tries each candidate offset and keeps the instants at which that offset is really in force. Take
// a zone going from +1 to +2 at 01:00 UTC: local 02:30 gives 01:30 UTC, where +2 already holds,
// and 00:30 UTC, where +1 still holds, so neither matches and Count is 0. On the way back at 01:00
// UTC both match, and Count is 2.
TTimeZone::TResolved TTimeZone::Resolve(int64_t ALocalSeconds) const {
    // Offsets never differ by a day, and rules do not change twice within a day: the offsets in
    // force a day either side are the only candidates.
    std::vector<int64_t> offsets;
    for (int64_t shift : {-86400LL, 0LL, 86400LL}) offsets.push_back(ZoneAt(ALocalSeconds + shift).Offset);
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<int64_t> instants;
    for (int64_t o : offsets)
        if (ZoneAt(ALocalSeconds - o).Offset == o) instants.push_back(ALocalSeconds - o);
    std::sort(instants.begin(), instants.end());
    TResolved r;
    r.Count = static_cast<int>(std::min<size_t>(instants.size(), 2));
    if (!instants.empty()) {
        r.Instant[0] = instants.front();
        r.Instant[1] = instants.back();
    }
    // In a gap, the instant at the largest offset still lies before the change.
    r.GapInstant = ALocalSeconds - offsets.back();
    return r;
}

TTimeZone::TZoneAt TTimeZone::ZoneFor(TDateTime ADateTime, bool AForceDaylight) const {
    const TResolved r = Resolve(FloorDiv(LocalMsOf(ADateTime), 1000));
    if (r.Count == 0) return ZoneAt(r.GapInstant);
    // The first pass of a repeated hour is the daylight one.
    return ZoneAt(r.Count == 2 && !AForceDaylight ? r.Instant[1] : r.Instant[0]);
}

TTimeSpan TTimeZone::GetUtcOffset(TDateTime ADateTime, bool AForceDaylight) const {
    return TTimeSpan::FromSeconds(ZoneFor(ADateTime, AForceDaylight).Offset);
}

std::string TTimeZone::GetAbbreviation(TDateTime ADateTime, bool AForceDaylight) const {
    return ZoneFor(ADateTime, AForceDaylight).Abbreviation;
}

std::string TTimeZone::GetDisplayName(TDateTime ADateTime, bool AForceDaylight) const {
    const std::string abbr = GetAbbreviation(ADateTime, AForceDaylight);
    const std::string id = ID();
    if (id.empty() || id == abbr) return abbr;
    return id + " (" + abbr + ")";
}

TLocalTimeType TTimeZone::GetLocalTimeType(TDateTime ADateTime) const {
    const TResolved r = Resolve(FloorDiv(LocalMsOf(ADateTime), 1000));
    if (r.Count == 0) return lttInvalid;
    if (r.Count == 2) return lttAmbiguous;
    return ZoneAt(r.Instant[0]).Daylight ? lttDaylight : lttStandard;
}

// A skipped time is neither standard nor daylight time, so this and IsDaylightTime can both be
// false.
bool TTimeZone::IsStandardTime(TDateTime ADateTime, bool AForceDaylight) const {
    const TLocalTimeType t = GetLocalTimeType(ADateTime);
    return t == lttStandard || (t == lttAmbiguous && !AForceDaylight);
}

bool TTimeZone::IsDaylightTime(TDateTime ADateTime, bool AForceDaylight) const {
    const TLocalTimeType t = GetLocalTimeType(ADateTime);
    return t == lttDaylight || (t == lttAmbiguous && AForceDaylight);
}

bool TTimeZone::HasDST(TDateTime ADateTime) const {
    const int year = YearOf(ADateTime);
    // Probes noon on the 15th of each month, with that reading taken as if it were UTC.
    for (int month = 1; month <= 12; ++month) {
        const int64_t noon = FloorDiv(LocalMsOf(EncodeDateTime(static_cast<uint16_t>(year), static_cast<uint16_t>(month),
                                                               15, 12, 0, 0, 0)),
                                      1000);
        if (ZoneAt(noon).Daylight) return true;
    }
    return false;
}

TDateTime TTimeZone::ToUniversalTime(TDateTime ADateTime, bool AForceDaylight) const {
    // Works in milliseconds so that the fraction of a second survives. A skipped time uses the
    // offset before the gap: 02:30 in a change from +1 to +2 becomes 01:30 UTC, which ToLocalTime
    // turns into 03:30.
    const int64_t localMs = LocalMsOf(ADateTime);
    return MSecsToDateTime(localMs - ZoneFor(ADateTime, AForceDaylight).Offset * 1000 + kUnixEpochMs);
}

TDateTime TTimeZone::ToLocalTime(TDateTime AUtcDateTime) const {
    const int64_t utcMs = LocalMsOf(AUtcDateTime);
    return MSecsToDateTime(utcMs + ZoneAt(FloorDiv(utcMs, 1000)).Offset * 1000 + kUnixEpochMs);
}

TTimeSpan TTimeZone::UtcOffset() const { return GetUtcOffset(Now()); }
std::string TTimeZone::Abbreviation() const { return GetAbbreviation(Now()); }
std::string TTimeZone::DisplayName() const { return GetDisplayName(Now()); }
