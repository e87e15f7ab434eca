// The plugin registry, the transform registry and the per-class transform cache, with test
// transforms registered through the global plugin registry in a chosen order.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "data/DBClient.h"
#include "data/FDConnection.h"
#include "data/FDDataSet.h"
#include "vcl/Application.h"

namespace registry_test {

// A transform for any class, told apart by its tag.
class TTxTagged : public TNVSTransformBase {
    KIVO_CLASS(TTxTagged, TNVSTransformBase)
public:
    // The class handed to the base constructor is the one a transform is filed under; the tag
    // plays no part in the lookup and only lets a test see which transforms came back and in what
    // order.
    TTxTagged(TClass AClass, std::string ATag) : TNVSTransformBase(AClass), Tag(std::move(ATag)) {}
    std::string Tag;

protected:
    // Left empty because the tests here look transforms up and compare their order, without
    // running them.
    void DoTransform() override {}
};
KIVO_IMPLEMENT_CLASS(TTxTagged, "Test.Registry")

// A small hierarchy of the test's own: TTestBase > TTestMiddle > TTestLeaf, and TTestOther.
class TTestBase : public TComponent {
    KIVO_CLASS(TTestBase, TComponent)
public:
    using TComponent::TComponent;
};
class TTestMiddle : public TTestBase {
    KIVO_CLASS(TTestMiddle, TTestBase)
public:
    using TTestBase::TTestBase;
};
class TTestLeaf : public TTestMiddle {
    KIVO_CLASS(TTestLeaf, TTestMiddle)
public:
    using TTestMiddle::TTestMiddle;
};
class TTestOther : public TComponent {
    KIVO_CLASS(TTestOther, TComponent)
public:
    using TComponent::TComponent;
};
KIVO_IMPLEMENT_CLASS(TTestBase, "Test.Registry")
KIVO_IMPLEMENT_CLASS(TTestMiddle, "Test.Registry")
KIVO_IMPLEMENT_CLASS(TTestLeaf, "Test.Registry")
KIVO_IMPLEMENT_CLASS(TTestOther, "Test.Registry")

std::vector<std::string> Tags(const TNVKIVOClassTransforms* AList) {
    std::vector<std::string> tags;
    // A null list and an empty one both give no tags, so a test that has to tell them apart
    // compares the pointer itself. The unchecked cast below holds only while every transform in
    // the list is a TTxTagged.
    if (AList)
        for (TNVSTransformBase* t : *AList) tags.push_back(static_cast<TTxTagged*>(t)->Tag);
    return tags;
}

class TransformRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Constructing a cache without a plugin registry throws, so a missing registry has to end
        // the set-up here, before the drain is built.
        ASSERT_TRUE(PluginRegistry());
        // Whatever an earlier test left behind goes to a cache that is dropped at once.
        TNVKIVOTransformClasses drain;
    }
    // Ownership passes to the global plugin registry, and the order of these calls is the
    // registration order the tests depend on.
    void Register(TClass AClass, const std::string& ATag) { PluginRegistry()->AddTransform(std::make_unique<TTxTagged>(AClass, ATag)); }
};

TEST_F(TransformRegistryTest, DiscoveryTakesEveryTransformOutOfThePluginRegistry) {
    Register(TApplication::ClassInfo(), "app");
    Register(TObject::ClassInfo(), "object");
    Register(TTestOther::ClassInfo(), "other");
    Register(TTestMiddle::ClassInfo(), "middle");
    Register(TTestBase::ClassInfo(), "base");
    Register(TTestLeaf::ClassInfo(), "leaf");
    ASSERT_EQ(PluginRegistry()->Transforms().size(), 6u);

    TLogCapture log;
    // Discovery happens in the constructor: by the next line the plugin registry is already empty
    // and this cache holds the transforms.
    TNVKIVOTransformClasses first;
    EXPECT_TRUE(PluginRegistry()->Transforms().empty());
    EXPECT_EQ(first.TransformCount(), 6);
    // The whole log is compared, so order matters too. Transforms move over one at a time, and
    // each pair of counts adds up to six: 5 + 1 after the first move, 0 + 6 after the last.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Repo Registry transform count = 0",
                               "Plugin Registry transform count = 6",
                               "Plugin transform count = 5", "Registry transform count = 1",
                               "Plugin transform count = 4", "Registry transform count = 2",
                               "Plugin transform count = 3", "Registry transform count = 3",
                               "Plugin transform count = 2", "Registry transform count = 4",
                               "Plugin transform count = 1", "Registry transform count = 5",
                               "Plugin transform count = 0", "Registry transform count = 6",
                               "Repo Registry transform count = 6",
                           }));

    log.Clear();
    TNVKIVOTransformClasses second;
    EXPECT_EQ(second.TransformCount(), 0);
    EXPECT_TRUE(log.Contains("Plugin Registry transform count = 0"));
    TTestLeaf leaf(nullptr);
    TNVKIVOClassTransforms* list = nullptr;
    // Finding no transforms is still a success: the call returns true even though the first cache
    // has taken them all.
    EXPECT_TRUE(second.GetTransforms(&leaf, list));
    EXPECT_TRUE(Tags(list).empty());
}

TEST_F(TransformRegistryTest, GeneralClassesFirstAndLaterRegisteredFirstWithinOneClass) {
    Register(TTestMiddle::ClassInfo(), "middle-1");
    Register(TObject::ClassInfo(), "object");
    Register(TTestLeaf::ClassInfo(), "leaf");
    Register(TTestMiddle::ClassInfo(), "middle-2");
    TNVKIVOTransformClasses cache;
    EXPECT_EQ(cache.TransformCount(), 3);  // classes, not transforms

    struct Case {
        TComponent* Object;
        std::vector<std::string> Expected;
    };
    TTestLeaf leaf(nullptr);
    TTestMiddle middle(nullptr);
    TTestBase base(nullptr);
    TTestOther other(nullptr);
    // Ancestry decides the order between classes: "object" leads although it was registered
    // second. Within TTestMiddle the order is reversed, so middle-2 precedes middle-1, whereas a
    // registry filled directly returns transforms in the order they were added.
    const Case cases[] = {
        {&leaf, {"object", "middle-2", "middle-1", "leaf"}},
        {&middle, {"object", "middle-2", "middle-1"}},
        {&base, {"object"}},  // nothing in its ancestry but TObject
        {&other, {"object"}},
    };
    for (const Case& c : cases) {
        // Starting from null means a call that leaves the list unset yields no tags and fails the
        // comparison.
        TNVKIVOClassTransforms* list = nullptr;
        EXPECT_TRUE(cache.GetTransforms(c.Object, list));
        EXPECT_EQ(Tags(list), c.Expected) << c.Object->ClassName();
    }
}

// The system's own transform classes, registered in the order of its units.
TEST_F(TransformRegistryTest, DataSetsConnectionsAndTheApplication) {
    Register(TApplication::ClassInfo(), "TApplication");
    Register(TObject::ClassInfo(), "TObject");
    Register(TFDConnection::ClassInfo(), "TFDConnection");
    Register(TFDDataSet::ClassInfo(), "TFDDataSet");
    Register(TDataSet::ClassInfo(), "TDataSet");
    TNVKIVOTransformClasses cache;

    TFDConnection connection(nullptr);
    TFDQuery query(nullptr);
    TClientDataSet clients(nullptr), moreClients(nullptr);
    struct Case {
        TObject* Object;
        std::vector<std::string> Expected;
    };
    // TFDDataSet is registered before its ancestor TDataSet, yet the query lists TDataSet first,
    // so registration order does not leak into the order between classes.
    const Case cases[] = {
        {&query, {"TObject", "TDataSet", "TFDDataSet"}},
        {&connection, {"TObject", "TFDConnection"}},
        {Application, {"TObject", "TApplication"}},
        {&clients, {"TObject", "TDataSet"}},  // a data set that is no FireDAC data set
    };
    for (const Case& c : cases) {
        TNVKIVOClassTransforms* list = nullptr;
        EXPECT_TRUE(cache.GetTransforms(c.Object, list));
        EXPECT_EQ(Tags(list), c.Expected) << c.Object->ClassName();
    }
    // Two instances of one class must share a list, so the pointers are compared rather than the
    // tags.
    TNVKIVOClassTransforms* first = nullptr;
    TNVKIVOClassTransforms* again = nullptr;
    cache.GetTransforms(&clients, first);
    cache.GetTransforms(&moreClients, again);
    EXPECT_EQ(first, again);
}

TEST_F(TransformRegistryTest, CacheAnswersOncePerClass) {
    Register(TTestMiddle::ClassInfo(), "middle");
    TNVKIVOTransformClasses cache;
    TTestLeaf a(nullptr), b(nullptr);
    TTestOther other(nullptr);
    TNVKIVOClassTransforms* first = nullptr;
    TNVKIVOClassTransforms* second = nullptr;
    ASSERT_TRUE(cache.GetTransforms(&a, first));
    ASSERT_TRUE(cache.GetTransforms(&b, second));
    EXPECT_EQ(first, second);  // the identical cached list
    // Looking up a leaf adds an entry for TTestLeaf alone; the ancestors whose transforms it
    // gathers get none of their own.
    EXPECT_EQ(cache.CachedClassCount(), 1);

    // A deliberately bogus non-null value, not dereferenced, so that the null check below proves
    // the call wrote to its output.
    TNVKIVOClassTransforms* none = reinterpret_cast<TNVKIVOClassTransforms*>(1);
    EXPECT_TRUE(cache.GetTransforms(&other, none));
    EXPECT_EQ(none, nullptr);  // no class of its ancestry has transforms: the empty reference
    // The empty answer is cached as well: TTestOther raises the count from 1 to 2, and asking
    // again leaves it there.
    EXPECT_TRUE(cache.GetTransforms(&other, none));
    EXPECT_EQ(cache.CachedClassCount(), 2);

    EXPECT_TRUE(cache.GetTransforms(nullptr, none));
    EXPECT_EQ(none, nullptr);
}

TEST(TransformRegistryUnitTest, RegistryGroupsByClass) {
    TNVKIVOTransformRegistry registry;
    registry.AddTransform(std::make_unique<TTxTagged>(TTestBase::ClassInfo(), "b1"));
    registry.AddTransform(std::make_unique<TTxTagged>(TTestLeaf::ClassInfo(), "l1"));
    registry.AddTransform(std::make_unique<TTxTagged>(TTestBase::ClassInfo(), "b2"));
    // Counts classes: b1 and b2 share TTestBase, so three transforms give 2.
    EXPECT_EQ(registry.TransformCount(), 2);

    std::unique_ptr<TNVKIVOClassTransforms> list;
    // Unlike the cache, the registry returns false when a class has no transforms, and the list is
    // not created.
    EXPECT_FALSE(registry.GetTransforms(TTestOther::ClassInfo(), list));
    EXPECT_EQ(list, nullptr);
    // The registry matches the exact class. TTestLeaf descends from TTestBase, yet its call below
    // adds only l1, so a caller has to visit each ancestor itself to gather a full list.
    EXPECT_TRUE(registry.GetTransforms(TTestBase::ClassInfo(), list));
    EXPECT_TRUE(registry.GetTransforms(TTestLeaf::ClassInfo(), list));  // appends to the same list
    EXPECT_EQ(Tags(list.get()), (std::vector<std::string>{"b1", "b2", "l1"}));
    EXPECT_THROW(registry.AddTransform(nullptr), EArgumentException);
}

TEST(TransformRegistryUnitTest, DiscoveryWithoutAPluginRegistryFails) {
    // Finalizing the unit removes the global plugin registry that discovery reads from.
    VCL_NVKIVO_Registry_Unit.Finalize();
    EXPECT_EQ(PluginRegistry(), nullptr);
    try {
        TNVKIVOTransformClasses cache;
        // Records a failure without leaving the test, so the unit is still initialized again
        // below.
        ADD_FAILURE() << "no exception";
    } catch (const ENVKIVOTransformException& e) {
        EXPECT_EQ(e.Message, "Failed to Discover Transforms");
    }
    // Later tests need the global registry back, since the fixture's set-up asserts that it
    // exists.
    VCL_NVKIVO_Registry_Unit.Initialize();
    EXPECT_NE(PluginRegistry(), nullptr);
}

TEST(PluginRegistryTest, OwnsItsTransformsUntilTheyAreTakenOut) {
    // Taken before anything is created, as the baseline for the leak check at the end.
    const size_t liveBefore = ObjectRegistry::LiveCount();
    auto plugins = std::make_shared<TSentroPlugins>();
    plugins->AddTransform(std::make_unique<TTxTagged>(TObject::ClassInfo(), "x"));
    // Comparing addresses shows that Transforms() returns a reference to the stored list and not a
    // copy.
    EXPECT_EQ(&plugins->Transforms(), &plugins->Transforms());  // the list itself
    EXPECT_EQ(plugins->Transforms().size(), 1u);
    EXPECT_THROW(plugins->AddTransform(nullptr), EArgumentException);
    // Dropping the registry must also free the transform still inside it; otherwise the live count
    // would stay above the baseline.
    plugins.reset();
    EXPECT_EQ(ObjectRegistry::LiveCount(), liveBefore);
}

}  // namespace registry_test
