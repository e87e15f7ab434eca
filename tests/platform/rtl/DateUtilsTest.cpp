/*
 * Checks date, time, number and ISO 8601 text handling by running fixed values through each
 * conversion and comparing the result with a known answer. Most tests loop over a local table of
 * cases and print the failing input. Points in time are largely compared as whole milliseconds
 * through DateTimeToMSecs, so the last bits of a double don't decide a result. Three pieces of
 * shared state are changed on the way: the global FormatSettings, the clock behind Now and the
 * time zone. A test that changes one must put it back, through a scoped object or an explicit
 * reset, before the next test runs.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "TestSupport.h"
#include "rtl/DateUtils.h"
#include "rtl/TimeZone.h"

namespace {

// Restores the global format settings after a test changed them.
class ScopedFormatSettings {
public:
    // The copy is taken on construction, so declare the object before the first change to
    // FormatSettings. The destructor also runs when a test returns early.
    ScopedFormatSettings() : FSaved(FormatSettings) {}
    ~ScopedFormatSettings() { FormatSettings = FSaved; }

private:
    TFormatSettings FSaved;
};

// All seven fields have different values, so two swapped fields show up as a wrong result.
const TDateTime kSample = EncodeDateTime(2024, 3, 5, 14, 7, 9, 42);  // a Tuesday

}  // namespace

TEST(DateUtils, EncodeDecodeRoundTripsAcrossTheCalendar) {
    struct Case {
        uint16_t Y, M, D, H, N, S, Z;
        // NAN marks a row without a known serial value; such a row is checked only by encoding and
        // decoding it again.
        double Expected;  // a known serial value, or NAN
    };
    // Whole days count from 1899-12-30, and the fraction is the time of day. Before that date the
    // two parts don't simply add up: 1899-12-29 06:00 is day -1 with a quarter day, written -1.25,
    // where plain addition would give -0.75. The first and last days of the range, years 1 and
    // 9999, are covered too.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0},
        {1899, 12, 31, 0, 0, 0, 0, 1},
        {1900, 1, 1, 12, 0, 0, 0, 2.5},
        {1899, 12, 29, 6, 0, 0, 0, -1.25},  // before the base date the time counts forward
        {2024, 2, 29, 0, 0, 0, 0, 45351},
        {2000, 2, 29, 23, 59, 59, 999, NAN},
        {1, 1, 1, 0, 0, 0, 0, -693593},
        {9999, 12, 31, 23, 59, 59, 999, NAN},
        {1970, 1, 1, 0, 0, 0, 0, 25569},
    };
    for (const auto& c : cases) {
        const TDateTime v = EncodeDateTime(c.Y, c.M, c.D, c.H, c.N, c.S, c.Z);
        if (!std::isnan(c.Expected)) {
            EXPECT_DOUBLE_EQ(v, c.Expected) << c.Y << "-" << c.M << "-" << c.D;
        }
        // The decoded fields are compared as one list, so a failure prints all seven at once and
        // shows, for example, a carry from milliseconds into the next day.
        uint16_t y, m, d, h, n, s, z;
        DecodeDateTime(v, y, m, d, h, n, s, z);
        EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{c.Y, c.M, c.D, c.H, c.N, c.S, c.Z}))
            << "serial " << static_cast<double>(v);
    }
}

TEST(DateUtils, BadValuesRaiseAndTryFormsAnswerFalse) {
    struct Case {
        uint16_t Y, M, D;
    };
    // Years 0 and 10000 lie just outside the range that the round trip test accepts. 1900 is
    // divisible by 100 but not by 400, so it has no February 29, while 2000 has one and passes
    // above.
    for (const auto& c : {Case{2023, 2, 29}, Case{2024, 13, 1}, Case{2024, 4, 31}, Case{0, 1, 1}, Case{10000, 1, 1},
                          Case{2024, 0, 10}, Case{1900, 2, 29}}) {
        // 7 is an arbitrary start value that none of the rows could produce, so any write by the
        // failed call would be seen.
        TDateTime v = 7;
        EXPECT_FALSE(TryEncodeDate(c.Y, c.M, c.D, v)) << c.Y << "-" << c.M << "-" << c.D;
        EXPECT_EQ(static_cast<double>(v), 7) << "a failed Try leaves the value alone";
        // EXPECT_THROW can't look at the message, so the exception is caught by hand. ADD_FAILURE
        // is reached only when nothing was thrown.
        try {
            EncodeDate(c.Y, c.M, c.D);
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "Invalid argument to date encode");
        }
    }
    // Each row puts one field a single step past its maximum and leaves the others at zero, so no
    // other field can cause the rejection. 24:00 is refused and not read as the next midnight.
    for (auto t : {std::array<uint16_t, 4>{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}}) {
        TDateTime v;
        EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], v));
        EXPECT_THROW(EncodeTime(t[0], t[1], t[2], t[3]), EConvertError);
        EXPECT_THROW(EncodeDateTime(2024, 1, 1, t[0], t[1], t[2], t[3]), EConvertError);
    }
}

TEST(DateUtils, PartsAndDayOfWeek) {
    // The two functions number the week differently: the same Tuesday is 3 when Sunday is 1, and 2
    // when Monday is 1.
    EXPECT_EQ(DayOfWeek(kSample), 3);     // Tuesday, Sunday = 1
    EXPECT_EQ(DayOfTheWeek(kSample), 2);  // Tuesday, Monday = 1
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
    // This date has serial -6. The remainder of a negative number is negative in C++, so a weekday
    // taken straight from it would fall outside 1 to 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1) << "before the base date too";
    // A Sunday is the last day of the Monday-based week, so it must give 7 and not 0.
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 3, 10)), 7);
    EXPECT_EQ((std::vector<int>{YearOf(kSample), MonthOf(kSample), DayOf(kSample), HourOf(kSample), MinuteOf(kSample),
                                SecondOf(kSample), MilliSecondOf(kSample)}),
              (std::vector<int>{2024, 3, 5, 14, 7, 9, 42}));
    EXPECT_DOUBLE_EQ(DateOf(kSample), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(TimeOf(kSample), EncodeTime(14, 7, 9, 42));
}

TEST(DateUtils, ArithmeticIsExactToTheMillisecond) {
    struct Case {
        const char* What;
        TDateTime Got;
        TDateTime Expected;
    };
    // Month steps keep the day where they can and otherwise take the month's last day, so January
    // 31 becomes February 29 in 2024. The base date rows show why hours can't be added to the raw
    // double: 1899-12-29 23:00 is about -1.958, and adding 2/24 gives -1.875, which reads as 21:00
    // on the same day instead of 01:00 on the next.
    const Case cases[] = {
        {"ms carry into next day", IncMilliSecond(EncodeDateTime(2024, 12, 31, 23, 59, 59, 999)), EncodeDate(2025, 1, 1)},
        {"seconds back", IncSecond(kSample, -10), EncodeDateTime(2024, 3, 5, 14, 6, 59, 42)},
        {"minutes", IncMinute(kSample, 60 * 24), EncodeDateTime(2024, 3, 6, 14, 7, 9, 42)},
        {"hours over a leap day", IncHour(EncodeDate(2024, 2, 28), 48), EncodeDate(2024, 3, 1)},
        {"days", IncDay(kSample, -5), EncodeDateTime(2024, 2, 29, 14, 7, 9, 42)},
        {"week", IncWeek(kSample), EncodeDateTime(2024, 3, 12, 14, 7, 9, 42)},
        {"month clamps the day", IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29)},
        {"month back over a year", IncMonth(EncodeDate(2024, 1, 15), -13), EncodeDate(2022, 12, 15)},
        {"year from a leap day", IncYear(EncodeDate(2024, 2, 29)), EncodeDate(2025, 2, 28)},
        {"across the base date", IncHour(EncodeDateTime(1899, 12, 29, 23, 0, 0, 0), 2),
         EncodeDateTime(1899, 12, 30, 1, 0, 0, 0)},
        {"backwards before the base date", IncHour(EncodeDateTime(1899, 12, 29, 1, 0, 0, 0), -2),
         EncodeDateTime(1899, 12, 28, 23, 0, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTimeToMSecs(c.Got), DateTimeToMSecs(c.Expected)) << c.What;

    // The distance has no sign, so both argument orders give 1234.
    EXPECT_EQ(MilliSecondsBetween(kSample, IncMilliSecond(kSample, 1234)), 1234);
    EXPECT_EQ(MilliSecondsBetween(IncMilliSecond(kSample, 1234), kSample), 1234);
    // Only complete units count: 1999 ms hold one full second, and the remaining 999 ms are
    // dropped.
    EXPECT_EQ(SecondsBetween(kSample, IncMilliSecond(kSample, 1999)), 1);
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)), 366);
    // Summing 86,400,000 single milliseconds gives exactly one day: no drift from doubles.
    TDateTime t = EncodeDate(2024, 3, 5);
    // 1000 steps of 86,400 ms make 86,400,000 ms, one day. Each step starts from the previous
    // result, so a rounding error would pile up here.
    for (int i = 0; i < 1000; ++i) t = IncMilliSecond(t, 86'400);
    EXPECT_EQ(DateTimeToMSecs(t), DateTimeToMSecs(EncodeDate(2024, 3, 6)));
}

TEST(DateUtils, NowFollowsTheReplaceableClock) {
    const TDateTime before = Now();
    // Date and Time must follow the replaced clock as well as Now, each returning its own part of
    // the fixed value.
    SetNowProvider([] { return kSample; });
    EXPECT_DOUBLE_EQ(Now(), kSample);
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(Time(), EncodeTime(14, 7, 9, 42));
    // A null provider brings the system clock back. The checks above are EXPECT and not ASSERT, so
    // a failure among them still reaches this line and later tests don't see the fixed time.
    SetNowProvider(nullptr);
    const TDateTime after = Now();
    EXPECT_GE(after, before);
    EXPECT_LT(MilliSecondsBetween(after, before), 60'000);
    // The system clock agrees with the C library's idea of local time.
    const time_t secs = std::time(nullptr);
    tm local{};
    localtime_r(&secs, &local);
    // The C structure counts years from 1900 and months from 0, hence the two additions.
    const TDateTime c = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                       local.tm_min, local.tm_sec, 0);
    // time() drops the fraction of the second, which alone can make the values differ by up to 999
    // ms. The limit of 2000 leaves room for the time spent between the two clock reads.
    EXPECT_LT(MilliSecondsBetween(Now(), c), 2000);
}

TEST(DateUtils, FormatDateTimeTokens) {
    // The settings are passed explicitly, so the table doesn't depend on the global ones.
    TFormatSettings fs = TFormatSettings::Invariant();
    struct Case {
        const char* Format;
        TDateTime Value;
        const char* Expected;
    };
    // Every field is a single digit, so padded and unpadded tokens give different text.
    const TDateTime morning = EncodeDateTime(2007, 1, 2, 3, 4, 5, 6);
    const TDateTime noon = EncodeDateTime(2024, 3, 5, 12, 0, 0, 0);
    const TDateTime midnight = EncodeDate(2024, 3, 5);
    // A token's length picks its form: mm gives 03, mmm Mar and mmmm March. An am/pm marker turns
    // the hour into the 12-hour form, where noon and midnight both show as 12, and its upper or
    // lower case is kept. The c format leaves out the time when it is exactly midnight, and an
    // empty format works like c. Quoted text and letters that are no token, as in x-q, are copied
    // unchanged.
    const Case cases[] = {
        {"yy-mm-dd hh:nn:ss.zzz", kSample, "24-03-05 14:07:09.042"},
        {"hh:nn:ss.zzz", kSample, "14:07:09.042"},
        {"yyyy-mm-dd_hh-nn-ss", kSample, "2024-03-05_14-07-09"},
        {"yyyy_mm_dd_hh_nn_ss", EncodeDateTime(2024, 3, 3, 14, 5, 9, 0), "2024_03_03_14_05_09"},
        {"y m d h n s z", morning, "07 1 2 3 4 5 6"},
        {"yyyy mm dd hh nn ss zzz", morning, "2007 01 02 03 04 05 006"},
        {"mmm mmmm ddd dddd", kSample, "Mar March Tue Tuesday"},
        {"YYYY-MM-DD HH:NN", kSample, "2024-03-05 14:07"},
        {"hh:mm", kSample, "14:07"},  // m right after an hour means minutes
        {"h:mm am/pm", kSample, "2:07 pm"},
        {"h:mm AM/PM", morning, "3:04 AM"},
        {"hh a/p", noon, "12 p"},
        {"h ampm", midnight, "12 AM"},
        {"dd/mm/yyyy", kSample, "05/03/2024"},
        {"\"Day\" d 'of' mmmm", kSample, "Day 5 of March"},
        {"'hh:nn' hh", kSample, "hh:nn 14"},
        {"ddddd", kSample, "03/05/2024"},
        {"dddddd", kSample, "Tuesday, 05 March 2024"},
        {"c", kSample, "03/05/2024 14:07:09"},
        {"c", midnight, "03/05/2024"},
        {"t|tt", kSample, "14:07|14:07:09"},
        {"", kSample, "03/05/2024 14:07:09"},
        {"x-q", kSample, "x-q"},
        {"yyyy-mm-dd", EncodeDate(1, 1, 1), "0001-01-01"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.Format, c.Value, fs), c.Expected) << c.Format;
}

TEST(DateUtils, SeparatorsComeFromTheSettings) {
    // FormatDateTime without a settings argument reads the global FormatSettings, so the test has
    // to change the global object and needs this guard first.
    ScopedFormatSettings restore;
    FormatSettings = TFormatSettings::Invariant();
    FormatSettings.TimeSeparator = '.';
    FormatSettings.DateSeparator = '-';
    // Only the colon stands for the time separator. The dot before zzz and the dashes are plain
    // characters and would stay the same under other settings.
    EXPECT_EQ(FormatDateTime("yy-mm-dd hh:nn:ss.zzz", kSample), "24-03-05 14.07.09.042");
    // The slash is the placeholder for the date separator, so it comes out as a dash.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", kSample), "05-03-2024");
    EXPECT_EQ(FormatDateTime("'a:b/c' \"x:y\"", kSample), "a:b/c x:y") << "quoted separators stay as written";
    FormatSettings.TimeSeparator = ':';
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", kSample), "14:07:09.042");
    TFormatSettings german = TFormatSettings::Invariant();
    // Month names are indexed from 0, so 2 is March. The escapes are the two UTF-8 bytes of an a
    // with umlaut.
    german.LongMonthNames[2] = "M\xC3\xA4rz";
    german.ShortDateFormat = "dd/mm/yyyy";
    german.DateSeparator = '.';
    EXPECT_EQ(FormatDateTime("d. mmmm yyyy", kSample, german), "5. M\xC3\xA4rz 2024");
    EXPECT_EQ(DateToStr(kSample, german), "05.03.2024");
    // Only the date separator was changed in these settings, so the time keeps its colons.
    EXPECT_EQ(TimeToStr(kSample, german), "14:07:09");
}

TEST(DateUtils, FloatTextFollowsTheDecimalSeparator) {
    TFormatSettings dot = TFormatSettings::Invariant();
    TFormatSettings comma = dot;
    comma.DecimalSeparator = ',';
    // The thousand separator is the other format's decimal point. This makes a mix-up visible,
    // because no separator of this kind may be written or accepted.
    comma.ThousandSeparator = '.';
    struct Case {
        double Value;
        const char* Dot;
        const char* Comma;
    };
    // The first value has 15 significant digits and must keep them all. Very large and very small
    // values switch to an exponent with a capital E and no plus sign, and whole numbers get no
    // decimal point.
    const Case cases[] = {
        {45291.5428240741, "45291.5428240741", "45291,5428240741"},
        {0.1, "0.1", "0,1"},
        {-2.5, "-2.5", "-2,5"},
        {100, "100", "100"},
        {1e20, "1E20", "1E20"},
        {1.5e-7, "1.5E-7", "1,5E-7"},
        {0, "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStr(c.Value, dot), c.Dot);
        EXPECT_EQ(FloatToStr(c.Value, comma), c.Comma);
        EXPECT_DOUBLE_EQ(StrToFloat(c.Comma, comma), c.Value) << c.Comma;
        EXPECT_DOUBLE_EQ(StrToFloat(c.Dot, dot), c.Value) << c.Dot;
    }
    double v = 0;
    // Blanks around the number and a leading plus sign are accepted.
    EXPECT_TRUE(TryStrToFloat(" +3,25 ", v, comma));
    EXPECT_DOUBLE_EQ(v, 3.25);
    // With these settings "1.5" must fail rather than be read as 15 with its dot skipped as a
    // thousand separator.
    for (const char* bad : {"1.5", "1,000.5", "", "abc", "1,5x", "--1"}) {
        EXPECT_FALSE(TryStrToFloat(bad, v, comma)) << bad;
    }
    try {
        StrToFloat("1.5", comma);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'1.5' is not a valid floating point value");
    }
}

TEST(DateUtils, ISO8601WritesAndReads) {
    ScopedTZ berlin("Europe/Berlin");
    // By default the value is taken as UTC and gets a Z, whatever the local zone is. With false it
    // is taken as local time: the clock digits stay the same and the zone's offset for that date
    // is added, +01:00 in March and +02:00 in July.
    EXPECT_EQ(DateToISO8601(kSample), "2024-03-05T14:07:09.042Z");
    EXPECT_EQ(DateToISO8601(kSample, false), "2024-03-05T14:07:09.042+01:00");
    EXPECT_EQ(DateToISO8601(EncodeDateTime(2024, 7, 1, 0, 0, 0, 0), false), "2024-07-01T00:00:00.000+02:00");
    {
        // The inner scope ends before the round trips below, which need the Berlin offset again.
        ScopedTZ ny("America/New_York");
        EXPECT_EQ(DateToISO8601(kSample, false), "2024-03-05T14:07:09.042-05:00");
    }
    {
        ScopedTZ utc("UTC");
        EXPECT_EQ(DateToISO8601(kSample, false), "2024-03-05T14:07:09.042Z") << "a zero offset keeps the Z";
    }
    // Round trips, both ways.
    EXPECT_EQ(DateTimeToMSecs(ISO8601ToDate(DateToISO8601(kSample))), DateTimeToMSecs(kSample));
    // With false on both sides the local clock time comes back unchanged.
    EXPECT_EQ(DateTimeToMSecs(ISO8601ToDate(DateToISO8601(kSample, false), false)), DateTimeToMSecs(kSample));
    // Asking for UTC instead applies the written offset: 14:07 at +01:00 is 13:07.
    EXPECT_EQ(DateTimeToMSecs(ISO8601ToDate(DateToISO8601(kSample, false), true)),
              DateTimeToMSecs(EncodeDateTime(2024, 3, 5, 13, 7, 9, 42)));

    struct Case {
        const char* Text;
        TDateTime ExpectedUtc;
    };
    // A missing time means midnight, and a missing zone is read as UTC. Extra fraction digits are
    // rounded to milliseconds: .0421234 gives 42, and 9.9999 seconds carries over to second 10.
    // Offsets are subtracted and may change the day: 00:30 at +02:00 is 22:30 the day before, and
    // 23:30 at -05:30 is 05:00 the day after.
    const Case reads[] = {
        {"2024-03-05", EncodeDate(2024, 3, 5)},
        {"2024-03-05T14:07", EncodeDateTime(2024, 3, 5, 14, 7, 0, 0)},
        {"2024-03-05T14:07:09Z", EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
        {"2024-03-05T14:07:09.5Z", EncodeDateTime(2024, 3, 5, 14, 7, 9, 500)},
        {"2024-03-05T14:07:09.0421234Z", EncodeDateTime(2024, 3, 5, 14, 7, 9, 42)},
        {"2024-03-05T14:07:09.9999Z", EncodeDateTime(2024, 3, 5, 14, 7, 10, 0)},
        {"2024-03-05T00:30:00+02:00", EncodeDateTime(2024, 3, 4, 22, 30, 0, 0)},
        {"2024-03-05T23:30:00-0530", EncodeDateTime(2024, 3, 6, 5, 0, 0, 0)},
        {"20240305T140709Z", EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)},
        {"2024-03-05 14:07:09+01", EncodeDateTime(2024, 3, 5, 13, 7, 9, 0)},
    };
    for (const auto& c : reads)
        EXPECT_EQ(DateTimeToMSecs(ISO8601ToDate(c.Text)), DateTimeToMSecs(c.ExpectedUtc)) << c.Text;

    // Fields need their full number of digits, a decimal point needs digits after it, and nothing
    // may follow the zone.
    for (const char* bad : {"", "2024", "2024-3-5", "2024-02-30", "2024-03-05T25:00", "2024-03-05T14:07:09.Z",
                            "2024-03-05T14:07:09+2", "2024-03-05T14:07:09Zjunk", "yesterday", "2024-03-05T14:60",
                            "2024-03-05T14:07:09+24:00"}) {
        TDateTime v;
        EXPECT_FALSE(TryISO8601ToDate(bad, v)) << bad;
        EXPECT_THROW(ISO8601ToDate(bad), EConvertError) << bad;
    }
}

TEST(DateUtils, UnixTime) {
    // A zone other than UTC shows that the default calls ignore local time.
    ScopedTZ berlin("Europe/Berlin");
    struct Case {
        TDateTime Utc;
        int64_t Unix;
    };
    // The second row is 19,787 days after 1970 plus 50,829 seconds: 19787 * 86400 + 50829 =
    // 1709647629. The last value is one more than a signed 32-bit integer can hold.
    const Case cases[] = {
        {EncodeDate(1970, 1, 1), 0},
        {EncodeDateTime(2024, 3, 5, 14, 7, 9, 0), 1709647629},
        {EncodeDateTime(1969, 12, 31, 23, 59, 59, 0), -1},
        {EncodeDateTime(2038, 1, 19, 3, 14, 8, 0), 2147483648LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeToUnix(c.Utc), c.Unix);
        EXPECT_EQ(DateTimeToMSecs(UnixToDateTime(c.Unix)), DateTimeToMSecs(c.Utc));
    }
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2024, 7, 1, 2, 0, 0, 0), false), DateTimeToUnix(EncodeDate(2024, 7, 1)))
        << "local summer time is two hours ahead";
    // Unix time 0 is 01:00 in Berlin, which is one hour ahead in winter.
    EXPECT_EQ(DateTimeToMSecs(UnixToDateTime(0, false)), DateTimeToMSecs(EncodeDateTime(1970, 1, 1, 1, 0, 0, 0)));
}

TEST(DateUtils, NumberTextIgnoresTheCLibraryLocale) {
    // The GUI toolkit sets the C library's locale from the user's; numbers must not follow it.
    locale_t german = nullptr;
    // The same locale can be installed under different spellings, so the first one that loads is
    // used. Only the numeric category is taken from it.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if ((german = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr)))) break;
    if (!german) GTEST_SKIP() << "no locale with a decimal comma installed";
    // uselocale changes the calling thread only and returns the earlier locale, which is needed to
    // switch back.
    const locale_t previous = uselocale(german);
    // Results are collected first and checked after the locale is restored, so the test framework
    // never runs under the changed one.
    const std::string invariant = FloatToStrInvariant(45291.5428240741);
    const std::string ours = FloatToStr(2.5, TFormatSettings::Invariant());
    double parsed = 0;
    const bool ok = TryStrToFloat("2.5", parsed, TFormatSettings::Invariant());
    // The switch back must come before freelocale, because a locale still in use must not be
    // freed.
    uselocale(previous);
    freelocale(german);
    EXPECT_EQ(invariant, "45291.5428240741");
    EXPECT_EQ(ours, "2.5");
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(parsed, 2.5);
}
