// Index
// [SECTION] Helpers: number format guard, strings, colours, pictures
// [SECTION] Saving
// [SECTION] Loading
// [SECTION] Entry points
#include "fnc/TMSFNCPersistence.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <functional>
#include <memory>

#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCTypes.h"
#include "rtl/DateUtils.h"
#include "rtl/IOUtils.h"
#include "rtl/StringList.h"
#include "rtl/UITypes.h"

// Saves an object's properties as JSON text and loads them back, choosing the JSON form of a
// property from its type information. Saving runs from the entry points through Save into TWriter,
// which appends to one string; loading runs from LoadSettingsFromString into TLoader, which pulls
// tokens from a reader and sets properties as it meets them. Both directions share conventions
// that must change together: "$type" leads an object, components are stored by name, events by
// method name, pictures as hexadecimal digits. Element classes named in a list or collection must
// be registered before loading.
KIVO_IMPLEMENT_CLASS(TTMSFNCListBase, "VCL.TMSFNCTypes")

namespace msgs = TMSFNCPersistenceMessages;

namespace {

// [SECTION] Helpers: number format guard, strings, colours, pictures

// Numbers use '.' and ',' while the form is written or read, whatever the user's locale; the
// settings come back afterwards, also after a failure.
class TInvariantNumbers {
public:
    // The user's separators are copied before they are overwritten. FormatSettings is shared, so
    // other code that formats numbers while this object lives sees '.' and ',' too.
    TInvariantNumbers() : FDecimal(FormatSettings.DecimalSeparator), FThousand(FormatSettings.ThousandSeparator) {
        FormatSettings.DecimalSeparator = '.';
        FormatSettings.ThousandSeparator = ',';
    }
    // Running in the destructor makes the restore happen on an exception as well. Nested guards
    // unwind correctly: an inner one puts back '.' and ',', the outer one the user's characters.
    ~TInvariantNumbers() {
        FormatSettings.DecimalSeparator = FDecimal;
        FormatSettings.ThousandSeparator = FThousand;
    }
    // A copy would write the saved separators back a second time, possibly while another guard
    // still needs the invariant ones.
    TInvariantNumbers(const TInvariantNumbers&) = delete;
    TInvariantNumbers& operator=(const TInvariantNumbers&) = delete;

private:
    char FDecimal, FThousand;
};

const char kHex[] = "0123456789ABCDEF";

void AppendUnit(std::string& AOut, uint32_t AUnit) {
    AOut += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) AOut.push_back(kHex[(AUnit >> shift) & 0xF]);
}

// Decodes one UTF-8 sequence at AText[i]; invalid bytes give U+FFFD and advance by one.
uint32_t DecodeUtf8(std::string_view AText, size_t& i) {
    // The caller must ensure i is inside the text. On every path i moves forward by at least one,
    // which is what lets the loop in AppendString end.
    const auto b0 = static_cast<unsigned char>(AText[i]);
    int len = 0;
    uint32_t cp = 0;
    // The first byte gives the length and the top bits. C0, C1 and F5 to FF start no valid
    // sequence and, like a stray continuation byte, leave len at 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, cp = b0 & 0x1F;
    else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, cp = b0 & 0x0F;
    else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, cp = b0 & 0x07;
    // A sequence cut off by the end of the text is invalid too. Only one byte is skipped, so the
    // two bytes E2 82 at the end give two U+FFFD.
    if (len == 0 || i + len > AText.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(AText[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // overlong forms, surrogates and values past U+10FFFF are not characters
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp < 0xE000)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

bool IsAlphaColor(const TTypeInfo* AType) { return AType->Name == "TAlphaColor"; }

std::string ColorText(int64_t AValue, const TTypeInfo* AType) {
    // The cast to 32 bits makes -1 and 0xFFFFFFFF the same, so the null colour is recognised both
    // as a signed TColor and as an unsigned TAlphaColor.
    if (static_cast<int32_t>(AValue) == -1) return "gcNull";
    uint32_t r, g, b;
    if (IsAlphaColor(AType)) {
        const auto v = static_cast<uint32_t>(AValue);
        // TAlphaColor keeps red in the high colour byte: 0xFF112233 gives #112233. The alpha byte
        // is not written.
        r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    } else {
        // TColor keeps red in the lowest byte, the reverse of TAlphaColor. ColorToRGB first turns
        // system colours into actual ones, so the text holds the colour and not its system name.
        const uint32_t rgb = ColorToRGB(TColor(static_cast<int32_t>(AValue)));
        r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    }
    return Format("#%02X%02X%02X", r, g, b);
}

int64_t ColorValue(const std::string& AText, const TTypeInfo* AType) {
    // The null colour has a different value for each family, matching the two forms that ColorText
    // folds into one name.
    if (SameText(AText, "gcNull")) return IsAlphaColor(AType) ? int64_t(0xFFFFFFFF) : -1;
    uint32_t rgb = 0;
    // Parsing skips the first character, and the checks come afterwards. The test for empty text
    // keeps the start pointer from passing the end. "#12345G" fails because parsing stops before
    // the G.
    auto [p, ec] = std::from_chars(AText.data() + (AText.empty() ? 0 : 1), AText.data() + AText.size(), rgb, 16);
    if (AText.size() != 7 || AText[0] != '#' || ec != std::errc() || p != AText.data() + AText.size())
        throw EConvertError("'" + AText + "' is not a valid colour");
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // The text carries no alpha, so the colour comes back opaque: #112233 gives 0xFF112233 here
    // and 0x332211 as a TColor below.
    if (IsAlphaColor(AType)) return int64_t(0xFF000000u | (r << 16) | (g << 8) | b);
    return int64_t(r | (g << 8) | (b << 16));
}

TBytes HexToBytes(const std::string& AText) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // Two digits make one byte, so an odd count cannot be decoded. Empty text is valid and gives
    // no bytes.
    if (AText.size() % 2) throw EConvertError("Invalid picture data: odd number of hexadecimal digits");
    TBytes out(AText.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = nibble(AText[2 * i]), lo = nibble(AText[2 * i + 1]);
        if (hi < 0 || lo < 0) throw EConvertError("Invalid picture data: not hexadecimal");
        // The high digit comes first, as the writer puts it: "1F" gives 1 * 16 + 15 = 31.
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return out;
}

bool IsFontClass(TClass AClass) {
    // Walks up the ancestors, so a class derived from either font class counts as a font as well.
    for (TClass c = AClass; c; c = c->Parent)
        if (c->Name == "TFont" || c->Name == "TTMSFNCGraphicsFont") return true;
    return false;
}

[[noreturn]] void TooDeep() { throw ETMSFNCPersistenceException(TMSFNCJSONMessages::MaxDepth); }

// [SECTION] Saving

class TWriter {
public:
    // The output string is held by reference and must outlive the writer. ARoot may be null, in
    // which case events are written as null.
    TWriter(std::string& AOut, TObject* ARoot, size_t ALimit) : FOut(AOut), FRoot(ARoot), FLimit(ALimit) {}

    // The filter applies only to the properties of this object. Nested objects are written through
    // calls without a filter, so they appear in full.
    void WriteObject(const TObject* AObject, const TTMSFNCPropertyFilter* AFilter = nullptr) {
        Enter();
        // The type name comes first because the loader refuses an object that does not start with
        // it. It also lets every property after it begin with a comma.
        FOut += "{\"$type\":";
        TTMSFNCPersistence::AppendString(FOut, AObject->ClassName());
        const bool font = IsFontClass(AObject->ClassType());
        for (const TPropInfo* p : GetPropList(AObject)) {
            // Leaving early still appends the closing brace. That does no harm, because the text
            // is already past the limit and SaveSettingsPrefixToString cuts the rest off.
            if (Full()) break;
            if (AFilter && *AFilter && !(*AFilter)(p)) continue;
            FOut += ",\"";
            FOut += p->Name;
            FOut += "\":";
            WriteProperty(AObject, p);
            // The flag has to follow Size: when it is true, the loader rescales the size already
            // stored in the font. False tells it to keep the size as written.
            if (font && p->Name == "Size") FOut += ",\"IsFMX\":false";
        }
        FOut += '}';
        --FDepth;
    }

private:
    void Enter() {
        // The limit is the reader's own, so the writer refuses nesting deeper than that constant.
        // It also ends the recursion when objects refer to each other in a circle.
        if (++FDepth > TTMSFNCJSONReader::MaxDepth) TooDeep();
    }
    // Past the limit nothing more is needed: what is written is final, so the caller keeps the prefix.
    bool Full() const { return FOut.size() > FLimit; }
    // The longest 64-bit value, the smallest negative one, takes 20 characters, so the buffer
    // always suffices and the error code needs no check.
    void Integer(int64_t AValue) {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, AValue);
        FOut.append(buf, end);
    }
    void Float(double AValue) {
        if (!std::isfinite(AValue)) {  // JSON has no NaN or infinity
            // When loading, a null leaves a property at its present value and is skipped in a list
            // of numbers.
            FOut += "null";
            return;
        }
        FOut += FloatToStrInvariant(AValue);
    }

    void WriteProperty(const TObject* AObject, const TPropInfo* AProp) {
        // The null keeps the property's name in the text without calling a getter that does not
        // exist; the loader passes over it.
        if (!AProp->IsReadable()) {
            FOut += "null";
            return;
        }
        const TTypeInfo* t = AProp->PropType;
        const TValue v = AProp->Getter(AObject);
        switch (t->Kind) {
            case tkInteger:
                if (t->IsColor)
                    TTMSFNCPersistence::AppendString(FOut, ColorText(rtti_detail::ValueToOrdinal(v), t));
                else
                    Integer(rtti_detail::ValueToOrdinal(v));
                break;
            case tkInt64: Integer(rtti_detail::ValueToOrdinal(v)); break;
            case tkChar:
            case tkWChar: {
                const auto c = static_cast<char>(rtti_detail::ValueToOrdinal(v));
                // A zero character becomes an empty string, which the loader turns back into zero.
                TTMSFNCPersistence::AppendString(FOut, std::string_view(&c, c ? 1 : 0));
                break;
            }
            case tkEnumeration:
                if (t->IsBoolean)
                    FOut += rtti_detail::ValueToOrdinal(v) ? "true" : "false";
                else
                    Integer(rtti_detail::ValueToOrdinal(v));
                break;
            case tkSet: Integer(rtti_detail::ValueToOrdinal(v)); break;
            case tkFloat: Float(rtti_detail::ValueToFloat(v)); break;
            case tkString:
            case tkLString:
            case tkWString:
            case tkUString: TTMSFNCPersistence::AppendString(FOut, rtti_detail::ValueToString(v)); break;
            case tkMethod: WriteMethod(rtti_detail::ValueToMethod(v)); break;
            case tkClass: WriteObjectValue(rtti_detail::ValueToObject(v)); break;
            default: FOut += "null";
        }
    }

    void WriteMethod(const TMethod& AMethod) {
        // Null and the empty string differ for the loader: null leaves the present handler in
        // place, an empty string clears it.
        if (!AMethod.Assigned() || !FRoot) {
            FOut += "null";
            return;
        }
        // The method is looked up in the root's class, the same place the loader searches. An
        // assigned handler that is not found there is written as an empty string.
        const TMethodInfo* m = AMethod.Name.empty() ? nullptr : FRoot->ClassType()->FindMethod(AMethod.Name);
        TTMSFNCPersistence::AppendString(FOut, m ? m->Name : std::string());
    }

    void WriteObjectValue(TObject* AObject) {
        if (!AObject) {
            // For a component property the loader reads the empty string as a request to set it to
            // null.
            FOut += "\"\"";
        } else if (auto* component = dynamic_cast<TComponent*>(AObject)) {
            // A component is a reference, so only its name is stored. This test comes before the
            // container tests, so a component is not written out by its contents.
            TTMSFNCPersistence::AppendString(FOut, component->Name());
        } else if (auto* strings = dynamic_cast<TStrings*>(AObject)) {
            Enter();
            FOut += '[';
            for (int i = 0; i < strings->Count(); ++i) {
                if (Full()) break;
                if (i) FOut += ',';
                TTMSFNCPersistence::AppendString(FOut, strings->Get(i));
            }
            FOut += ']';
            --FDepth;
        } else if (auto* list = dynamic_cast<TTMSFNCListBase*>(AObject)) {
            WriteList(list);
        } else if (auto* collection = dynamic_cast<TCollection*>(AObject)) {
            Enter();
            FOut += '[';
            for (int i = 0; i < collection->Count(); ++i) {
                if (Full()) break;
                if (i) FOut += ',';
                // Items go through WriteObject with their "$type", since the loader creates each
                // item anew from that name.
                WriteObject(collection->Items(i));
            }
            FOut += ']';
            --FDepth;
        } else if (auto* bitmap = dynamic_cast<TTMSFNCBitmap*>(AObject)) {
            FOut += '"';
            for (uint8_t b : bitmap->Data()) {
                // High digit first, two digits a byte, the order HexToBytes expects: 31 is written
                // as 1F.
                FOut.push_back(kHex[b >> 4]);
                FOut.push_back(kHex[b & 0xF]);
            }
            FOut += '"';
        } else {
            WriteObject(AObject);
        }
    }

    void WriteList(const TTMSFNCListBase* AList) {
        Enter();
        FOut += '[';
        for (int i = 0; i < AList->ListCount(); ++i) {
            if (Full()) break;
            if (i) FOut += ',';
            switch (AList->ListKind()) {
                case TTMSFNCListKind::Strings: TTMSFNCPersistence::AppendString(FOut, AList->ListString(i)); break;
                case TTMSFNCListKind::Integers: Integer(AList->ListInteger(i)); break;
                case TTMSFNCListKind::Doubles: Float(AList->ListDouble(i)); break;
                case TTMSFNCListKind::Objects:
                    if (TObject* o = AList->ListObject(i))
                        WriteObject(o);
                    else
                        FOut += "null";
                    break;
                case TTMSFNCListKind::Dictionary:
                    // A pair is an object of its own, as in [{"key":{...}}], so it takes one more
                    // nesting level than an element of an object list.
                    Enter();
                    FOut += '{';
                    TTMSFNCPersistence::AppendString(FOut, AList->ListKey(i));
                    FOut += ':';
                    if (TObject* o = AList->ListObject(i))
                        WriteObject(o);
                    else
                        FOut += "null";
                    FOut += '}';
                    --FDepth;
                    break;
            }
        }
        FOut += ']';
        --FDepth;
    }

    std::string& FOut;
    TObject* FRoot;
    size_t FLimit;
    int FDepth = 0;
};

// [SECTION] Loading

class TLoader {
public:
    // The reader is shared by all the fill methods and moves only forward, so each of them must
    // consume exactly the value it was called for. ARoot supplies event methods and named
    // components, and may be null.
    TLoader(TTMSFNCJSONReader& AReader, TObject* ARoot) : R(AReader), FRoot(ARoot) {}

    // An object whose "$type" leads; the class named there is not compared with AObject's.
    void FillObject(TObject* AObject) {
        R.ReadBeginObject();
        ReadTypeName();
        FillProperties(AObject);
    }

private:
    std::string ReadTypeName() {
        // The name must match exactly and stand first, because ReadElement needs the class before
        // it can create the object that receives the properties.
        if (!R.HasNext() || R.ReadName() != "$type") throw ETMSFNCPersistenceException(msgs::TypeMissing);
        return R.ReadString();
    }

    void FillProperties(TObject* AObject) {
        const bool font = IsFontClass(AObject->ClassType());
        while (R.HasNext()) {
            const std::string name = R.ReadName();
            // The text decides which properties are touched: those it does not mention keep their
            // values, and names the class does not know are skipped.
            const TPropInfo* p = AObject->ClassType()->FindProperty(name);
            if (!p) {
                if (font && SameText(name, "IsFMX") && R.Peek() == TTMSFNCJSONToken::Boolean) {
                    if (R.ReadBoolean()) ScaleFontSize(AObject);
                } else {
                    R.SkipValue();
                }
                continue;
            }
            // Null means "leave as it is" for every kind of property, and this test spares
            // FillProperty from handling it.
            if (R.Peek() == TTMSFNCJSONToken::Null) {
                R.ReadNull();
                continue;
            }
            FillProperty(AObject, p);
        }
        R.ReadEndObject();
    }

    static void ScaleFontSize(TObject* AFont) {
        const TPropInfo* size = AFont->ClassType()->FindProperty("Size");
        if (!size || !size->IsReadable() || !size->IsWritable()) return;
        // A size of 16 becomes 12. For an integer property the result is rounded: 11 gives 8.25
        // and is stored as 8.
        const double scaled = rtti_detail::ValueToFloat(size->Getter(AFont)) * 72.0 / 96.0;
        if (size->Kind() == tkFloat)
            size->Setter(AFont, TValue(scaled));
        else
            size->Setter(AFont, TValue(static_cast<int64_t>(std::lround(scaled))));
    }

    // A value equal to the present one is not set again: some setters do more than store (a
    // control's ShowHint also stops it following its parent), and an equal value must not.
    void Set(TObject* AObject, const TPropInfo* AProp, TValue AValue) {
        if (!AProp->IsWritable()) return;
        // A property that cannot be read cannot be compared, so it is set even when the value may
        // be the same.
        if (AProp->IsReadable() && SameValue(AProp->Getter(AObject), AValue)) return;
        AProp->Setter(AObject, AValue);
    }

    static bool SameValue(const TValue& A, const TValue& B) {
        // Values held in different alternatives count as different, which leads to a set rather
        // than a skipped one. The same goes for kinds not compared below, such as objects and
        // methods.
        if (A.index() != B.index()) return false;
        if (auto* i = std::get_if<int64_t>(&A)) return *i == std::get<int64_t>(B);
        if (auto* d = std::get_if<double>(&A)) return *d == std::get<double>(B);
        if (auto* s = std::get_if<std::string>(&A)) return *s == std::get<std::string>(B);
        return false;
    }

    void FillProperty(TObject* AObject, const TPropInfo* AProp) {
        const TTypeInfo* t = AProp->PropType;
        switch (t->Kind) {
            case tkString:
            case tkLString:
            case tkWString:
            case tkUString: Set(AObject, AProp, R.ReadString()); break;
            case tkChar:
            case tkWChar: {
                const std::string s = R.ReadString();
                // The cast to unsigned keeps a byte of 0x80 or more from becoming a negative
                // ordinal.
                Set(AObject, AProp, int64_t(s.empty() ? 0 : static_cast<unsigned char>(s[0])));
                break;
            }
            case tkInteger: {
                int64_t v;
                // A colour may come as text or as a plain number. The number skips the 32-bit
                // range check because an opaque TAlphaColor such as 0xFF112233 lies above
                // INT32_MAX.
                if (t->IsColor && R.Peek() == TTMSFNCJSONToken::String) {
                    v = ColorValue(R.ReadString(), t);
                } else {
                    v = R.ReadInt64();
                    if (!t->IsColor && (v < INT32_MIN || v > INT32_MAX))
                        throw EConvertError(Format("'%lld' is not a valid integer value", static_cast<long long>(v)));
                }
                Set(AObject, AProp, v);
                break;
            }
            case tkInt64:
            case tkSet: Set(AObject, AProp, R.ReadInt64()); break;
            case tkEnumeration: {
                int64_t v;
                if (t->IsBoolean && R.Peek() == TTMSFNCJSONToken::Boolean) {
                    v = R.ReadBoolean() ? 1 : 0;
                } else {
                    v = R.ReadInt64();
                    // Ordinals start at zero, so a type with three names accepts 0 to 2. A Boolean
                    // given as a number passes through the same check.
                    if (v < 0 || v >= static_cast<int64_t>(t->EnumNames.size()))
                        throw EConvertError(Format("%lld is not a valid %s value", static_cast<long long>(v), t->Name.c_str()));
                }
                Set(AObject, AProp, v);
                break;
            }
            case tkFloat: {
                const double v = R.ReadDouble();
                // The flavours other than Double and Currency are treated as dates and times, so
                // their range is checked before the setter sees the value.
                if (t->FloatFlavour != TFloatFlavour::Double && t->FloatFlavour != TFloatFlavour::Currency && !IsValidDateTime(v))
                    throw EConvertError("'" + FloatToStrInvariant(v) + "' is not a valid date and time");
                Set(AObject, AProp, v);
                break;
            }
            case tkMethod: FillMethod(AObject, AProp, R.ReadString()); break;
            case tkClass: FillObjectProperty(AObject, AProp); break;
            default: R.SkipValue();
        }
    }

    void FillMethod(TObject* AObject, const TPropInfo* AProp, const std::string& AName) {
        if (!AProp->IsWritable()) return;
        // An empty name clears the event. An unknown name, or a missing root, leaves the present
        // handler alone.
        if (AName.empty()) {
            AProp->Setter(AObject, TValue(TMethod{}));
            return;
        }
        if (FRoot && FRoot->ClassType()->FindMethod(AName)) BindEvent(AObject, AProp, FRoot, AName);
    }

    void FillObjectProperty(TObject* AObject, const TPropInfo* AProp) {
        TObject* current = AProp->IsReadable() ? rtti_detail::ValueToObject(AProp->Getter(AObject)) : nullptr;
        const TClass declared = AProp->PropType->ClassType;
        // The declared class is needed when the property is null at present, since there is then
        // no object whose type could be tested.
        const bool componentValued = dynamic_cast<TComponent*>(current) || (declared && declared->InheritsFrom(TComponent::ClassInfo()));
        switch (R.Peek()) {
            case TTMSFNCJSONToken::String: {
                const std::string text = R.ReadString();
                if (auto* bitmap = dynamic_cast<TTMSFNCBitmap*>(current)) {
                    // The text is decoded in full before SetData is called, so malformed digits
                    // leave the picture as it was.
                    bitmap->SetData(HexToBytes(text));
                } else if (componentValued && AProp->IsWritable()) {
                    if (text.empty()) {
                        AProp->Setter(AObject, TValue(static_cast<TObject*>(nullptr)));
                    } else if (auto* root = dynamic_cast<TComponent*>(FRoot)) {
                        // The name is searched from the root. If nothing is found, the property
                        // keeps its present reference instead of being set to null.
                        if (TComponent* found = root->FindComponent(text)) AProp->Setter(AObject, TValue(static_cast<TObject*>(found)));
                    }
                }
                break;
            }
            case TTMSFNCJSONToken::BeginArray:
                if (auto* strings = dynamic_cast<TStrings*>(current))
                    FillStrings(strings);
                else if (auto* list = dynamic_cast<TTMSFNCListBase*>(current))
                    FillList(list);
                else if (auto* collection = dynamic_cast<TCollection*>(current))
                    FillCollection(collection);
                else
                    R.SkipValue();
                break;
            case TTMSFNCJSONToken::BeginObject:
                // A nested object is filled in place and is not replaced, so it must already
                // exist. A component is left out because it is only referred to here, and filling
                // it would change an object that belongs elsewhere.
                if (current && !componentValued)
                    FillObject(current);
                else
                    R.SkipValue();
                break;
            default: R.SkipValue();
        }
    }

    void FillStrings(TStrings* AStrings) {
        R.ReadBeginArray();
        AStrings->BeginUpdate();
        // The small guard ends the update when reading a string throws, too; otherwise the strings
        // would stay in their updating state.
        struct TEnd {
            TStrings* S;
            ~TEnd() { S->EndUpdate(); }
        } end{AStrings};
        // Unlike FillElements, this clears before reading, so a failure leaves the strings read up
        // to that point.
        AStrings->Clear();
        while (R.HasNext()) {
            if (R.Peek() == TTMSFNCJSONToken::Null)
                R.ReadNull();
            else
                AStrings->Add(R.ReadString());
        }
        R.ReadEndArray();
    }

    // Creates an element from its "$type" (which must lead), checks it against the list's element
    // class, and fills it.
    std::unique_ptr<TObject> ReadElement(TClass ABase) {
        R.ReadBeginObject();
        const std::string name = ReadTypeName();
        // All class checks come before Create, so a refused name constructs nothing. An
        // unregistered class ends here with the type-not-found message.
        const TClass cls = TTMSFNCPersistence::GetClass(name);
        if (!cls) throw ETMSFNCPersistenceException(Format(msgs::TypeNotFound, name.c_str()));
        if (ABase && !cls->InheritsFrom(ABase))
            throw ETMSFNCPersistenceException(Format(msgs::TypeNotInherited, name.c_str(), ABase->Name.c_str()));
        if (!cls->InheritsFrom(TPersistent::ClassInfo()) || !cls->Factory)
            throw ETMSFNCPersistenceException(Format(msgs::TypeNotSupported, name.c_str()));
        std::unique_ptr<TObject> element(cls->Create(nullptr));
        // The opening brace and "$type" are already consumed, so FillObject cannot be used. If a
        // property fails, the unique_ptr frees the half-filled element.
        FillProperties(element.get());
        return element;
    }

    // The list is emptied once the first element has been read in full, so a failure on the
    // first element leaves it as it was; an empty array empties it.
    template <class AddFn>
    void FillElements(TClass ABase, bool ADictionary, const std::function<void()>& AClear, AddFn AAdd) {
        R.ReadBeginArray();
        bool cleared = false, any = false;
        while (R.HasNext()) {
            // Set for nulls too, so an array holding only nulls does not count as empty: the list
            // then keeps its old contents.
            any = true;
            if (R.Peek() == TTMSFNCJSONToken::Null) {
                R.ReadNull();
                continue;
            }
            std::string key;
            if (ADictionary) {
                R.ReadBeginObject();
                key = R.ReadName();
            }
            std::unique_ptr<TObject> element = ReadElement(ABase);
            // Closes the pair's outer object; the element's own closing brace was consumed by
            // FillProperties.
            if (ADictionary) R.ReadEndObject();
            // Clears only once, before the first element is added. If a later element fails, the
            // old contents are gone and the elements added so far remain.
            if (!cleared) {
                AClear();
                cleared = true;
            }
            AAdd(key, std::move(element));
        }
        R.ReadEndArray();
        if (!any) AClear();
    }

    void FillList(TTMSFNCListBase* AList) {
        switch (AList->ListKind()) {
            case TTMSFNCListKind::Strings:
            case TTMSFNCListKind::Integers:
            case TTMSFNCListKind::Doubles:
                R.ReadBeginArray();
                // Simple values are added as they are read, so the old contents go first and a
                // failure leaves the values read so far.
                AList->ListClear();
                while (R.HasNext()) {
                    if (R.Peek() == TTMSFNCJSONToken::Null) R.ReadNull();
                    else if (AList->ListKind() == TTMSFNCListKind::Strings) AList->AddListString(R.ReadString());
                    else if (AList->ListKind() == TTMSFNCListKind::Integers) AList->AddListInteger(R.ReadInt64());
                    else AList->AddListDouble(R.ReadDouble());
                }
                R.ReadEndArray();
                break;
            case TTMSFNCListKind::Objects:
            case TTMSFNCListKind::Dictionary: {
                const bool dictionary = AList->ListKind() == TTMSFNCListKind::Dictionary;
                // The list names the class its elements must inherit from, and ReadElement
                // enforces it before creating anything.
                FillElements(AList->ListElementClass(), dictionary, [&] { AList->ListClear(); },
                             [&](const std::string& AKey, std::unique_ptr<TObject> AElement) {
                                 if (dictionary)
                                     AList->AddListPair(AKey, std::move(AElement));
                                 else
                                     AList->AddListObject(std::move(AElement));
                             });
                break;
            }
        }
    }

    void FillCollection(TCollection* ACollection) {
        FillElements(ACollection->ItemClass(), false, [&] { ACollection->Clear(); },
                     [&](const std::string&, std::unique_ptr<TObject> AElement) {
                         if (!dynamic_cast<TCollectionItem*>(AElement.get()))
                             throw ETMSFNCPersistenceException(Format(msgs::TypeNotSupported, AElement->ClassName().c_str()));
                         // Ownership moves from the TObject pointer to one of the item type. The
                         // dynamic_cast above justifies the static_cast.
                         ACollection->AddItem(std::unique_ptr<TCollectionItem>(static_cast<TCollectionItem*>(AElement.release())));
                     });
    }

    TTMSFNCJSONReader& R;
    TObject* FRoot;
};

}  // namespace

// [SECTION] Entry points

namespace {

// The short escape of an ASCII character that needs one, else nullptr.
constexpr const char* ShortEscape(char AChar) {
    switch (AChar) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\b': return "\\b";
        case '\f': return "\\f";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: return nullptr;
    }
}

constexpr bool NeedsEscape(char AChar) { return static_cast<unsigned char>(AChar) >= 0x80 || ShortEscape(AChar); }

// The one writing behind every entry point: the object's text, stopped once it is longer than ALimit.
std::string Save(TObject* AObject, TObject* ARoot, const TTMSFNCPropertyFilter* AFilter, size_t ALimit) {
    if (!AObject) throw EArgumentException("SaveSettings: no object");
    // Must live until the text is complete, since floating-point values are formatted during
    // WriteObject.
    TInvariantNumbers numbers;
    std::string out;
    // One more than the limit, as writing stops only once the text is longer than it: a limit of
    // 10 reserves 11, no limit reserves 257.
    out.reserve(std::min<size_t>(ALimit, 256) + 1);
    TWriter(out, ARoot, ALimit).WriteObject(AObject, AFilter);
    return out;
}

}  // namespace

void TTMSFNCPersistence::AppendString(std::string& AOut, std::string_view AText) {
    AOut.push_back('"');
    size_t i = 0;
    while (i < AText.size()) {
        // Runs that need no escape go in with one append: names, GUIDs and messages are mostly such runs.
        size_t run = i;
        while (run < AText.size() && !NeedsEscape(AText[run])) ++run;
        if (run > i) {
            AOut.append(AText.data() + i, run - i);
            i = run;
            if (i == AText.size()) break;
        }
        // The byte at i needs an escape, because the run stopped there: it is either one with a
        // short form or the start of a non-ASCII sequence.
        if (const char* escape = ShortEscape(AText[i])) {
            AOut += escape;
            ++i;
            continue;
        }
        const uint32_t cp = DecodeUtf8(AText, i);
        if (cp >= 0x10000) {
            // Code points past U+FFFF take two units: U+1F600 less 0x10000 is 0xF600, which gives
            // D83D and DE00.
            AppendUnit(AOut, 0xD800 + ((cp - 0x10000) >> 10));
            AppendUnit(AOut, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            AppendUnit(AOut, cp);
        }
    }
    AOut.push_back('"');
}

std::string TTMSFNCPersistence::QuoteString(std::string_view AText) {
    std::string out;
    AppendString(out, AText);
    return out;
}

std::string TTMSFNCPersistence::SaveSettingsToString(TObject* AObject, TObject* ARoot) {
    // The empty filter lets every property through, as WriteObject tests whether it is callable
    // before asking it.
    return SaveSettingsToString(AObject, ARoot, TTMSFNCPropertyFilter());
}

std::string TTMSFNCPersistence::SaveSettingsToString(TObject* AObject, TObject* ARoot, const TTMSFNCPropertyFilter& AFilter) {
    return Save(AObject, ARoot, &AFilter, SIZE_MAX);
}

std::string TTMSFNCPersistence::SaveSettingsPrefixToString(TObject* AObject, size_t AMaxLength) {
    std::string out = Save(AObject, nullptr, nullptr, AMaxLength);
    // The text can overshoot, because the limit is checked between values and not inside them. A
    // cut result may stop anywhere, even inside an escape, so it is not meant for loading.
    if (out.size() > AMaxLength) out.resize(AMaxLength);
    return out;
}

void TTMSFNCPersistence::SaveSettingsToStream(TObject* AObject, TStream* AStream, TObject* ARoot) {
    if (!AStream) throw EArgumentException("SaveSettings: no stream");
    // The whole text is built before anything is written, so a failure while saving leaves the
    // stream untouched.
    const std::string text = SaveSettingsToString(AObject, ARoot);
    AStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TTMSFNCPersistence::LoadSettingsFromString(TObject* AObject, const std::string& AText, TObject* ARoot) {
    if (!AObject) throw EArgumentException("LoadSettings: no object");
    TInvariantNumbers numbers;
    TTMSFNCJSONReader reader(AText);
    // Properties are set while the text is being read, so an error partway leaves the earlier ones
    // changed.
    TLoader(reader, ARoot).FillObject(AObject);
}

void TTMSFNCPersistence::LoadSettingsFromStream(TObject* AObject, TStream* AStream, TObject* ARoot) {
    if (!AStream) throw EArgumentException("LoadSettings: no stream");
    // Reading starts at the beginning of the stream, wherever its position was, so the settings
    // must be its whole content.
    AStream->SetPosition(0);
    const TBytes bytes = AStream->ReadRemaining();
    LoadSettingsFromString(AObject, std::string(bytes.begin(), bytes.end()), ARoot);
}

void TTMSFNCPersistence::SaveSettingsToFile(TObject* AObject, const std::string& AFileName, TObject* ARoot) {
    // The text is complete before the file is written, so an object that cannot be saved does not
    // touch an existing file.
    TFile::WriteAllText(AFileName, SaveSettingsToString(AObject, ARoot));
}

void TTMSFNCPersistence::LoadSettingsFromFile(TObject* AObject, const std::string& AFileName, TObject* ARoot) {
    const TBytes bytes = TFile::ReadAllBytes(AFileName);
    LoadSettingsFromString(AObject, std::string(bytes.begin(), bytes.end()), ARoot);
}

// The leading :: selects the global function; without it the method would call itself.
void TTMSFNCPersistence::RegisterClass(TClass AClass) { ::RegisterClass(AClass); }

TClass TTMSFNCPersistence::GetClass(std::string_view AClassName) { return ::GetClass(AClassName); }
