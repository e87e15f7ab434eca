// Writing components as form-file text.
//
// [SECTION] Property order and ancestors
// [SECTION] The writer
// [SECTION] Property values
// [SECTION] Entry point
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "rtl/Streaming.h"
#include "rtl/StreamingText.h"

using namespace streaming;

// [SECTION] Property order and ancestors

namespace {

constexpr size_t kMaxObjectNesting = 16;  // nested persistent objects below one component

// Published properties in declaration order, base class first (the order of a hand-written form
// text), a redeclared property in the place of the inherited one.
std::vector<const TPropInfo*> DeclarationOrder(TClass AClass) {
    std::vector<TClass> chain;
    for (TClass c = AClass; c; c = c->Parent) chain.push_back(c);
    std::vector<const TPropInfo*> props;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const TPropInfo& p : (*it)->OwnProps) {
            auto same = std::find_if(props.begin(), props.end(), [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
            if (same != props.end())
                *same = &p;
            else
                props.push_back(&p);
        }
    return props;
}

void CollectNames(const TTextObject& ANode, std::set<std::string>& ANames) {
    for (const TTextObject& c : ANode.Children) {
        if (!c.Name.empty()) ANames.insert(UpperCase(c.Name));
        if (c.Kind != THeaderKind::Inline) CollectNames(c, ANames);  // an inline frame's insides are its own
    }
}

// The components that the registered texts of the class and its ancestors create: inside an inline
// frame (or a root that reads its own text) they exist before the text is read, so they are written
// as `inherited`.
bool AncestorNames(TClass AClass, std::set<std::string>& ANames) {
    bool any = false;
    for (TClass c = AClass; c; c = c->Parent) {
        std::optional<std::string> text = FindFormText(c->Name);
        if (!text) continue;
        any = true;
        try {
            CollectNames(ParseObjectText(*text), ANames);
        } catch (const EParserError&) {
            // A broken registered text fails when it is read; here it only names no ancestors.
        }
    }
    return any;
}

class TWritingFlag {
public:
    explicit TWritingFlag(TComponent* AComponent) : FComponent(AComponent), FWasSet(AComponent->ComponentState().Contains(csWriting)) {
        FComponent->SetStateFlag(csWriting, true);
    }
    ~TWritingFlag() {
        if (!FWasSet) FComponent->SetStateFlag(csWriting, false);
    }
    TWritingFlag(const TWritingFlag&) = delete;
    TWritingFlag& operator=(const TWritingFlag&) = delete;

private:
    TComponent* FComponent;
    bool FWasSet;
};

TTextValue MakeValue(TTextValueKind AKind) {
    TTextValue v;
    v.Kind = AKind;
    return v;
}

}  // namespace

// [SECTION] The writer

namespace streaming {

class TTextWriter {
public:
    explicit TTextWriter(TComponent* ARoot) : FRoot(ARoot) {}

    TTextObject WriteRoot() {
        std::set<std::string> ancestors;
        const bool hasText = AncestorNames(FRoot->ClassType(), ancestors);
        FWritten.insert(FRoot->ObjectId());
        TTextObject node = WriteComponent(FRoot, FRoot, ancestors, true);
        if (hasText) node.Kind = THeaderKind::Inherited;
        return node;
    }

private:
    TTextObject WriteComponent(TComponent* AComponent, TComponent* AContextRoot, const std::set<std::string>& AAncestors, bool AIsRoot);
    void WriteProperties(TObject* AObject, const std::string& APrefix, std::vector<TTextProperty>& AOut, TComponent* ALookupRoot,
                         std::vector<const TObject*>& APath);
    void WriteObjectProperty(const TPropInfo* AProp, TObject* AValue, const std::string& AName, std::vector<TTextProperty>& AOut,
                             TComponent* ALookupRoot, std::vector<const TObject*>& APath);
    bool WriteEvent(const TPropInfo* AProp, const TMethod& AMethod, TTextValue& AOut) const;
    static bool SimpleValue(const TPropInfo* AProp, const TValue& AValue, TTextValue& AOut);
    std::string ReferenceName(TComponent* ATarget, TComponent* ALookupRoot) const;
    bool InsideRoot(const TObject* AObject) const;

    TComponent* FRoot;
    std::unordered_set<int32_t> FWritten;  // each component once, whatever GetChildren answers
};

TTextObject TTextWriter::WriteComponent(TComponent* AComponent, TComponent* AContextRoot, const std::set<std::string>& AAncestors,
                                        bool AIsRoot) {
    TWritingFlag writing(AComponent);
    TTextObject node;
    node.Name = AComponent->Name();
    node.ClassName = AComponent->ClassName();
    const bool isInline = !AIsRoot && AComponent->ComponentState().Contains(csInline);
    if (!AIsRoot && !node.Name.empty() && AAncestors.count(UpperCase(node.Name)))
        node.Kind = THeaderKind::Inherited;
    else if (isInline)
        node.Kind = THeaderKind::Inline;
    std::vector<const TObject*> path{AComponent};
    WriteProperties(AComponent, "", node.Props, AContextRoot, path);

    TComponent* childRoot = isInline ? AComponent : AContextRoot;
    std::set<std::string> inlineAncestors;
    if (isInline) AncestorNames(AComponent->ClassType(), inlineAncestors);
    std::vector<TComponent*> children;
    AComponent->GetChildren(
        [&](TComponent* AChild) {
            if (AChild && AChild != AComponent && FWritten.insert(AChild->ObjectId()).second) children.push_back(AChild);
        },
        childRoot);
    for (TComponent* child : children)
        node.Children.push_back(WriteComponent(child, childRoot, isInline ? inlineAncestors : AAncestors, false));
    return node;
}

void TTextWriter::WriteProperties(TObject* AObject, const std::string& APrefix, std::vector<TTextProperty>& AOut, TComponent* ALookupRoot,
                                  std::vector<const TObject*>& APath) {
    for (const TPropInfo* p : DeclarationOrder(AObject->ClassType())) {
        if (!p->IsReadable() || !p->IsStored(AObject)) continue;
        const TValue value = GetPropValue(AObject, p);
        const std::string name = APrefix + p->Name;
        if (p->Kind() == tkClass) {
            if (TObject* o = rtti_detail::ValueToObject(value)) WriteObjectProperty(p, o, name, AOut, ALookupRoot, APath);
            continue;
        }
        if (!p->IsWritable()) continue;
        TTextValue v;
        const bool write = p->Kind() == tkMethod ? WriteEvent(p, rtti_detail::ValueToMethod(value), v) : SimpleValue(p, value, v);
        if (write) AOut.push_back(TTextProperty{name, 0, std::move(v)});
    }
    if (auto* persistent = dynamic_cast<TPersistent*>(AObject)) {
        TWriter writer(FRoot, ALookupRoot, APrefix, &AOut);
        DefineAllProperties(persistent, &writer);
    }
}

// A component is written as a reference by name; a sub-component, collection or other persistent
// object as its own properties (Font.Name) or items.
void TTextWriter::WriteObjectProperty(const TPropInfo* AProp, TObject* AValue, const std::string& AName, std::vector<TTextProperty>& AOut,
                                      TComponent* ALookupRoot, std::vector<const TObject*>& APath) {
    auto* component = dynamic_cast<TComponent*>(AValue);
    if (component && !component->ComponentStyle().Contains(csSubComponent)) {
        if (!AProp->IsWritable()) return;
        const std::string ref = ReferenceName(component, ALookupRoot);
        if (ref.empty()) return;  // a nameless component cannot be named in text
        TTextValue v = MakeValue(TTextValueKind::Ident);
        v.Str = ref;
        AOut.push_back(TTextProperty{AName, 0, std::move(v)});
        return;
    }
    if (!dynamic_cast<TPersistent*>(AValue)) return;
    if (APath.size() >= kMaxObjectNesting || std::find(APath.begin(), APath.end(), AValue) != APath.end()) return;
    APath.push_back(AValue);
    if (auto* collection = dynamic_cast<TCollection*>(AValue)) {
        if (collection->Count() > 0) {
            TTextValue v = MakeValue(TTextValueKind::Collection);
            for (int i = 0; i < collection->Count(); ++i) {
                TTextItem item;
                TCollectionItem* source = collection->Items(i);
                APath.push_back(source);
                WriteProperties(source, "", item.Props, ALookupRoot, APath);
                APath.pop_back();
                v.Items.push_back(std::move(item));
            }
            AOut.push_back(TTextProperty{AName, 0, std::move(v)});
        }
    } else {
        WriteProperties(AValue, AName + ".", AOut, ALookupRoot, APath);
    }
    APath.pop_back();
}

// A handler of the root is written by its published name; a handler of a component inside the tree
// (an inline frame's own) comes with that component's own text; a handler outside the tree is
// written for information.
bool TTextWriter::WriteEvent(const TPropInfo*, const TMethod& AMethod, TTextValue& AOut) const {
    if (!AMethod.Assigned() || AMethod.Name.empty() || !IsValidIdent(AMethod.Name)) return false;
    if (AMethod.Data == FRoot) {
        if (!FRoot->ClassType()->FindMethod(AMethod.Name)) return false;
    } else if (InsideRoot(AMethod.Data)) {
        return false;
    }
    AOut = MakeValue(TTextValueKind::Ident);
    AOut.Str = AMethod.Name;
    return true;
}

// [SECTION] Property values

// Ordinals are written when they differ from the declared default (Booleans without one default to
// False), strings when not empty, floats when not zero.
bool TTextWriter::SimpleValue(const TPropInfo* AProp, const TValue& AValue, TTextValue& AOut) {
    const TTypeInfo* t = AProp->PropType;
    switch (t->Kind) {
        case tkInteger:
        case tkInt64:
        case tkChar:
        case tkEnumeration:
        case tkSet: {
            const int64_t o = rtti_detail::ValueToOrdinal(AValue);
            if (AProp->HasDefault ? o == AProp->Default : (t->IsBoolean && o == 0)) return false;
            if (t->Kind == tkEnumeration) {
                const std::string name = t->EnumName(o);
                if (name.empty()) return false;
                AOut = MakeValue(TTextValueKind::Ident);
                AOut.Str = name;
            } else if (t->Kind == tkSet) {
                AOut = MakeValue(TTextValueKind::Set);
                const auto bits = static_cast<uint64_t>(o);
                const auto& names = t->ElementType->EnumNames;
                for (size_t i = 0; i < names.size() && i < 64; ++i)
                    if ((bits >> i) & 1u) AOut.SetItems.push_back(names[i]);
            } else if (t->Kind == tkChar && o >= 32 && o < 127) {
                AOut = MakeValue(TTextValueKind::String);
                AOut.Str = std::string(1, static_cast<char>(o));
            } else if (std::string ident; t->Kind == tkInteger && IntegerValueToIdent(t, o, ident)) {
                AOut = MakeValue(TTextValueKind::Ident);
                AOut.Str = ident;
            } else {
                AOut = MakeValue(TTextValueKind::Integer);
                AOut.Int = o;
            }
            return true;
        }
        case tkFloat: {
            const double d = rtti_detail::ValueToFloat(AValue);
            if (d == 0 || !std::isfinite(d)) return false;
            AOut = MakeValue(TTextValueKind::Float);
            AOut.Float = d;
            return true;
        }
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString: {
            std::string s = rtti_detail::ValueToString(AValue);
            if (s.empty()) return false;
            AOut = MakeValue(TTextValueKind::String);
            AOut.Str = std::move(s);
            return true;
        }
        default: return false;
    }
}

// Names as the reader resolves them: Owner for the lookup root, a path of names below the lookup
// root or the root, otherwise Root.Component from the top of the owner chain (forms and data
// modules, below the unnamed application).
std::string TTextWriter::ReferenceName(TComponent* ATarget, TComponent* ALookupRoot) const {
    if (ATarget == ALookupRoot) return "Owner";
    auto below = [ATarget](TComponent* ABase) -> std::string {
        std::vector<std::string> names;
        for (TComponent* c = ATarget; c; c = c->Owner()) {
            if (c == ABase) {
                std::string path;
                for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : ".") + *it;
                return path;
            }
            if (c->Name().empty()) return {};
            names.push_back(c->Name());
        }
        return {};
    };
    if (std::string path = below(ALookupRoot); !path.empty()) return path;
    if (ALookupRoot != FRoot) {
        if (ATarget == FRoot) return FRoot->Name();
        if (std::string path = below(FRoot); !path.empty()) return path;
    }
    std::vector<std::string> names;
    for (TComponent* c = ATarget; c; c = c->Owner()) {
        if (!c->Owner() && c->Name().empty() && c != ATarget) break;
        if (c->Name().empty()) return {};
        names.push_back(c->Name());
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : ".") + *it;
    return path;
}

bool TTextWriter::InsideRoot(const TObject* AObject) const {
    for (auto* c = dynamic_cast<const TComponent*>(AObject); c; c = c->Owner())
        if (c == FRoot) return true;
    return false;
}

}  // namespace streaming

// [SECTION] Entry point

std::string WriteComponentToText(TComponent* AComponent) {
    if (!AComponent) throw EArgumentException("WriteComponentToText: no component");
    return PrintObjectText(TTextWriter(AComponent).WriteRoot());
}
