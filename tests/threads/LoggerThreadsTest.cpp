// Logging from worker threads while the user-interface thread delivers; runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "model/VCL.NV.Logger.h"

namespace {

constexpr int Threads = 4;

// Logs "T<thread> <n>" from every thread at once.
void LogFromThreads(TNVLogger& ALogger, int APerThread) {
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&ALogger, t, APerThread] {
            for (int i = 0; i < APerThread; ++i) ALogger.Debug("T" + std::to_string(t) + " " + std::to_string(i));
        });
    for (auto& th : threads) th.join();
}

// Every thread's lines arrived exactly once and in the order that thread logged them.
void ExpectAllInThreadOrder(const std::vector<std::string>& AReceived, int APerThread) {
    ASSERT_EQ(AReceived.size(), size_t(Threads * APerThread));
    std::vector<int> next(Threads, 0);
    for (const auto& line : AReceived) {
        const int t = line[1] - '0';
        ASSERT_EQ(line, "T" + std::to_string(t) + " " + std::to_string(next[t]));
        ++next[t];
    }
}

TEST(LoggerThreadsTest, FourThreadsLoseNothingWhileTheUserInterfaceDelivers) {
    constexpr int PerThread = 2500;
    auto logger = std::make_shared<TNVLogger>();
    std::vector<std::string> received;
    TLogMessageEvent receiver;
    receiver.Bind([&](TNVLogList AList) {
        for (const auto& m : AList) received.push_back(m->Msg);
    });
    logger->SetLogReceiver(receiver);

    std::atomic<bool> done{false};
    std::thread logging([&] {
        LogFromThreads(*logger, PerThread);
        done = true;
    });
    while (!done) logger->DeliverNow();  // this test's thread stands for the user-interface thread
    logging.join();
    logger->DeliverNow();
    ExpectAllInThreadOrder(received, PerThread);
    EXPECT_EQ(logger->TotalPushed(), uint64_t(Threads * PerThread));
}

TEST(LoggerThreadsTest, ConcurrentGrowthKeepsAheadOfTheWaitingMessages) {
    constexpr int PerThread = 1000;
    auto logger = std::make_shared<TNVLogger>();
    LogFromThreads(*logger, PerThread);
    // One growth per crossing: the smallest 250 + 50k whose margin of 15 covers the 4000 waiting.
    EXPECT_EQ(logger->LogQueueDepth(), 4050);
    EXPECT_EQ(logger->LogQueueCapacity(), 4050);
    logger->DeliverNow();
    std::vector<std::string> received;
    for (const auto& m : logger->LogQueue()) received.push_back(m->Msg);
    ExpectAllInThreadOrder(received, PerThread);
}

}  // namespace
