// Run-time type information: class descriptors, published properties and methods, enumerations,
// sets, events. One mechanism feeds the object inspector, the record JSON form and streaming.
//
// Declaring a class:    class TFoo : public TComponent { KIVO_CLASS(TFoo, TComponent) ... };
// Describing it (.cpp): KIVO_BEGIN_CLASS(TFoo, "Unit.Name")
//                           KIVO_PROP(Caption);                  // Caption() / SetCaption()
//                           KIVO_PROP(Visible).Default(true);
//                           KIVO_PROP_RO(Version);               // read-only: Version() only
//                           KIVO_PROP_FIELD(OnClick);            // a public field (events)
//                           c.Prop("Tag", &ThisClass::Tag, &ThisClass::SetTag).Default(0);
//                           c.Default("TabStop", true);          // restates an inherited default
//                           c.Method("ButtonClick", &ThisClass::ButtonClick);
//                       KIVO_END_CLASS
// A declared default must be the value a fresh instance has: the writer leaves a value equal to its
// default out of form texts, and the reader then keeps the constructor's value.
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "rtl/SysUtils.h"
#include "rtl/System.h"

class TComponent;
std::string ClassNameOf(TClass AClass);

enum TTypeKind : uint8_t {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
    tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray, tkUString,
    tkClassRef, tkPointer, tkProcedure
};
const char* TypeKindName(TTypeKind AKind);

enum class TFloatFlavour : uint8_t { Double, DateTime, Date, Time, Currency };

// -- Type information -------------------------------------------------------------------------

// The class of a class-typed property, asked for only when used: a class may publish a property of
// its own type, whose descriptor is still being built when the property is declared.
struct TLazyClass {
    TClass (*Getter)() = nullptr;
    TClass Get() const { return Getter ? Getter() : nullptr; }
    operator TClass() const { return Get(); }  // NOLINT: reads like the pointer it stands for
    TClass operator->() const { return Get(); }
};

struct TTypeInfo {
    std::string Name;  // "Integer", "TColor", "TAlign", "string", "Boolean", "TDateTime", "TFont" ...
    TTypeKind Kind = tkUnknown;
    std::vector<std::string> EnumNames;        // tkEnumeration: value names by ordinal
    const TTypeInfo* ElementType = nullptr;    // tkSet: the enumeration of its members
    TLazyClass ClassType;                      // tkClass: the declared class
    TFloatFlavour FloatFlavour = TFloatFlavour::Double;
    bool IsColor = false;                      // integer of a colour type
    bool IsBoolean = false;

    std::string EnumName(int64_t AOrdinal) const;  // "" when out of range
    int EnumValue(std::string_view AName) const;   // -1 when unknown; case-insensitive
    std::string SetToString(uint64_t ABits) const;  // "[a,b]"
    bool StringToSet(std::string_view AText, uint64_t& ABits) const;
};

const TTypeInfo* MakeEnumTypeInfo(const char* AName, const char* ACommaNames);

// TypeInfoOf((T*)nullptr) gives the type information of T; found by overload (and ADL for enums).
const TTypeInfo* TypeInfoOf(int32_t*);
const TTypeInfo* TypeInfoOf(int64_t*);
const TTypeInfo* TypeInfoOf(bool*);
const TTypeInfo* TypeInfoOf(char*);
const TTypeInfo* TypeInfoOf(double*);
const TTypeInfo* TypeInfoOf(std::string*);

// An enumeration usable in published properties. Values must be implicit (0, 1, 2 ...).
#define KIVO_ENUM(Name, ...)                                                            \
    enum Name : int { __VA_ARGS__ };                                                    \
    inline const TTypeInfo* TypeInfoOf(Name*) {                                         \
        static const TTypeInfo* info = MakeEnumTypeInfo(#Name, #__VA_ARGS__);           \
        return info;                                                                    \
    }

// A set of enumeration members, stored as bits by ordinal.
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> AItems) {
        for (E e : AItems) Include(e);
    }
    static constexpr TSet FromBits(uint64_t ABits) {
        TSet s;
        s.FBits = ABits;
        return s;
    }
    constexpr uint64_t Bits() const { return FBits; }
    constexpr bool Contains(E AItem) const { return (FBits >> static_cast<int>(AItem)) & 1u; }
    constexpr void Include(E AItem) { FBits |= uint64_t(1) << static_cast<int>(AItem); }
    constexpr void Exclude(E AItem) { FBits &= ~(uint64_t(1) << static_cast<int>(AItem)); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TSet operator+(TSet A) const { return FromBits(FBits | A.FBits); }
    constexpr TSet operator-(TSet A) const { return FromBits(FBits & ~A.FBits); }
    constexpr TSet operator*(TSet A) const { return FromBits(FBits & A.FBits); }
    constexpr bool operator==(const TSet&) const = default;

private:
    uint64_t FBits = 0;
};

template <class E>
const TTypeInfo* TypeInfoOf(TSet<E>*) {
    static const TTypeInfo* info = [] {
        auto* t = new TTypeInfo;
        t->ElementType = TypeInfoOf(static_cast<E*>(nullptr));
        t->Name = "set of " + t->ElementType->Name;
        t->Kind = tkSet;
        return t;
    }();
    return info;
}

// -- Values ------------------------------------------------------------------------------------

// The untyped form of an event value: target object, published method name, and the bound callable
// (a std::function of the event's own signature, held in std::any).
struct TMethod {
    TObject* Data = nullptr;
    std::string Name;
    std::any Code;
    bool Assigned() const { return Code.has_value(); }
};

// Generic property value: ordinals (integers, enumerations, Booleans, sets, chars, colours) as int64,
// floats (and date-times) as double, strings, objects, methods.
using TValue = std::variant<std::monostate, int64_t, double, std::string, TObject*, TMethod>;

// Event held in an On... property: raised only when set.
struct TMethodBase {
    TObject* Data = nullptr;  // the handler's object
    std::string Name;         // the handler's published name ("" for an anonymous handler)
};

template <class... A>
struct TEvent : TMethodBase {
    using Signature = void(A...);
    std::function<void(A...)> Code;
    explicit operator bool() const { return static_cast<bool>(Code); }
    void operator()(A... AArgs) const {
        if (Code) Code(std::forward<A>(AArgs)...);
    }
    void Clear() {
        Data = nullptr;
        Name.clear();
        Code = nullptr;
    }
    // Binds a member function of the handler object; the name is what inspectors show.
    template <class T, class R>
    void Bind(T* AObject, R (T::*AMethod)(A...), std::string AName = {}) {
        Data = AObject;
        Name = std::move(AName);
        Code = [AObject, AMethod](A... AArgs) { (AObject->*AMethod)(std::forward<A>(AArgs)...); };
    }
    void Bind(std::function<void(A...)> ACode, TObject* AData = nullptr, std::string AName = {}) {
        Data = AData;
        Name = std::move(AName);
        Code = std::move(ACode);
    }
};

// Declares a named event type, e.g. KIVO_EVENT_TYPE(TNotifyEvent, TObject*).
#define KIVO_EVENT_TYPE(Name, ...)                                                  \
    struct Name : TEvent<__VA_ARGS__> {                                             \
        static constexpr const char* TypeName = #Name;                              \
    }

template <class T>
concept EventType = std::derived_from<T, TMethodBase> && requires { T::TypeName; };

template <EventType T>
const TTypeInfo* TypeInfoOf(T*) {
    static const TTypeInfo* info = [] {
        auto* t = new TTypeInfo;
        t->Name = T::TypeName;
        t->Kind = tkMethod;
        return t;
    }();
    return info;
}

template <class T>
    requires std::derived_from<T, TObject>
const TTypeInfo* TypeInfoOf(T**) {
    static const TTypeInfo* info = [] {
        auto* t = new TTypeInfo;
        t->Kind = tkClass;
        t->ClassType.Getter = &T::ClassInfo;
        t->Name = T::StaticClassName;
        return t;
    }();
    return info;
}

// -- Properties and methods ------------------------------------------------------------------

struct TPropInfo {
    std::string Name;
    const TTypeInfo* PropType = nullptr;
    TClass DeclaringClass = nullptr;
    std::function<TValue(const TObject*)> Getter;   // empty: no read accessor
    std::function<void(TObject*, const TValue&)> Setter;  // empty: read-only
    bool HasDefault = false;
    int64_t Default = 0;  // ordinal default, as written in the class declaration
    std::function<bool(const TObject*)> StoredFn;  // empty: stored
    int Index = 0;  // declaration order within its class

    TTypeKind Kind() const { return PropType->Kind; }
    bool IsReadable() const { return static_cast<bool>(Getter); }
    bool IsWritable() const { return static_cast<bool>(Setter); }
    bool IsStored(const TObject* AObject) const { return !StoredFn || StoredFn(AObject); }
};
using PPropInfo = const TPropInfo*;

struct TMethodInfo {
    std::string Name;
    // Returns a std::function of the method's signature bound to the object, in std::any.
    std::function<std::any(TObject*)> Bind;
};

using TFactory = std::function<TObject*(TComponent* AOwner)>;

struct TClassInfo {
    std::string Name;
    std::string UnitName;
    TClass Parent = nullptr;
    size_t InstanceSize = 0;
    TFactory Factory;           // empty for abstract classes
    bool IsComponent = false;   // constructed with an owner
    std::vector<TPropInfo> OwnProps;
    std::vector<TMethodInfo> OwnMethods;
    std::vector<const TPropInfo*> SortedProps;  // own and inherited, sorted by name (see CompareText)

    bool InheritsFrom(TClass AClass) const;
    const TPropInfo* FindProperty(std::string_view AName) const;  // case-insensitive
    const TMethodInfo* FindMethod(std::string_view AName) const;  // case-insensitive, up the ancestry
    // Published name of a method of this class whose bound code equals ACode's target, if any.
    const std::vector<const TPropInfo*>& Properties() const { return SortedProps; }
    TObject* Create(TComponent* AOwner = nullptr) const;  // raises when the class is abstract
};

// Sort order of property lists and JSON keys: ASCII letters folded to one case, prefix first.
bool PropNameLess(const std::string& A, const std::string& B);

// -- Converting between typed values and TValue ---------------------------------------------

namespace rtti_detail {

template <class R>
TValue ToValue(const R& AValue) {
    using T = std::decay_t<R>;
    if constexpr (std::is_same_v<T, std::string>) return AValue;
    else if constexpr (std::is_same_v<T, bool>) return int64_t(AValue ? 1 : 0);
    else if constexpr (std::is_floating_point_v<T>) return double(AValue);
    else if constexpr (std::is_enum_v<T>) return int64_t(static_cast<std::underlying_type_t<T>>(AValue));
    else if constexpr (std::is_integral_v<T>) return int64_t(AValue);
    else if constexpr (std::is_pointer_v<T>) return static_cast<TObject*>(const_cast<std::remove_const_t<std::remove_pointer_t<T>>*>(AValue));
    else if constexpr (std::is_base_of_v<TMethodBase, T>) {
        TMethod m;
        m.Data = AValue.Data;
        m.Name = AValue.Name;
        if (AValue.Code) m.Code = AValue.Code;
        return m;
    } else if constexpr (requires { AValue.Bits(); }) return int64_t(AValue.Bits());
    else if constexpr (std::is_convertible_v<T, double>) return double(AValue);
    else static_assert(sizeof(T) == 0, "unsupported property type");
}

int64_t ValueToOrdinal(const TValue& AValue);
double ValueToFloat(const TValue& AValue);
std::string ValueToString(const TValue& AValue);
TObject* ValueToObject(const TValue& AValue);
const TMethod& ValueToMethod(const TValue& AValue);

template <class R>
R FromValue(const TValue& AValue) {
    using T = std::decay_t<R>;
    if constexpr (std::is_same_v<T, std::string>) return ValueToString(AValue);
    else if constexpr (std::is_same_v<T, bool>) return ValueToOrdinal(AValue) != 0;
    else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(ValueToFloat(AValue));
    else if constexpr (std::is_enum_v<T>) return static_cast<T>(ValueToOrdinal(AValue));
    else if constexpr (std::is_integral_v<T>) return static_cast<T>(ValueToOrdinal(AValue));
    else if constexpr (std::is_pointer_v<T>) {
        TObject* o = ValueToObject(AValue);
        if (!o) return nullptr;
        auto* typed = dynamic_cast<T>(o);
        if (!typed) throw EPropertyError("Invalid property value: " + o->ClassName());
        return typed;
    } else if constexpr (std::is_base_of_v<TMethodBase, T>) {
        const TMethod& m = ValueToMethod(AValue);
        T ev;
        ev.Data = m.Data;
        ev.Name = m.Name;
        if (m.Code.has_value()) {
            using Fn = decltype(ev.Code);
            const Fn* fn = std::any_cast<Fn>(&m.Code);
            if (!fn) throw EPropertyError("Incompatible handler for event: " + m.Name);
            ev.Code = *fn;
        }
        return ev;
    } else if constexpr (requires { T::FromBits(0); }) return T::FromBits(static_cast<uint64_t>(ValueToOrdinal(AValue)));
    else if constexpr (std::is_constructible_v<T, double>) return T(ValueToFloat(AValue));
    else static_assert(sizeof(T) == 0, "unsupported property type");
}

template <class T, class G>
using GetterResult = std::decay_t<std::invoke_result_t<G, const T&>>;

template <class F>
struct MemberFnTraits;
template <class C, class... A>
struct MemberFnTraits<void (C::*)(A...)> {
    using Fn = std::function<void(A...)>;
    static Fn BindTo(C* AObject, void (C::*AMethod)(A...)) {
        return [AObject, AMethod](A... AArgs) { (AObject->*AMethod)(std::forward<A>(AArgs)...); };
    }
};

}  // namespace rtti_detail

// Chained modifiers for a property just declared.
class TPropBuilder {
public:
    explicit TPropBuilder(TPropInfo& AInfo) : FInfo(AInfo) {}
    TPropBuilder& Default(int64_t AValue) {
        FInfo.HasDefault = true;
        FInfo.Default = AValue;
        return *this;
    }
    TPropBuilder& Stored(bool AStored) {
        if (!AStored) FInfo.StoredFn = [](const TObject*) { return false; };
        return *this;
    }
    template <class T, class F>
    TPropBuilder& StoredIf(F AFn) {
        FInfo.StoredFn = [AFn](const TObject* o) { return std::invoke(AFn, *static_cast<const T*>(o)); };
        return *this;
    }
    TPropBuilder& Type(const TTypeInfo* AType) {
        FInfo.PropType = AType;
        return *this;
    }

private:
    TPropInfo& FInfo;
};

// Collects the published members of class T while its descriptor is built.
template <class T>
class TClassBuilder {
public:
    TClassBuilder(const char* AName, const char* AUnitName, TClass AParent) {
        FInfo = new TClassInfo;
        FInfo->Name = AName;
        FInfo->UnitName = AUnitName;
        FInfo->Parent = AParent;
        FInfo->InstanceSize = sizeof(T);
        FInfo->IsComponent = std::is_constructible_v<T, TComponent*>;
        if constexpr (!std::is_abstract_v<T>) {
            if constexpr (std::is_constructible_v<T, TComponent*>)
                FInfo->Factory = [](TComponent* AOwner) -> TObject* { return new T(AOwner); };
            else if constexpr (std::is_default_constructible_v<T>)
                FInfo->Factory = [](TComponent*) -> TObject* { return new T(); };
        }
    }

    // Read-write (or read-only when ASetter is nullptr) through member functions, fields or callables
    // taking (const T&) and (T&, value).
    template <class G, class S>
    TPropBuilder Prop(const char* AName, G AGetter, S ASetter) {
        using R = rtti_detail::GetterResult<T, G>;
        TPropInfo& p = Add(AName, TypeInfoOf(static_cast<R*>(nullptr)));
        p.Getter = [AGetter](const TObject* o) { return rtti_detail::ToValue<R>(std::invoke(AGetter, *static_cast<const T*>(o))); };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            p.Setter = [ASetter](TObject* o, const TValue& v) {
                T& obj = *static_cast<T*>(o);
                if constexpr (std::is_member_object_pointer_v<S>)
                    obj.*ASetter = rtti_detail::FromValue<R>(v);
                else
                    std::invoke(ASetter, obj, rtti_detail::FromValue<R>(v));
            };
        }
        return TPropBuilder(p);
    }
    // A field, readable and writable.
    template <class F>
        requires std::is_member_object_pointer_v<F>
    TPropBuilder Prop(const char* AName, F AField) {
        return Prop(AName, AField, AField);
    }
    // Read-only through a member function, field or callable taking (const T&).
    template <class G>
    TPropBuilder ReadOnly(const char* AName, G AGetter) {
        return Prop(AName, AGetter, nullptr);
    }
    // Restates the default of an inherited property for this class and its descendants; accessors
    // and type stay the inherited ones. Raises when no ancestor publishes AName.
    TPropBuilder Default(const char* AName, int64_t AValue) {
        const TPropInfo* inherited = FInfo->Parent ? FInfo->Parent->FindProperty(AName) : nullptr;
        if (!inherited) throw EPropertyError(std::string("No inherited property to restate: ") + AName);
        TPropInfo& p = FInfo->OwnProps.emplace_back(*inherited);
        p.Index = static_cast<int>(FInfo->OwnProps.size()) - 1;
        return TPropBuilder(p).Default(AValue);
    }
    // A property of a kind that has no accessor (written as null by the JSON form).
    TPropBuilder Unreadable(const char* AName, const TTypeInfo* AType) { return TPropBuilder(Add(AName, AType)); }

    template <class M>
    void Method(const char* AName, M AMethod) {
        using Traits = rtti_detail::MemberFnTraits<M>;
        FInfo->OwnMethods.push_back({AName, [AMethod](TObject* o) -> std::any {
                                         return typename Traits::Fn(Traits::BindTo(static_cast<T*>(o), AMethod));
                                     }});
    }

    TClass Finish();

private:
    TPropInfo& Add(const char* AName, const TTypeInfo* AType) {
        TPropInfo& p = FInfo->OwnProps.emplace_back();
        p.Name = AName;
        p.PropType = AType;
        p.Index = static_cast<int>(FInfo->OwnProps.size()) - 1;
        return p;
    }
    TClassInfo* FInfo;
};

// Fixes the property list (own and inherited, sorted) and hands the descriptor out; called once.
TClass FinishClassInfo(TClassInfo* AInfo);
template <class T>
TClass TClassBuilder<T>::Finish() {
    return FinishClassInfo(FInfo);
}

#define KIVO_BEGIN_CLASS(Cls, UnitNameText)                                               \
    TClass Cls::ClassInfo() {                                                             \
        static const TClass info = [] {                                                   \
            using ThisClass [[maybe_unused]] = Cls;                                       \
            TClassBuilder<Cls> c(#Cls, UnitNameText, Cls::inherited::ClassInfo());

#define KIVO_END_CLASS     \
            return c.Finish(); \
        }();                   \
        return info;           \
    }

// A published property named after its accessors: Name() reads, SetName() writes.
#define KIVO_PROP(Name) c.Prop(#Name, &ThisClass::Name, &ThisClass::Set##Name)
// A published read-only property: Name() reads.
#define KIVO_PROP_RO(Name) c.ReadOnly(#Name, &ThisClass::Name)
// A published property held in a public field of the same name (events: OnClick).
#define KIVO_PROP_FIELD(Name) c.Prop(#Name, &ThisClass::Name)

// Describes a class without published members of its own.
#define KIVO_IMPLEMENT_CLASS(Cls, UnitNameText) \
    KIVO_BEGIN_CLASS(Cls, UnitNameText)         \
    KIVO_END_CLASS

// -- Reading and writing properties by name -------------------------------------------------

// Property list of the object's class, all kinds, sorted by name.
const std::vector<const TPropInfo*>& GetPropList(const TObject* AObject);
const TPropInfo* GetPropInfo(const TObject* AObject, std::string_view AName);  // nullptr when absent
bool IsPublishedProp(const TObject* AObject, std::string_view AName);

TValue GetPropValue(const TObject* AObject, const TPropInfo* AProp);
void SetPropValue(TObject* AObject, const TPropInfo* AProp, const TValue& AValue);
TValue GetPropValue(const TObject* AObject, std::string_view AName);   // raises EPropertyError
void SetPropValue(TObject* AObject, std::string_view AName, const TValue& AValue);

int64_t GetOrdProp(const TObject* AObject, std::string_view AName);
void SetOrdProp(TObject* AObject, std::string_view AName, int64_t AValue);
std::string GetStrProp(const TObject* AObject, std::string_view AName);
void SetStrProp(TObject* AObject, std::string_view AName, const std::string& AValue);
double GetFloatProp(const TObject* AObject, std::string_view AName);
void SetFloatProp(TObject* AObject, std::string_view AName, double AValue);
TObject* GetObjectProp(const TObject* AObject, std::string_view AName);
void SetObjectProp(TObject* AObject, std::string_view AName, TObject* AValue);
TMethod GetMethodProp(const TObject* AObject, std::string_view AName);
void SetMethodProp(TObject* AObject, std::string_view AName, const TMethod& AValue);

// The property's value as text: enumeration names, "True"/"False", sets as "[a,b]", floats with '.',
// objects as their component name or class name, events as the handler name.
std::string GetPropText(const TObject* AObject, const TPropInfo* AProp);
std::string GetPropText(const TObject* AObject, std::string_view AName);
// Sets a simple property from text in the same form (enumeration name or ordinal, Boolean text ...).
// Raises EConvertError or EPropertyError on bad text.
void SetPropText(TObject* AObject, const TPropInfo* AProp, std::string_view AText);
void SetPropText(TObject* AObject, std::string_view AName, std::string_view AText);

// Binds the published method AMethodName of AHandlerObject into the event property AProp of AObject.
// Raises EPropertyError when the method is unknown or its signature does not fit the event.
void BindEvent(TObject* AObject, const TPropInfo* AProp, TObject* AHandlerObject, std::string_view AMethodName);
