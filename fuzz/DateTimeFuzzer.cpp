// ISO 8601 and number text on arbitrary input. What is read must be a date-time the platform can
// format, and what the platform writes for it must read back to the same millisecond.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtl/DateUtils.h"

namespace {

void Format(TDateTime AValue) {
    for (const char* format : {"yyyy-mm-dd hh:nn:ss.zzz", "c", "dddddd tt", "yy-mm-dd am/pm h:n:s.z"})
        FormatDateTime(format, AValue, TFormatSettings::Invariant());
    DateToISO8601(AValue, false);
}

void ReadIso(const std::string& AText, bool AReturnUtc) {
    TDateTime value;
    if (!TryISO8601ToDate(AText, value, AReturnUtc)) return;
    if (!IsValidDateTime(value)) std::abort();
    Format(value);
    const std::string written = DateToISO8601(value);
    TDateTime back;
    if (!TryISO8601ToDate(written, back) || DateTimeToMSecs(back) != DateTimeToMSecs(value)) std::abort();
}

void ReadNumber(const std::string& AText) {
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    for (const TFormatSettings& settings : {TFormatSettings::Invariant(), comma}) {
        double value;
        if (!TryStrToFloat(AText, value, settings)) continue;
        FloatToStr(value, settings);
        if (IsValidDateTime(value)) Format(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "Europe/Berlin", 1);  // a zone with summer time, so offsets change within the year
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text(reinterpret_cast<const char*>(AData), ASize);
    ReadIso(text, true);
    ReadIso(text, false);
    ReadNumber(text);
    return 0;
}
