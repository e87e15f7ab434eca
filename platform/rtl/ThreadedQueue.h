// TThreadedQueue<T>: a thread-safe bounded FIFO. A ring of slots under one lock, with a not-empty
// condition for poppers and a not-full condition for pushers; each side waits at most its own
// time-out. The capacity can be enlarged (never shrunk) while items keep their order; the storage
// behind it grows geometrically, so many small enlargements cost linear time in all.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

// The outcome of a wait on a synchronisation object.
enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// A time-out that never expires.
inline constexpr uint32_t INFINITE = 0xFFFFFFFF;

template <class T>
class TThreadedQueue {
public:
    explicit TThreadedQueue(int AQueueDepth = 10, uint32_t APushTimeout = INFINITE, uint32_t APopTimeout = INFINITE)
        : FRing(static_cast<size_t>(AQueueDepth > 0 ? AQueueDepth : 1)), FCapacity(FRing.size()),
          FPushTimeout(APushTimeout), FPopTimeout(APopTimeout) {}
    TThreadedQueue(const TThreadedQueue&) = delete;
    TThreadedQueue& operator=(const TThreadedQueue&) = delete;
    // Wakes every waiter (they return wrAbandoned) and waits until they have left before the ring goes.
    ~TThreadedQueue() {
        DoShutDown();
        std::unique_lock lock(FLock);
        FNoWaiters.wait(lock, [this] { return FWaiters == 0; });
    }

    // Enlarges the capacity by ADelta slots; the waiting items keep their order. Pushers waiting for
    // room are woken.
    void Grow(int ADelta) {
        if (ADelta <= 0) return;
        {
            std::lock_guard lock(FLock);
            FCapacity += static_cast<size_t>(ADelta);
            if (FCapacity > FRing.size()) {
                std::vector<T> ring(std::max(FCapacity, 2 * FRing.size()));
                for (size_t i = 0; i < FCount; ++i) ring[i] = std::move(FRing[(FHead + i) % FRing.size()]);
                FRing = std::move(ring);
                FHead = 0;
            }
        }
        FNotFull.notify_all();
    }

    // Appends AItem, waiting up to the push time-out for a free slot. On wrTimeout or wrAbandoned the
    // item was not queued (and is destroyed with the argument).
    TWaitResult PushItem(T AItem) {
        int size = 0;
        return PushItem(std::move(AItem), size);
    }
    TWaitResult PushItem(T AItem, int& AQueueSize) {
        std::unique_lock lock(FLock);
        const TWaitResult wait =
            WaitFor(lock, FNotFull, FPushWaiters, FPushTimeout, [this] { return FCount < FCapacity; });
        AQueueSize = static_cast<int>(FCount);
        if (wait != wrSignaled) return wait;
        FRing[(FHead + FCount) % FRing.size()] = std::move(AItem);
        ++FCount;
        FTotalPushed.store(FTotalPushed.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        AQueueSize = static_cast<int>(FCount);
        const bool wake = FPopWaiters > 0;  // spares the signal on the usual path: nobody waits
        lock.unlock();
        if (wake) FNotEmpty.notify_one();
        return wrSignaled;
    }

    // Takes the oldest item, waiting up to the pop time-out; AItem is left untouched unless the result
    // is wrSignaled.
    TWaitResult PopItem(T& AItem) {
        int size = 0;
        return PopItem(size, AItem);
    }
    TWaitResult PopItem(int& AQueueSize, T& AItem) {
        std::unique_lock lock(FLock);
        const TWaitResult wait = WaitFor(lock, FNotEmpty, FPopWaiters, FPopTimeout, [this] { return FCount > 0; });
        AQueueSize = static_cast<int>(FCount);
        if (wait != wrSignaled) return wait;
        AItem = std::move(FRing[FHead]);
        FRing[FHead] = T();
        FHead = (FHead + 1) % FRing.size();
        --FCount;
        FTotalPopped.store(FTotalPopped.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        AQueueSize = static_cast<int>(FCount);
        const bool wake = FPushWaiters > 0;
        lock.unlock();
        if (wake) FNotFull.notify_one();
        return wrSignaled;
    }
    // The oldest item, or a default-constructed T when the wait timed out or the queue shut down.
    T PopItem() {
        T item{};
        PopItem(item);
        return item;
    }

    // Wakes every waiting pusher and popper; from now on every push and pop returns wrAbandoned.
    void DoShutDown() {
        {
            std::lock_guard lock(FLock);
            FShutDown = true;
        }
        FNotEmpty.notify_all();
        FNotFull.notify_all();
    }

    int QueueSize() const {
        std::lock_guard lock(FLock);
        return static_cast<int>(FCount);
    }
    // How many items the queue holds before a push waits.
    int Capacity() const {
        std::lock_guard lock(FLock);
        return static_cast<int>(FCapacity);
    }
    bool ShutDown() const {
        std::lock_guard lock(FLock);
        return FShutDown;
    }
    // Lock-free reads; each total only grows.
    uint64_t TotalItemsPushed() const { return FTotalPushed.load(std::memory_order_acquire); }
    uint64_t TotalItemsPopped() const { return FTotalPopped.load(std::memory_order_acquire); }
    uint32_t PushTimeout() const { return FPushTimeout; }
    uint32_t PopTimeout() const { return FPopTimeout; }

private:
    template <class Ready>
    TWaitResult WaitFor(std::unique_lock<std::mutex>& ALock, std::condition_variable& ACondition, int& ASideWaiters,
                        uint32_t ATimeout, Ready AReady) {
        if (!FShutDown && AReady()) return wrSignaled;
        auto done = [&] { return FShutDown || AReady(); };
        ++FWaiters;
        ++ASideWaiters;
        bool ok = true;
        if (ATimeout == INFINITE)
            ACondition.wait(ALock, done);
        else
            ok = ACondition.wait_for(ALock, std::chrono::milliseconds(ATimeout), done);
        --ASideWaiters;
        if (--FWaiters == 0 && FShutDown) FNoWaiters.notify_all();
        if (FShutDown) return wrAbandoned;
        return ok ? wrSignaled : wrTimeout;
    }

    mutable std::mutex FLock;
    std::condition_variable FNotEmpty;
    std::condition_variable FNotFull;
    std::condition_variable FNoWaiters;
    std::vector<T> FRing;  // storage: at least FCapacity slots
    size_t FCapacity;      // the bound on waiting items
    size_t FHead = 0;      // slot of the oldest item
    size_t FCount = 0;  // items waiting
    std::atomic<uint64_t> FTotalPushed{0};
    std::atomic<uint64_t> FTotalPopped{0};
    const uint32_t FPushTimeout;
    const uint32_t FPopTimeout;
    bool FShutDown = false;
    int FWaiters = 0;      // threads inside a wait, on either side
    int FPushWaiters = 0;  // pushers waiting for room
    int FPopWaiters = 0;   // poppers waiting for an item
};
