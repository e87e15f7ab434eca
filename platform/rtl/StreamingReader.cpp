// Reading a form-file text into components.
//
// [SECTION] Load scopes: csLoading/csReading and Loaded once per component
// [SECTION] The reader
// [SECTION] Property values
// [SECTION] References (fixups)
// [SECTION] Entry points
#include <exception>
#include <unordered_set>

#include "rtl/DateUtils.h"
#include "rtl/Streaming.h"
#include "rtl/StreamingText.h"

using namespace streaming;

// [SECTION] Load scopes: csLoading/csReading and Loaded once per component

namespace {

// Turns parsed form text into live components. Each text is read depth first, an object's
// properties before its children; component references are collected on the way and resolved at
// the end of that text. Loaded runs later, when the outermost load scope on the thread finishes,
// so that several texts and nested reads count as one load. The scopes share GSession, which
// records every component read; the entry points parse their text before opening a scope, so a
// syntax error there changes no component. If an exception ends the load before Finish, the
// outermost scope's destructor clears the loading flags and Loaded is not called.
struct TLoadSession {
    // Weak references, because a component may be freed while the load is still running, for
    // example by a setter or by another component's Loaded; such entries are skipped.
    std::vector<TWeakRef<TComponent>> Loaded;  // in read order
    // Object ids already entered in the list, which keep a component that several texts touch down
    // to one entry, and so to one Loaded call.
    std::unordered_set<int32_t> Ids;
};

// The outermost read in progress on this thread. Reads started while it runs (a frame reading its
// own text from its constructor, several texts of one class hierarchy) join it, so that Loaded runs
// once per component, after every text and every reference has been read.
thread_local TLoadSession* GSession = nullptr;

// The first scope on the thread publishes its own session and becomes the outer one. A scope
// opened while it is active leaves its own session unused, and its Finish and destructor do
// nothing.
class TLoadScope {
public:
    TLoadScope() {
        if (!GSession) {
            GSession = &FSession;
            FOuter = true;
        }
    }
    // GSession holds the address of this object's session, so a copy would confuse which scope
    // owns the load.
    TLoadScope(const TLoadScope&) = delete;
    TLoadScope& operator=(const TLoadScope&) = delete;

    // A failed read: nothing is Loaded, and no component keeps a loading flag.
    ~TLoadScope() {
        // Finish has already reset GSession, so after a successful load this returns here. Getting
        // past this line means that an exception left the scope before Finish.
        if (!FOuter || GSession != &FSession) return;
        GSession = nullptr;
        for (TWeakRef<TComponent>& ref : FSession.Loaded)
            if (TComponent* c = ref.Get()) {
                c->SetStateFlag(csReading, false);
                c->SetStateFlag(csLoading, false);
            }
    }

    // Must be called explicitly as the last step of a successful read. It can throw, which a
    // destructor must not do, and leaving it out makes the destructor treat the load as failed.
    void Finish() {
        if (!FOuter) return;
        GSession = nullptr;  // Loaded may create and read components of its own: a new load
        std::vector<TWeakRef<TComponent>> loaded = std::move(FSession.Loaded);
        // Retries references waiting for another root before any Loaded runs, so that Loaded sees
        // those which can now be resolved.
        GlobalFixupReferences();
        std::exception_ptr first;
        for (TWeakRef<TComponent>& ref : loaded) {
            TComponent* c = ref.Get();
            if (!c) continue;
            c->SetStateFlag(csReading, false);
            try {
                c->Loaded();
            } catch (...) {
                // One failing Loaded does not keep the remaining components from getting theirs.
                // The first exception is kept and rethrown after the loop; later ones are dropped.
                if (!first) first = std::current_exception();
            }
            // Also when an override forgot to call the inherited Loaded.
            if (TComponent* still = ref.Get()) still->SetStateFlag(csLoading, false);
        }
        if (first) std::rethrow_exception(first);
    }

private:
    TLoadSession FSession;
    bool FOuter = false;
};

// Sets the flags each time, but enters the component in the session just once, at its first
// reading. If a base text and a derived text both contain Button1, it gets the flags twice and one
// place in the list. A parent is marked before its children are read, so its Loaded comes before
// theirs.
void MarkReading(TComponent* AComponent) {
    AComponent->SetStateFlag(csLoading, true);
    AComponent->SetStateFlag(csReading, true);
    if (GSession && GSession->Ids.insert(AComponent->ObjectId()).second) GSession->Loaded.emplace_back(AComponent);
}

// Whether the component was read in the load in progress (a frame that read its own text in its
// constructor).
bool ReadInThisLoad(const TComponent* AComponent) { return GSession && GSession->Ids.count(AComponent->ObjectId()) > 0; }

// Walks from the class up through its ancestors and compares names without regard to case. The
// text of a base class therefore matches an instance of a descendant, but not the other way round.
bool ClassMatches(TClass AClass, std::string_view AClassName) {
    for (TClass c = AClass; c; c = c->Parent)
        if (SameText(c->Name, AClassName)) return true;
    return false;
}

std::string Label(const TTextObject& ANode) { return ANode.Name.empty() ? ANode.ClassName : ANode.Name; }
std::string Label(const TComponent* AComponent) { return AComponent->Name().empty() ? AComponent->ClassName() : AComponent->Name(); }

// Call it only from inside a catch block, since the bare throw needs a current exception. An
// EParserError passes unchanged, so that the innermost place keeps its line number while outer
// levels unwind; other standard and library exceptions become an EParserError with the prefix and
// line given.
[[noreturn]] void Rethrow(const std::string& APrefix, int ALine) {
    try {
        throw;
    } catch (const EParserError&) {
        throw;
    } catch (const Exception& e) {
        ParserError(APrefix + e.Message, ALine);
    } catch (const std::exception& e) {
        ParserError(APrefix + e.what(), ALine);
    }
}

}  // namespace

// [SECTION] The reader

namespace streaming {

// Reads one text into one root. Each text gets its own reader, so the list of unresolved
// references belongs to a single text and is settled before the next text of a class hierarchy is
// read.
class TTextReader {
public:
    explicit TTextReader(TComponent* ARoot) : FRoot(ARoot) {}
    void ReadRoot(const TTextObject& ANode);

private:
    struct TContext {
        TComponent* Owner;       // owner of new children
        TComponent* Parent;      // handed to SetParentComponent
        TComponent* LookupRoot;  // where names are looked up: the root or the nearest inline frame
    };
    // A component reference put off until the whole text is read, since it may name a component
    // that comes further down. Where and Line are kept because the error, if there is one, is
    // raised long after the property was passed.
    struct TFixup {
        TWeakRef<TObject> Instance;
        const TPropInfo* Prop;
        std::string Path;
        int Line;
        TWeakRef<TComponent> LookupRoot;
        std::string Where;
    };

    std::string UniqueRootName(const std::string& AName) const;
    void ReadBody(TComponent* AInstance, const TTextObject& ANode, const TContext& AContext);
    void ReadChild(const TTextObject& ANode, const TContext& AContext);
    TComponent* CreateChild(const TTextObject& ANode, const TContext& AContext);
    void ReadProperty(TObject* AInstance, const TTextProperty& AProp, TComponent* ALookupRoot, const std::string& AWhere);
    void SetProperty(TObject* AInstance, const TPropInfo* AProp, const TTextValue& AValue, TComponent* ALookupRoot,
                     const std::string& AWhere);
    void SetOrdinal(TObject* AInstance, const TPropInfo* AProp, const TTextValue& AValue);
    void ReadCollection(TCollection* ACollection, const TTextValue& AValue, TComponent* ALookupRoot, const std::string& AWhere);
    TComponent* FindReference(const std::vector<std::string>& ASegments, TComponent* ALookupRoot, bool& AFirstFound) const;
    void ResolveFixups();

    TComponent* FRoot;
    std::vector<TFixup> FFixups;
};

// The class check comes first, so a text for the wrong class leaves the root unmarked and
// unchanged.
void TTextReader::ReadRoot(const TTextObject& ANode) {
    if (!ClassMatches(FRoot->ClassType(), ANode.ClassName))
        ParserError("Cannot read a " + ANode.ClassName + " into a " + FRoot->ClassName(), ANode.Line);
    MarkReading(FRoot);
    if (!ANode.Name.empty() && !SameText(FRoot->Name(), ANode.Name)) {
        try {
            FRoot->SetName(UniqueRootName(ANode.Name));
        } catch (...) {
            Rethrow("Error reading " + ANode.Name + ": ", ANode.Line);
        }
    }
    ReadBody(FRoot, ANode, TContext{FRoot, FRoot, FRoot});
    // All components of this text exist now, so references forward in the text can be found. Only
    // csReading is cleared afterwards; csLoading stays set until the outermost Finish.
    ResolveFixups();
    FRoot->SetStateFlag(csReading, false);
}

// Two instances of one frame under one owner: the second becomes Name_1, as names must be unique.
std::string TTextReader::UniqueRootName(const std::string& AName) const {
    // The suffix is added to the original name at each try: with Frame1 and Frame1_1 taken by
    // others, the result is Frame1_2. Finding the root itself under the name is no clash, and a
    // root without an owner takes the name as it is.
    TComponent* owner = FRoot->Owner();
    if (!owner) return AName;
    std::string name = AName;
    for (int i = 1;; ++i) {
        TComponent* other = owner->FindComponent(name);
        if (!other || other == FRoot) return name;
        name = AName + "_" + IntToStr(i);
    }
}

void TTextReader::ReadBody(TComponent* AInstance, const TTextObject& ANode, const TContext& AContext) {
    const std::string where = Label(AInstance);
    // Properties are set before any child is created, so children are attached to a parent that
    // already has this text's values, apart from its component references.
    for (const TTextProperty& p : ANode.Props) ReadProperty(AInstance, p, AContext.LookupRoot, where);
    if (ANode.Children.empty()) return;
    // An inline frame owns its children and names inside it are the frame's.
    const bool isInline = AInstance != FRoot && AInstance->ComponentState().Contains(csInline);
    TContext child{};
    child.Owner = AInstance->GetChildOwner();
    // An ordinary container passes on the owner it was read with. For a button in a panel on a
    // form, where the panel names no child owner or parent itself, the form is the owner and the
    // panel the parent.
    if (!child.Owner) child.Owner = isInline ? AInstance : AContext.Owner;
    child.Parent = AInstance->GetChildParent();
    if (!child.Parent) child.Parent = AInstance;
    child.LookupRoot = isInline ? AInstance : AContext.LookupRoot;
    for (const TTextObject& c : ANode.Children) ReadChild(c, child);
}

// An inherited node refers to a component that an earlier text or a constructor has made, and just
// adjusts it; the other kinds create a new one. From there on both take the same path.
void TTextReader::ReadChild(const TTextObject& ANode, const TContext& AContext) {
    TComponent* c = nullptr;
    const bool create = ANode.Kind != THeaderKind::Inherited;
    if (!create) {
        if (ANode.Name.empty()) ParserError("An inherited component needs a name", ANode.Line);
        c = AContext.Owner->FindComponent(ANode.Name);
        // The owner may be a component other than the one that holds the names, so the lookup root
        // is tried as well before the ancestor component counts as missing.
        if (!c && AContext.LookupRoot != AContext.Owner) c = AContext.LookupRoot->FindComponent(ANode.Name);
        if (!c) ParserError("Ancestor component " + ANode.Name + " not found", ANode.Line);
        if (!ClassMatches(c->ClassType(), ANode.ClassName))
            ParserError(ANode.Name + " is a " + c->ClassName() + ", not a " + ANode.ClassName, ANode.Line);
    } else {
        c = CreateChild(ANode, AContext);
    }
    // Marked before the name and parent are set, so that code reacting to either already sees
    // csLoading and csReading.
    MarkReading(c);
    try {
        if (create) {
            // Has to be set before ReadBody, which uses the flag to make the frame the owner and
            // lookup root of its children.
            if (ANode.Kind == THeaderKind::Inline) c->SetStateFlag(csInline, true);
            if (!ANode.Name.empty()) c->SetName(ANode.Name);
        }
        // Also done for inherited components, which get the parent under which this text places
        // them.
        c->SetParentComponent(AContext.Parent);
    } catch (...) {
        Rethrow("Error reading " + Label(ANode) + ": ", ANode.Line);
    }
    ReadBody(c, ANode, AContext);
    c->SetStateFlag(csReading, false);
}

// Returns a component that is owned by the context's owner but has neither its name nor its parent
// from this text yet; ReadChild sets those.
TComponent* TTextReader::CreateChild(const TTextObject& ANode, const TContext& AContext) {
    TClass cls = GetClass(ANode.ClassName);
    if (!cls) ParserError("Class " + ANode.ClassName + " not found", ANode.Line);
    // Only a class constructed with an owner can be created here: anything else would be unowned.
    if (!cls->InheritsFrom(TComponent::ClassInfo()) || !cls->IsComponent || !cls->Factory)
        ParserError("Class " + ANode.ClassName + " cannot be created as a component", ANode.Line);
    TObject* created = nullptr;
    try {
        created = cls->Create(AContext.Owner);
    } catch (...) {
        Rethrow("Error creating " + Label(ANode) + ": ", ANode.Line);
    }
    auto* c = dynamic_cast<TComponent*>(created);
    if (!c) {
        delete created;
        ParserError("Class " + ANode.ClassName + " did not create a component", ANode.Line);
    }
    // Covers a constructor that did not register with the owner it was given. With the owner set
    // here, an error later in the text does not leave the component unowned.
    if (c->Owner() != AContext.Owner) AContext.Owner->InsertComponent(c);
    // An inline frame's text only adds to what the frame's own texts create: read those first,
    // unless its constructor already did.
    if (ANode.Kind == THeaderKind::Inline && !ReadInThisLoad(c)) InitInheritedComponent(c, nullptr);
    return c;
}

// Follows a dotted name object by object and sets the last part. For Font.Size, the loop moves
// from the component to its Font, and Size is then looked up there. Any failure on the way is
// reported with the full path and the property's line.
void TTextReader::ReadProperty(TObject* AInstance, const TTextProperty& AProp, TComponent* ALookupRoot, const std::string& AWhere) {
    const std::string where = AWhere + "." + AProp.Name;
    try {
        const std::vector<std::string> path = SplitString(AProp.Name, '.');
        TObject* obj = AInstance;
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            const TPropInfo* p = GetPropInfo(obj, path[i]);
            if (!p) throw EPropertyError("Property " + path[i] + " does not exist");
            if (p->Kind() != tkClass) throw EPropertyError("Property " + path[i] + " is not an object");
            TObject* sub = rtti_detail::ValueToObject(GetPropValue(obj, p));
            if (!sub) throw EPropertyError("Property " + path[i] + " is not assigned");
            // A reference leads to another component, whose properties are not ours to set.
            auto* subComponent = dynamic_cast<TComponent*>(sub);
            if (subComponent && !subComponent->ComponentStyle().Contains(csSubComponent))
                throw EPropertyError("Property " + path[i] + " refers to another component");
            if (!dynamic_cast<TPersistent*>(sub)) throw EPropertyError("Property " + path[i] + " is not persistent");
            obj = sub;
        }
        const std::string& name = path.back();
        // A published property takes precedence over a defined one of the same name.
        if (const TPropInfo* p = GetPropInfo(obj, name)) {
            SetProperty(obj, p, AProp.Value, ALookupRoot, where);
            return;
        }
        TReader reader(FRoot, ALookupRoot, name);
        // The object is first asked which properties it defines, and the reader notes the callback
        // for the wanted name. The value is read in a second step, so an unknown name can be told
        // apart from a bad value.
        if (auto* persistent = dynamic_cast<TPersistent*>(obj)) DefineAllProperties(persistent, &reader);
        if (!reader.FFound) throw EPropertyError("Property " + name + " does not exist");
        reader.ReadDefined(AProp.Value);
    } catch (...) {
        Rethrow("Error reading " + where + ": ", AProp.Line);
    }
}

// [SECTION] Property values

static void RequireWritable(const TPropInfo* AProp) {
    if (!AProp->IsWritable()) throw EPropertyError("Property " + AProp->Name + " is read-only");
}

// Used for error messages only: it shows simple values as such and names the kind of the compound
// ones.
static std::string ValueText(const TTextValue& AValue) {
    switch (AValue.Kind) {
        case TTextValueKind::Integer: return IntToStr(AValue.Int);
        case TTextValueKind::Float: return FloatToStrInvariant(AValue.Float);
        case TTextValueKind::String: return "'" + AValue.Str + "'";
        case TTextValueKind::Ident: return AValue.Str;
        case TTextValueKind::Set: return "set";
        case TTextValueKind::List: return "list";
        case TTextValueKind::Collection: return "collection";
        case TTextValueKind::Binary: return "binary value";
    }
    return {};
}

[[noreturn]] static void InvalidValue(const TTextValue& AValue) {
    throw EPropertyError("Invalid property value " + ValueText(AValue));
}

// Chooses by the property's type and then checks that the text value has a fitting kind; nothing
// is converted silently from a string or an identifier. Component references are queued rather
// than set here.
void TTextReader::SetProperty(TObject* AInstance, const TPropInfo* AProp, const TTextValue& AValue, TComponent* ALookupRoot,
                              const std::string& AWhere) {
    const TTypeInfo* t = AProp->PropType;
    const bool isNil = AValue.Kind == TTextValueKind::Ident && SameText(AValue.Str, "nil");
    switch (t->Kind) {
        case tkClass: {
            // Handled before the check for writability, because the items go into the existing
            // collection object and the property itself is not assigned. A read-only collection
            // property can therefore be read.
            if (AValue.Kind == TTextValueKind::Collection) {
                auto* collection = dynamic_cast<TCollection*>(rtti_detail::ValueToObject(GetPropValue(AInstance, AProp)));
                if (!collection) throw EPropertyError("Property " + AProp->Name + " is not a collection");
                ReadCollection(collection, AValue, ALookupRoot, AWhere);
                return;
            }
            if (AValue.Kind != TTextValueKind::Ident) InvalidValue(AValue);
            RequireWritable(AProp);
            if (isNil) {
                SetPropValue(AInstance, AProp, TValue(static_cast<TObject*>(nullptr)));
                return;
            }
            if (!t->ClassType || !t->ClassType->InheritsFrom(TComponent::ClassInfo()))
                throw EPropertyError("Property " + AProp->Name + " does not refer to a component");
            FFixups.push_back({TWeakRef<TObject>(AInstance), AProp, AValue.Str, AValue.Line, TWeakRef<TComponent>(ALookupRoot), AWhere});
            return;
        }
        case tkMethod:
            // An event names a method of the root without a path. The root is the one whose text
            // is being read, so a handler given in a form's text for a component inside an inline
            // frame is bound to the form.
            if (AValue.Kind != TTextValueKind::Ident || AValue.Str.find('.') != std::string::npos) InvalidValue(AValue);
            RequireWritable(AProp);
            if (isNil)
                SetPropValue(AInstance, AProp, TValue(TMethod{}));
            else
                BindEvent(AInstance, AProp, FRoot, AValue.Str);
            return;
        case tkInteger:
        case tkInt64:
        case tkChar:
        case tkEnumeration:
        case tkSet: SetOrdinal(AInstance, AProp, AValue); return;
        case tkFloat: {
            RequireWritable(AProp);
            double v = 0;
            if (AValue.Kind == TTextValueKind::Float)
                v = AValue.Float;
            else if (AValue.Kind == TTextValueKind::Integer)
                v = static_cast<double>(AValue.Int);
            else
                InvalidValue(AValue);
            // Every float flavour except Double and Currency is treated as a date or time and must
            // be in the valid range. An integer in the text is accepted for all flavours, so 3 is
            // stored as 3.0.
            const bool dateTime = t->FloatFlavour != TFloatFlavour::Double && t->FloatFlavour != TFloatFlavour::Currency;
            if (dateTime && !IsValidDateTime(v)) InvalidValue(AValue);
            SetPropValue(AInstance, AProp, TValue(v));
            return;
        }
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
            RequireWritable(AProp);
            if (AValue.Kind != TTextValueKind::String) InvalidValue(AValue);
            SetPropValue(AInstance, AProp, TValue(AValue.Str));
            return;
        default: throw EPropertyError("Property " + AProp->Name + " of type " + t->Name + " cannot be read from text");
    }
}

// Each case checks its kind of value and reduces it to one 64-bit number, which is assigned at the
// end; a bad value throws before the property is touched.
void TTextReader::SetOrdinal(TObject* AInstance, const TPropInfo* AProp, const TTextValue& AValue) {
    RequireWritable(AProp);
    const TTypeInfo* t = AProp->PropType;
    int64_t v = 0;
    switch (t->Kind) {
        case tkInteger:
            if (AValue.Kind == TTextValueKind::Integer) {
                v = AValue.Int;
                // $FFFFFFFF is -1 for an Integer; colour types may use all 32 bits unsigned.
                if (AValue.Hex && !t->IsColor && v > INT32_MAX && v <= int64_t(UINT32_MAX)) v = static_cast<int32_t>(static_cast<uint32_t>(v));
                const int64_t high = t->IsColor ? int64_t(UINT32_MAX) : int64_t(INT32_MAX);
                if (v < INT32_MIN || v > high) throw EPropertyError("Integer value out of range: " + IntToStr(v));
            } else if (AValue.Kind != TTextValueKind::Ident || !IntegerIdentToValue(t, AValue.Str, v)) {
                InvalidValue(AValue);
            }
            break;
        case tkInt64:
            if (AValue.Kind != TTextValueKind::Integer) InvalidValue(AValue);
            v = AValue.Int;
            break;
        case tkChar:
            // A character is given either as a code from 0 to 255 or as a string of exactly one
            // byte. The cast to unsigned keeps bytes above 127 from turning negative.
            if (AValue.Kind == TTextValueKind::Integer && AValue.Int >= 0 && AValue.Int <= 255)
                v = AValue.Int;
            else if (AValue.Kind == TTextValueKind::String && AValue.Str.size() == 1)
                v = static_cast<unsigned char>(AValue.Str[0]);
            else
                InvalidValue(AValue);
            break;
        case tkEnumeration:
            // The lookup result is assigned inside the condition, and a negative result means that
            // the name is unknown.
            if (AValue.Kind != TTextValueKind::Ident || (v = t->EnumValue(AValue.Str)) < 0) InvalidValue(AValue);
            break;
        case tkSet: {
            if (AValue.Kind != TTextValueKind::Set) InvalidValue(AValue);
            uint64_t bits = 0;
            for (const std::string& item : AValue.SetItems) {
                const int e = t->ElementType->EnumValue(item);
                if (e < 0 || e >= 64) throw EPropertyError("Invalid set element " + item);
                // Each element sets the bit of its ordinal, so elements 0 and 3 give 1 + 8 = 9. A
                // repeated element changes nothing, an empty set gives 0, and ordinals from 64 up
                // are refused because they do not fit the mask.
                bits |= uint64_t(1) << e;
            }
            v = static_cast<int64_t>(bits);
            break;
        }
        default: InvalidValue(AValue);
    }
    SetPropValue(AInstance, AProp, TValue(v));
}

// The text replaces the items instead of adding to them, so a derived class's text that contains
// the collection must list all of its items. After an error, the items read so far stay in the
// collection.
void TTextReader::ReadCollection(TCollection* ACollection, const TTextValue& AValue, TComponent* ALookupRoot, const std::string& AWhere) {
    ACollection->BeginUpdate();
    try {
        ACollection->Clear();
        for (size_t i = 0; i < AValue.Items.size(); ++i) {
            TCollectionItem* item = ACollection->Add();
            // The zero-based index becomes part of the place in error messages: the third item of
            // Grid.Columns is reported as Grid.Columns[2].
            const std::string where = AWhere + "[" + IntToStr(static_cast<int64_t>(i)) + "]";
            for (const TTextProperty& p : AValue.Items[i].Props) ReadProperty(item, p, ALookupRoot, where);
        }
    } catch (...) {
        // Balances BeginUpdate on failure too, as the collection would otherwise stay in its
        // updating state. The exception goes on unchanged, with the line of the item's property if
        // one failed.
        ACollection->EndUpdate();
        throw;
    }
    ACollection->EndUpdate();
}

// [SECTION] References (fixups)

// A name in the lookup root (or the root), Owner/Self for the lookup root, the name of either root,
// then Root.Component through the global lookup.
TComponent* TTextReader::FindReference(const std::vector<std::string>& ASegments, TComponent* ALookupRoot, bool& AFirstFound) const {
    AFirstFound = false;
    const std::string& first = ASegments.front();
    TComponent* c = ALookupRoot->FindComponent(first);
    if (!c && ALookupRoot != FRoot) c = FRoot->FindComponent(first);
    // Owner and Self are tried after the component names, so a component that really has such a
    // name wins.
    if (!c && (SameText(first, "Owner") || SameText(first, "Self"))) c = ALookupRoot;
    if (!c && !ALookupRoot->Name().empty() && SameText(first, ALookupRoot->Name())) c = ALookupRoot;
    if (!c && !FRoot->Name().empty() && SameText(first, FRoot->Name())) c = FRoot;
    if (!c) return FindGlobalPath(ASegments, AFirstFound);
    // Tells the caller that the first name is known here. If a later part is then missing, the
    // reference is an error and not one that could wait for another root.
    AFirstFound = true;
    for (size_t i = 1; c && i < ASegments.size(); ++i) c = c->FindComponent(ASegments[i]);
    return c;
}

// Sets the references collected from this text, in text order. Instances freed in the meantime are
// skipped, and if an inline frame used for lookup is gone, the root takes its place.
void TTextReader::ResolveFixups() {
    std::vector<TFixup> fixups = std::move(FFixups);
    FFixups.clear();
    for (TFixup& f : fixups) {
        TObject* instance = f.Instance.Get();
        if (!instance) continue;
        TComponent* lookup = f.LookupRoot.Get();
        if (!lookup) lookup = FRoot;
        const std::vector<std::string> segments = SplitString(f.Path, '.');
        bool firstFound = false;
        TComponent* target = FindReference(segments, lookup, firstFound);
        if (!target) {
            // Root.Component of a root that is not there yet: resolved when that root has been read.
            if (!firstFound && segments.size() > 1) {
                AddPendingGlobalFixup(instance, f.Prop, f.Path);
                continue;
            }
            ParserError("Error reading " + f.Where + ": Unresolved reference to '" + f.Path + "'", f.Line);
        }
        try {
            SetPropValue(instance, f.Prop, TValue(static_cast<TObject*>(target)));
        } catch (...) {
            Rethrow("Error reading " + f.Where + ": ", f.Line);
        }
    }
}

}  // namespace streaming

// [SECTION] Entry points

void ReadComponentFromText(const std::string& AText, TComponent* ARoot) {
    if (!ARoot) throw EArgumentException("ReadComponentFromText: no root component");
    // Parsed before the scope is opened, so malformed text raises its error while the root is
    // still untouched.
    const TTextObject node = ParseObjectText(AText);
    TLoadScope scope;
    TTextReader(ARoot).ReadRoot(node);
    scope.Finish();
}

// Checks the class before creating anything, then constructs, reads and finishes within one load
// scope. If another read is already in progress, the new root joins it and gets its Loaded when
// that one ends.
TComponent* CreateComponentFromText(const std::string& AText, TComponent* AOwner) {
    const TTextObject node = ParseObjectText(AText);
    TClass cls = GetClass(node.ClassName);
    if (!cls) ParserError("Class " + node.ClassName + " not found", node.Line);
    if (!cls->InheritsFrom(TComponent::ClassInfo()) || !cls->IsComponent || !cls->Factory)
        ParserError("Class " + node.ClassName + " cannot be created as a component", node.Line);
    // Declared outside the try block, with the scope inside it. On an exception the scope is
    // destroyed first and clears the flags of the components, and only then does the handler
    // delete the root.
    TComponent* root = nullptr;
    try {
        TLoadScope scope;
        TObject* created = nullptr;
        try {
            created = cls->Create(AOwner);
        } catch (...) {
            Rethrow("Error creating " + Label(node) + ": ", node.Line);
        }
        root = dynamic_cast<TComponent*>(created);
        if (!root) {
            delete created;
            ParserError("Class " + node.ClassName + " did not create a component", node.Line);
        }
        // `inherited` at the root: the text adds to what the class's own texts create.
        if (node.Kind == THeaderKind::Inherited && !ReadInThisLoad(root)) InitInheritedComponent(root, nullptr);
        TTextReader(root).ReadRoot(node);
        scope.Finish();
    } catch (...) {
        // The root is null when construction itself failed, and deleting null does nothing.
        // Components freed here that were entered in an outer load are skipped there through their
        // weak references.
        delete root;
        throw;
    }
    return root;
}

bool InitInheritedComponent(TComponent* AInstance, TClass ARootAncestor) {
    if (!AInstance) throw EArgumentException("InitInheritedComponent: no instance");
    struct TText {
        std::string ClassName;
        TTextObject Node;
    };
    std::vector<TText> texts;  // the instance's class first
    // Goes from the instance's class towards the base; a class without a text is passed over and
    // the walk continues. All texts are parsed before the first one is applied, so a syntax error
    // in any of them leaves the instance unchanged.
    for (TClass c = AInstance->ClassType(); c && c != ARootAncestor; c = c->Parent) {
        std::optional<std::string> text = FindFormText(c->Name);
        if (!text) continue;
        try {
            texts.push_back({c->Name, ParseObjectText(*text)});
        } catch (const EParserError& e) {
            throw EParserError("In the form text of " + c->Name + ": " + e.Message);
        }
    }
    // Returns before a scope is opened, so an instance without texts is not marked and gets no
    // Loaded call from here.
    if (texts.empty()) return false;
    TLoadScope scope;
    // Runs backwards, base class first, because the inherited entries in a derived text refer to
    // components that the base text creates, and later texts override earlier property values.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        try {
            TTextReader(AInstance).ReadRoot(it->Node);
        } catch (const EParserError& e) {
            // An inline frame inside this text may have failed in its own form text. That message
            // already names the class whose text is at fault, and its line number refers to that
            // text, so no second prefix is added.
            if (StartsText("In the form text of ", e.Message)) throw;
            throw EParserError("In the form text of " + it->ClassName + ": " + e.Message);
        }
    }
    scope.Finish();
    return true;
}
