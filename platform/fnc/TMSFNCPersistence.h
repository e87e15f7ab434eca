// The pack's settings persistence: an object saved by its published properties as one compact JSON
// object ("$type" first, then the properties in case-insensitive name order), and loaded back into
// an existing object. This is the record JSON form of the support session and of the tree exports.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "fnc/TMSFNCJSONReader.h"
#include "rtl/Classes.h"
#include "rtl/Streams.h"

// Raised by loading for "$type" problems and by saving for too deep nesting.
class ETMSFNCPersistenceException : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "ETMSFNCPersistenceException"; }
};

namespace TMSFNCPersistenceMessages {
inline constexpr const char* TypeMissing = "\"$type\" property not found in Object descriptor.";
inline constexpr const char* TypeNotFound = "Type \"%s\" not found";
inline constexpr const char* TypeNotClass = "Type \"%s\" is not an class type";
inline constexpr const char* TypeNotInherited = "Type \"%s\" does not inherit from %s";
inline constexpr const char* TypeNotSupported = "Type \"%s\" not supported";
}  // namespace TMSFNCPersistenceMessages

// Chooses the properties of the saved object that are written (nested objects are written whole).
using TTMSFNCPropertyFilter = std::function<bool(const TPropInfo* AProp)>;

class TTMSFNCPersistence {
public:
    // Writes AObject at the stream's position. Events are written as the names of their handlers
    // looked up in ARoot (null without a root); component references as the components' names.
    static void SaveSettingsToStream(TObject* AObject, TStream* AStream, TObject* ARoot = nullptr);
    // Rewinds the stream to 0 and fills the existing AObject. Component names and event handler
    // names are looked up in ARoot. Raises ETMSFNCJSONReaderException for malformed text and
    // ETMSFNCPersistenceException for "$type" problems; what was read before stays set.
    static void LoadSettingsFromStream(TObject* AObject, TStream* AStream, TObject* ARoot = nullptr);

    static std::string SaveSettingsToString(TObject* AObject, TObject* ARoot = nullptr);
    // Only the object's properties that AFilter accepts are written ("$type" always is).
    static std::string SaveSettingsToString(TObject* AObject, TObject* ARoot, const TTMSFNCPropertyFilter& AFilter);
    // The first AMaxLength bytes of SaveSettingsToString's text, written no further than that: a
    // bounded slot (an archive comment) costs as much for a huge object as for one that just fills it.
    static std::string SaveSettingsPrefixToString(TObject* AObject, size_t AMaxLength);
    static void LoadSettingsFromString(TObject* AObject, const std::string& AText, TObject* ARoot = nullptr);
    static void SaveSettingsToFile(TObject* AObject, const std::string& AFileName, TObject* ARoot = nullptr);
    static void LoadSettingsFromFile(TObject* AObject, const std::string& AFileName, TObject* ARoot = nullptr);

    // The class registry that loading creates list elements from (the platform's).
    static void RegisterClass(TClass AClass);
    static TClass GetClass(std::string_view AClassName);  // nullptr when none

    // A JSON string literal of AText: quotes, the short escapes, and \uXXXX for every UTF-16 code
    // unit above U+007F, so that the result is pure ASCII.
    static void AppendString(std::string& AOut, std::string_view AText);
    static std::string QuoteString(std::string_view AText);
};
