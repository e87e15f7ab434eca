/*
 * Drives the runtime object model through small fixture classes and compares what comes back.
 * TGadget carries published properties of many kinds, and the registration blocks attach names and
 * types to its class descriptor, through which the property tests read, write and bind members by
 * name alone. The other tests follow ownership and liveness: owners free components, collections
 * free items, and a registry tells which ids still belong to a living object. That registry and
 * the class registry are shared by the whole process, so tests compare live counts with a value
 * taken at their start and undo their registrations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/DateTime.h"
#include "rtl/UITypes.h"

namespace {

// The order of the elements fixes their ordinals from 0, which PropertyTextRoundTrips relies on
// when it writes "0" to Shade and reads back shLight.
KIVO_ENUM(TShade, shLight, shMedium, shDark)
using TShades = TSet<TShade>;

class TWidgetPart : public TPersistent {
    KIVO_CLASS(TWidgetPart, TPersistent)
public:
    int Size = 8;
};

class TGadget : public TComponent {
    KIVO_CLASS(TGadget, TComponent)
public:
    explicit TGadget(TComponent* AOwner) : TComponent(AOwner) {}
    // The part is created with the gadget and freed here, so each gadget stands for two objects in
    // the live count; UnfreedReportCountsLiveObjectsByClass expects 4 more for two gadgets.
    ~TGadget() override { delete FPart; }
    std::string Caption;
    TShade Shade = shMedium;
    TShades Shades;
    TColor Color = clBtnFace;
    TDateTime Stamp;
    double Ratio = 0.5;
    bool Active = false;
    int64_t Big = 0;
    TNotifyEvent OnPing;
    TWidgetPart* FPart = new TWidgetPart;
    TWidgetPart* Part() const { return FPart; }
    int Pings = 0;
    void Ping(TObject*) { ++Pings; }
    // Published like Ping but taking an int, so binding it to OnPing finds the name and then fails
    // on the signature, a different case from a missing name.
    void NotAHandler(int) {}
};

}  // namespace

KIVO_BEGIN_CLASS(TWidgetPart, "Test.Units")
    KIVO_PROP_FIELD(Size).Default(8);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TGadget, "Test.Units")
    KIVO_PROP_FIELD(Caption);
    // The default repeats the initialiser of the Shade member. They are two separate places, so a
    // change to one needs the same change to the other.
    KIVO_PROP_FIELD(Shade).Default(shMedium);
    KIVO_PROP_FIELD(Shades);
    KIVO_PROP_FIELD(Color);
    KIVO_PROP_FIELD(Stamp);
    KIVO_PROP_FIELD(Ratio);
    KIVO_PROP_FIELD(Active).Default(false);
    KIVO_PROP_FIELD(Big);
    KIVO_PROP_FIELD(OnPing);
    // Published without a setter: the object behind the property cannot be replaced, but the part
    // it returns can still be changed, as NestedObjectReadsThroughProperty does with Size.
    KIVO_PROP_RO(Part);
    c.Method("Ping", &TGadget::Ping);
    c.Method("NotAHandler", &TGadget::NotAHandler);
KIVO_END_CLASS

TEST(ObjectModel, ClassDescriptorAnswersFromTheClass) {
    TGadget g(nullptr);
    EXPECT_EQ(g.ClassName(), "TGadget");
    EXPECT_EQ(g.ClassParent(), TComponent::ClassInfo());
    EXPECT_TRUE(g.InheritsFrom(TPersistent::ClassInfo()));
    EXPECT_FALSE(g.InheritsFrom(TCollection::ClassInfo()));
    EXPECT_EQ(g.UnitName(), "Test.Units");
    EXPECT_EQ(g.InstanceSize(), static_cast<int>(sizeof(TGadget)));
    TClass c = TGadget::ClassInfo();
    std::vector<std::string> chain;
    for (; c; c = c->Parent) chain.push_back(c->Name);
    EXPECT_EQ(chain, (std::vector<std::string>{"TGadget", "TComponent", "TPersistent", "TObject"}));
}

TEST(ObjectModel, PropertiesAreSortedByNameWithInherited) {
    std::vector<std::string> names;
    for (auto* p : TGadget::ClassInfo()->Properties()) names.push_back(p->Name);
    // Name and Tag come from TComponent and are merged into one alphabetical list instead of
    // forming a group of their own. Shade precedes Shades as the shorter prefix.
    EXPECT_EQ(names, (std::vector<std::string>{"Active", "Big", "Caption", "Color", "Name", "OnPing", "Part", "Ratio",
                                               "Shade", "Shades", "Stamp", "Tag"}));
}

TEST(ObjectModel, PropertyKindsAndTypes) {
    struct Case {
        const char* Name;
        TTypeKind Kind;
        const char* TypeName;
    };
    // Several types share a kind, so the type name is compared too: a Boolean is an enumeration,
    // and TDateTime and Double are both tkFloat.
    const Case cases[] = {{"Caption", tkUString, "string"},   {"Shade", tkEnumeration, "TShade"},
                          {"Shades", tkSet, "set of TShade"}, {"Color", tkInteger, "TColor"},
                          {"Stamp", tkFloat, "TDateTime"},    {"Ratio", tkFloat, "Double"},
                          {"Active", tkEnumeration, "Boolean"}, {"Big", tkInt64, "Int64"},
                          {"OnPing", tkMethod, "TNotifyEvent"}, {"Part", tkClass, "TWidgetPart"},
                          {"Tag", tkInteger, "Integer"}};
    TGadget g(nullptr);
    for (const Case& c : cases) {
        const TPropInfo* p = GetPropInfo(&g, c.Name);
        ASSERT_NE(p, nullptr) << c.Name;
        EXPECT_EQ(p->Kind(), c.Kind) << c.Name;
        EXPECT_EQ(p->PropType->Name, c.TypeName) << c.Name;
    }
    EXPECT_TRUE(GetPropInfo(&g, "Color")->PropType->IsColor);
    EXPECT_EQ(GetPropInfo(&g, "Stamp")->PropType->FloatFlavour, TFloatFlavour::DateTime);
    EXPECT_FALSE(GetPropInfo(&g, "Part")->IsWritable());
    EXPECT_EQ(GetPropInfo(&g, "shade"), GetPropInfo(&g, "Shade"));  // names are case-insensitive
    EXPECT_EQ(GetPropInfo(&g, "Missing"), nullptr);
}

TEST(ObjectModel, PropertyTextRoundTrips) {
    TGadget g(nullptr);
    struct Case {
        const char* Name;
        const char* In;
        const char* Out;
    };
    // Input and output differ where a value has more than one spelling: the ordinal 0 comes back
    // as the element name shLight, and true as True. The number for Big does not fit in 32 bits.
    const Case cases[] = {{"Caption", "Hello", "Hello"}, {"Shade", "shDark", "shDark"}, {"Shade", "0", "shLight"},
                          {"Shades", "[shLight,shDark]", "[shLight,shDark]"}, {"Active", "true", "True"},
                          {"Ratio", "2.25", "2.25"}, {"Big", "-9000000000", "-9000000000"}, {"Tag", "42", "42"}};
    for (const Case& c : cases) {
        SetPropText(&g, c.Name, c.In);
        EXPECT_EQ(GetPropText(&g, c.Name), c.Out) << c.Name;
    }
    // Text that does not suit the property's type raises EConvertError, while a property that is
    // missing or read-only raises EPropertyError. The comma in 1,5 is refused as a decimal
    // separator.
    EXPECT_THROW(SetPropText(&g, "Shade", "shNone"), EConvertError);
    EXPECT_THROW(SetPropText(&g, "Tag", "x1"), EConvertError);
    EXPECT_THROW(SetPropText(&g, "Ratio", "1,5"), EConvertError);
    EXPECT_THROW(SetPropText(&g, "Nope", "1"), EPropertyError);
    EXPECT_THROW(SetObjectProp(&g, "Part", nullptr), EPropertyError);  // read-only
}

TEST(ObjectModel, NestedObjectReadsThroughProperty) {
    TGadget g(nullptr);
    TObject* part = GetObjectProp(&g, "Part");
    ASSERT_NE(part, nullptr);
    SetOrdProp(part, "Size", 12);
    EXPECT_EQ(g.Part()->Size, 12);
}

TEST(ObjectModel, EventsBindByPublishedMethodName) {
    // handler is declared before g and so outlives it, which matters because the event bound in g
    // keeps a pointer to handler.
    TGadget handler(nullptr), g(nullptr);
    const TPropInfo* ev = GetPropInfo(&g, "OnPing");
    EXPECT_FALSE(g.OnPing);
    g.OnPing(&g);  // raising an unset event does nothing
    BindEvent(&g, ev, &handler, "ping");
    ASSERT_TRUE(g.OnPing);
    g.OnPing(&g);
    EXPECT_EQ(handler.Pings, 1);
    EXPECT_EQ(GetPropText(&g, "OnPing"), "Ping");
    EXPECT_EQ(GetMethodProp(&g, "OnPing").Data, &handler);
    // Both failures leave the earlier binding in place: the copy taken from g further down still
    // reaches handler.
    EXPECT_THROW(BindEvent(&g, ev, &handler, "Missing"), EPropertyError);
    EXPECT_THROW(BindEvent(&g, ev, &handler, "NotAHandler"), EPropertyError);
    // A copied method value keeps working.
    TGadget other(nullptr);
    // The method value carries the function together with its object, so raising the event of
    // other runs Ping on handler and Pings goes from 1 to 2.
    SetMethodProp(&other, "OnPing", GetMethodProp(&g, "OnPing"));
    other.OnPing(&other);
    EXPECT_EQ(handler.Pings, 2);
}

TEST(ObjectModel, HashCodesAreUniqueAndNeverReused) {
    int32_t first;
    {
        TObject a;
        first = a.GetHashCode();
    }
    // The first object is already destroyed, so b may well occupy the same stack memory. A hash
    // taken from the address could then repeat, which is ruled out here.
    TObject b;
    EXPECT_NE(b.GetHashCode(), first);
    EXPECT_GT(b.GetHashCode(), 0);
}

TEST(Components, OwnerFreesOwnedComponentsNewestFirst) {
    std::vector<std::string> order;
    struct TTracked : TComponent {
        TTracked(TComponent* o, std::vector<std::string>* log) : TComponent(o), Log(log) {}
        ~TTracked() override { Log->push_back(Name()); }
        std::vector<std::string>* Log;
    };
    auto* root = new TComponent(nullptr);
    auto* a = new TTracked(root, &order);
    a->SetName("a");
    auto* b = new TTracked(root, &order);
    b->SetName("b");
    auto* c = new TTracked(a, &order);
    c->SetName("c");
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(root->FindComponent("B"), b);
    delete root;
    // root frees b, its newest component, before a. c comes before a because the components of a
    // are freed ahead of its destructor body; left to the base destructor, c would go last and the
    // log would read b, a, c.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
}

TEST(Components, DestroyingIsSetBeforeAnyDestructorRuns) {
    struct TProbe : TComponent {
        using TComponent::TComponent;
        ~TProbe() override { OwnerWasDestroying = Owner() == nullptr; }
        bool OwnerWasDestroying = false;
    };
    struct TWatcher : TComponent {
        using TComponent::TComponent;
        void Notification(TComponent* AComponent, TOperation AOperation) override {
            TComponent::Notification(AComponent, AOperation);
            if (AOperation == opRemove) {
                Seen = AComponent;
                // The flag is read inside the callback because the component is gone by the time
                // the test looks. Seen is kept only for comparing addresses and must not be
                // dereferenced afterwards.
                SeenDestroying = AComponent->IsDestroying();
            }
        }
        TComponent* Seen = nullptr;
        bool SeenDestroying = false;
    };
    TWatcher watcher(nullptr);
    auto* root = new TComponent(nullptr);
    auto* child = new TComponent(root);
    child->FreeNotification(&watcher);
    delete root;
    EXPECT_EQ(watcher.Seen, child);
    EXPECT_TRUE(watcher.SeenDestroying);
}

TEST(Components, NamesAreValidatedIdentifiersUniqueUnderOwner) {
    TComponent root(nullptr);
    auto* a = new TComponent(&root);
    a->SetName("btnOk");
    auto* b = new TComponent(&root);
    EXPECT_THROW(b->SetName("BTNOK"), EComponentError);
    EXPECT_THROW(b->SetName("1abc"), EComponentError);
    EXPECT_THROW(b->SetName("has space"), EComponentError);
    b->SetName("");  // nameless is fine
    b->SetName("btnCancel");
    EXPECT_EQ(b->Name(), "btnCancel");
}

TEST(Components, LivenessRegistryReportsDestroyedComponentAsGone) {
    auto* c = new TComponent(nullptr);
    // The reference outlives its target: Get() turns null once the component is destroyed, while
    // Assigned() stays true and Id() stays readable, so Assigned() alone does not show that the
    // target is alive.
    TWeakRef<TComponent> ref(c);
    EXPECT_EQ(ref.Get(), c);
    delete c;
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_TRUE(ref.Assigned());
    EXPECT_FALSE(ObjectRegistry::IsAlive(ref.Id()));
}

TEST(Components, LivenessRegistryKeepsTrackOfManyObjectsOfMixedLifetimes) {
    // Survivors scattered among many short-lived objects, as components live among log lines.
    const size_t before = ObjectRegistry::LiveCount();
    std::vector<std::unique_ptr<TObject>> survivors;
    std::vector<int32_t> gone;
    for (int round = 0; round < 50; ++round) {
        std::vector<std::unique_ptr<TObject>> burst;
        for (int i = 0; i < 1000; ++i) burst.push_back(std::make_unique<TObject>());
        // One object per round moves to the survivors, from slot 0, 17, 34 and so on up to 833 in
        // the last round. The move leaves a null pointer in burst, which the loop below has to
        // skip; the other 999 objects die when burst goes out of scope.
        survivors.push_back(std::move(burst[static_cast<size_t>(round * 17 % 1000)]));
        for (auto& o : burst)
            if (o) gone.push_back(o->ObjectId());
    }
    EXPECT_EQ(ObjectRegistry::LiveCount(), before + survivors.size());
    for (const auto& o : survivors) EXPECT_EQ(ObjectRegistry::Find(o->ObjectId()), o.get());
    for (int32_t id : gone) ASSERT_FALSE(ObjectRegistry::IsAlive(id)) << id;
    const TObject* first = survivors.front().get();
    // The id is saved now because the erase destroys the object that first points to.
    const int32_t firstId = first->ObjectId();
    survivors.erase(survivors.begin());
    EXPECT_FALSE(ObjectRegistry::IsAlive(firstId));
    EXPECT_EQ(ObjectRegistry::Find(survivors.back()->ObjectId()), survivors.back().get());
    survivors.clear();
    EXPECT_EQ(ObjectRegistry::LiveCount(), before);
}

TEST(Components, UnfreedReportCountsLiveObjectsByClass) {
    const size_t before = ObjectRegistry::LiveCount();
    auto* leak1 = new TGadget(nullptr);
    auto* leak2 = new TGadget(nullptr);
    EXPECT_EQ(ObjectRegistry::LiveCount(), before + 4);  // two gadgets, two parts
    const std::string report = ObjectRegistry::UnfreedReport();
    EXPECT_NE(report.find("TGadget x2"), std::string::npos) << report;
    // The checks above use EXPECT and not ASSERT, so these deletes run even when one fails and the
    // gadgets do not distort the live counts of later tests.
    delete leak1;
    delete leak2;
    EXPECT_EQ(ObjectRegistry::LiveCount(), before);
}

TEST(ClassRegistry, FindsRegisteredClassesByName) {
    RegisterClass(TGadget::ClassInfo());
    EXPECT_EQ(GetClass("tgadget"), TGadget::ClassInfo());
    EXPECT_EQ(GetClass("TUnknownThing"), nullptr);
    EXPECT_THROW(FindClass("TUnknownThing"), EClassNotFound);
    TObject* made = FindClass("TGadget")->Create(nullptr);
    EXPECT_EQ(made->ClassName(), "TGadget");
    delete made;
    // The class registry outlives the test, so the class is taken out again before other tests
    // run.
    UnRegisterClass(TGadget::ClassInfo());
    EXPECT_EQ(GetClass("TGadget"), nullptr);
}

TEST(Collections, ItemsAreOwnedAndOrdered) {
    TCollection coll;
    auto* a = coll.Add();
    auto* b = coll.Add();
    EXPECT_EQ(coll.Count(), 2);
    b->SetIndex(0);
    EXPECT_EQ(coll.Items(0), b);
    EXPECT_EQ(a->Index(), 1);
    delete a;
    EXPECT_EQ(coll.Count(), 1);
    EXPECT_THROW(coll.Items(5), EListError);
}

// Adding items and then moving the last ones to the top at once gives the order of moving each
// new item to index 0 as it is added.
TEST(Collections, MovingTheLastItemsToTheTopMatchesMovingEachNewItemInTurn) {
    // 0 and -1 must change nothing, while 7 asks for more items than there are and counts as 5.
    for (int moved : {0, 1, 3, 5, 7, -1}) {
        SCOPED_TRACE(moved);
        TCollection bulk, single;
        int notices = 0;
        bulk.OnChange = [&](TCollectionItem*) { ++notices; };
        const int added = std::clamp(moved, 0, 5);
        for (int i = 0; i < 5; ++i) {
            bulk.Add();
            TCollectionItem* item = single.Add();
            // With moved = 3 the items added third, fourth and fifth go to the top in turn, giving
            // 5, 4, 3, 1, 2: the moved block ends up reversed, ahead of the untouched items.
            if (i >= 5 - added) item->SetIndex(0);
        }
        notices = 0;
        bulk.MoveLastToTop(moved);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(bulk.Items(i)->ID(), single.Items(i)->ID()) << i;
        EXPECT_EQ(notices, moved > 0 ? 1 : 0) << "one notice for the whole move";
    }
}

// Ownership moves with the item and is never held twice (run under the asan preset).
TEST(Collections, ItemsMoveBetweenCollectionsWithTheirOwnership) {
    TCollection first;
    TCollection second;
    TCollectionItem* moved = first.AddItem(std::make_unique<TCollectionItem>());
    EXPECT_EQ(moved->Collection(), &first);
    moved->SetCollection(&second);
    EXPECT_EQ(first.Count(), 0);
    ASSERT_EQ(second.Count(), 1);
    EXPECT_EQ(second.Items(0), moved);

    moved->SetCollection(nullptr);  // out of every collection: the caller holds it now
    EXPECT_EQ(second.Count(), 0);
    std::unique_ptr<TCollectionItem> free(moved);
    EXPECT_EQ(free->Index(), -1);

    TCollectionItem* made = new TCollectionItem(&second);  // the classic form: adopted on construction
    EXPECT_EQ(second.Items(0), made);
    EXPECT_THROW(second.AddItem(nullptr), EArgumentException);
    // Delete frees the item as well, so made must not be used after this.
    second.Delete(0);
    EXPECT_EQ(second.Count(), 0);
    first.Add();
    first.Add();
    first.Clear();
    EXPECT_EQ(first.Count(), 0);
}

namespace {
// A collection that keeps one of its items as the current one and reads it on every change, as a
// page control keeps its active page; an item tells it when it goes, as a page does.
class TWatchedItem : public TCollectionItem {
    KIVO_CLASS(TWatchedItem, TCollectionItem)
public:
    explicit TWatchedItem(TCollection* ACollection = nullptr) : TCollectionItem(ACollection) {}
    ~TWatchedItem() override;
    void Assign(TPersistent* ASource) override {
        if (auto* other = dynamic_cast<TWatchedItem*>(ASource)) Text = other->Text;
    }
    std::string Text;
};

class TWatchedItems : public TOwnedCollection<TWatchedItem> {
public:
    TWatchedItems() : TOwnedCollection<TWatchedItem>(nullptr) {}
    TWatchedItem* Add(const std::string& AText) {
        TWatchedItem* item = TOwnedCollection<TWatchedItem>::Add();
        item->Text = AText;
        return item;
    }
    TWatchedItem* Current = nullptr;
    std::vector<std::string> Seen;  // the current item's text at each change, "-" for none

protected:
    void Update(TCollectionItem* AItem) override {
        TOwnedCollection<TWatchedItem>::Update(AItem);
        Seen.push_back(Current ? Current->Text : "-");
    }
};

// Collection() must still answer here, so the item may be detached only after this body has run.
// An item in no collection fails the cast, and so does one freed while a TWatchedItems is itself
// being destroyed: by then only its base class is left and Current must not be touched.
TWatchedItem::~TWatchedItem() {
    if (auto* items = dynamic_cast<TWatchedItems*>(Collection()); items && items->Current == this) items->Current = nullptr;
}
}  // namespace

KIVO_IMPLEMENT_CLASS(TWatchedItem, "Test.Units")

// However an item leaves, it still belongs to its collection while its own destructor runs, and the
// change is told only after it is gone (a freed current item would be read otherwise; asan preset).
TEST(Collections, AFreedItemIsNeverSeenByTheChangeNotification) {
    struct Case {
        const char* Name;
        std::function<void(TWatchedItems&)> Remove;
        int Left;
    };
    const Case cases[] = {
        {"Delete", [](TWatchedItems& C) { C.Delete(1); }, 2},
        {"Clear", [](TWatchedItems& C) { C.Clear(); }, 0},
        {"Assign", [](TWatchedItems& C) {
             // other is destroyed when this lambda returns, so the target has to hold copies of
             // its items.
             TWatchedItems other;
             other.Add("other");
             C.Assign(&other);
         }, 1},
        {"delete", [](TWatchedItems& C) { delete C.Items(1); }, 2},
    };
    for (const Case& c : cases) {
        TWatchedItems items;
        for (const char* text : {"a", "b", "c"}) items.Add(text);
        items.Current = items.Items(1);
        // Drops the entries logged while the items were added, so that Seen holds only what the
        // removal causes.
        items.Seen.clear();
        c.Remove(items);
        EXPECT_EQ(items.Current, nullptr) << c.Name;
        EXPECT_EQ(items.Count(), c.Left) << c.Name;
        EXPECT_EQ(items.Seen, std::vector<std::string>{"-"}) << c.Name << ": one change, told after the item went";
    }
}

KIVO_EVENT_TYPE(TTakeEvent, std::unique_ptr<int>);

TEST(Events, MoveOnlyArgumentsReachTheHandler) {
    TTakeEvent ev;
    int seen = 0;
    // A unique_ptr cannot be copied, so this compiles and works only if the event moves its
    // argument on to the handler.
    ev.Bind([&](std::unique_ptr<int> p) { seen = *p; });
    ev(std::make_unique<int>(7));
    EXPECT_EQ(seen, 7);
}

namespace {
class TLinkNode : public TPersistent {
    KIVO_CLASS(TLinkNode, TPersistent)
public:
    TLinkNode* Next = nullptr;
};
}  // namespace

// The type of Next is the very class being registered here, so registration must cope with a
// descriptor that refers to itself.
KIVO_BEGIN_CLASS(TLinkNode, "Test.Units")
    KIVO_PROP_FIELD(Next);
KIVO_END_CLASS

TEST(ObjectModel, ClassMayPublishAPropertyOfItsOwnType) {
    TLinkNode a, b;
    const TPropInfo* next = GetPropInfo(&a, "Next");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Kind(), tkClass);
    EXPECT_EQ(next->PropType->Name, "TLinkNode");
    EXPECT_EQ(TClass(next->PropType->ClassType), TLinkNode::ClassInfo());
    SetObjectProp(&a, "Next", &b);
    EXPECT_EQ(a.Next, &b);
}
