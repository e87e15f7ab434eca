// The form-file text as a tree: parsed in one pass before any component is touched, so a syntax
// error never leaves a half-built component tree, and printed back by the writer. Every node keeps
// its line for the error messages of the reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/TypInfo.h"

class TComponent;
class TFiler;
class TPersistent;

namespace streaming {

enum class TTextValueKind : uint8_t { Integer, Float, String, Ident, Set, List, Collection, Binary };

struct TTextProperty;

// One `item ... end` of a collection value.
struct TTextItem {
    int Line = 0;
    std::vector<TTextProperty> Props;
};

struct TTextValue {
    TTextValueKind Kind = TTextValueKind::Integer;
    int Line = 0;
    int64_t Int = 0;
    bool Hex = false;                    // written as $hex: may fill all 32 bits of an Integer
    double Float = 0;
    std::string Str;                     // String (UTF-8) or Ident (may be dotted: Root.Component)
    std::vector<std::string> SetItems;   // Set
    std::vector<TTextValue> List;        // List
    std::vector<TTextItem> Items;        // Collection
    std::string Bytes;                   // Binary
};

struct TTextProperty {
    std::string Name;  // may be dotted: Font.Name
    int Line = 0;
    TTextValue Value;
};

enum class THeaderKind : uint8_t { Object, Inherited, Inline };

struct TTextObject {
    THeaderKind Kind = THeaderKind::Object;
    std::string Name;       // "" for a nameless component
    std::string ClassName;
    int Position = -1;      // the optional [n] after the class name
    int Line = 0;
    std::vector<TTextProperty> Props;
    std::vector<TTextObject> Children;
};

// Raises EParserError "<reason> on line <n>" for any malformed text; never reads out of bounds and
// bounds the nesting depth, so hostile input cannot exhaust the stack.
TTextObject ParseObjectText(std::string_view AText);
// The text of the tree: two blanks of indentation per level, CR LF line ends, long strings continued
// with '+', characters outside printable ASCII as #nnn (UTF-16 code units).
std::string PrintObjectText(const TTextObject& AObject);

// "<reason> on line <n>"
[[noreturn]] void ParserError(const std::string& AReason, int ALine);

// UTF-16 code units of a UTF-8 string (invalid bytes become U+FFFD) and back (a lone surrogate
// becomes U+FFFD).
std::u16string Utf8ToUtf16(std::string_view AText);
std::string Utf16ToUtf8(std::u16string_view AText);

// -- Shared by the reader and the writer ---------------------------------------------------------

// Asks the object for its defined properties: the lines of a string list ("Strings") first, then the
// object's own DefineProperties.
void DefineAllProperties(TPersistent* AObject, TFiler* AFiler);

// Names for integer values (colour constants for TColor, registered constants for other types).
bool IntegerIdentToValue(const TTypeInfo* AType, std::string_view AIdent, int64_t& AValue);
bool IntegerValueToIdent(const TTypeInfo* AType, int64_t AValue, std::string& AIdent);

// Root.Component[.Sub...] through the global lookup; nullptr when any part is missing. AFirstFound
// tells whether the root itself was found.
TComponent* FindGlobalPath(const std::vector<std::string>& ASegments, bool& AFirstFound);
// A reference whose root does not exist yet; retried by GlobalFixupReferences.
void AddPendingGlobalFixup(TObject* AInstance, const TPropInfo* AProp, const std::string& APath);

}  // namespace streaming
