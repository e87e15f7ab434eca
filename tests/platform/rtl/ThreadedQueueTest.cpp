// Single-threaded behaviour of the bounded queue; the concurrent cases are in tests/threads.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "rtl/ThreadedQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock can't be set back, so the result is never negative. The cast cuts off
// fractions: 40.9 ms counts as 40.
long long MsSince(Clock::time_point AStart) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - AStart).count();
}

// Testing the size first avoids waiting out the pop time-out on an empty queue. This holds because
// no other thread uses the queue here.
std::vector<int> Drain(TThreadedQueue<int>& AQueue) {
    std::vector<int> out;
    int item = 0;
    while (AQueue.QueueSize() > 0 && AQueue.PopItem(item) == wrSignaled) out.push_back(item);
    return out;
}

TEST(ThreadedQueueTest, KeepsOrderAndCountsBothWays) {
    // The arguments are the capacity, the push time-out and the pop time-out, the last two in
    // milliseconds.
    TThreadedQueue<int> q(3, 10, 10);
    int size = -1;
    EXPECT_EQ(q.PushItem(1), wrSignaled);
    // The size handed back is the count after the operation: 2 after this push, 1 after the pop
    // below.
    EXPECT_EQ(q.PushItem(2, size), wrSignaled);
    EXPECT_EQ(size, 2);
    int item = 0;
    EXPECT_EQ(q.PopItem(size, item), wrSignaled);
    EXPECT_EQ(item, 1);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(q.PushItem(3), wrSignaled);
    EXPECT_EQ(q.PushItem(4), wrSignaled);  // wraps round the end of the ring
    EXPECT_EQ(q.QueueSize(), 3);
    EXPECT_EQ(Drain(q), (std::vector<int>{2, 3, 4}));
    // The totals count successful operations over the queue's life, so draining doesn't lower the
    // pushed total.
    EXPECT_EQ(q.TotalItemsPushed(), 4u);
    EXPECT_EQ(q.TotalItemsPopped(), 4u);
}

TEST(ThreadedQueueTest, FullRingTimesOutAndDoesNotQueue) {
    TThreadedQueue<int> q(2, 40, 40);
    q.PushItem(1);
    q.PushItem(2);
    const auto start = Clock::now();
    // The wait must last at least the time-out. The upper limit is loose to allow for a busy
    // machine, yet still catches a push that hangs.
    EXPECT_EQ(q.PushItem(3), wrTimeout);
    const auto waited = MsSince(start);
    EXPECT_GE(waited, 40);
    EXPECT_LT(waited, 40 + 2000) << "waited far past the push time-out";
    EXPECT_EQ(q.TotalItemsPushed(), 2u);
    EXPECT_EQ(Drain(q), (std::vector<int>{1, 2}));
}

TEST(ThreadedQueueTest, EmptyQueuePopTimesOutWithADefaultItem) {
    TThreadedQueue<int> q(2, 40, 30);
    int item = 7;
    const auto start = Clock::now();
    EXPECT_EQ(q.PopItem(item), wrTimeout);
    EXPECT_GE(MsSince(start), 30);
    EXPECT_EQ(item, 7) << "untouched on a time-out";
    // Without an output argument a time-out can only be answered by a default value, which is 0
    // for int. This call waits out its own time-out too.
    EXPECT_EQ(q.PopItem(), 0);
    EXPECT_EQ(q.TotalItemsPopped(), 0u);
}

TEST(ThreadedQueueTest, GrowKeepsTheOrderOfAWrappedRing) {
    TThreadedQueue<int> q(4, 10, 10);
    for (int i = 1; i <= 4; ++i) q.PushItem(i);
    q.PopItem();
    q.PopItem();
    q.PushItem(5);
    q.PushItem(6);  // the oldest item now sits in the middle of the ring
    // Grow adds to the capacity: 4 + 3 = 7. The ring holds 3 to 6, with 5 and 6 stored in the
    // slots that 1 and 2 left, so the enlarged ring must be read from the oldest item and not from
    // the first slot. Three more pushes then fill it.
    q.Grow(3);
    EXPECT_EQ(q.Capacity(), 7);
    for (int i = 7; i <= 9; ++i) EXPECT_EQ(q.PushItem(i), wrSignaled);
    EXPECT_EQ(q.PushItem(10), wrTimeout);
    EXPECT_EQ(Drain(q), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
}

// Counts live instances, so that a dropped or discarded item shows up as a leak.
struct Tracked {
    // Shared by all instances; it must be back at zero when the test ends.
    static inline int Live = 0;
    int Value;
    explicit Tracked(int AValue) : Value(AValue) { ++Live; }
    ~Tracked() { --Live; }
};

TEST(ThreadedQueueTest, MoveOnlyItemsAreNeitherLeakedNorDoubleFreed) {
    {
        TThreadedQueue<std::unique_ptr<Tracked>> q(2, 10, 10);
        q.PushItem(std::make_unique<Tracked>(1));
        q.PushItem(std::make_unique<Tracked>(2));
        EXPECT_EQ(q.PushItem(std::make_unique<Tracked>(3)), wrTimeout);
        EXPECT_EQ(Tracked::Live, 2) << "a refused item goes with the call";
        std::unique_ptr<Tracked> first;
        ASSERT_EQ(q.PopItem(first), wrSignaled);
        EXPECT_EQ(first->Value, 1);
        q.Grow(5);
        // The returned pointer is a temporary, so item 2 is freed at the end of this statement.
        EXPECT_EQ(q.PopItem()->Value, 2);
        // Left in the queue on purpose, so that the closing brace has something to free.
        q.PushItem(std::make_unique<Tracked>(4));
    }
    EXPECT_EQ(Tracked::Live, 0) << "items still queued are freed with the queue";
}

TEST(ThreadedQueueTest, ShutDownAbandonsEveryLaterPushAndPop) {
    // After the shutdown one item is waiting and one slot is free, so both calls could otherwise
    // succeed; wrAbandoned shows that the shutdown takes precedence. The item stays queued.
    TThreadedQueue<int> q(2, INFINITE, INFINITE);
    q.PushItem(1);
    q.DoShutDown();
    EXPECT_TRUE(q.ShutDown());
    int item = 0;
    EXPECT_EQ(q.PopItem(item), wrAbandoned);
    EXPECT_EQ(q.PushItem(2), wrAbandoned);
    EXPECT_EQ(q.QueueSize(), 1);
}

}  // namespace
