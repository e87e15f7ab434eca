// The record JSON form: every value kind written exactly, loading rules, and every error message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCPersistence.h"
#include "fnc/TMSFNCTypes.h"
#include "rtl/DateUtils.h"
#include "rtl/StringList.h"
#include "rtl/UITypes.h"

namespace {

// The ordinals run 0, 1, 2 and appear in the JSON as numbers: ptkGamma is written as 2, and a set
// as a bit mask with one bit per ordinal.
KIVO_ENUM(TPersistTestKind, ptkAlpha, ptkBeta, ptkGamma)
using TPersistTestKinds = TSet<TPersistTestKind>;

// Element class of the Items list and the Dict dictionary, and the class of the Child object.
// Errors about a wrong element class name it as the required base.
class TPersistTestItem : public TPersistent {
    KIVO_CLASS(TPersistTestItem, TPersistent)
public:
    std::string FName;
    int FValue = 0;
};
// Goes into a list declared for its base class, which shows that an element is written and
// recreated as its own class.
class TPersistTestSubItem : public TPersistTestItem {
    KIVO_CLASS(TPersistTestSubItem, TPersistTestItem)
public:
    bool FExtra = false;
};
// Persistent and registered but not a TPersistTestItem, so a list of items must refuse it after
// its name has been found.
class TPersistTestOther : public TPersistent {
    KIVO_CLASS(TPersistTestOther, TPersistent)
};
class TPersistTestPlain : public TObject {  // not persistable
    KIVO_CLASS(TPersistTestPlain, TObject)
};
class TPersistTestCollItem : public TCollectionItem {
    KIVO_CLASS(TPersistTestCollItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    std::string FCaption;
};
// Named like the platform's font, which the form marks with "IsFMX".
class TFont : public TPersistent {
    KIVO_CLASS(TFont, TPersistent)
public:
    std::string FName = "Segoe UI";
    int FSize = 12;
    TColor FColor = clBlack;
};
// Nests through Child as deep as a test needs, which is how the limit on nested objects is
// reached.
class TPersistTestNode : public TPersistent {
    KIVO_CLASS(TPersistTestNode, TPersistent)
public:
    // Each node frees the next, so deleting the top node frees the whole chain.
    ~TPersistTestNode() override { delete FChild; }
    TPersistTestNode* FChild = nullptr;
};

KIVO_EVENT_TYPE(TPersistTestEvent, TObject*);

// Carries one property for each kind of value the JSON form knows. The same class serves as the
// root of the test forms, so the root also has a HolderClick handler to which events can be bound
// by name.
class TPersistTestHolder : public TComponent {
    KIVO_CLASS(TPersistTestHolder, TComponent)
public:
    explicit TPersistTestHolder(TComponent* AOwner) : TComponent(AOwner) {}
    // Frees the objects made by the field initialisers below. FBuddy is left out because it only
    // refers to a component owned by the root, and FNothing is never set.
    ~TPersistTestHolder() override {
        delete FLines;
        delete FNames;
        delete FNumbers;
        delete FDoubles;
        delete FItems;
        delete FPlain;
        delete FColl;
        delete FDict;
        delete FPicture;
        delete FFont;
        delete FChild;
    }
    std::string FCaption;
    char FLetter = 'x';
    int FCount = 0;
    int64_t FBig = 0;
    bool FFlag = false;
    TPersistTestKind FKind = ptkAlpha;
    TPersistTestKinds FKinds;
    double FRatio = 0;
    TDateTime FWhen;
    TColor FColor = clBlack;
    TAlphaColor FAlpha = TAlphaColor(0);
    TNotifyEvent FOnClick;
    TComponent* FBuddy = nullptr;
    // Stays null in the tests; a null object reference is written as an empty string, not as null.
    TPersistent* FNothing = nullptr;
    TStringList* FLines = new TStringList;
    TTMSFNCList<std::string>* FNames = new TTMSFNCList<std::string>;
    TTMSFNCList<int>* FNumbers = new TTMSFNCList<int>;
    TTMSFNCList<double>* FDoubles = new TTMSFNCList<double>;
    TTMSFNCObjectList<TPersistTestItem>* FItems = new TTMSFNCObjectList<TPersistTestItem>;
    TTMSFNCObjectList<TObject>* FPlain = new TTMSFNCObjectList<TObject>;
    TOwnedCollection<TPersistTestCollItem>* FColl = new TOwnedCollection<TPersistTestCollItem>(this);
    TTMSFNCObjectDictionary<TPersistTestItem>* FDict = new TTMSFNCObjectDictionary<TPersistTestItem>;
    TTMSFNCBitmap* FPicture = new TTMSFNCBitmap;
    TFont* FFont = new TFont;
    TPersistTestItem* FChild = new TPersistTestItem;
    std::string FReadOnly = "fixed";
    // Counts on the object the event is bound to, so a test can tell whether the root or the
    // holder received the call. The sender is ignored and may be null.
    void HolderClick(TObject*) { ++Clicks; }
    int Clicks = 0;
};

}  // namespace

// Value is registered before Name, yet the expected JSON has Name first: properties are written in
// order of their names, so the order of registration does not show.
KIVO_BEGIN_CLASS(TPersistTestItem, "Tests.Persistence")
    c.Prop("Value", &ThisClass::FValue);
    c.Prop("Name", &ThisClass::FName);
KIVO_END_CLASS
KIVO_BEGIN_CLASS(TPersistTestSubItem, "Tests.Persistence")
    c.Prop("Extra", &ThisClass::FExtra);
KIVO_END_CLASS
KIVO_IMPLEMENT_CLASS(TPersistTestOther, "Tests.Persistence")
KIVO_IMPLEMENT_CLASS(TPersistTestPlain, "Tests.Persistence")
KIVO_BEGIN_CLASS(TPersistTestCollItem, "Tests.Persistence")
    c.Prop("Caption", &ThisClass::FCaption);
KIVO_END_CLASS
KIVO_BEGIN_CLASS(TFont, "Tests.Persistence")
    c.Prop("Color", &ThisClass::FColor);
    c.Prop("Name", &ThisClass::FName);
    c.Prop("Size", &ThisClass::FSize);
KIVO_END_CLASS
KIVO_BEGIN_CLASS(TPersistTestNode, "Tests.Persistence")
    c.ReadOnly("Child", [](const TPersistTestNode& n) { return static_cast<TPersistent*>(n.FChild); });
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TPersistTestHolder, "Tests.Persistence")
    c.Prop("Caption", &ThisClass::FCaption);
    c.Prop("Letter", &ThisClass::FLetter);
    c.Prop("Count", &ThisClass::FCount);
    c.Prop("Big", &ThisClass::FBig);
    c.Prop("Flag", &ThisClass::FFlag);
    c.Prop("Kind", &ThisClass::FKind);
    c.Prop("Kinds", &ThisClass::FKinds);
    c.Prop("Ratio", &ThisClass::FRatio);
    c.Prop("When", &ThisClass::FWhen);
    c.Prop("Color", &ThisClass::FColor);
    c.Prop("AlphaColor", &ThisClass::FAlpha);
    c.Prop("OnClick", &ThisClass::FOnClick);
    c.Prop("Buddy", &ThisClass::FBuddy);
    c.Prop("Nothing", &ThisClass::FNothing);
    // The getters from here to Child hand out objects the holder owns. Loading changes the
    // contents of these objects and leaves the holder's pointers as they are, so the destructor
    // still frees the right ones.
    c.ReadOnly("Lines", [](const TPersistTestHolder& h) { return h.FLines; });
    c.ReadOnly("Names", [](const TPersistTestHolder& h) { return h.FNames; });
    c.ReadOnly("Numbers", [](const TPersistTestHolder& h) { return h.FNumbers; });
    c.ReadOnly("Doubles", [](const TPersistTestHolder& h) { return h.FDoubles; });
    c.ReadOnly("Items", [](const TPersistTestHolder& h) { return h.FItems; });
    c.ReadOnly("Plain", [](const TPersistTestHolder& h) { return h.FPlain; });
    c.ReadOnly("Coll", [](const TPersistTestHolder& h) { return static_cast<TCollection*>(h.FColl); });
    c.ReadOnly("Dict", [](const TPersistTestHolder& h) { return h.FDict; });
    c.ReadOnly("Picture", [](const TPersistTestHolder& h) { return h.FPicture; });
    c.ReadOnly("Font", [](const TPersistTestHolder& h) { return h.FFont; });
    c.ReadOnly("Child", [](const TPersistTestHolder& h) { return h.FChild; });
    // A plain value without a setter: it is saved like the others, but a value found while loading
    // is read past and dropped.
    c.ReadOnly("ReadOnly", [](const TPersistTestHolder& h) { return h.FReadOnly; });
    // Has a type but no getter, so it still appears in the JSON, with null as its value. The typed
    // null pointer only tells the type; there is no string behind it.
    c.Unreadable("WriteOnly", ::TypeInfoOf(static_cast<std::string*>(nullptr)));
    // Published by name because the JSON stores an event as the name of its handler, and loading
    // looks that name up in the root.
    c.Method("HolderClick", &TPersistTestHolder::HolderClick);
KIVO_END_CLASS

namespace {

class Persistence : public ::testing::Test {
protected:
    // List elements are created from the class name in "$type", so their classes must be
    // registered. The holder, the font and the node are not in the list: the tests load them only
    // into objects that already exist.
    void SetUp() override {
        RegisterClasses({TPersistTestItem::ClassInfo(), TPersistTestSubItem::ClassInfo(), TPersistTestOther::ClassInfo(),
                         TPersistTestPlain::ClassInfo(), TPersistTestCollItem::ClassInfo()});
        // FormatSettings is global and several tests change its separators. Putting it back in
        // TearDown keeps one test from affecting the next, even when an assertion ends the test
        // early.
        FSaved = FormatSettings;
    }
    void TearDown() override { FormatSettings = FSaved; }

    // A form (root) owning a holder and a buddy component.
    struct TForm {
        // Must be declared first, since the initialisers of Holder and Buddy use it as their
        // owner. Root frees both, so the raw pointers below need no delete.
        std::unique_ptr<TPersistTestHolder> Root = std::make_unique<TPersistTestHolder>(nullptr);
        TPersistTestHolder* Holder = new TPersistTestHolder(Root.get());
        TComponent* Buddy = new TComponent(Root.get());
        TForm() {
            // References are saved as component names and looked up again in the root. Every TForm
            // uses the same names, so JSON saved from one form can be resolved in another.
            Holder->SetName("Holder1");
            Buddy->SetName("Buddy1");
        }
    };

    // Gives almost every property a value that differs from its default, so that a value lost on
    // the way shows up when the JSON is compared. The event is bound to ARoot, not to H itself.
    static void Fill(TPersistTestHolder* H, TComponent* ABuddy, TComponent* ARoot) {
        H->FCaption = "Say \"hi\" to Jürgen\t\U0001F600";
        H->FLetter = 'Q';
        H->FCount = -42;
        // Larger than 32 bits can hold, so a detour through int would change it.
        H->FBig = 1234567890123LL;
        H->FFlag = true;
        H->FKind = ptkGamma;
        H->FKinds = TPersistTestKinds{ptkAlpha, ptkGamma};
        H->FRatio = 0.1;
        H->FWhen = 45291.5428240741;
        H->FColor = clRed;
        // The colour is written as #112233: the alpha byte FF does not appear in the JSON.
        H->FAlpha = TAlphaColor(0xFF112233);
        BindEvent(H, GetPropInfo(H, "OnClick"), ARoot, "HolderClick");
        H->FBuddy = ABuddy;
        H->FLines->Add("one");
        H->FLines->Add("two");
        H->FNames->Add("n");
        H->FNumbers->Add(3);
        H->FNumbers->Add(-4);
        H->FDoubles->Add(2.5);
        auto item = std::make_unique<TPersistTestSubItem>();
        item->FName = "first";
        item->FValue = 7;
        item->FExtra = true;
        H->FItems->Add(std::move(item));
        H->FColl->Add()->FCaption = "c1";
        auto d = std::make_unique<TPersistTestItem>();
        d->FName = "dv";
        H->FDict->Add("key", std::move(d));
        H->FPicture->SetData({0x89, 0x50, 0x0A});
        H->FFont->FSize = 10;
        H->FChild->FName = "child";
    }

    TFormatSettings FSaved;
};

}  // namespace

TEST_F(Persistence, EveryValueKindIsWrittenExactly) {
    TForm form;
    Fill(form.Holder, form.Buddy, form.Root.get());
    // With these separators 0.1 would be formatted as 0,1, which breaks the JSON. The text
    // expected below has a point, so the writer must not follow the user's settings.
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = '.';
    const std::string json = TTMSFNCPersistence::SaveSettingsToString(form.Holder, form.Root.get());
    // Keys are sorted by name, with the component's own Name and Tag among them, while "$type"
    // comes first and the font's IsFMX last. Kinds is 5 because ptkAlpha sets bit 0 (1) and
    // ptkGamma sets bit 2 (4).
    EXPECT_EQ(json,
              "{\"$type\":\"TPersistTestHolder\","
              "\"AlphaColor\":\"#112233\",\"Big\":1234567890123,\"Buddy\":\"Buddy1\",\"Caption\":\"Say \\\"hi\\\" to J\\u00FCrgen\\t\\uD83D\\uDE00\","
              "\"Child\":{\"$type\":\"TPersistTestItem\",\"Name\":\"child\",\"Value\":0},"
              "\"Coll\":[{\"$type\":\"TPersistTestCollItem\",\"Caption\":\"c1\"}],\"Color\":\"#FF0000\",\"Count\":-42,"
              "\"Dict\":[{\"key\":{\"$type\":\"TPersistTestItem\",\"Name\":\"dv\",\"Value\":0}}],\"Doubles\":[2.5],\"Flag\":true,"
              "\"Font\":{\"$type\":\"TFont\",\"Color\":\"#000000\",\"Name\":\"Segoe UI\",\"Size\":10,\"IsFMX\":false},"
              "\"Items\":[{\"$type\":\"TPersistTestSubItem\",\"Extra\":true,\"Name\":\"first\",\"Value\":7}],"
              "\"Kind\":2,\"Kinds\":5,\"Letter\":\"Q\",\"Lines\":[\"one\",\"two\"],\"Name\":\"Holder1\",\"Names\":[\"n\"],"
              "\"Nothing\":\"\",\"Numbers\":[3,-4],\"OnClick\":\"HolderClick\",\"Picture\":\"89500A\",\"Plain\":[],"
              "\"Ratio\":0.1,\"ReadOnly\":\"fixed\",\"Tag\":0,\"When\":45291.5428240741,\"WriteOnly\":null}");
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',') << "the user's settings come back";
    EXPECT_EQ(FormatSettings.ThousandSeparator, '.');
    // Taken as unsigned char because plain char may be signed; a byte such as 0xC3 would then be
    // negative and pass the comparison.
    for (unsigned char c : json) EXPECT_LT(c, 0x80) << "pure ASCII";
}

TEST_F(Persistence, EventsWithoutRootAndSpecialValues) {
    TForm form;
    Fill(form.Holder, form.Buddy, form.Root.get());
    // TColor(-1) is the null colour and is written as the word gcNull in place of a #RRGGBB value.
    form.Holder->FColor = TColor(-1);
    form.Holder->FRatio = std::nan("");
    form.Holder->FWhen = 45000;
    form.Holder->FLetter = 0;
    form.Holder->FPicture->Clear();
    const std::string json = TTMSFNCPersistence::SaveSettingsToString(form.Holder);
    EXPECT_NE(json.find("\"OnClick\":null"), std::string::npos) << "no root: no handler name";
    EXPECT_NE(json.find("\"Color\":\"gcNull\""), std::string::npos);
    EXPECT_NE(json.find("\"Ratio\":null"), std::string::npos) << "JSON has no NaN";
    // The comma belongs to the search text: it makes sure the number ends after 45000, so 45000.0
    // would not match.
    EXPECT_NE(json.find("\"When\":45000,"), std::string::npos) << "whole numbers have no decimal part";
    EXPECT_NE(json.find("\"Letter\":\"\""), std::string::npos);
    EXPECT_NE(json.find("\"Picture\":\"\""), std::string::npos);
    // A control character outside the short escapes is written unchanged and read back.
    auto item = std::make_unique<TPersistTestItem>();
    item->FName = std::string("a\x01z\\/");
    const std::string text = TTMSFNCPersistence::SaveSettingsToString(item.get());
    // Only the backslash is doubled; the slash and the control character go out as they are. The z
    // after \x01 also ends the hex escape in this source, since it is not a hex digit.
    EXPECT_EQ(text, "{\"$type\":\"TPersistTestItem\",\"Name\":\"a\x01z\\\\/\",\"Value\":0}");
    auto back = std::make_unique<TPersistTestItem>();
    TTMSFNCPersistence::LoadSettingsFromString(back.get(), text);
    EXPECT_EQ(back->FName, item->FName);
}

TEST_F(Persistence, RoundTripRestoresEveryKind) {
    TForm a, b;
    Fill(a.Holder, a.Buddy, a.Root.get());
    TStringStream stream;
    stream.WriteString("garbage before");  // saving writes at the position; loading rewinds
    stream.SetSize(0);
    TTMSFNCPersistence::SaveSettingsToStream(a.Holder, &stream, a.Root.get());
    b.Holder->FBuddy = nullptr;
    // Set after saving and before loading, so this time it is the reader that must parse 0.1 and
    // 2.5 without regard to the user's comma.
    FormatSettings.DecimalSeparator = ',';
    TTMSFNCPersistence::LoadSettingsFromStream(b.Holder, &stream, b.Root.get());
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
    // Comparing the two JSON texts checks all saved properties at once. What the JSON cannot show,
    // such as which object a name was resolved to, is checked one by one below.
    EXPECT_EQ(TTMSFNCPersistence::SaveSettingsToString(b.Holder, b.Root.get()),
              TTMSFNCPersistence::SaveSettingsToString(a.Holder, a.Root.get()));
    EXPECT_EQ(b.Holder->FBuddy, b.Buddy) << "component found by name in the root";
    EXPECT_EQ(b.Holder->FCaption, a.Holder->FCaption) << "escapes undone, surrogate pair joined";
    b.Holder->FOnClick(nullptr);
    EXPECT_EQ(b.Root->Clicks, 1) << "the handler was bound by name in the root";
    ASSERT_EQ(b.Holder->FItems->Count(), 1);
    EXPECT_EQ(b.Holder->FItems->Items(0)->ClassName(), "TPersistTestSubItem") << "elements keep their own class";
    EXPECT_EQ(b.Holder->FReadOnly, "fixed");
}

TEST_F(Persistence, LoadingIgnoresOrderAndUnknownKeysAndNulls) {
    TForm form;
    form.Holder->FCount = 5;
    form.Holder->FCaption = "keep";
    // The "$type" of the outermost object must be present, but its value is not compared with the
    // target's class, since the target already exists. That is why other tests can simply write
    // "X".
    TTMSFNCPersistence::LoadSettingsFromString(
        form.Holder,
        "{\"$type\":\"SomethingElse\",\"Unknown\":{\"a\":[1,{\"b\":null}]},\"flag\":true,\"Caption\":null,"
        "\"OnClick\":\"NoSuchHandler\",\"Buddy\":\"NoSuchComponent\",\"ReadOnly\":\"changed\",\"count\":9}",
        form.Root.get());
    EXPECT_EQ(form.Holder->FCount, 9) << "keys are matched without case";
    EXPECT_TRUE(form.Holder->FFlag);
    EXPECT_EQ(form.Holder->FCaption, "keep") << "null leaves a property unchanged";
    EXPECT_EQ(form.Holder->FReadOnly, "fixed") << "read but not set";
    // A handler name that the root does not know leaves the event unbound and raises no error; an
    // unknown component name is accepted in the same way.
    EXPECT_FALSE(form.Holder->FOnClick);
}

TEST_F(Persistence, ListsAreEmptiedOnlyOnceTheFirstObjectWasRead) {
    TForm form;
    Fill(form.Holder, form.Buddy, form.Root.get());
    auto* h = form.Holder;
    // The leading null in Items creates no element, so two objects are left and the earlier
    // "first" is gone. The null in Lines is skipped likewise, and 1.0 is accepted as an integer
    // because it has no fraction.
    TTMSFNCPersistence::LoadSettingsFromString(
        h, "{\"$type\":\"X\",\"Items\":[null,{\"$type\":\"TPersistTestItem\",\"Name\":\"a\"},{\"$type\":\"TPersistTestItem\",\"Name\":\"b\"}],"
           "\"Lines\":[\"x\",null,\"y\"],\"Coll\":[],\"Numbers\":[1.0,2],\"Dict\":[{\"k2\":{\"$type\":\"TPersistTestItem\"}}]}");
    ASSERT_EQ(h->FItems->Count(), 2);
    EXPECT_EQ(h->FItems->Items(1)->FName, "b");
    EXPECT_EQ(h->FLines->ToStringArray(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(h->FColl->Count(), 0) << "an empty array empties the list";
    EXPECT_EQ(h->FNumbers->Count(), 2);
    EXPECT_TRUE(h->FDict->ContainsKey("k2"));
    EXPECT_FALSE(h->FDict->ContainsKey("key"));

    // The first element fails: the list keeps what it had.
    EXPECT_THROW(TTMSFNCPersistence::LoadSettingsFromString(h, "{\"$type\":\"X\",\"Items\":[{\"$type\":\"TNoSuchClass\"}]}"),
                 ETMSFNCPersistenceException);
    // The class lookup for the first element fails before anything is cleared, so "a" and "b" from
    // the load above are still there.
    EXPECT_EQ(h->FItems->Count(), 2);
}

TEST_F(Persistence, FontSizeIsScaledWhenSavedByTheOtherFramework) {
    TForm form;
    // With IsFMX true the size is multiplied by three quarters: 12 becomes 9. IsFMX follows Size
    // in the text, so the size can be corrected only once the flag has been read.
    TTMSFNCPersistence::LoadSettingsFromString(form.Holder, "{\"$type\":\"X\",\"Font\":{\"$type\":\"TFont\",\"Size\":12,\"IsFMX\":true}}");
    EXPECT_EQ(form.Holder->FFont->FSize, 9);
    TTMSFNCPersistence::LoadSettingsFromString(form.Holder, "{\"$type\":\"X\",\"Font\":{\"$type\":\"TFont\",\"Size\":12,\"IsFMX\":false}}");
    EXPECT_EQ(form.Holder->FFont->FSize, 12);
}

TEST_F(Persistence, ColoursAndPicturesAreReadBack) {
    TForm form;
    auto* h = form.Holder;
    // Hex digits are accepted in lower case here, although the writer produces upper case.
    TTMSFNCPersistence::LoadSettingsFromString(h, "{\"$type\":\"X\",\"Color\":\"#0080FF\",\"AlphaColor\":\"gcNull\",\"Picture\":\"00ff10\"}");
    EXPECT_EQ(h->FColor, MakeColor(0x00, 0x80, 0xFF));
    // For an alpha colour gcNull gives all bits set, the same bit pattern as the -1 that a TColor
    // receives below.
    EXPECT_EQ(static_cast<uint32_t>(h->FAlpha), 0xFFFFFFFFu);
    EXPECT_EQ(h->FPicture->Data(), (TBytes{0x00, 0xFF, 0x10}));
    TTMSFNCPersistence::LoadSettingsFromString(h, "{\"$type\":\"X\",\"Color\":\"gcNull\"}");
    EXPECT_EQ(static_cast<int32_t>(h->FColor), -1);
    // Three kinds of refused value: a colour name where #RRGGBB is needed, an odd number of hex
    // digits, and an ordinal outside 0 to 2.
    EXPECT_THROW(TTMSFNCPersistence::LoadSettingsFromString(h, "{\"$type\":\"X\",\"Color\":\"red\"}"), EConvertError);
    EXPECT_THROW(TTMSFNCPersistence::LoadSettingsFromString(h, "{\"$type\":\"X\",\"Picture\":\"ABC\"}"), EConvertError);
    EXPECT_THROW(TTMSFNCPersistence::LoadSettingsFromString(h, "{\"$type\":\"X\",\"Kind\":7}"), EConvertError);
}

TEST_F(Persistence, DateTimesOutsideTheCalendarAreRefused) {
    TForm form;
    auto* h = form.Holder;
    // Values at both ends of the calendar come back as they are.
    for (const char* inside : {"-693593", "2958465.9999"}) {
        TTMSFNCPersistence::LoadSettingsFromString(h, std::string("{\"$type\":\"X\",\"When\":") + inside + "}");
        // Compared for exact equality: the loaded value must be the same double that strtod makes
        // of the text, with no rounding through a date and back.
        EXPECT_EQ(h->FWhen.Value, std::strtod(inside, nullptr));
    }
    // A known value set beforehand, so that a refused date which still wrote something would be
    // noticed.
    h->FWhen = 45000.5;
    // 2958466 is just past the last accepted day, and -693594.5 just before the first. The huge
    // values do not fit an integer day number (1e300 not even in 64 bits), so the range has to be
    // checked on the double before any conversion.
    for (const char* outside : {"1e13", "1e300", "-1e13", "2958466", "-693594.5"}) {
        EXPECT_THROW(TTMSFNCPersistence::LoadSettingsFromString(h, std::string("{\"$type\":\"X\",\"When\":") + outside + "}"),
                     EConvertError)
            << outside;
        EXPECT_EQ(h->FWhen.Value, 45000.5) << "a refused value changes nothing";
    }
}

TEST_F(Persistence, LoadingErrorsCarryTheirMessages) {
    // 300 nested arrays, well above the nesting limit. They are placed under an unknown key, which
    // shows that the limit also holds while the reader skips a value.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    // Each text holds one mistake and the exact message expected for it. The first case has a
    // "$type", but after another key: it is accepted only as the first key of an object.
    const struct {
        const char* Text;
        std::string Message;
    } cases[] = {
        {"{\"Caption\":\"a\",\"$type\":\"X\"}", "\"$type\" property not found in Object descriptor."},
        {"{}", "\"$type\" property not found in Object descriptor."},
        {"{\"$type\":\"X\",\"Child\":{\"Name\":\"n\"}}", "\"$type\" property not found in Object descriptor."},
        {"{\"$type\":\"X\",\"Items\":[{\"$type\":\"TNoSuchClass\"}]}", "Type \"TNoSuchClass\" not found"},
        {"{\"$type\":\"X\",\"Items\":[{\"$type\":\"TPersistTestOther\"}]}", "Type \"TPersistTestOther\" does not inherit from TPersistTestItem"},
        {"{\"$type\":\"X\",\"Plain\":[{\"$type\":\"TPersistTestPlain\"}]}", "Type \"TPersistTestPlain\" not supported"},
        {"{\"$type\":\"X\",1:2}", "Name expected"},
        {"{\"$type\":\"X\",}", "Name expected"},
        {"{\"$type\" \"X\"}", "Colon expected"},
        {"{\"$type\":\"X\",\"Caption\":\"a\"", "Unterminated object"},
        {"{\"$type\":\"X\",\"Caption\":\"a\" \"Count\":1}", "Unterminated object"},
        {"{\"$type\":\"X\",\"Lines\":[\"a\" \"b\"]}", "Unterminated array"},
        {"{\"$type\":\"X\",\"Count\":tru}", "Value expected but invalid character found"},
        {"{\"$type\":\"X\",\"Count\":01}", "Value expected but invalid character found"},
        {"{\"$type\":\"X\",\"Count\":'1'}", "Value expected but invalid character found"},
        {"{\"$type\":\"X\",\"Caption\":\"\\q\"}", "Value expected but invalid character found"},
        {"{\"$type\":\"X\",\"Count\":", "End of JSON input reached."},
        {"{\"$type\":\"X\",\"Caption\":\"abc", "End of JSON input reached."},
        {"", "End of JSON input reached."},
        {"{\"$type\":\"X\",\"Unknown\":", "End of JSON input reached."},
    };
    for (auto& c : cases) {
        // A new form for every case, because a failed load keeps what it had read before the
        // error.
        TForm form;
        try {
            TTMSFNCPersistence::LoadSettingsFromString(form.Holder, c.Text);
            // Reached only when loading did not throw; without it a text that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.Text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.Message) << c.Text;
        }
    }
    TForm form;
    try {
        TTMSFNCPersistence::LoadSettingsFromString(form.Holder, "{\"$type\":\"X\",\"Unknown\":" + deep + "}");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Maximum level of nested structured reached.");
    }
}

TEST_F(Persistence, FieldsReadBeforeAFailureKeepTheirValuesAndSettingsComeBack) {
    TForm form;
    FormatSettings.DecimalSeparator = ',';
    // The bare x stops the reader at Count, after Caption has been assigned. Loading does not roll
    // back, so a caller that needs all or nothing must load into a spare object.
    EXPECT_THROW(TTMSFNCPersistence::LoadSettingsFromString(form.Holder, "{\"$type\":\"X\",\"Caption\":\"set\",\"Count\":x}"),
                 ETMSFNCJSONReaderException);
    EXPECT_EQ(form.Holder->FCaption, "set");
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
}

TEST_F(Persistence, SavingStopsAt255Levels) {
    // Builds ALevels nodes counting the top one, so chain(1) is a single node without a child.
    auto chain = [](int ALevels) {
        auto* top = new TPersistTestNode;
        TPersistTestNode* n = top;
        // The inner assignment hangs the new node under the current one, and the outer one then
        // steps down to it.
        for (int i = 1; i < ALevels; ++i) n = n->FChild = new TPersistTestNode;
        return std::unique_ptr<TPersistTestNode>(top);
    };
    // 255 is the last depth that is written and 256 the first that is refused, so this pair pins
    // the limit exactly.
    EXPECT_NO_THROW(TTMSFNCPersistence::SaveSettingsToString(chain(255).get()));
    try {
        TTMSFNCPersistence::SaveSettingsToString(chain(256).get());
        ADD_FAILURE();
    } catch (const ETMSFNCPersistenceException& e) {
        EXPECT_EQ(e.Message, "Maximum level of nested structured reached.");
    }
    // what the writer accepts the reader reads back
    auto top = chain(255);
    const std::string text = TTMSFNCPersistence::SaveSettingsToString(top.get());
    // Built to the same depth as the source, because the loader fills existing children and Child
    // has no setter.
    auto copy = chain(255);
    EXPECT_NO_THROW(TTMSFNCPersistence::LoadSettingsFromString(copy.get(), text));
}

// A bounded slot (an archive comment) takes the text cut at its length, however far into a list,
// an object or a string the cut falls.
TEST_F(Persistence, APrefixIsTheFullTextCutAtItsLength) {
    TForm form;
    Fill(form.Holder, form.Buddy, form.Root.get());
    // The many lines and collection items make the text long enough for a cut at half its length
    // to fall deep inside the data.
    for (int i = 0; i < 200; ++i) {
        form.Holder->FLines->Add("line " + std::to_string(i) + " \"quoted\" J\xC3\xBCrgen");
        form.Holder->FColl->Add()->FCaption = "c" + std::to_string(i);
    }
    const std::string full = TTMSFNCPersistence::SaveSettingsToString(form.Holder);
    ASSERT_GT(full.size(), 8000u);
    for (size_t limit : {size_t(0), size_t(1), size_t(9), size_t(600), full.find("\\u00FC") + 3, full.size() / 2,
                         full.size() - 1, full.size(), full.size() + 1, size_t(1) << 20}) {
        EXPECT_EQ(TTMSFNCPersistence::SaveSettingsPrefixToString(form.Holder, limit), full.substr(0, limit)) << limit;
    }
    // A missing object is an error of its own and is not answered with an empty prefix.
    EXPECT_THROW(TTMSFNCPersistence::SaveSettingsPrefixToString(nullptr, 10), EArgumentException);
}
