// The packed record store: values of every kind read back exactly, across block boundaries, in
// rows bigger than a block, and through sorting, inserting and deleting.
#include <gtest/gtest.h>

#include <string>

#include "data/RecordStore.h"

namespace {
TRecordValues Row(int64_t AIndex) {
    return {AIndex, static_cast<double>(AIndex) / 4, std::string("row ") + std::to_string(AIndex), TFieldValue{},
            -AIndex * 1000003};
}
}  // namespace

TEST(RecordStore, EveryRowReadsBackAcrossBlocksAndHugePages) {
    TRecordStore store;
    constexpr int Rows = 300000;  // some 12 MB: blocks from 64 KB up to several 2 MB pages
    for (int i = 0; i < Rows; ++i) store.Append(Row(i));
    const std::string big(3 << 20, 'x');  // bigger than any block
    store.Append(TRecordValues{big, int64_t(-1)});
    ASSERT_EQ(store.Count(), Rows + 1);
    TRecordValues values;
    for (int i = 0; i < Rows; i += 997) {
        store.Decode(i, values);
        EXPECT_EQ(values, Row(i)) << i;
    }
    store.Decode(Rows - 1, values);
    EXPECT_EQ(values, Row(Rows - 1));
    store.Decode(Rows, values);
    EXPECT_EQ(values, (TRecordValues{big, int64_t(-1)}));
    EXPECT_EQ(store.Value(12345, 2), TFieldValue(std::string("row 12345")));
    EXPECT_TRUE(IsNullValue(store.Value(12345, 3)));
    EXPECT_GE(store.MemoryUsage(), big.size() + size_t(Rows) * 16);

    // Decoding into values of other kinds replaces them; the same kinds are reused.
    TRecordValues mixed{std::string("text"), int64_t(5), TFieldValue{}, 2.5, std::string("extra")};
    store.Decode(7, mixed);
    EXPECT_EQ(mixed, Row(7));
}

TEST(RecordStore, SortInsertDeleteAndUnsortKeepTheRows) {
    TRecordStore store;
    for (int i = 0; i < 200000; ++i) store.Append(Row(i));
    int followed = 10;
    store.Sort([](const TRecordValues& A, const TRecordValues& B) { return std::get<int64_t>(A[4]) < std::get<int64_t>(B[4]); },
               followed);
    EXPECT_EQ(followed, 200000 - 1 - 10) << "descending order of the last column";
    EXPECT_EQ(store.Value(0, 0), TFieldValue(int64_t(199999)));
    store.Insert(1, Row(-5));
    store.Delete(0);
    EXPECT_EQ(store.Value(0, 0), TFieldValue(int64_t(-5)));
    store.Replace(1, Row(42));
    EXPECT_EQ(store.Value(1, 2), TFieldValue(std::string("row 42")));
    int none = -1;
    store.Unsort(none);
    EXPECT_EQ(store.Value(0, 0), TFieldValue(int64_t(0)));
    EXPECT_EQ(store.Value(store.Count() - 1, 0), TFieldValue(int64_t(-5))) << "the inserted row counts as the newest arrival";
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    store.Append(Row(1));
    EXPECT_EQ(store.Value(0, 2), TFieldValue(std::string("row 1")));
}
