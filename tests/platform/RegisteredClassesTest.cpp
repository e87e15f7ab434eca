// A sweep over every class the platform libraries register. A fresh instance has the values its
// class declares as defaults, and writing then reading back, as form text and as the record JSON
// form, gives every published value back. The writer leaves a value equal to its default out, so a
// declared default that is not the fresh value turns the user's value into the constructor's on the
// way back (a button's TabStop set to False came back True).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fnc/TMSFNCPersistence.h"
#include "init/PlatformInit.h"
#include "rtl/Classes.h"
#include "rtl/Streaming.h"
#include "rtl/UITypes.h"

namespace {

using TValues = std::map<std::string, std::string>;

bool IsOrdinal(const TPropInfo* AProp) {
    switch (AProp->Kind()) {
        case tkInteger: case tkInt64: case tkChar: case tkWChar: case tkEnumeration: case tkSet: return true;
        default: return false;
    }
}

// The value the writer compares with: the declared default, or False for a Boolean without one.
bool WriterDefault(const TPropInfo* AProp, int64_t& AValue) {
    if (AProp->HasDefault) AValue = AProp->Default;
    else if (AProp->PropType->IsBoolean) AValue = 0;
    else return false;
    return true;
}

std::string Label(TClass AClass, const std::string& AProp) { return AClass->Name + "." + AProp; }

std::string OrdinalText(const TPropInfo* AProp, int64_t AValue) {
    const TTypeInfo* t = AProp->PropType;
    if (t->Kind == tkEnumeration) return t->EnumName(AValue);
    if (t->Kind == tkSet) return t->SetToString(static_cast<uint64_t>(AValue));
    return std::to_string(AValue);
}

// How a value is compared: as form text keeps it, or as the record JSON form does, which writes a
// colour as its RGB value (a system colour such as clBtnFace comes back as the colour it stands for).
enum class TColorForm { AsWritten, AsRgb };

std::string ValueText(const TObject* AObject, const TPropInfo* AProp, TColorForm AColors) {
    const TTypeInfo* t = AProp->PropType;
    if (AColors == TColorForm::AsRgb && t->IsColor && t->Name != "TAlphaColor")
        return "RGB " + std::to_string(ColorToRGB(TColor(static_cast<int32_t>(GetOrdProp(AObject, AProp->Name)))));
    return GetPropText(AObject, AProp);
}

// Every published value as text, with the values of sub-objects (Font.Size) and collection items
// (Items[0].Width); a component that is not a sub-component stands as its name.
void Collect(const TObject* AObject, const std::string& APrefix, TColorForm AColors, TValues& AOut, int ADepth = 0) {
    for (const TPropInfo* p : GetPropList(AObject)) {
        if (!p->IsReadable()) continue;
        const std::string name = APrefix + p->Name;
        try {
            if (p->Kind() != tkClass) {
                AOut[name] = ValueText(AObject, p, AColors);
                continue;
            }
            TObject* value = rtti_detail::ValueToObject(GetPropValue(AObject, p));
            auto* component = dynamic_cast<TComponent*>(value);
            if (!value || ADepth >= 3 || (component && !component->ComponentStyle().Contains(csSubComponent))) {
                AOut[name] = GetPropText(AObject, p);
            } else if (auto* collection = dynamic_cast<TCollection*>(value)) {
                AOut[name + ".Count"] = std::to_string(collection->Count());
                for (int i = 0; i < collection->Count(); ++i)
                    Collect(collection->Items(i), name + "[" + std::to_string(i) + "].", AColors, AOut, ADepth + 1);
            } else {
                Collect(value, name + ".", AColors, AOut, ADepth + 1);
            }
        } catch (const std::exception& e) {
            AOut[name] = std::string("raises ") + e.what();
        }
    }
}

TValues Values(const TObject* AObject, TColorForm AColors = TColorForm::AsWritten) {
    TValues values;
    Collect(AObject, "", AColors, values);
    return values;
}

// "Class.Prop: wrote X, read Y" for each value that differs.
void CompareValues(TClass AClass, const TValues& AWritten, const TValues& ARead, std::vector<std::string>& AFaults) {
    for (const auto& [name, value] : AWritten) {
        auto it = ARead.find(name);
        const std::string read = it == ARead.end() ? "(missing)" : it->second;
        if (read != value) AFaults.push_back(Label(AClass, name) + ": wrote " + value + ", read " + read);
    }
}

std::unique_ptr<TObject> CreateFresh(TClass AClass) { return std::unique_ptr<TObject>(AClass->Create(nullptr)); }

// A fresh instance with every ordinal set to the value the writer leaves out; a setter that refuses
// the default is a fault of its own.
std::unique_ptr<TObject> CreateAtDefaults(TClass AClass, std::vector<std::string>& AFaults) {
    std::unique_ptr<TObject> object = CreateFresh(AClass);
    if (auto* component = dynamic_cast<TComponent*>(object.get())) component->SetName("Swept");
    for (const TPropInfo* p : GetPropList(object.get())) {
        int64_t value = 0;
        if (!IsOrdinal(p) || !p->IsWritable() || !WriterDefault(p, value)) continue;
        try {
            SetOrdProp(object.get(), p->Name, value);
        } catch (const std::exception& e) {
            AFaults.push_back(Label(AClass, p->Name) + ": setting the default raises " + e.what());
        }
    }
    return object;
}

std::vector<TClass> CreatableClasses() {
    std::vector<TClass> result;
    for (TClass c : PlatformClasses())
        if (c->Factory) result.push_back(c);
    return result;
}

std::string Report(const std::vector<std::string>& AFaults) {
    std::string text;
    for (const std::string& f : AFaults) text += "\n  " + f;
    return text;
}

}  // namespace

TEST(RegisteredClasses, EveryLibraryRegistersItsClassesByName) {
    const std::vector<TClass> classes = PlatformClasses();
    for (const char* name : {"TStringList", "TButton", "TMaskEdit", "TFDQuery", "TClientDataSet", "TTMSFNCCustomControl"}) {
        EXPECT_NE(std::find_if(classes.begin(), classes.end(), [&](TClass c) { return c->Name == name; }), classes.end()) << name;
    }
    for (TClass c : classes) EXPECT_EQ(GetClass(c->Name), c) << c->Name;
}

TEST(RegisteredClasses, FreshInstanceHasTheDeclaredDefaults) {
    std::vector<std::string> faults;
    for (TClass cls : CreatableClasses()) {
        std::unique_ptr<TObject> object = CreateFresh(cls);
        for (const TPropInfo* p : GetPropList(object.get())) {
            int64_t expected = 0;
            if (!IsOrdinal(p) || !p->IsReadable() || !WriterDefault(p, expected)) continue;
            const int64_t actual = GetOrdProp(object.get(), p->Name);
            if (actual != expected)
                faults.push_back(Label(cls, p->Name) + ": fresh " + GetPropText(object.get(), p) + ", declared " +
                                 (p->HasDefault ? OrdinalText(p, expected) : "none (False)"));
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " declared defaults differ from a fresh instance:" << Report(faults);
}

TEST(RegisteredClasses, FormTextGivesEveryValueBack) {
    std::vector<std::string> faults;
    for (TClass cls : CreatableClasses()) {
        if (!cls->InheritsFrom(TComponent::ClassInfo())) continue;
        std::unique_ptr<TObject> written = CreateAtDefaults(cls, faults);
        try {
            const std::string text = WriteComponentToText(static_cast<TComponent*>(written.get()));
            std::unique_ptr<TComponent> read(CreateComponentFromText(text, nullptr));
            CompareValues(cls, Values(written.get()), Values(read.get()), faults);
        } catch (const std::exception& e) {
            faults.push_back(cls->Name + ": " + e.what());
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " values lost through form text:" << Report(faults);
}

TEST(RegisteredClasses, RecordJsonFormGivesEveryValueBack) {
    std::vector<std::string> faults;
    for (TClass cls : CreatableClasses()) {
        std::unique_ptr<TObject> written = CreateAtDefaults(cls, faults);
        try {
            const std::string json = TTMSFNCPersistence::SaveSettingsToString(written.get());
            std::unique_ptr<TObject> read = CreateFresh(cls);
            TTMSFNCPersistence::LoadSettingsFromString(read.get(), json);
            CompareValues(cls, Values(written.get(), TColorForm::AsRgb), Values(read.get(), TColorForm::AsRgb), faults);
        } catch (const std::exception& e) {
            faults.push_back(cls->Name + ": " + e.what());
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " values lost through the record JSON form:" << Report(faults);
}
