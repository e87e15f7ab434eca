// The bounded queue under real concurrency; this executable also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "rtl/ThreadedQueue.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs TThreadedQueue under several threads at once and checks the wait result and the order or
// count of items. Each case builds its own queues with small rings, so that pushers meet a full
// ring, and joins its threads before it reads the plain variables they wrote. Between them the
// cases cover order within a producer, growth while a pusher waits, shutdown with a waiter on
// either side, and the push time-out.
TEST(ThreadedQueueThreadsTest, ProducersAndAConsumerThroughASmallRing) {
    constexpr int Producers = 3;
    constexpr int PerProducer = 5000;
    TThreadedQueue<int> q(8, INFINITE, INFINITE);
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p)
        producers.emplace_back([&q, p] {
            for (int i = 0; i < PerProducer; ++i) ASSERT_EQ(q.PushItem(p * PerProducer + i), wrSignaled);
        });
    std::vector<int> next(Producers, 0);
    for (int n = 0; n < Producers * PerProducer; ++n) {
        int item = -1;
        ASSERT_EQ(q.PopItem(item), wrSignaled);
        // An item carries its producer and its place: item 10007 gives 10007 / 5000 = 2 and 10007
        // % 5000 = 7. Checking the places per producer leaves the interleaving of producers free.
        const int p = item / PerProducer;
        ASSERT_EQ(item % PerProducer, next[p]) << "producer " << p << " out of order";
        ++next[p];
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(q.TotalItemsPushed(), uint64_t(Producers * PerProducer));
    EXPECT_EQ(q.TotalItemsPopped(), q.TotalItemsPushed());
}

TEST(ThreadedQueueThreadsTest, GrowWakesAPusherWaitingForRoom) {
    TThreadedQueue<int> q(1, INFINITE, 10);
    q.PushItem(1);
    std::atomic<bool> pushed{false};
    std::thread pusher([&] {
        EXPECT_EQ(q.PushItem(2), wrSignaled);
        pushed = true;
    });
    // Gives the pusher time to reach the full ring. A thread that starts late leaves pushed false
    // as well, so a slow machine does not fail the check below.
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(pushed);
    q.Grow(1);
    pusher.join();
    EXPECT_EQ(q.PopItem(), 1);
    EXPECT_EQ(q.PopItem(), 2);
}

TEST(ThreadedQueueThreadsTest, ShutDownReleasesWaitersOnBothSides) {
    TThreadedQueue<int> empty(1, INFINITE, INFINITE);
    TThreadedQueue<int> full(1, INFINITE, INFINITE);
    full.PushItem(0);
    // Both results start at a value the test does not expect, so a waiter that stored nothing
    // would show.
    TWaitResult popResult = wrError;
    TWaitResult pushResult = wrError;
    std::thread popper([&] {
        int item = 0;
        popResult = empty.PopItem(item);
    });
    std::thread pusher([&] { pushResult = full.PushItem(1); });
    std::this_thread::sleep_for(30ms);
    empty.DoShutDown();
    full.DoShutDown();
    popper.join();
    pusher.join();
    EXPECT_EQ(popResult, wrAbandoned);
    EXPECT_EQ(pushResult, wrAbandoned);
}

TEST(ThreadedQueueThreadsTest, PushersOnAFullRingGiveUpAfterTheTimeOut) {
    constexpr uint32_t Timeout = 50;
    TThreadedQueue<int> q(1, Timeout, Timeout);
    q.PushItem(0);
    std::vector<std::thread> pushers;
    // Sized before the threads start, so each thread writes only its own element and no vector
    // reallocates.
    std::vector<long long> waited(4);
    std::vector<TWaitResult> results(4, wrError);
    for (int i = 0; i < 4; ++i)
        pushers.emplace_back([&, i] {
            const auto start = Clock::now();
            results[i] = q.PushItem(i + 1);
            waited[i] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        });
    for (auto& t : pushers) t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[i], wrTimeout);
        EXPECT_GE(waited[i], Timeout);
        EXPECT_LT(waited[i], Timeout + 2000) << "blocked far past the push time-out";
    }
    // Just the item pushed before the threads counts; the four pushes that timed out add nothing.
    EXPECT_EQ(q.TotalItemsPushed(), 1u);
}

}  // namespace
