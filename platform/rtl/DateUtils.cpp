// Index: [SECTION] civil calendar, clock, encode/decode, arithmetic, format settings,
// FormatDateTime, floats, ISO 8601 and Unix time.
#include "rtl/DateUtils.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "rtl/TimeZone.h"

namespace {

// [SECTION] civil calendar: day numbers relative to 30 December 1899

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from 1 March, so January and February belong to the year before and a leap
    // day falls at the very end of the year. The month table then needs no leap-year case.
    y -= m <= 2;
    // One era is 400 years, or 146097 days. Subtracting 399 first makes the division round down
    // for negative years, where plain integer division would round towards zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year. Five months from March hold 153 days (31, 30, 31, 30, 31), and
    // the integer division spreads them. For 1 January m becomes 10, so (153 * 10 + 2) / 5 gives
    // 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 1 March of year 0 to 1970-01-01. For 1970-01-01 the era is 4
    // and doe is 135080, so 584388 + 135080 - 719468 gives 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: it moves the origin back to 1 March of year 0, then peels off era,
// year of era and day of year, and turns the March-based month into a calendar month.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of doe so that a division by 365 finds the year. The last term
    // serves the era's final day, 146096: it gives 145999 / 365 = 399, where 146000 would give a
    // year 400 that the era does not have.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get that year back here.
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr int64_t kEpochShift = 25569;  // 1970-01-01 minus 1899-12-30 in days

struct TParts {
    int Year, Month, Day, Hour, Min, Sec, MSec;
};

// Breaks a date-time into calendar and clock fields by way of whole milliseconds, so all fields
// come from one rounding: a time less than half a millisecond before midnight becomes 00:00 of the
// next day, date included.
TParts Split(TDateTime AValue) {
    const int64_t ms = DateTimeToMSecs(AValue);
    int64_t days = ms / MSecsPerDay;
    int64_t rest = ms % MSecsPerDay;
    // Division rounds towards zero, so moments before the epoch leave a negative rest; borrowing a
    // day makes the time count forwards. For -1.25 the count is -64800000 ms, which becomes day -1
    // and 21600000 ms: 29 December 1899, 06:00.
    if (rest < 0) {
        rest += MSecsPerDay;
        --days;
    }
    TParts p{};
    CivilFromDays(days - kEpochShift, p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(rest / 3'600'000);
    p.Min = static_cast<int>(rest / 60'000 % 60);
    p.Sec = static_cast<int>(rest / 1000 % 60);
    p.MSec = static_cast<int>(rest % 1000);
    return p;
}

// [SECTION] clock

std::mutex gNowLock;
// Guarded by gNowLock. The atomic flag beside it lets Now skip the lock as long as no provider is
// set.
std::function<TDateTime()> gNowProvider;
std::atomic<bool> gHasNowProvider{false};

// The local zone's offset at a second, kept per thread for the last second asked: the C library
// converts under its lock, and a burst of log lines reads the clock thousands of times a second.
long LocalOffset(time_t ASecs) {
    // Being thread-local, the cache needs no lock. A hit requires the same second and the same TZ,
    // so a daylight-saving change is seen at the second it happens.
    struct TCache {
        time_t Secs = -1;
        long Offset = 0;
        bool HasZone = false;
        std::string Zone;  // TZ when the offset was read: tests change it
    };
    thread_local TCache cache;
    const char* zone = std::getenv("TZ");
    // HasZone tells an unset TZ from an empty one, because Zone is the empty string in both cases.
    if (ASecs == cache.Secs && (zone != nullptr) == cache.HasZone && (!zone || cache.Zone == zone)) return cache.Offset;
    tm local{};
    localtime_r(&ASecs, &local);
    cache.Secs = ASecs;
    // tm_gmtoff is in seconds east of UTC, so adding it to UTC seconds gives local ones.
    cache.Offset = local.tm_gmtoff;
    cache.HasZone = zone != nullptr;
    cache.Zone = zone ? zone : "";
    return cache.Offset;
}

TDateTime SystemNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t secs = ts.tv_sec;
    // Adds the offset while still in seconds, then scales to milliseconds and moves the origin
    // from 1970 to 30 December 1899. Microseconds and below are cut, not rounded.
    const int64_t localMs =
        (static_cast<int64_t>(secs) + LocalOffset(secs)) * 1000 + ts.tv_nsec / 1'000'000 + kEpochShift * MSecsPerDay;
    return MSecsToDateTime(localMs);
}

}  // namespace

// Returns local time from the provider if one is set, otherwise from the system clock. The acquire
// load pairs with the release store in SetNowProvider.
TDateTime Now() {
    if (!gHasNowProvider.load(std::memory_order_acquire)) return SystemNow();
    std::function<TDateTime()> provider;
    {
        // Copies the provider under the lock but calls it after the lock is released, so a
        // provider that itself calls Now or SetNowProvider does not block on gNowLock.
        std::lock_guard lock(gNowLock);
        provider = gNowProvider;
    }
    // The provider may have been cleared between the flag test and the lock, which leaves an empty
    // copy; the system clock answers then.
    return provider ? provider() : SystemNow();
}

// Date and Time each read the clock anew. Code that needs both halves of one moment should call
// Now once and split the result, or midnight may fall between the two readings.
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

// An empty function removes the provider and brings back the system clock. The flag is stored
// after the function and under the same lock, so the two agree whenever the lock is free.
void SetNowProvider(std::function<TDateTime()> AProvider) {
    std::lock_guard lock(gNowLock);
    gNowProvider = std::move(AProvider);
    gHasNowProvider.store(static_cast<bool>(gNowProvider), std::memory_order_release);
}

// [SECTION] encode and decode

bool IsLeapYear(int AYear) { return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0); }

// Returns 0 for a month outside 1 to 12, which also keeps the table index in range.
int DaysInAMonth(int AYear, int AMonth) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (AMonth < 1 || AMonth > 12) return 0;
    return AMonth == 2 && IsLeapYear(AYear) ? 29 : kDays[AMonth - 1];
}

// The month is tested before DaysInAMonth is asked, and years run from 1 to 9999, the range that
// four digits can write.
bool IsValidDate(int AYear, int AMonth, int ADay) {
    return AYear >= 1 && AYear <= 9999 && AMonth >= 1 && AMonth <= 12 && ADay >= 1 && ADay <= DaysInAMonth(AYear, AMonth);
}

// Hour 24 and second 60 are refused, so neither 24:00 nor a leap second can be encoded.
bool IsValidTime(int AHour, int AMin, int ASec, int AMSec) {
    return AHour >= 0 && AHour < 24 && AMin >= 0 && AMin < 60 && ASec >= 0 && ASec < 60 && AMSec >= 0 && AMSec < 1000;
}

// On failure AValue keeps its old value. 1970-01-01 encodes to 0 + 25569, and 1899-12-29 to -1.
bool TryEncodeDate(uint16_t AYear, uint16_t AMonth, uint16_t ADay, TDateTime& AValue) {
    if (!IsValidDate(AYear, AMonth, ADay)) return false;
    AValue = static_cast<double>(DaysFromCivil(AYear, AMonth, ADay) + kEpochShift);
    return true;
}

// Gives a fraction from 0 to just under 1: 06:00 is 21600000 ms of 86400000, or 0.25. AValue is
// left alone on failure.
bool TryEncodeTime(uint16_t AHour, uint16_t AMin, uint16_t ASec, uint16_t AMSec, TDateTime& AValue) {
    if (!IsValidTime(AHour, AMin, ASec, AMSec)) return false;
    AValue = static_cast<double>(((AHour * 60 + AMin) * 60 + ASec) * 1000 + AMSec) / MSecsPerDay;
    return true;
}

// Encodes both halves into locals first, so AValue changes only when both are valid. 1899-12-29
// 06:00 has date -1 and time 0.25, which combine to -1.25.
bool TryEncodeDateTime(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMin, uint16_t ASec,
                       uint16_t AMSec, TDateTime& AValue) {
    TDateTime date, time;
    if (!TryEncodeDate(AYear, AMonth, ADay, date) || !TryEncodeTime(AHour, AMin, ASec, AMSec, time)) return false;
    // Before 1899-12-30 the day counts backwards but the time of day still counts forwards.
    AValue = date < 0 ? date - time : date + time;
    return true;
}

TDateTime EncodeDate(uint16_t AYear, uint16_t AMonth, uint16_t ADay) {
    TDateTime v;
    if (!TryEncodeDate(AYear, AMonth, ADay, v)) throw EConvertError("Invalid argument to date encode");
    return v;
}

TDateTime EncodeTime(uint16_t AHour, uint16_t AMin, uint16_t ASec, uint16_t AMSec) {
    TDateTime v;
    if (!TryEncodeTime(AHour, AMin, ASec, AMSec, v)) throw EConvertError("Invalid argument to time encode");
    return v;
}

// Follows the same sign rule as TryEncodeDateTime, but an invalid part raises EConvertError with a
// message that names the date or the time; the date is checked first.
TDateTime EncodeDateTime(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMin,
                         uint16_t ASec, uint16_t AMSec) {
    const TDateTime date = EncodeDate(AYear, AMonth, ADay);
    const TDateTime time = EncodeTime(AHour, AMin, ASec, AMSec);
    return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime AValue, uint16_t& AYear, uint16_t& AMonth, uint16_t& ADay) {
    const TParts p = Split(AValue);
    AYear = static_cast<uint16_t>(p.Year);
    AMonth = static_cast<uint16_t>(p.Month);
    ADay = static_cast<uint16_t>(p.Day);
}

void DecodeTime(TDateTime AValue, uint16_t& AHour, uint16_t& AMin, uint16_t& ASec, uint16_t& AMSec) {
    const TParts p = Split(AValue);
    AHour = static_cast<uint16_t>(p.Hour);
    AMin = static_cast<uint16_t>(p.Min);
    ASec = static_cast<uint16_t>(p.Sec);
    AMSec = static_cast<uint16_t>(p.MSec);
}

// Both calls split the same value with the same rounding, so the date and the time agree even when
// the value rounds up to midnight.
void DecodeDateTime(TDateTime AValue, uint16_t& AYear, uint16_t& AMonth, uint16_t& ADay, uint16_t& AHour,
                    uint16_t& AMin, uint16_t& ASec, uint16_t& AMSec) {
    DecodeDate(AValue, AYear, AMonth, ADay);
    DecodeTime(AValue, AHour, AMin, ASec, AMSec);
}

int YearOf(TDateTime AValue) { return Split(AValue).Year; }
int MonthOf(TDateTime AValue) { return Split(AValue).Month; }
int DayOf(TDateTime AValue) { return Split(AValue).Day; }
int HourOf(TDateTime AValue) { return Split(AValue).Hour; }
int MinuteOf(TDateTime AValue) { return Split(AValue).Min; }
int SecondOf(TDateTime AValue) { return Split(AValue).Sec; }
int MilliSecondOf(TDateTime AValue) { return Split(AValue).MSec; }

// Returns 1 for Sunday up to 7 for Saturday, the numbering that the day-name arrays expect.
int DayOfWeek(TDateTime AValue) {
    // Subtracting 1 when the remainder is negative turns the truncating division into one that
    // rounds down, so a time of day before the epoch stays on its own day.
    const int64_t days = DateTimeToMSecs(AValue) / MSecsPerDay - (DateTimeToMSecs(AValue) % MSecsPerDay < 0);
    // 30 December 1899 was a Saturday.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

// Renumbers the week to 1 for Monday up to 7 for Sunday: Sunday goes from 1 to (1 + 5) % 7 + 1 =
// 7, and Monday from 2 to 1.
int DayOfTheWeek(TDateTime AValue) { return (DayOfWeek(AValue) + 5) % 7 + 1; }

// Goes through Split rather than cutting the fraction, so a value that rounds up to midnight
// yields the following day, in step with DecodeDate. A date in the year 0 or 10000 raises
// EConvertError.
TDateTime DateOf(TDateTime AValue) {
    const TParts p = Split(AValue);
    return EncodeDate(static_cast<uint16_t>(p.Year), static_cast<uint16_t>(p.Month), static_cast<uint16_t>(p.Day));
}

// The result counts forwards from midnight on either side of the epoch: both 1.25 and -1.25 give
// 0.25.
TDateTime TimeOf(TDateTime AValue) {
    const TParts p = Split(AValue);
    return EncodeTime(static_cast<uint16_t>(p.Hour), static_cast<uint16_t>(p.Min), static_cast<uint16_t>(p.Sec),
                      static_cast<uint16_t>(p.MSec));
}

// [SECTION] arithmetic

int64_t DateTimeToMSecs(TDateTime AValue) {
    const double v = AValue.Value;
    // The whole part carries the sign and the fraction is a forward time of day, so the two are
    // taken apart before scaling. For -1.25 this gives -86400000 + 21600000 = -64800000, a count
    // that can be added to and compared in a straight line.
    const double days = std::trunc(v);
    // Rounding can yield a full day of milliseconds; the sum below then simply lands on the next
    // midnight.
    const int64_t timeMs = std::llround(std::fabs(v - days) * static_cast<double>(MSecsPerDay));
    return static_cast<int64_t>(days) * MSecsPerDay + timeMs;
}

// Tells whether a value lies in the supported range after rounding to milliseconds. The coarse
// test is a negated conjunction, so a NaN fails it too.
bool IsValidDateTime(TDateTime AValue) {
    // The coarse test first keeps the conversion to milliseconds from overflowing.
    if (!(AValue.Value > MinDateTime - 1 && AValue.Value < MaxDateTime + 1)) return false;
    const int64_t ms = DateTimeToMSecs(AValue);
    // The upper bound is the midnight after the last supported day and is itself excluded, so a
    // value that rounds up to that midnight is refused.
    return ms >= static_cast<int64_t>(MinDateTime) * MSecsPerDay && ms < (static_cast<int64_t>(MaxDateTime) + 1) * MSecsPerDay;
}

// The inverse of DateTimeToMSecs. The remainder is made non-negative, then taken away from a
// negative day number: -64800000 becomes day -1 with a rest of 21600000, hence -1.25.
TDateTime MSecsToDateTime(int64_t AMSecs) {
    int64_t days = AMSecs / MSecsPerDay;
    int64_t rest = AMSecs % MSecsPerDay;
    if (rest < 0) {
        rest += MSecsPerDay;
        --days;
    }
    const double time = static_cast<double>(rest) / static_cast<double>(MSecsPerDay);
    return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

// Adds on the straight millisecond count, because adding to the double goes wrong before the
// epoch: -1.25 plus 12 hours must give -1.75 (29 December, 18:00), while -1.25 + 0.5 would be
// -0.75, the next day. The longer units up to a week come through here.
TDateTime IncMilliSecond(TDateTime AValue, int64_t ANumber) { return MSecsToDateTime(DateTimeToMSecs(AValue) + ANumber); }
TDateTime IncSecond(TDateTime AValue, int64_t ANumber) { return IncMilliSecond(AValue, ANumber * 1000); }
TDateTime IncMinute(TDateTime AValue, int64_t ANumber) { return IncMilliSecond(AValue, ANumber * 60'000); }
TDateTime IncHour(TDateTime AValue, int64_t ANumber) { return IncMilliSecond(AValue, ANumber * 3'600'000); }
TDateTime IncDay(TDateTime AValue, int ANumber) { return IncMilliSecond(AValue, ANumber * MSecsPerDay); }
TDateTime IncWeek(TDateTime AValue, int ANumber) { return IncDay(AValue, ANumber * 7); }

// Moves by calendar months and keeps the time of day. The day is cut to the length of the target
// month, so going forward and back need not return to the start: 31 January 2024 plus one month is
// 29 February, and minus one is 29 January.
TDateTime IncMonth(TDateTime AValue, int ANumber) {
    const TParts p = Split(AValue);
    // Months counted from year 0, with January as 0, so a division by 12 carries the year. January
    // 2024 is 24288; one month less is 24287, which is year 2023 with remainder 11, or December.
    int64_t months = static_cast<int64_t>(p.Year) * 12 + (p.Month - 1) + ANumber;
    const int year = static_cast<int>(months / 12);
    const int month = static_cast<int>(months % 12) + 1;
    const int day = std::min(p.Day, DaysInAMonth(year, month));
    return EncodeDateTime(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day),
                          static_cast<uint16_t>(p.Hour), static_cast<uint16_t>(p.Min), static_cast<uint16_t>(p.Sec),
                          static_cast<uint16_t>(p.MSec));
}

// The day limit in IncMonth applies here too: 29 February plus one year becomes 28 February.
TDateTime IncYear(TDateTime AValue, int ANumber) { return IncMonth(AValue, ANumber * 12); }

// The distance is absolute, so the order of the arguments does not matter. The functions below
// divide it and count completed units.
int64_t MilliSecondsBetween(TDateTime ANow, TDateTime AThen) {
    const int64_t d = DateTimeToMSecs(ANow) - DateTimeToMSecs(AThen);
    return d < 0 ? -d : d;
}
int64_t SecondsBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 1000; }
int64_t MinutesBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 60'000; }
int64_t HoursBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 3'600'000; }
// Counts full 24-hour spans, not calendar days: 23:00 to 01:00 on the next day is 0.
int64_t DaysBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / MSecsPerDay; }

// [SECTION] format settings

TFormatSettings TFormatSettings::Invariant() {
    // Fields not assigned here keep the defaults of TFormatSettings. The case of the letters does
    // not matter, since the formatter compares them in upper case.
    TFormatSettings s;
    s.ShortDateFormat = "MM/dd/yyyy";
    s.LongDateFormat = "dddd, dd mmmm yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    return s;
}

namespace {

// Turns a C library strftime format into FormatDateTime tokens; the separators between the date
// (or time) fields become '/' (or ':') and are reported, so that the settings can carry them.
std::string FromStrftime(const char* AFormat, char& ASeparator, bool ADate) {
    std::string out;
    bool sepSeen = false;
    for (const char* p = AFormat; *p; ++p) {
        if (*p != '%') {
            const bool isSep = !std::isalnum(static_cast<unsigned char>(*p)) && *p != ' ' && *p != ',';
            if (isSep) {
                // The first separator found is the one reported. \"%d.%m.%Y\" gives \"dd/mm/yyyy\"
                // with '.', and the formatter later prints the '.' in place of each '/'. A
                // different separator further on is copied as it stands.
                if (!sepSeen) ASeparator = *p;
                sepSeen = true;
                out += *p == ASeparator ? (ADate ? '/' : ':') : *p;
            } else {
                // Letters, digits, blanks and commas are quoted, so that the formatter prints them
                // and does not take a letter for a token.
                out += '"';
                out += *p;
                out += '"';
            }
            continue;
        }
        // Steps over the '%' and then over flags and the E and O modifiers, which have no matching
        // token: %Od gives the same result as %d.
        ++p;
        while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#') ++p;
        switch (*p) {
            case 'd': out += "dd"; break;
            case 'e': out += "d"; break;
            case 'm': out += "mm"; break;
            case 'b': case 'h': out += "mmm"; break;
            case 'B': out += "mmmm"; break;
            case 'a': out += "ddd"; break;
            case 'A': out += "dddd"; break;
            case 'y': out += "yy"; break;
            case 'Y': case 'C': out += "yyyy"; break;
            case 'D': out += "mm/dd/yy"; ASeparator = '/'; sepSeen = true; break;
            // %F stands for dashes between the fields, so '-' is reported while the format carries
            // '/'.
            case 'F': out += "yyyy/mm/dd"; ASeparator = '-'; sepSeen = true; break;
            case 'H': case 'k': out += "hh"; break;
            // The same token as for 24-hour fields: the formatter switches to 12-hour output when
            // the format also holds an am/pm token.
            case 'I': case 'l': out += "hh"; break;
            case 'M': out += "nn"; break;
            case 'S': out += "ss"; break;
            case 'p': case 'P': out += "ampm"; break;
            case 'T': out += "hh:nn:ss"; ASeparator = ':'; sepSeen = true; break;
            case 'R': out += "hh:nn"; ASeparator = ':'; sepSeen = true; break;
            case 'r': out += "hh:nn:ss ampm"; ASeparator = ':'; sepSeen = true; break;
            // A TDateTime carries no zone, so a zone field produces no token.
            case 'Z': case 'z': break;
            case '%': out += "\"%\""; break;
            // A format that ends in a lone '%' stops here; going round the loop again would step
            // past the terminating zero.
            case '\0': return out;
            default: break;
        }
    }
    // Blanks left at the end by a dropped zone field.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

// Starts from the invariant settings and replaces what the user's locale supplies, so a locale
// that cannot be loaded still gives a complete set. newlocale builds a separate locale object and
// leaves the locale of the process unchanged.
TFormatSettings TFormatSettings::FromUserLocale() {
    TFormatSettings s = Invariant();
    locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) return s;
    // Copies each text into a std::string, because the C library's pointer need not stay valid
    // after freelocale.
    auto info = [loc](nl_item AItem) { return std::string(nl_langinfo_l(AItem, loc)); };
    const std::string radix = info(RADIXCHAR), thousands = info(THOUSEP);
    // The settings hold a single char, so a separator of several bytes, such as a no-break space
    // in UTF-8, is passed over and the default stays.
    if (radix.size() == 1) s.DecimalSeparator = radix[0];
    if (thousands.size() == 1) s.ThousandSeparator = thousands[0];
    // The two separators must differ, or numbers become ambiguous: with a decimal comma the
    // thousands separator becomes '.', otherwise ','.
    if (s.ThousandSeparator == s.DecimalSeparator) s.ThousandSeparator = s.DecimalSeparator == ',' ? '.' : ',';
    // The C and POSIX locales keep the invariant four-digit-year formats.
    const char* timeName = nullptr;
    // The order in which the C library itself looks: LC_ALL overrides LC_TIME, which overrides
    // LANG, and an empty variable counts as unset.
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* v = std::getenv(var); v && *v) {
            timeName = v;
            break;
        }
    const std::string name = timeName ? timeName : "C";
    // The rfind at position 0 is a prefix test, so \"C.UTF-8\" counts as plain as well.
    const bool plain = name == "POSIX" || name == "C" || name.rfind("C.", 0) == 0;
    const std::string dfmt = plain ? "" : info(D_FMT), tfmt = plain ? "" : info(T_FMT);
    if (!dfmt.empty()) s.ShortDateFormat = FromStrftime(dfmt.c_str(), s.DateSeparator, true);
    // ShortTimeFormat keeps its invariant form, but its ':' is printed as the separator found
    // here.
    if (!tfmt.empty()) s.LongTimeFormat = FromStrftime(tfmt.c_str(), s.TimeSeparator, false);
    const std::string codeset = info(CODESET);
    // Names are taken over from a UTF-8 locale only; in another encoding their bytes would not be
    // UTF-8, so the default names stay.
    if (codeset == "UTF-8") {
        static constexpr nl_item kMon[12] = {MON_1, MON_2, MON_3, MON_4, MON_5, MON_6,
                                             MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
        static constexpr nl_item kAbMon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                               ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
        // DAY_1 is Sunday, which matches the result of DayOfWeek less 1 as the index.
        static constexpr nl_item kDay[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
        static constexpr nl_item kAbDay[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
        for (int i = 0; i < 12; ++i) {
            s.LongMonthNames[i] = info(kMon[i]);
            s.ShortMonthNames[i] = info(kAbMon[i]);
        }
        for (int i = 0; i < 7; ++i) {
            s.LongDayNames[i] = info(kDay[i]);
            s.ShortDayNames[i] = info(kAbDay[i]);
        }
        const std::string am = info(AM_STR), pm = info(PM_STR);
        // Locales with a 24-hour clock often leave these texts empty, so the pair is replaced only
        // when both are there.
        if (!am.empty() && !pm.empty()) {
            s.TimeAMString = am;
            s.TimePMString = pm;
        }
    }
    freelocale(loc);
    return s;
}

// Built from the environment at start-up, so a static initialiser in another source file may run
// before it. The overloads without a settings argument read it without a lock: change it before
// other threads format or parse.
TFormatSettings FormatSettings = TFormatSettings::FromUserLocale();

// [SECTION] FormatDateTime

namespace {

// Pads with zeros to at least ADigits and does not cut: 7 with two digits gives \"07\", 123 with
// one digit gives \"123\".
void AppendNumber(std::string& AOut, int AValue, int ADigits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", ADigits, AValue);
    AOut += buf;
}

// APos must not lie beyond the end of AText, because the unsigned subtraction would wrap round.
bool StartsWithNoCase(std::string_view AText, size_t APos, std::string_view APrefix) {
    return AText.size() - APos >= APrefix.size() && SameText(AText.substr(APos, APrefix.size()), APrefix);
}

// Whether the format holds an am/pm token outside quotes, which makes hours 12-hour.
bool HasAmPm(std::string_view AFormat) {
    // Holds the open quote character, or 0 outside quotes. An unclosed quote hides the rest of the
    // format, just as Run prints that rest literally.
    char quote = 0;
    for (size_t i = 0; i < AFormat.size(); ++i) {
        const char c = AFormat[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (StartsWithNoCase(AFormat, i, "am/pm") || StartsWithNoCase(AFormat, i, "a/p") ||
            StartsWithNoCase(AFormat, i, "ampm"))
            return true;
    }
    return false;
}

// Interprets a format for one date-time that is already split. Run reads tokens from left to right
// and appends to the output; tokens that stand for a whole format from the settings re-enter it
// through Nested. The parts and settings are held by reference and must outlive the object.
class TDateFormatter {
public:
    TDateFormatter(const TParts& AParts, int ADayOfWeek, const TFormatSettings& ASettings)
        : P(AParts), Dow(ADayOfWeek), S(ASettings) {}

    void Run(std::string_view AFormat, std::string& AOut, int ADepth) {
        // Decided for the whole format before the first token, because the am/pm token usually
        // follows the hour. A nested format decides for itself.
        const bool twelve = HasAmPm(AFormat);
        char last = 0;  // the previous token's letter, for m after h
        size_t i = 0;
        while (i < AFormat.size()) {
            const char c = AFormat[i];
            const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (c == '"' || c == '\'') {
                // Quoted text is copied without its quotes; without a closing quote the rest of
                // the format is literal. It leaves the last letter alone, so m after hh\":\" still
                // means minutes.
                const size_t end = AFormat.find(c, i + 1);
                AOut.append(AFormat.substr(i + 1, (end == std::string_view::npos ? AFormat.size() : end) - i - 1));
                i = end == std::string_view::npos ? AFormat.size() : end + 1;
                continue;
            }
            if (u == 'A') {
                if (AmPm(AFormat, i, AOut)) continue;
                AOut += c;
                ++i;
                continue;
            }
            size_t n = 1;
            // Only these letters form runs whose length matters. The test for 0 is needed because
            // strchr also finds the terminating zero.
            if (std::strchr("YMDHNSZT", u) && u != 0)
                while (i + n < AFormat.size() && std::toupper(static_cast<unsigned char>(AFormat[i + n])) == u) ++n;
            i += n;
            switch (u) {
                case 'Y':
                    if (n <= 2) AppendNumber(AOut, P.Year % 100, 2);
                    else AppendNumber(AOut, P.Year, 4);
                    break;
                case 'M':
                    // m or mm straight after an hour token means minutes: in \"yyyy-mm-dd hh:mm\"
                    // the first mm is the month and the second the minutes. Three or more m remain
                    // a month name.
                    if (last == 'H' && n <= 2) {
                        AppendNumber(AOut, P.Min, static_cast<int>(n));
                    } else if (n <= 2) {
                        AppendNumber(AOut, P.Month, static_cast<int>(n));
                    } else {
                        AOut += n == 3 ? S.ShortMonthNames[P.Month - 1] : S.LongMonthNames[P.Month - 1];
                    }
                    break;
                case 'D':
                    if (n <= 2) AppendNumber(AOut, P.Day, static_cast<int>(n));
                    else if (n == 3) AOut += S.ShortDayNames[Dow - 1];
                    else if (n == 4) AOut += S.LongDayNames[Dow - 1];
                    else Nested(n == 5 ? S.ShortDateFormat : S.LongDateFormat, AOut, ADepth);
                    break;
                case 'H': {
                    int h = P.Hour;
                    // Hours 0 and 12 both show as 12, and 13 shows as 1.
                    if (twelve) h = h % 12 == 0 ? 12 : h % 12;
                    AppendNumber(AOut, h, n >= 2 ? 2 : 1);
                    break;
                }
                case 'N': AppendNumber(AOut, P.Min, n >= 2 ? 2 : 1); break;
                case 'S': AppendNumber(AOut, P.Sec, n >= 2 ? 2 : 1); break;
                case 'Z': AppendNumber(AOut, P.MSec, n >= 3 ? 3 : 1); break;
                case 'T': Nested(n == 1 ? S.ShortTimeFormat : S.LongTimeFormat, AOut, ADepth); break;
                // The short date, followed by the long time unless the time is exactly midnight.
                // Milliseconds count in that test even if the time format does not show them.
                case 'C':
                    Nested(S.ShortDateFormat, AOut, ADepth);
                    if (P.Hour || P.Min || P.Sec || P.MSec) {
                        AOut += ' ';
                        Nested(S.LongTimeFormat, AOut, ADepth);
                    }
                    break;
                // '/' and ':' stand for the separators of the settings, so a format that needs the
                // characters themselves must quote them.
                case '/': AOut += S.DateSeparator; break;
                case ':': AOut += S.TimeSeparator; break;
                default: AOut += c; break;
            }
            // Punctuation and digits leave the last letter as it was, which lets m see the h
            // across the ':' in \"hh:mm\".
            if (std::isalpha(static_cast<unsigned char>(u))) last = u;
        }
    }

private:
    // The outer format runs at depth 0 and nested ones at depths 1 and 2; a request from depth 2
    // adds nothing, which ends a format that names itself.
    void Nested(const std::string& AFormat, std::string& AOut, int ADepth) {
        if (ADepth < 2) Run(AFormat, AOut, ADepth + 1);  // settings may not refer to themselves endlessly
    }

    // Tries the am/pm tokens at AIndex and moves AIndex past the one that matches. If none does,
    // nothing changes and Run prints the 'a' as a plain letter.
    bool AmPm(std::string_view AFormat, size_t& AIndex, std::string& AOut) {
        const bool pm = P.Hour >= 12;
        if (StartsWithNoCase(AFormat, AIndex, "am/pm")) {
            // The text is cut from the format itself, so its case is kept: \"AM/PM\" gives \"PM\"
            // and \"am/pm\" gives \"pm\". The token \"ampm\" takes the texts of the settings
            // instead.
            const std::string_view token = AFormat.substr(AIndex + (pm ? 3 : 0), 2);
            AOut.append(token);
            AIndex += 5;
            return true;
        }
        if (StartsWithNoCase(AFormat, AIndex, "a/p")) {
            AOut += AFormat[AIndex + (pm ? 2 : 0)];
            AIndex += 3;
            return true;
        }
        if (StartsWithNoCase(AFormat, AIndex, "ampm")) {
            AOut += pm ? S.TimePMString : S.TimeAMString;
            AIndex += 4;
            return true;
        }
        return false;
    }

    const TParts& P;
    int Dow;
    const TFormatSettings& S;
};

}  // namespace

std::string FormatDateTime(std::string_view AFormat, TDateTime AValue, const TFormatSettings& ASettings) {
    const TParts parts = Split(AValue);
    std::string out;
    TDateFormatter f(parts, DayOfWeek(AValue), ASettings);
    // An empty format means \"c\", the short date with the long time.
    f.Run(AFormat.empty() ? std::string_view("c") : AFormat, out, 0);
    return out;
}

std::string FormatDateTime(std::string_view AFormat, TDateTime AValue) {
    return FormatDateTime(AFormat, AValue, FormatSettings);
}

std::string DateToStr(TDateTime AValue, const TFormatSettings& ASettings) {
    return FormatDateTime(ASettings.ShortDateFormat, AValue, ASettings);
}
std::string TimeToStr(TDateTime AValue, const TFormatSettings& ASettings) {
    return FormatDateTime(ASettings.LongTimeFormat, AValue, ASettings);
}
// Because of \"c\", a value at exactly midnight prints as a date alone.
std::string DateTimeToStr(TDateTime AValue, const TFormatSettings& ASettings) {
    return FormatDateTime("c", AValue, ASettings);
}

// [SECTION] floats

std::string FloatToStr(double AValue, const TFormatSettings& ASettings) {
    if (std::isnan(AValue)) return "NAN";
    if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
    // With 15 significant digits 0.1 + 0.2 prints as 0.3, so the text does not always read back to
    // the very same double.
    char buf[64];
    // to_chars ignores the C library locale, which the GUI toolkit may have switched.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::general, 15);
    std::string s(buf, ec == std::errc() ? end : buf);
    // The classic general form writes the exponent as "E20" / "E-7".
    const size_t e = s.find('e');
    // to_chars writes a sign and at least two exponent digits. \"1e+20\" becomes \"1E20\" and
    // \"1e-07\" becomes \"1E-7\".
    if (e != std::string::npos) {
        std::string exp = s.substr(e + 1);
        const bool negative = exp[0] == '-';
        if (exp[0] == '-' || exp[0] == '+') exp.erase(0, 1);
        while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
        s = s.substr(0, e) + "E" + (negative ? "-" : "") + exp;
    }
    if (ASettings.DecimalSeparator != '.')
        for (char& c : s)
            if (c == '.') c = ASettings.DecimalSeparator;
    return s;
}

std::string FloatToStr(double AValue) { return FloatToStr(AValue, FormatSettings); }

// Accepts a number that fills the whole text apart from surrounding blanks. On failure AValue is
// unchanged.
bool TryStrToFloat(std::string_view AText, double& AValue, const TFormatSettings& ASettings) {
    std::string s = Trim(AText);
    if (s.empty()) return false;
    if (ASettings.DecimalSeparator != '.') {
        // With another decimal separator a '.' is refused, because from_chars would take it for
        // the decimal point and \"1.234\" with a thousands dot would be read as a little over 1.
        if (s.find('.') != std::string::npos) return false;
        for (char& c : s)
            if (c == ASettings.DecimalSeparator) c = '.';
    }
    const char* b = s.data();
    // The plus is skipped only if no second sign follows; otherwise \"+-5\" would pass as -5.
    if (*b == '+' && s.size() > 1 && s[1] != '-' && s[1] != '+') ++b;  // from_chars takes no plus sign
    double v;
    auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
    // Fails on trailing text such as \"12abc\" and on a number outside the range of a double.
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    AValue = v;
    return true;
}

bool TryStrToFloat(std::string_view AText, double& AValue) { return TryStrToFloat(AText, AValue, FormatSettings); }

double StrToFloat(std::string_view AText, const TFormatSettings& ASettings) {
    double v;
    if (!TryStrToFloat(AText, v, ASettings))
        throw EConvertError("'" + std::string(AText) + "' is not a valid floating point value");
    return v;
}

double StrToFloat(std::string_view AText) { return StrToFloat(AText, FormatSettings); }

// [SECTION] ISO 8601 and Unix time

std::string DateToISO8601(TDateTime AValue, bool AInputIsUtc) {
    // The quotes keep '-' , 'T', ':' and '.' literal, and the invariant settings keep the result
    // the same for every user.
    std::string s = FormatDateTime("yyyy\"-\"mm\"-\"dd\"T\"hh\":\"nn\":\"ss\".\"zzz", AValue, TFormatSettings::Invariant());
    if (AInputIsUtc) return s + "Z";
    // The offset that holds at AValue itself, read as local time, so summer and winter dates can
    // get different ones. It is cut to whole minutes, the finest step the text has.
    const int64_t offset = TTimeZone::Local().GetUtcOffset(AValue).Ticks / TTimeSpan::TicksPerMinute;
    if (offset == 0) return s + "Z";
    // The sign is written separately, so the division works on a positive number: -90 gives
    // \"-01:30\".
    const int64_t a = offset < 0 ? -offset : offset;
    return s + Format("%c%02d:%02d", offset < 0 ? '-' : '+', static_cast<int>(a / 60), static_cast<int>(a % 60));
}

namespace {

// Reads exactly ACount digits at APos.
bool Digits(std::string_view AText, size_t& APos, size_t ACount, int& AValue) {
    // APos must not exceed the length, or the unsigned subtraction would wrap round. On failure
    // both APos and AValue stay as they were.
    if (AText.size() - APos < ACount) return false;
    int v = 0;
    for (size_t i = 0; i < ACount; ++i) {
        const char c = AText[APos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    APos += ACount;
    AValue = v;
    return true;
}

bool Accept(std::string_view AText, size_t& APos, char AChar) {
    if (APos < AText.size() && AText[APos] == AChar) {
        ++APos;
        return true;
    }
    return false;
}

}  // namespace

// Reads a date with an optional time and offset, in the form with separators or the compact one,
// such as \"20240131T0600\". AValue is written at the very end, so a failure leaves it alone.
bool TryISO8601ToDate(std::string_view AText, TDateTime& AValue, bool AReturnUtc) {
    const std::string text = Trim(AText);
    std::string_view t = text;
    size_t p = 0;
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    if (!Digits(t, p, 4, y)) return false;
    // The first '-' settles the form: if it is there, the second one is required too.
    const bool extended = Accept(t, p, '-');
    if (!Digits(t, p, 2, mo)) return false;
    if (extended && !Accept(t, p, '-')) return false;
    if (!Digits(t, p, 2, d)) return false;
    bool hasOffset = false;
    int offsetMinutes = 0;
    if (p < t.size() && (t[p] == 'T' || t[p] == 't' || t[p] == ' ')) {
        ++p;
        if (!Digits(t, p, 2, h)) return false;
        const bool colon = Accept(t, p, ':');
        if (!Digits(t, p, 2, mi)) return false;
        // Seconds are optional. After a ':' between hours and minutes another ':' announces them;
        // in the compact form the next digit does.
        if (colon ? Accept(t, p, ':') : (p < t.size() && t[p] >= '0' && t[p] <= '9')) {
            if (!Digits(t, p, 2, s)) return false;
            if (Accept(t, p, '.') || Accept(t, p, ',')) {
                // Any number of fraction digits, rounded to the millisecond.
                double frac = 0, scale = 0.1;
                size_t start = p;
                while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
                    frac += (t[p] - '0') * scale;
                    scale /= 10;
                    ++p;
                }
                // A decimal sign must be followed by at least one digit.
                if (p == start) return false;
                // Rounding can give 1000, as for \".9996\". IncMilliSecond below carries that into
                // the next second.
                ms = static_cast<int>(std::lround(frac * 1000));
            }
        }
        if (Accept(t, p, 'Z') || Accept(t, p, 'z')) {
            hasOffset = true;
        } else if (p < t.size() && (t[p] == '+' || t[p] == '-')) {
            const int sign = t[p++] == '-' ? -1 : 1;
            int oh, om = 0;
            if (!Digits(t, p, 2, oh)) return false;
            // The offset may be written \"+02\", \"+0200\" or \"+02:00\".
            if (Accept(t, p, ':')) {
                if (!Digits(t, p, 2, om)) return false;
            } else if (p < t.size()) {
                if (!Digits(t, p, 2, om)) return false;
            }
            if (oh > 23 || om > 59) return false;
            hasOffset = true;
            offsetMinutes = sign * (oh * 60 + om);
        }
    }
    if (p != t.size()) return false;
    // The 999 serves this range check alone; the real ms, which may be 1000, is added afterwards.
    if (!IsValidDate(y, mo, d) || !IsValidTime(h, mi, s, ms == 1000 ? 999 : ms)) return false;
    TDateTime value = EncodeDateTime(static_cast<uint16_t>(y), static_cast<uint16_t>(mo), static_cast<uint16_t>(d),
                                     static_cast<uint16_t>(h), static_cast<uint16_t>(mi), static_cast<uint16_t>(s), 0);
    value = IncMilliSecond(value, ms);
    // A text without an offset is returned as written, whatever AReturnUtc says.
    if (hasOffset) {
        // The offset is what local time is ahead of UTC, so it is subtracted: 12:00+02:00 becomes
        // 10:00 UTC.
        value = IncMinute(value, -offsetMinutes);  // now UTC
        if (!AReturnUtc) value = TTimeZone::Local().ToLocalTime(value);
    }
    // An offset can carry 9999-12-31 into the year 10000, which nothing could write back.
    if (!IsValidDateTime(value)) return false;
    AValue = value;
    return true;
}

TDateTime ISO8601ToDate(std::string_view AText, bool AReturnUtc) {
    TDateTime v;
    if (!TryISO8601ToDate(AText, v, AReturnUtc))
        throw EConvertError("'" + std::string(AText) + "' is not a valid ISO 8601 date-time");
    return v;
}

int64_t DateTimeToUnix(TDateTime AValue, bool AInputIsUtc) {
    if (!AInputIsUtc) AValue = TTimeZone::Local().ToUniversalTime(AValue);
    // Moves the origin back to 1970: 25569.5 in UTC leaves 43200000 ms, which is 43200 seconds.
    const int64_t ms = DateTimeToMSecs(AValue) - kEpochShift * MSecsPerDay;
    return ms / 1000;  // towards zero
}

// The inverse of DateTimeToUnix for whole seconds: 43200 gives 25569.5 in UTC, converted to local
// time unless AReturnUtc is set.
TDateTime UnixToDateTime(int64_t AValue, bool AReturnUtc) {
    const TDateTime utc = MSecsToDateTime(AValue * 1000 + kEpochShift * MSecsPerDay);
    return AReturnUtc ? utc : TTimeZone::Local().ToLocalTime(utc);
}
