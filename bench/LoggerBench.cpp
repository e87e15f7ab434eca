// Logger->Debug: cost per call on one thread and throughput from two threads, each next to the
// anchor, a std::mutex + std::deque queue fed the same message objects and drained as often.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "model/VCL.NV.Logger.h"

namespace {

// Thread 0 stands for the user-interface thread and hands the waiting messages over this often;
// on one thread that keeps the ring below its growth threshold, as the one-second tick does in use.
constexpr int DeliverEvery = 200;
const std::string Text = "RepoRoot::TreeChildObjects: starting the hash list";

std::shared_ptr<TNVLogger> GLogger;

void LoggerSetup(const benchmark::State&) {
    GLogger = std::make_shared<TNVLogger>();  // setup runs on the main thread, where the timer belongs
    TLogMessageEvent receiver;
    receiver.Bind([](TNVLogList AList) { benchmark::DoNotOptimize(AList.data()); });
    GLogger->SetLogReceiver(receiver);
}
void LoggerTeardown(const benchmark::State&) { GLogger.reset(); }

void BM_LoggerDebug(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        GLogger->Debug(Text);
        if (state.thread_index() == 0 && ++n % DeliverEvery == 0) GLogger->DeliverNow();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoggerDebug)->Setup(LoggerSetup)->Teardown(LoggerTeardown)->Threads(1)->Threads(2)->UseRealTime();

// The anchor: the same message objects through a plain locked deque, drained in one batch.
class TPlainLogQueue {
public:
    void Push(std::unique_ptr<TNVLogMsg> AMsg) {
        std::lock_guard lock(FLock);
        FQueue.push_back(std::move(AMsg));
    }
    void Deliver() {
        TNVLogList batch;
        {
            std::lock_guard lock(FLock);
            batch.reserve(FQueue.size());
            for (auto& m : FQueue) batch.push_back(std::move(m));
            FQueue.clear();
        }
        benchmark::DoNotOptimize(batch.data());
    }

private:
    std::mutex FLock;
    std::deque<std::unique_ptr<TNVLogMsg>> FQueue;
};

std::unique_ptr<TPlainLogQueue> GPlain;

void PlainSetup(const benchmark::State&) { GPlain = std::make_unique<TPlainLogQueue>(); }
void PlainTeardown(const benchmark::State&) { GPlain.reset(); }

void BM_AnchorMutexDeque(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        GPlain->Push(std::make_unique<TNVLogMsg>(TNVLogLevel::Debug, Text));
        if (state.thread_index() == 0 && ++n % DeliverEvery == 0) GPlain->Deliver();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnchorMutexDeque)->Setup(PlainSetup)->Teardown(PlainTeardown)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace

namespace {

// 100,000 lines logged before the first delivery tick (a model built right after start-up), by a
// fresh logger whose ring starts at 250 slots; the anchor is the plain locked deque fed the same.
constexpr int BurstLines = 100000;

void BM_LoggerBurstBeforeFirstTick(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto logger = std::make_unique<TNVLogger>();
        state.ResumeTiming();
        for (int i = 0; i < BurstLines; ++i) logger->Debug(Text);
        state.PauseTiming();
        state.counters["ring_depth"] = logger->LogQueueDepth();
        logger.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = BurstLines;
}
BENCHMARK(BM_LoggerBurstBeforeFirstTick)->Unit(benchmark::kMillisecond);

void BM_AnchorMutexDequeBurst(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto plain = std::make_unique<TPlainLogQueue>();
        state.ResumeTiming();
        for (int i = 0; i < BurstLines; ++i) plain->Push(std::make_unique<TNVLogMsg>(TNVLogLevel::Debug, Text));
        state.PauseTiming();
        plain.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = BurstLines;
}
BENCHMARK(BM_AnchorMutexDequeBurst)->Unit(benchmark::kMillisecond);

}  // namespace
