// Date-time arithmetic, the clock, format settings, date-time formatting, ISO 8601 and Unix time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr int64_t MSecsPerDay = 24LL * 60 * 60 * 1000;
constexpr double UnixDateDelta = 25569;  // 1 January 1970 as a date-time

// The date-times the platform can encode, decode and format: 1 January 0001 00:00:00.000 to
// 31 December 9999 23:59:59.999. Readers of outside input refuse values outside it.
constexpr double MinDateTime = -693593.0;
constexpr double MaxDateTime = 2958465.99999998843;
// Finite and within [MinDateTime, MaxDateTime] once rounded to the millisecond.
bool IsValidDateTime(TDateTime AValue);

// -- The clock -----------------------------------------------------------------------------------

TDateTime Now();   // local date and time, to the millisecond
TDateTime Date();  // today, midnight
TDateTime Time();  // the time of day of Now
// Replaces the clock that Now, Date and Time read (tests freeze or step it); nullptr restores the
// system clock. Safe to call while other threads read the clock.
void SetNowProvider(std::function<TDateTime()> AProvider);

// -- Encoding and decoding -----------------------------------------------------------------------

bool IsLeapYear(int AYear);
int DaysInAMonth(int AYear, int AMonth);
bool IsValidDate(int AYear, int AMonth, int ADay);
bool IsValidTime(int AHour, int AMin, int ASec, int AMSec);

// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(uint16_t AYear, uint16_t AMonth, uint16_t ADay);
TDateTime EncodeTime(uint16_t AHour, uint16_t AMin, uint16_t ASec, uint16_t AMSec);
TDateTime EncodeDateTime(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMin,
                         uint16_t ASec, uint16_t AMSec);
bool TryEncodeDate(uint16_t AYear, uint16_t AMonth, uint16_t ADay, TDateTime& AValue);
bool TryEncodeTime(uint16_t AHour, uint16_t AMin, uint16_t ASec, uint16_t AMSec, TDateTime& AValue);
bool TryEncodeDateTime(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMin, uint16_t ASec,
                       uint16_t AMSec, TDateTime& AValue);

void DecodeDate(TDateTime AValue, uint16_t& AYear, uint16_t& AMonth, uint16_t& ADay);
void DecodeTime(TDateTime AValue, uint16_t& AHour, uint16_t& AMin, uint16_t& ASec, uint16_t& AMSec);
void DecodeDateTime(TDateTime AValue, uint16_t& AYear, uint16_t& AMonth, uint16_t& ADay, uint16_t& AHour,
                    uint16_t& AMin, uint16_t& ASec, uint16_t& AMSec);

int YearOf(TDateTime AValue);
int MonthOf(TDateTime AValue);
int DayOf(TDateTime AValue);
int HourOf(TDateTime AValue);
int MinuteOf(TDateTime AValue);
int SecondOf(TDateTime AValue);
int MilliSecondOf(TDateTime AValue);
int DayOfWeek(TDateTime AValue);     // 1 = Sunday ... 7 = Saturday
int DayOfTheWeek(TDateTime AValue);  // 1 = Monday ... 7 = Sunday (ISO 8601)
TDateTime DateOf(TDateTime AValue);
TDateTime TimeOf(TDateTime AValue);

// -- Arithmetic (exact to the millisecond, also before 1899, where the fraction counts forward) --

// Milliseconds since 30 December 1899 00:00, on a straight line.
int64_t DateTimeToMSecs(TDateTime AValue);
TDateTime MSecsToDateTime(int64_t AMSecs);

TDateTime IncMilliSecond(TDateTime AValue, int64_t ANumber = 1);
TDateTime IncSecond(TDateTime AValue, int64_t ANumber = 1);
TDateTime IncMinute(TDateTime AValue, int64_t ANumber = 1);
TDateTime IncHour(TDateTime AValue, int64_t ANumber = 1);
TDateTime IncDay(TDateTime AValue, int ANumber = 1);
TDateTime IncWeek(TDateTime AValue, int ANumber = 1);
// Keeps the time; a day past the end of the new month becomes its last day (31 Jan + 1 = 29 Feb 2024).
TDateTime IncMonth(TDateTime AValue, int ANumber = 1);
TDateTime IncYear(TDateTime AValue, int ANumber = 1);

// Whole units between two date-times, never negative.
int64_t MilliSecondsBetween(TDateTime ANow, TDateTime AThen);
int64_t SecondsBetween(TDateTime ANow, TDateTime AThen);
int64_t MinutesBetween(TDateTime ANow, TDateTime AThen);
int64_t HoursBetween(TDateTime ANow, TDateTime AThen);
int64_t DaysBetween(TDateTime ANow, TDateTime AThen);

// -- Format settings -----------------------------------------------------------------------------

// How dates, times and numbers are written and read. Date formats use the tokens of FormatDateTime;
// '/' and ':' in them stand for DateSeparator and TimeSeparator.
struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    std::string ShortDateFormat = "M/d/yyyy";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string ShortTimeFormat = "h:nn AMPM";
    std::string LongTimeFormat = "h:nn:ss AMPM";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};  // Sunday first
    std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};

    // English names, '.' and ',' for numbers, "MM/dd/yyyy" and "hh:nn:ss": the same on every machine.
    static TFormatSettings Invariant();
    // The user's locale as the C library knows it (LC_ALL, LC_TIME, LC_NUMERIC, LANG); English names
    // unless the locale's text is UTF-8. Falls back to Invariant when the locale cannot be loaded.
    static TFormatSettings FromUserLocale();
};

// The process-wide settings, read from the user's locale at start; tests may change them. Not
// guarded: change them only while no other thread formats.
extern TFormatSettings FormatSettings;

// -- Formatting ----------------------------------------------------------------------------------

// Tokens (letters in any case): y/yy two-digit year, yyy/yyyy four-digit year; m mm month (minutes
// right after an hour token); mmm mmmm month names; d dd day; ddd dddd day names; ddddd short date;
// dddddd long date; c short date and long time; h hh hour (12-hour when an am/pm token is present);
// n nn minutes; s ss seconds; z zzz milliseconds; t short time; tt long time; am/pm a/p ampm;
// '/' date separator; ':' time separator; "..." and '...' literal text; anything else as it is.
std::string FormatDateTime(std::string_view AFormat, TDateTime AValue);
std::string FormatDateTime(std::string_view AFormat, TDateTime AValue, const TFormatSettings& ASettings);
std::string DateToStr(TDateTime AValue, const TFormatSettings& ASettings = FormatSettings);
std::string TimeToStr(TDateTime AValue, const TFormatSettings& ASettings = FormatSettings);
std::string DateTimeToStr(TDateTime AValue, const TFormatSettings& ASettings = FormatSettings);

// Shortest text with at most 15 significant digits and the settings' decimal separator.
std::string FloatToStr(double AValue);
std::string FloatToStr(double AValue, const TFormatSettings& ASettings);
// Accepts the settings' decimal separator (not '.' when that differs), sign and exponent; raises
// EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view AText);
double StrToFloat(std::string_view AText, const TFormatSettings& ASettings);
bool TryStrToFloat(std::string_view AText, double& AValue);
bool TryStrToFloat(std::string_view AText, double& AValue, const TFormatSettings& ASettings);

// -- ISO 8601 and Unix time ----------------------------------------------------------------------

// "yyyy-mm-ddThh:nn:ss.zzz" then "Z" when AInputIsUtc; otherwise the local zone's offset at that
// moment ("+02:00", "-05:00", or "Z" when it is zero).
std::string DateToISO8601(TDateTime AValue, bool AInputIsUtc = true);
// Reads "yyyy-mm-dd", optionally followed by "T" (or a blank) and "hh:nn", ":ss", ".fff" (any number
// of digits), and "Z" or "+hh:nn"/"+hhnn"/"+hh"; the basic forms without '-' and ':' too. With an
// offset the result is UTC when AReturnUtc, else local time; without one the value is taken as it
// stands. Raises EConvertError "'%s' is not a valid ISO 8601 date-time".
TDateTime ISO8601ToDate(std::string_view AText, bool AReturnUtc = true);
bool TryISO8601ToDate(std::string_view AText, TDateTime& AValue, bool AReturnUtc = true);

// Seconds since 1970-01-01 00:00 UTC; when the value is local time (AInputIsUtc false) it is first
// converted to UTC.
int64_t DateTimeToUnix(TDateTime AValue, bool AInputIsUtc = true);
TDateTime UnixToDateTime(int64_t AValue, bool AReturnUtc = true);
