// The pack's forward-only JSON reader: the caller walks the document token by token
// (ReadBeginObject, ReadName, ReadString ... ReadEndObject) and asks what comes next with Peek and
// HasNext. Malformed text raises ETMSFNCJSONReaderException with the reader's messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

// Raised for malformed JSON; Offset is the byte of the text where reading stopped.
class ETMSFNCJSONReaderException : public Exception {
public:
    explicit ETMSFNCJSONReaderException(std::string AMessage, size_t AOffset = 0)
        : Exception(std::move(AMessage)), Offset(AOffset) {}
    const char* ClassName() const noexcept override { return "ETMSFNCJSONReaderException"; }
    size_t Offset;
};

enum class TTMSFNCJSONToken { BeginArray, EndArray, BeginObject, EndObject, Name, String, Number, Boolean, Null, EndDocument };

// The messages of the reader, also those of the persistence that reads with it.
namespace TMSFNCJSONMessages {
inline constexpr const char* NameExpected = "Name expected";
inline constexpr const char* ColonExpected = "Colon expected";
inline constexpr const char* UnterminatedObject = "Unterminated object";
inline constexpr const char* UnterminatedArray = "Unterminated array";
inline constexpr const char* InvalidValue = "Value expected but invalid character found";
inline constexpr const char* EndOfInput = "End of JSON input reached.";
inline constexpr const char* MaxDepth = "Maximum level of nested structured reached.";
}  // namespace TMSFNCJSONMessages

class TTMSFNCJSONReader : public TObject {
    KIVO_CLASS(TTMSFNCJSONReader, TObject)
public:
    static constexpr int MaxDepth = 255;  // levels of objects and arrays

    explicit TTMSFNCJSONReader(std::string AText);
    // Reads the stream from its current position to its end.
    explicit TTMSFNCJSONReader(TStream* AStream);

    TTMSFNCJSONToken Peek();
    // True while the current object or array has another member.
    bool HasNext();
    void ReadBeginArray();
    void ReadEndArray();
    void ReadBeginObject();
    void ReadEndObject();
    std::string ReadName();
    std::string ReadString();
    double ReadDouble();
    int64_t ReadInt64();
    int ReadInteger();  // raises when the number is not a 32-bit integer
    bool ReadBoolean();
    void ReadNull();
    // The number's text as written ("12", "-0.5e3").
    std::string ReadNumberText();
    // Skips the next value (with everything nested in it), or a name together with its value.
    void SkipValue();
    int Depth() const { return static_cast<int>(FStack.size()); }
    size_t Offset() const { return FPos; }  // byte offset of the reader in the text

private:
    enum class TScope : uint8_t { EmptyArray, NonEmptyArray, EmptyObject, DanglingName, NonEmptyObject };
    [[noreturn]] void Fail(const char* AMessage) const;
    [[noreturn]] void Expected(const char* AWhat) const;
    int NextNonBlank();
    TTMSFNCJSONToken ScanValue();
    void Push(TScope AScope);
    void Consume();  // marks the peeked token as read
    std::string ScanString();
    std::string ScanNumber();
    void ScanLiteral(std::string_view AWord);

    std::string FText;
    size_t FPos = 0;
    std::vector<TScope> FStack;
    bool FHavePeeked = false;
    TTMSFNCJSONToken FPeeked = TTMSFNCJSONToken::EndDocument;
    std::string FPeekedText;  // name, string or number text of the peeked token
    bool FPeekedBool = false;
    bool FDocumentStarted = false;
};
