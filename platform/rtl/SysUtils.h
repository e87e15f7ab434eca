// Exceptions and the small string helpers that every unit uses.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// Root of every exception the system raises; Message is what users and logs see.
class Exception : public std::exception {
public:
    explicit Exception(std::string AMessage) : Message(std::move(AMessage)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    virtual const char* ClassName() const noexcept { return "Exception"; }
    std::string Message;
};

#define KIVO_EXCEPTION(Name, Base)                                        \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        const char* ClassName() const noexcept override { return #Name; } \
    }

KIVO_EXCEPTION(EConvertError, Exception);
KIVO_EXCEPTION(EListError, Exception);
KIVO_EXCEPTION(EArgumentException, Exception);
KIVO_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
KIVO_EXCEPTION(EInOutError, Exception);
KIVO_EXCEPTION(EStreamError, Exception);
KIVO_EXCEPTION(EFileStreamError, EStreamError);
KIVO_EXCEPTION(EFCreateError, EFileStreamError);
KIVO_EXCEPTION(EFOpenError, EFileStreamError);
KIVO_EXCEPTION(EReadError, EStreamError);
KIVO_EXCEPTION(EWriteError, EStreamError);
KIVO_EXCEPTION(EParserError, Exception);
KIVO_EXCEPTION(EClassNotFound, Exception);
KIVO_EXCEPTION(EComponentError, Exception);
KIVO_EXCEPTION(EPropertyError, Exception);
KIVO_EXCEPTION(EInvalidOperation, Exception);
KIVO_EXCEPTION(EInvalidPointer, Exception);
KIVO_EXCEPTION(EAccessViolation, Exception);
KIVO_EXCEPTION(ENotSupportedException, Exception);
KIVO_EXCEPTION(EOSError, Exception);

// printf-style formatting into a std::string (std::format is not in this compiler's library).
std::string Format(const char* AFormat, ...) __attribute__((format(printf, 1, 2)));

std::string IntToStr(int64_t AValue);
std::string IntToHex(uint64_t AValue, int ADigits);
int StrToInt(std::string_view AText);                     // raises EConvertError
int64_t StrToInt64(std::string_view AText);               // raises EConvertError
bool TryStrToInt64(std::string_view AText, int64_t& AValue);
// Shortest text with at most 15 significant digits, '.' as separator, no exponent for ordinary values.
std::string FloatToStrInvariant(double AValue);
bool TryStrToFloatInvariant(std::string_view AText, double& AValue);
std::string BoolToStr(bool AValue, bool AUseBoolStrs = true);  // "True"/"False" (or "-1"/"0")

std::string Trim(std::string_view AText);
std::string TrimLeft(std::string_view AText);
std::string TrimRight(std::string_view AText);
std::string UpperCase(std::string_view AText);  // ASCII only
std::string LowerCase(std::string_view AText);  // ASCII only
bool SameText(std::string_view A, std::string_view B);
int CompareText(std::string_view A, std::string_view B);  // ASCII letters folded to upper case
bool StartsText(std::string_view ASubText, std::string_view AText);
bool EndsText(std::string_view ASubText, std::string_view AText);
std::string StringReplaceAll(std::string_view AText, std::string_view AFrom, std::string_view ATo);
std::vector<std::string> SplitString(std::string_view AText, char ADelimiter);
bool IsValidIdent(std::string_view AIdent);

// The operating system's debug output; on Linux one line on standard error.
void OutputDebugString(const std::string& AText);
