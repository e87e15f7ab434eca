// The pack's owning lists: what goes in as std::unique_ptr is freed once, by the list or by whoever
// takes it out (run under the asan preset).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fnc/TMSFNCTypes.h"

namespace {

// Notes its name when freed.
class TNoted : public TObject {
    KIVO_CLASS(TNoted, TObject)
public:
    TNoted(std::string AName, std::vector<std::string>* AFreed) : FName(std::move(AName)), FFreed(AFreed) {}
    // Writes through a pointer into the test's own vector, so that vector must outlive every
    // TNoted. The tests declare it before the list or dictionary that frees the items.
    ~TNoted() override { FFreed->push_back(FName); }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
    std::vector<std::string>* FFreed;
};
KIVO_IMPLEMENT_CLASS(TNoted, "Tests.ObjectList")

}  // namespace

TEST(ObjectList, OwnsItsItemsAndHandsThemOutByExtract) {
    // Stands outside the inner block so that it can still be read after the list and the extracted
    // item are gone.
    std::vector<std::string> freed;
    {
        TTMSFNCObjectList<TNoted> list;
        for (const char* name : {"a", "b", "c", "d"}) list.Add(std::make_unique<TNoted>(name, &freed));
        list.Insert(0, std::make_unique<TNoted>("first", &freed));
        std::vector<std::string> names;
        for (TNoted* item : list) names.push_back(item->Name());
        EXPECT_EQ(names, (std::vector<std::string>{"first", "a", "b", "c", "d"}));

        // From here the caller owns "a" and the list holds first, b, c, d. Because taken is
        // declared after list, it is destroyed before it at the end of the block.
        std::unique_ptr<TNoted> taken = list.Extract(list.Items(1));
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->Name(), "a");
        EXPECT_EQ(list.Extract(taken.get()), nullptr) << "no longer in the list";
        EXPECT_TRUE(freed.empty());

        list.Delete(0);
        // Delete(0) left b, c, d, so the last item is "d" and Remove returns the index it had, 2.
        EXPECT_EQ(list.Remove(list.Last()), 2);
        EXPECT_EQ(freed, (std::vector<std::string>{"first", "d"}));
        // Two items remain, so 2 is already past the last index for Delete, and 3 is past the end
        // position for Insert.
        EXPECT_THROW(list.Delete(2), EListError);
        EXPECT_THROW(list.Insert(3, std::make_unique<TNoted>("late", &freed)), EListError);  // and freed
        EXPECT_EQ(freed.back(), "late");
        freed.clear();
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"a", "c", "b"})) << "the extracted item goes with its holder; the list frees last first";
}

TEST(ObjectList, ElementsOfAnotherClassAreRefusedAndFreed) {
    std::vector<std::string> freed;
    TTMSFNCObjectList<TNoted> list;
    TTMSFNCListBase& base = list;
    base.AddListObject(std::make_unique<TNoted>("fits", &freed));
    // The base class takes a pointer to any TObject, so a wrong class can only be refused at run
    // time.
    EXPECT_THROW(base.AddListObject(std::make_unique<TObject>()), EListError);
    EXPECT_EQ(list.Count(), 1);

    TTMSFNCObjectDictionary<TNoted> dictionary;
    dictionary.Add("k", std::make_unique<TNoted>("one", &freed));
    // A duplicate key neither replaces nor leaks: the new object is freed and "one" stays under
    // "k".
    EXPECT_THROW(dictionary.Add("k", std::make_unique<TNoted>("two", &freed)), EListError);
    EXPECT_EQ(freed, (std::vector<std::string>{"two"}));
    EXPECT_EQ(dictionary.Values(0)->Name(), "one");
    EXPECT_EQ(dictionary.Keys(0), "k");
}
