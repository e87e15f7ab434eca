// Filers for defined properties, the registries that streaming consults (form texts, global
// components, integer constants) and the references that wait for another root.
//
// [SECTION] TReader: values of a defined property
// [SECTION] TWriter: values of a defined property
// [SECTION] Defined properties of every object
// [SECTION] Registered form texts
// [SECTION] Global components and pending references
// [SECTION] Integer constants and colours
#include "rtl/Streaming.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "rtl/StreamingText.h"
#include "rtl/StringList.h"
#include "rtl/Streams.h"

using namespace streaming;

KIVO_IMPLEMENT_CLASS(TFiler, "System.Classes")
KIVO_IMPLEMENT_CLASS(TReader, "System.Classes")
KIVO_IMPLEMENT_CLASS(TWriter, "System.Classes")

// [SECTION] TReader: values of a defined property

TReader::TReader(TComponent* ARoot, TComponent* ALookupRoot, std::string APropName)
    : TFiler(ARoot, ALookupRoot), FPropName(std::move(APropName)) {}

// Calls nothing yet: it only remembers the callback whose name matches FPropName, and ReadDefined
// runs it later. The first match wins, so a second definition of the same name is ignored.
void TReader::DefineProperty(const std::string& AName, const TReaderProc& AReadData, const TWriterProc&, bool) {
    if (FFound || !AReadData || !SameText(AName, FPropName)) return;
    FFound = true;
    FRead = AReadData;
}

// Shares FFound with DefineProperty, so at most one of FRead and FReadBinary is ever set by these
// two methods.
void TReader::DefineBinaryProperty(const std::string& AName, const TStreamProc& AReadData, const TStreamProc&, bool) {
    if (FFound || !AReadData || !SameText(AName, FPropName)) return;
    FFound = true;
    FReadBinary = AReadData;
}

// The value the innermost frame points at, without consuming it. The reference points into the
// parsed value tree, not into the frame, so it stays usable after Step() or a change of FFrames.
const TTextValue& TReader::Current() const {
    if (FFrames.empty() || FFrames.back().Index >= FFrames.back().Count) throw EReadError("Unexpected end of property value");
    const TFrame& f = FFrames.back();
    return f.Base[f.Index];
}

void TReader::Step() { ++FFrames.back().Index; }

// A look ahead that consumes nothing. vaNull means that the current list, or the whole value, is
// used up, where Current() would raise instead.
TValueType TReader::NextValue() const {
    if (FFrames.empty() || FFrames.back().Index >= FFrames.back().Count) return TValueType::vaNull;
    const TTextValue& v = Current();
    switch (v.Kind) {
        case TTextValueKind::Integer: return TValueType::vaInt64;
        case TTextValueKind::Float: return TValueType::vaExtended;
        case TTextValueKind::String: return TValueType::vaString;
        // The text form has no kinds of its own for True, False and nil; they arrive as
        // identifiers and are told apart here, ignoring case.
        case TTextValueKind::Ident:
            if (SameText(v.Str, "True")) return TValueType::vaTrue;
            if (SameText(v.Str, "False")) return TValueType::vaFalse;
            if (SameText(v.Str, "nil")) return TValueType::vaNil;
            return TValueType::vaIdent;
        case TTextValueKind::Set: return TValueType::vaSet;
        case TTextValueKind::List: return TValueType::vaList;
        case TTextValueKind::Collection: return TValueType::vaCollection;
        case TTextValueKind::Binary: return TValueType::vaBinary;
    }
    return TValueType::vaNull;
}

bool TReader::EndOfList() const { return FFrames.empty() || FFrames.back().Index >= FFrames.back().Count; }

// Opens a frame over the list's items but leaves the parent's index on the list itself;
// ReadListEnd moves the parent on. For a list of two strings the frames are {list, count 1, index
// 0} and {items, count 2, index 0}.
void TReader::ReadListBegin() {
    const TTextValue& v = Current();
    if (v.Kind != TTextValueKind::List) throw EReadError("List expected");
    FFrames.push_back({v.List.data(), v.List.size(), 0});
}

void TReader::ReadListEnd() {
    // The bottom frame belongs to ReadDefined and must not be popped, hence at least two frames.
    if (FFrames.size() < 2) throw EReadError("No list to end");
    // Items left unread are an error rather than skipped, so a callback has to consume the list
    // completely.
    if (!EndOfList()) throw EReadError("End of list expected");
    FFrames.pop_back();
    // With the inner frame gone, this steps the parent past the list that ReadListBegin left
    // current.
    Step();
}

std::string TReader::ReadString() {
    const TTextValue& v = Current();
    if (v.Kind != TTextValueKind::String) throw EReadError("String expected");
    Step();
    return v.Str;
}

int64_t TReader::ReadInt64() {
    const TTextValue& v = Current();
    if (v.Kind != TTextValueKind::Integer) throw EReadError("Integer expected");
    Step();
    return v.Int;
}

// Hexadecimal literals may use all 32 bits as a bit pattern: hex FF000000 is 4278190080 as a
// 64-bit number and comes back as -16777216. The same number written in decimal is out of range
// and raises.
int TReader::ReadInteger() {
    const TTextValue& v = Current();
    if (v.Kind == TTextValueKind::Integer && v.Hex && v.Int >= 0 && v.Int <= int64_t(UINT32_MAX)) {
        Step();
        return static_cast<int>(static_cast<uint32_t>(v.Int));
    }
    const int64_t i = ReadInt64();
    if (i < INT32_MIN || i > INT32_MAX) throw EReadError("Integer value out of range");
    return static_cast<int>(i);
}

// Whole numbers are accepted as well, so a text value of 3 reads as 3.0.
double TReader::ReadFloat() {
    const TTextValue& v = Current();
    if (v.Kind != TTextValueKind::Float && v.Kind != TTextValueKind::Integer) throw EReadError("Number expected");
    Step();
    return v.Kind == TTextValueKind::Float ? v.Float : static_cast<double>(v.Int);
}

bool TReader::ReadBoolean() {
    const TTextValue& v = Current();
    if (v.Kind != TTextValueKind::Ident || !(SameText(v.Str, "True") || SameText(v.Str, "False"))) throw EReadError("Boolean expected");
    Step();
    return SameText(v.Str, "True");
}

std::string TReader::ReadIdent() {
    const TTextValue& v = Current();
    if (v.Kind != TTextValueKind::Ident) throw EReadError("Identifier expected");
    Step();
    return v.Str;
}

// Runs the callback that a Define call has stored, so one of them must have matched FPropName
// beforehand. AValue is referenced, not copied, and has to outlive the reading.
void TReader::ReadDefined(const TTextValue& AValue) {
    // The value becomes the single item of a bottom frame, which lets the Read methods treat it
    // like an item of a list. Assigning also drops frames left over from an earlier read.
    FFrames.assign(1, TFrame{&AValue, 1, 0});
    if (FReadBinary) {
        if (AValue.Kind != TTextValueKind::Binary) throw EReadError("Binary value expected");
        TMemoryStream stream;
        if (!AValue.Bytes.empty()) stream.WriteBuffer(AValue.Bytes.data(), static_cast<int64_t>(AValue.Bytes.size()));
        // Writing left the position at the end; the callback expects to read from the first byte.
        stream.SetPosition(0);
        FReadBinary(&stream);
        return;
    }
    FRead(this);
    // A complete read leaves just the bottom frame with its one item consumed. Too few reads leave
    // the index at 0, and a list that was begun but not ended leaves a second frame.
    if (FFrames.size() != 1 || FFrames[0].Index != 1) throw EReadError("Property value was not read completely");
}

// [SECTION] TWriter: values of a defined property

TWriter::TWriter(TComponent* ARoot, TComponent* ALookupRoot, std::string APrefix, std::vector<TTextProperty>* AOut)
    : TFiler(ARoot, ALookupRoot), FPrefix(std::move(APrefix)), FOut(AOut) {}

TWriter::~TWriter() = default;

// Turns what the callback writes into one TTextValue and appends it to FOut under the prefixed
// name. Properties without data are left out, and a name already written is skipped, so the first
// definition wins as it does in the reader.
void TWriter::DefineProperty(const std::string& AName, const TReaderProc&, const TWriterProc& AWriteData, bool AHasData) {
    if (!AHasData || !AWriteData) return;
    if (std::any_of(FWritten.begin(), FWritten.end(), [&](const std::string& n) { return SameText(n, AName); })) return;
    // Clearing first also discards whatever a callback that raised may have left on the stack.
    FStack.clear();
    // A collecting list at the bottom catches the top-level value, so Append needs no special case
    // for it. Its length afterwards shows how many values were written.
    FStack.emplace_back().Kind = TTextValueKind::List;
    AWriteData(this);
    // More than one entry means that a WriteListBegin was never matched by its WriteListEnd.
    if (FStack.size() != 1) throw EWriteError("Unbalanced list in property " + AName);
    if (FStack[0].List.size() != 1) throw EWriteError("Property " + AName + " must write exactly one value");
    FOut->push_back(TTextProperty{FPrefix + AName, 0, std::move(FStack[0].List[0])});
    FStack.clear();
    FWritten.push_back(AName);
}

// The callback writes raw bytes to a temporary stream, so FStack is not involved; the names share
// FWritten with DefineProperty.
void TWriter::DefineBinaryProperty(const std::string& AName, const TStreamProc&, const TStreamProc& AWriteData, bool AHasData) {
    if (!AHasData || !AWriteData) return;
    if (std::any_of(FWritten.begin(), FWritten.end(), [&](const std::string& n) { return SameText(n, AName); })) return;
    TMemoryStream stream;
    AWriteData(&stream);
    TTextValue v;
    v.Kind = TTextValueKind::Binary;
    v.Bytes.assign(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    FOut->push_back(TTextProperty{FPrefix + AName, 0, std::move(v)});
    FWritten.push_back(AName);
}

// Adds to the innermost open list. The stack is empty except while DefineProperty runs a callback,
// which is how a stray write is recognised.
void TWriter::Append(TTextValue&& AValue) {
    if (FStack.empty()) throw EWriteError("Value written outside a defined property");
    FStack.back().List.push_back(std::move(AValue));
}

// The new list stays on the stack, apart from its parent, until WriteListEnd attaches it. Writing
// "a" and "b" between the two calls fills this entry, and the bottom list then receives one value
// with two items.
void TWriter::WriteListBegin() {
    if (FStack.empty()) throw EWriteError("Value written outside a defined property");
    FStack.emplace_back().Kind = TTextValueKind::List;
}

void TWriter::WriteListEnd() {
    if (FStack.size() < 2) throw EWriteError("No list to end");
    TTextValue list = std::move(FStack.back());
    // The finished list must be moved out before the pop and appended after it, because Append
    // writes to whatever is on top.
    FStack.pop_back();
    Append(std::move(list));
}

void TWriter::WriteString(const std::string& AValue) {
    TTextValue v;
    v.Kind = TTextValueKind::String;
    v.Str = AValue;
    Append(std::move(v));
}

void TWriter::WriteInteger(int64_t AValue) {
    TTextValue v;
    v.Kind = TTextValueKind::Integer;
    v.Int = AValue;
    Append(std::move(v));
}

void TWriter::WriteFloat(double AValue) {
    // Checked before anything is appended, so NaN and the infinities never reach the value tree.
    if (!std::isfinite(AValue)) throw EWriteError("Floating point value cannot be written: not finite");
    TTextValue v;
    v.Kind = TTextValueKind::Float;
    v.Float = AValue;
    Append(std::move(v));
}

void TWriter::WriteBoolean(bool AValue) { WriteIdent(AValue ? "True" : "False"); }

void TWriter::WriteIdent(const std::string& AValue) {
    // Each part of a dotted name is checked by itself, so a path such as "Form1.Edit1" is accepted
    // although a dot is not part of an identifier.
    for (const std::string& part : SplitString(AValue, '.'))
        if (!IsValidIdent(part)) throw EWriteError("'" + AValue + "' is not an identifier");
    TTextValue v;
    v.Kind = TTextValueKind::Ident;
    v.Str = AValue;
    Append(std::move(v));
}

// [SECTION] Defined properties of every object

void streaming::DefineAllProperties(TPersistent* AObject, TFiler* AFiler) {
    // String lists get their "Strings" property here, ahead of the object's own definitions. Since
    // both filers keep the first definition of a name, a later "Strings" from DefineProperties has
    // no effect once this one has been taken.
    if (auto* list = dynamic_cast<TStrings*>(AObject)) {
        AFiler->DefineProperty(
            "Strings",
            [list](TReader* AReader) {
                list->BeginUpdate();
                try {
                    list->Clear();
                    AReader->ReadListBegin();
                    while (!AReader->EndOfList()) list->Add(AReader->ReadString());
                    AReader->ReadListEnd();
                } catch (...) {
                    // BeginUpdate has to be balanced on the failing path too, for example when an
                    // item is not a string and ReadString raises; the error then travels on to the
                    // caller.
                    list->EndUpdate();
                    throw;
                }
                list->EndUpdate();
            },
            [list](TWriter* AWriter) {
                AWriter->WriteListBegin();
                for (int i = 0; i < list->Count(); ++i) AWriter->WriteString(list->Get(i));
                AWriter->WriteListEnd();
            },
            list->Count() > 0);
    }
    AObject->DefineProperties(AFiler);
}

// [SECTION] Registered form texts

namespace {
struct TFormTexts {
    std::mutex Lock;
    std::unordered_map<std::string, std::string> ByClass;  // upper-cased class names
};
// Allocated once and never freed, so registering and unregistering still work while static objects
// of other units are being destroyed.
TFormTexts& FormTexts() {
    static auto* texts = new TFormTexts;
    return *texts;
}
}  // namespace

// Class names are stored in upper case, which makes lookups ignore case. Registering a name again
// replaces its text, and a null text is stored as an empty one, which FindFormText still reports
// as found.
void RegisterFormText(const std::string& AClassName, const char* AText) {
    auto& t = FormTexts();
    std::lock_guard g(t.Lock);
    t.ByClass[UpperCase(AClassName)] = AText ? AText : "";
}

void UnregisterFormText(const std::string& AClassName) {
    auto& t = FormTexts();
    std::lock_guard g(t.Lock);
    t.ByClass.erase(UpperCase(AClassName));
}

std::optional<std::string> FindFormText(std::string_view AClassName) {
    auto& t = FormTexts();
    std::lock_guard g(t.Lock);
    auto it = t.ByClass.find(UpperCase(AClassName));
    if (it == t.ByClass.end()) return std::nullopt;
    // The text is copied while the lock is held, so unregistering the class later does not affect
    // the caller.
    return it->second;
}

// [SECTION] Global components and pending references

namespace {
// A reference whose root component was not yet known. The instance is held weakly, so waiting does
// not keep it alive and its destruction can be noticed.
struct TPendingFixup {
    TWeakRef<TObject> Instance;
    const TPropInfo* Prop;
    std::string Path;
};
struct TGlobals {
    std::mutex Lock;
    std::vector<TFindGlobalComponent> Finders;
    std::vector<TPendingFixup> Pending;
};
TGlobals& Globals() {
    static auto* globals = new TGlobals;
    return *globals;
}
}  // namespace

// Null and already registered procedures are ignored, so one unregistration is enough however
// often a procedure was registered.
void RegisterFindGlobalComponentProc(TFindGlobalComponent AProc) {
    auto& g = Globals();
    std::lock_guard lock(g.Lock);
    if (AProc && std::find(g.Finders.begin(), g.Finders.end(), AProc) == g.Finders.end()) g.Finders.push_back(AProc);
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent AProc) {
    auto& g = Globals();
    std::lock_guard lock(g.Lock);
    std::erase(g.Finders, AProc);
}

// Asks the finders in the order of their registration and returns the first hit.
TComponent* FindGlobalComponent(const std::string& AName) {
    std::vector<TFindGlobalComponent> finders;
    {
        auto& g = Globals();
        std::lock_guard lock(g.Lock);
        // The finders are called on a copy, after the lock is released. The mutex is not
        // recursive, so a finder that registered or looked up something itself would otherwise
        // deadlock.
        finders = g.Finders;
    }
    for (TFindGlobalComponent f : finders)
        if (TComponent* c = f(AName)) return c;
    return nullptr;
}

// AFirstFound separates two kinds of null result. For "Form2.Edit1" it is false when Form2 is
// unknown, which may change later, and true when Form2 exists but has no Edit1.
// GlobalFixupReferences retries only the first kind.
TComponent* streaming::FindGlobalPath(const std::vector<std::string>& ASegments, bool& AFirstFound) {
    AFirstFound = false;
    if (ASegments.empty()) return nullptr;
    TComponent* c = FindGlobalComponent(ASegments[0]);
    if (!c) return nullptr;
    AFirstFound = true;
    for (size_t i = 1; c && i < ASegments.size(); ++i) c = c->FindComponent(ASegments[i]);
    return c;
}

void streaming::AddPendingGlobalFixup(TObject* AInstance, const TPropInfo* AProp, const std::string& APath) {
    auto& g = Globals();
    std::lock_guard lock(g.Lock);
    g.Pending.push_back({TWeakRef<TObject>(AInstance), AProp, APath});
}

// Tries each waiting reference once and keeps those whose root is still unknown. Meant to be
// called again whenever further roots have become available.
void GlobalFixupReferences() {
    std::vector<TPendingFixup> pending;
    {
        auto& g = Globals();
        std::lock_guard lock(g.Lock);
        // Taking the whole list out keeps the lock short. It must be free during the loop, since
        // FindGlobalPath locks the same mutex and a property setter may add new references.
        pending.swap(g.Pending);
    }
    std::vector<TPendingFixup> waiting;
    for (TPendingFixup& f : pending) {
        TObject* instance = f.Instance.Get();
        if (!instance) continue;  // the referring object is gone
        bool rootFound = false;
        TComponent* target = FindGlobalPath(SplitString(f.Path, '.'), rootFound);
        if (!rootFound) {
            waiting.push_back(std::move(f));
            continue;
        }
        // A root that exists but lacks the component, or a target of the wrong class, can never
        // succeed; the reference stays unset, as when the text names nothing.
        if (!target) continue;
        // A failure ends this one reference only. If it escaped, the remaining entries and those
        // in waiting would be lost, as they are no longer in g.Pending.
        try {
            SetPropValue(instance, f.Prop, TValue(static_cast<TObject*>(target)));
        } catch (const std::exception&) {
        }
    }
    auto& g = Globals();
    std::lock_guard lock(g.Lock);
    // Appended rather than assigned, because other references may have been added while the lock
    // was free.
    for (TPendingFixup& f : waiting) g.Pending.push_back(std::move(f));
}

int PendingGlobalFixupCount() {
    auto& g = Globals();
    std::lock_guard lock(g.Lock);
    // Entries whose instance has been destroyed are dropped first, so the count covers only
    // references that can still be set.
    std::erase_if(g.Pending, [](const TPendingFixup& f) { return !f.Instance.Alive(); });
    return static_cast<int>(g.Pending.size());
}

// [SECTION] Integer constants and colours

namespace {
struct TColorName {
    const char* Name;
    TColor Value;
};
// Searched from the top in both directions; should two names share a value, ColorToIdent returns
// the earlier one.
const TColorName kColors[] = {
    {"clNone", clNone},           {"clDefault", clDefault},       {"clBlack", clBlack},
    {"clMaroon", clMaroon},       {"clGreen", clGreen},           {"clOlive", clOlive},
    {"clNavy", clNavy},           {"clPurple", clPurple},         {"clTeal", clTeal},
    {"clGray", clGray},           {"clSilver", clSilver},         {"clRed", clRed},
    {"clLime", clLime},           {"clYellow", clYellow},         {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},     {"clAqua", clAqua},             {"clWhite", clWhite},
    {"clSkyBlue", clSkyBlue},     {"clCream", clCream},           {"clBtnFace", clBtnFace},
    {"clWindow", clWindow},       {"clWindowText", clWindowText}, {"clBtnText", clBtnText},
    {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText}, {"clGrayText", clGrayText},
    {"clInfoBk", clInfoBk},       {"clHotLight", clHotLight},
};

struct TIntegerConsts {
    std::mutex Lock;
    std::unordered_map<std::string, std::vector<std::pair<std::string, int64_t>>> ByType;  // upper-cased type names
};
TIntegerConsts& IntegerConsts() {
    static auto* consts = new TIntegerConsts;
    return *consts;
}
}  // namespace

bool ColorToIdent(TColor AColor, std::string& AIdent) {
    for (const TColorName& c : kColors)
        if (c.Value == AColor) {
            AIdent = c.Name;
            return true;
        }
    return false;
}

bool IdentToColor(std::string_view AIdent, TColor& AColor) {
    for (const TColorName& c : kColors)
        if (SameText(c.Name, AIdent)) {
            AColor = c.Value;
            return true;
        }
    return false;
}

// Replaces the whole table of the type instead of merging, so all its constants have to be passed
// in one call.
void RegisterIntegerConsts(const std::string& ATypeName, std::vector<std::pair<std::string, int64_t>> AConsts) {
    auto& r = IntegerConsts();
    std::lock_guard g(r.Lock);
    r.ByType[UpperCase(ATypeName)] = std::move(AConsts);
}

// For TColor the built-in names come first, and a name not among them is still looked up in the
// registered constants. AValue is left untouched when the result is false.
bool streaming::IntegerIdentToValue(const TTypeInfo* AType, std::string_view AIdent, int64_t& AValue) {
    TColor color;
    if (SameText(AType->Name, "TColor") && IdentToColor(AIdent, color)) {
        // Going through int32_t gives a colour with its top bit set a negative value, the signed
        // form that IntegerValueToIdent accepts for colours.
        AValue = static_cast<int32_t>(color);
        return true;
    }
    auto& r = IntegerConsts();
    std::lock_guard g(r.Lock);
    auto it = r.ByType.find(UpperCase(AType->Name));
    if (it == r.ByType.end()) return false;
    for (const auto& [name, value] : it->second)
        if (SameText(name, AIdent)) {
            AValue = value;
            return true;
        }
    return false;
}

bool streaming::IntegerValueToIdent(const TTypeInfo* AType, int64_t AValue, std::string& AIdent) {
    // The range is checked before the cast, as a larger number would lose its upper bits and could
    // match the wrong colour: 4294967296 would become 0.
    if (SameText(AType->Name, "TColor") && AValue >= INT32_MIN && AValue <= INT32_MAX)
        return ColorToIdent(TColor(static_cast<int32_t>(AValue)), AIdent);
    auto& r = IntegerConsts();
    std::lock_guard g(r.Lock);
    auto it = r.ByType.find(UpperCase(AType->Name));
    if (it == r.ByType.end()) return false;
    for (const auto& [name, value] : it->second)
        if (value == AValue) {
            AIdent = name;
            return true;
        }
    return false;
}
