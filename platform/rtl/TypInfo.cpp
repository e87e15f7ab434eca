/*
 * Provides run-time type information: descriptors for types and classes, and access to an object's
 * properties by name. A named access goes through the object's class descriptor to a TPropInfo,
 * then calls its Getter or Setter with a TValue, a variant that the rtti_detail helpers convert to
 * the type wanted. The text functions add a layer on top that chooses the format from the
 * property's type kind. Class descriptors have to pass through FinishClassInfo, parent first,
 * before their properties can be looked up.
 */
#include "rtl/TypInfo.h"

#include <algorithm>

#include "rtl/Classes.h"
#include "rtl/DateTime.h"
#include "rtl/UITypes.h"

// [SECTION] Type information of the built-in types

const char* TypeKindName(TTypeKind AKind) {
    // Indexed by the enum's ordinal, so the names have to stay in the order of TTypeKind.
    static const char* const names[] = {
        "tkUnknown", "tkInteger", "tkChar", "tkEnumeration", "tkFloat", "tkString", "tkSet", "tkClass",
        "tkMethod", "tkWChar", "tkLString", "tkWString", "tkVariant", "tkArray", "tkRecord", "tkInterface",
        "tkInt64", "tkDynArray", "tkUString", "tkClassRef", "tkPointer", "tkProcedure"};
    return AKind <= tkProcedure ? names[AKind] : "tkUnknown";
}

// The descriptor is allocated once per caller's static and never deleted, so pointers to it stay
// valid until the process ends.
static TTypeInfo* Simple(const char* AName, TTypeKind AKind) {
    auto* t = new TTypeInfo;
    t->Name = AName;
    t->Kind = AKind;
    return t;
}

// The pointer parameter of these overloads only selects the type; its value is not read, so a null
// pointer of the right type will do.
const TTypeInfo* TypeInfoOf(int32_t*) {
    static const TTypeInfo* t = Simple("Integer", tkInteger);
    return t;
}
const TTypeInfo* TypeInfoOf(int64_t*) {
    static const TTypeInfo* t = Simple("Int64", tkInt64);
    return t;
}
const TTypeInfo* TypeInfoOf(char*) {
    static const TTypeInfo* t = Simple("Char", tkChar);
    return t;
}
const TTypeInfo* TypeInfoOf(double*) {
    static const TTypeInfo* t = Simple("Double", tkFloat);
    return t;
}
const TTypeInfo* TypeInfoOf(std::string*) {
    static const TTypeInfo* t = Simple("string", tkUString);
    return t;
}
const TTypeInfo* TypeInfoOf(bool*) {
    static const TTypeInfo* t = [] {
        auto* b = const_cast<TTypeInfo*>(MakeEnumTypeInfo("Boolean", "False, True"));  // freshly made, ours to finish
        b->IsBoolean = true;
        return b;
    }();
    return t;
}
const TTypeInfo* TypeInfoOf(TDateTime*) {
    static const TTypeInfo* t = [] {
        auto* d = Simple("TDateTime", tkFloat);
        d->FloatFlavour = TFloatFlavour::DateTime;
        return d;
    }();
    return t;
}
const TTypeInfo* TypeInfoOf(TColor*) {
    static const TTypeInfo* t = [] {
        auto* c = Simple("TColor", tkInteger);
        // Exempts the type from the 32-bit range check in SetPropText.
        c->IsColor = true;
        return c;
    }();
    return t;
}
const TTypeInfo* TypeInfoOf(TAlphaColor*) {
    static const TTypeInfo* t = [] {
        auto* c = Simple("TAlphaColor", tkInteger);
        c->IsColor = true;
        return c;
    }();
    return t;
}

uint32_t ColorToRGB(TColor AColor) {
    const auto v = static_cast<uint32_t>(AColor);
    // Only a top byte of FF marks a system colour, whose index is the low byte. Other values are
    // plain colours and just lose their top byte.
    if ((v & 0xFF000000u) != 0xFF000000u) return v & 0x00FFFFFFu;
    switch (v & 0xFF) {  // the usual light-theme values of the system colours
        case 0x05: return 0xFFFFFF;  // window
        case 0x08: return 0x000000;  // window text
        case 0x0D: return 0xD77800;  // highlight
        case 0x0E: return 0xFFFFFF;  // highlight text
        case 0x0F: return 0xF0F0F0;  // button face
        case 0x11: return 0x6D6D6D;  // grey text
        case 0x12: return 0x000000;  // button text
        case 0x18: return 0xE1FFFF;  // info background
        case 0x1A: return 0xCC6600;  // hot light
        default: return 0x000000;
    }
}

// A name's position becomes its ordinal, so the list must follow the order of the enumeration.
// Empty parts are dropped without using up an ordinal. Each call allocates a new descriptor, which
// the caller should keep instead of asking again.
const TTypeInfo* MakeEnumTypeInfo(const char* AName, const char* ACommaNames) {
    auto* t = new TTypeInfo;
    t->Name = AName;
    t->Kind = tkEnumeration;
    for (auto& part : SplitString(ACommaNames, ',')) {
        std::string n = Trim(part);
        if (!n.empty()) t->EnumNames.push_back(n);
    }
    return t;
}

// An ordinal outside the list gives an empty string, not an error.
std::string TTypeInfo::EnumName(int64_t AOrdinal) const {
    if (AOrdinal < 0 || AOrdinal >= static_cast<int64_t>(EnumNames.size())) return {};
    return EnumNames[static_cast<size_t>(AOrdinal)];
}

// Ignores case and returns the position of the first match, or -1 when there is none.
int TTypeInfo::EnumValue(std::string_view AName) const {
    for (size_t i = 0; i < EnumNames.size(); ++i)
        if (SameText(EnumNames[i], AName)) return static_cast<int>(i);
    return -1;
}

// Bit i stands for element i: with the names A, B, C, the value 5 has bits 0 and 2 set and gives
// "[A,C]". Bits that have no name are left out of the text. ElementType must be set.
std::string TTypeInfo::SetToString(uint64_t ABits) const {
    std::string out = "[";
    bool first = true;
    for (size_t i = 0; i < ElementType->EnumNames.size() && i < 64; ++i) {
        if (!((ABits >> i) & 1u)) continue;
        if (!first) out += ',';
        out += ElementType->EnumNames[i];
        first = false;
    }
    return out + "]";
}

// The brackets are optional, blank text is the empty set, and a repeated name merely sets its bit
// again. On an unknown name the result is false and ABits holds the names read so far, so callers
// must not use it then.
bool TTypeInfo::StringToSet(std::string_view AText, uint64_t& ABits) const {
    std::string s = Trim(AText);
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    ABits = 0;
    if (Trim(s).empty()) return true;
    for (auto& part : SplitString(s, ',')) {
        const int v = ElementType->EnumValue(Trim(part));
        if (v < 0) return false;
        ABits |= uint64_t(1) << v;
    }
    return true;
}

std::string ClassNameOf(TClass AClass) { return AClass ? AClass->Name : std::string(); }

// [SECTION] Class descriptors

bool PropNameLess(const std::string& A, const std::string& B) { return CompareText(A, B) < 0; }

// Builds the full property list from the parent's finished list plus the class's own entries, so
// the parent has to be finished first. The list stores pointers into OwnProps, which must
// therefore not be resized or moved afterwards.
TClass FinishClassInfo(TClassInfo* AInfo) {
    std::vector<const TPropInfo*> props;
    if (AInfo->Parent) props = AInfo->Parent->SortedProps;
    for (TPropInfo& p : AInfo->OwnProps) {
        p.DeclaringClass = AInfo;
        // A redeclared property replaces the inherited one of the same name.
        std::erase_if(props, [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
        props.push_back(&p);
    }
    // FindProperty searches this list by halving, so both must compare names the same way; another
    // order here would make existing properties impossible to find.
    std::stable_sort(props.begin(), props.end(), [](const TPropInfo* a, const TPropInfo* b) { return PropNameLess(a->Name, b->Name); });
    AInfo->SortedProps = std::move(props);
    return AInfo;
}

bool TClassInfo::InheritsFrom(TClass AClass) const {
    // Descriptors are compared by address, starting with the class itself, so a class inherits
    // from itself. A null AClass gives false.
    for (TClass c = this; c; c = c->Parent)
        if (c == AClass) return true;
    return false;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view AName) const {
    auto it = std::lower_bound(SortedProps.begin(), SortedProps.end(), AName,
                               [](const TPropInfo* p, std::string_view n) { return CompareText(p->Name, n) < 0; });
    // lower_bound stops at the first name not less than AName, which may be a different name or
    // the end, so equality still has to be checked.
    if (it != SortedProps.end() && SameText((*it)->Name, AName)) return *it;
    return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view AName) const {
    // The search runs from the class up to the root, so a method redeclared in a subclass hides
    // the inherited one.
    for (TClass c = this; c; c = c->Parent)
        for (const TMethodInfo& m : c->OwnMethods)
            if (SameText(m.Name, AName)) return &m;
    return nullptr;
}

TObject* TClassInfo::Create(TComponent* AOwner) const {
    // A class without a Factory is treated as abstract.
    if (!Factory) throw EInvalidOperation("Cannot create an instance of abstract class " + Name);
    return Factory(AOwner);
}

// [SECTION] Values

namespace rtti_detail {

int64_t ValueToOrdinal(const TValue& AValue) {
    if (auto* i = std::get_if<int64_t>(&AValue)) return *i;
    // The cast drops the fraction: 2.9 becomes 2 and -2.9 becomes -2. An unset value counts as 0,
    // while strings, objects and methods are refused.
    if (auto* d = std::get_if<double>(&AValue)) return static_cast<int64_t>(*d);
    if (std::holds_alternative<std::monostate>(AValue)) return 0;
    throw EPropertyError("Invalid property value: ordinal expected");
}

double ValueToFloat(const TValue& AValue) {
    if (auto* d = std::get_if<double>(&AValue)) return *d;
    if (auto* i = std::get_if<int64_t>(&AValue)) return static_cast<double>(*i);
    if (std::holds_alternative<std::monostate>(AValue)) return 0;
    throw EPropertyError("Invalid property value: number expected");
}

std::string ValueToString(const TValue& AValue) {
    if (auto* s = std::get_if<std::string>(&AValue)) return *s;
    if (std::holds_alternative<std::monostate>(AValue)) return {};
    throw EPropertyError("Invalid property value: string expected");
}

TObject* ValueToObject(const TValue& AValue) {
    if (auto* o = std::get_if<TObject*>(&AValue)) return *o;
    if (std::holds_alternative<std::monostate>(AValue)) return nullptr;
    throw EPropertyError("Invalid property value: object expected");
}

// The reference points into AValue, or to the shared empty method when the value is unset, so
// AValue has to outlive its use.
const TMethod& ValueToMethod(const TValue& AValue) {
    static const TMethod empty;
    if (auto* m = std::get_if<TMethod>(&AValue)) return *m;
    if (std::holds_alternative<std::monostate>(AValue)) return empty;
    throw EPropertyError("Invalid property value: method expected");
}

}  // namespace rtti_detail

// [SECTION] Reading and writing properties by name

const std::vector<const TPropInfo*>& GetPropList(const TObject* AObject) { return AObject->ClassType()->Properties(); }

const TPropInfo* GetPropInfo(const TObject* AObject, std::string_view AName) {
    return AObject ? AObject->ClassType()->FindProperty(AName) : nullptr;
}

bool IsPublishedProp(const TObject* AObject, std::string_view AName) { return GetPropInfo(AObject, AName) != nullptr; }

// A null object also ends up here as a missing property, because GetPropInfo returns null for it.
static const TPropInfo* Need(const TObject* AObject, std::string_view AName) {
    const TPropInfo* p = GetPropInfo(AObject, AName);
    if (!p) throw EPropertyError("Property " + std::string(AName) + " does not exist");
    return p;
}

TValue GetPropValue(const TObject* AObject, const TPropInfo* AProp) {
    if (!AProp->Getter) throw EPropertyError("Property " + AProp->Name + " is write-only");
    return AProp->Getter(AObject);
}

void SetPropValue(TObject* AObject, const TPropInfo* AProp, const TValue& AValue) {
    if (!AProp->Setter) throw EPropertyError("Property " + AProp->Name + " is read-only");
    AProp->Setter(AObject, AValue);
}

// Each access by name repeats the lookup; a caller that handles one property many times can keep
// the TPropInfo and use the other overload.
TValue GetPropValue(const TObject* AObject, std::string_view AName) { return GetPropValue(AObject, Need(AObject, AName)); }
void SetPropValue(TObject* AObject, std::string_view AName, const TValue& AValue) {
    SetPropValue(AObject, Need(AObject, AName), AValue);
}

int64_t GetOrdProp(const TObject* AObject, std::string_view AName) {
    return rtti_detail::ValueToOrdinal(GetPropValue(AObject, AName));
}
// The typed setters only wrap the value in a TValue; they do not compare it with the property's
// type, so any conversion or refusal is up to the Setter.
void SetOrdProp(TObject* AObject, std::string_view AName, int64_t AValue) { SetPropValue(AObject, AName, TValue(AValue)); }
std::string GetStrProp(const TObject* AObject, std::string_view AName) {
    return rtti_detail::ValueToString(GetPropValue(AObject, AName));
}
void SetStrProp(TObject* AObject, std::string_view AName, const std::string& AValue) {
    SetPropValue(AObject, AName, TValue(AValue));
}
double GetFloatProp(const TObject* AObject, std::string_view AName) {
    return rtti_detail::ValueToFloat(GetPropValue(AObject, AName));
}
void SetFloatProp(TObject* AObject, std::string_view AName, double AValue) { SetPropValue(AObject, AName, TValue(AValue)); }
TObject* GetObjectProp(const TObject* AObject, std::string_view AName) {
    return rtti_detail::ValueToObject(GetPropValue(AObject, AName));
}
void SetObjectProp(TObject* AObject, std::string_view AName, TObject* AValue) {
    SetPropValue(AObject, AName, TValue(AValue));
}
TMethod GetMethodProp(const TObject* AObject, std::string_view AName) {
    return rtti_detail::ValueToMethod(GetPropValue(AObject, AName));
}
void SetMethodProp(TObject* AObject, std::string_view AName, const TMethod& AValue) {
    SetPropValue(AObject, AName, TValue(AValue));
}

// Gives the text form that SetPropText reads back for enumerations, sets, characters, numbers and
// strings. Object and method properties can be shown here, but SetPropText refuses them.
std::string GetPropText(const TObject* AObject, const TPropInfo* AProp) {
    const TValue v = GetPropValue(AObject, AProp);
    const TTypeInfo* t = AProp->PropType;
    switch (t->Kind) {
        case tkEnumeration: return t->EnumName(rtti_detail::ValueToOrdinal(v));
        case tkSet: return t->SetToString(static_cast<uint64_t>(rtti_detail::ValueToOrdinal(v)));
        case tkChar: {
            const auto c = static_cast<char>(rtti_detail::ValueToOrdinal(v));
            return std::string(1, c);
        }
        case tkInteger:
        case tkInt64: return IntToStr(rtti_detail::ValueToOrdinal(v));
        case tkFloat: return FloatToStrInvariant(rtti_detail::ValueToFloat(v));
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString: return rtti_detail::ValueToString(v);
        case tkClass: {
            TObject* o = rtti_detail::ValueToObject(v);
            if (!o) return {};
            // A component is shown by its Name, any other object by its class name in parentheses,
            // and a null reference as empty text.
            if (auto* c = dynamic_cast<TComponent*>(o)) return c->Name();
            return "(" + o->ClassName() + ")";
        }
        case tkMethod: return rtti_detail::ValueToMethod(v).Name;
        default: return {};
    }
}

std::string GetPropText(const TObject* AObject, std::string_view AName) { return GetPropText(AObject, Need(AObject, AName)); }

// Every case converts and checks the text before it calls SetPropValue, so text that is refused
// leaves the property as it was.
void SetPropText(TObject* AObject, const TPropInfo* AProp, std::string_view AText) {
    const TTypeInfo* t = AProp->PropType;
    switch (t->Kind) {
        case tkEnumeration: {
            int v = t->EnumValue(Trim(AText));
            if (v < 0) {
                int64_t ord;
                // Text that is no known name may still be an ordinal within the list: for Boolean,
                // "1" is accepted as True and "2" is refused. ord is read only after the parse has
                // succeeded.
                if (!TryStrToInt64(AText, ord) || ord < 0 || ord >= static_cast<int64_t>(t->EnumNames.size()))
                    throw EConvertError("Invalid property value: '" + std::string(AText) + "'");
                v = static_cast<int>(ord);
            }
            SetPropValue(AObject, AProp, TValue(int64_t(v)));
            return;
        }
        case tkSet: {
            uint64_t bits;
            if (!t->StringToSet(AText, bits)) throw EConvertError("Invalid property value: '" + std::string(AText) + "'");
            SetPropValue(AObject, AProp, TValue(int64_t(bits)));
            return;
        }
        case tkChar:
            if (AText.size() != 1) throw EConvertError("Invalid property value: '" + std::string(AText) + "'");
            // Going through unsigned char keeps the upper half of the range positive: byte 0xE9 is
            // stored as 233, not -23. GetPropText casts it back to the same char.
            SetPropValue(AObject, AProp, TValue(int64_t(static_cast<unsigned char>(AText[0]))));
            return;
        case tkInteger: {
            int64_t v = StrToInt64(AText);
            // Colours may be written as unsigned 32-bit numbers: 0xFF000005 is 4278190085, above
            // INT32_MAX, and would be refused for a plain integer.
            if (!t->IsColor && (v < INT32_MIN || v > INT32_MAX)) throw EConvertError("'" + std::string(AText) + "' is not a valid integer value");
            SetPropValue(AObject, AProp, TValue(v));
            return;
        }
        case tkInt64: SetPropValue(AObject, AProp, TValue(StrToInt64(AText))); return;
        case tkFloat: {
            double d;
            if (!TryStrToFloatInvariant(AText, d)) throw EConvertError("'" + std::string(AText) + "' is not a valid floating point value");
            SetPropValue(AObject, AProp, TValue(d));
            return;
        }
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString: SetPropValue(AObject, AProp, TValue(std::string(AText))); return;
        default: throw EPropertyError("Property " + AProp->Name + " cannot be set from text");
    }
}

void SetPropText(TObject* AObject, std::string_view AName, std::string_view AText) { SetPropText(AObject, Need(AObject, AName), AText); }

// Looks the method up by name in the handler's class, including its ancestors, and assigns it to
// an event property. A null handler object raises the same error as an unknown method, so this
// function cannot be used to clear an event.
void BindEvent(TObject* AObject, const TPropInfo* AProp, TObject* AHandlerObject, std::string_view AMethodName) {
    if (AProp->Kind() != tkMethod) throw EPropertyError("Property " + AProp->Name + " is not an event");
    const TMethodInfo* m = AHandlerObject ? AHandlerObject->ClassType()->FindMethod(AMethodName) : nullptr;
    if (!m) throw EPropertyError("Invalid property value: method " + std::string(AMethodName) + " not found");
    TMethod value;
    value.Data = AHandlerObject;
    // Takes the declared spelling, not the caller's, since the lookup ignores case; GetPropText
    // later returns this name.
    value.Name = m->Name;
    value.Code = m->Bind(AHandlerObject);
    SetPropValue(AObject, AProp, TValue(std::move(value)));
}
