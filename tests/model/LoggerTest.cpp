/*
 * Tests the way of a log message from Debug through the ring and the entry queue to the receiver,
 * and also the printed time, the run-time type information and the unit's start and stop. Debug
 * fills the ring; DeliverNow moves the messages on and hands them to the receiver as one batch, or
 * leaves them in the entry queue when there is none. Most logger tests call DeliverNow themselves
 * instead of waiting for the timer. The fixture compares the number of live messages before and
 * after a test to find leaks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "model/VCL.NV.Logger.h"
#include "rtl/DateUtils.h"
#include "vcl/Application.h"
#include "vcl/Timer.h"

namespace {

// Stands in for the debug-log page: keeps the text of every batch it is handed.
class TBatchReceiver : public TObject {
public:
    // One inner vector per call, so a test can tell one batch of ten from ten batches of one.
    std::vector<std::vector<std::string>> Batches;
    bool Throw = false;
    void LogMessages(TNVLogList ALogList) {
        std::vector<std::string> texts;
        // Only the texts are kept, so the receiver itself does not hold messages alive and disturb
        // the live count.
        for (const auto& m : ALogList) texts.push_back(m->Msg);
        Batches.push_back(std::move(texts));
        // Thrown after the batch is recorded, so a test can see both the delivery and the failure.
        if (Throw) throw Exception("receiver failed");
    }
    TLogMessageEvent Event() {
        TLogMessageEvent ev;
        ev.Bind(this, &TBatchReceiver::LogMessages, "LogMessages");
        return ev;
    }
};

// Counts by class name over the whole program, which includes messages held by the global logger.
// Callers therefore compare with an earlier count and not with zero.
size_t LiveMessages() {
    const auto names = ObjectRegistry::LiveClassNames();
    return static_cast<size_t>(std::count(names.begin(), names.end(), "TNVLogMsg"));
}

// Numbered("m", 3) gives m0, m1, m2; a count of zero gives an empty list.
std::vector<std::string> Numbered(const std::string& APrefix, int ACount) {
    std::vector<std::string> v;
    for (int i = 0; i < ACount; ++i) v.push_back(APrefix + std::to_string(i));
    return v;
}

class LoggerTest : public ::testing::Test {
protected:
    // Runs after the member initializers: the logger exists already, but the test has logged
    // nothing yet.
    void SetUp() override { FBaseLive = LiveMessages(); }
    void TearDown() override {
        // The logger has to go before the count, or the messages it still holds would be taken for
        // leaks.
        FLogger.reset();
        EXPECT_EQ(LiveMessages(), FBaseLive) << "the logger left messages behind";
    }
    void LogAll(const std::vector<std::string>& ATexts) {
        for (const auto& t : ATexts) FLogger->Debug(t);
    }
    std::shared_ptr<TNVLogger> FLogger = std::make_shared<TNVLogger>();
    TBatchReceiver FReceiver;
    size_t FBaseLive = 0;
};

TEST_F(LoggerTest, TenMessagesArriveAsOneBatchInOrder) {
    FLogger->SetLogReceiver(FReceiver.Event());
    const auto texts = Numbered("line ", 10);
    LogAll(texts);
    FLogger->DeliverNow();
    // ASSERT and not EXPECT, because the next line indexes the first batch and must not run on an
    // empty vector.
    ASSERT_EQ(FReceiver.Batches.size(), 1u);
    EXPECT_EQ(FReceiver.Batches[0], texts);
    EXPECT_EQ(FLogger->EntryQueueCount(), 0);
}

TEST_F(LoggerTest, MessagesBeforeAReceiverComeFirstAtTheFirstTickAfterIt) {
    LogAll({"early 1", "early 2"});
    FLogger->DeliverNow();  // nobody listens yet: they wait in the entry queue
    EXPECT_EQ(FLogger->EntryQueueCount(), 2);
    // Still in the ring when the receiver arrives, so the next delivery has to place it behind the
    // two that wait in the entry queue.
    LogAll({"late"});
    FLogger->SetLogReceiver(FReceiver.Event());
    FLogger->DeliverNow();
    ASSERT_EQ(FReceiver.Batches.size(), 1u);
    EXPECT_EQ(FReceiver.Batches[0], (std::vector<std::string>{"early 1", "early 2", "late"}));
}

TEST_F(LoggerTest, TickWithNothingNewDoesNotCallTheReceiver) {
    FLogger->SetLogReceiver(FReceiver.Event());
    FLogger->DeliverNow();
    EXPECT_TRUE(FReceiver.Batches.empty());
    FLogger->Debug("one");
    FLogger->DeliverNow();
    // The first of these two calls delivers "one"; the second finds nothing and must not add an
    // empty batch.
    FLogger->DeliverNow();
    EXPECT_EQ(FReceiver.Batches.size(), 1u);
}

TEST_F(LoggerTest, DetachedOrReplacedReceiverIsNotCalled) {
    TBatchReceiver other;
    FLogger->SetLogReceiver(FReceiver.Event());
    FLogger->SetLogReceiver(other.Event());
    FLogger->Debug("to the other");
    FLogger->DeliverNow();
    EXPECT_TRUE(FReceiver.Batches.empty());
    ASSERT_EQ(other.Batches.size(), 1u);

    // An empty event detaches the receiver. The next message then gets no further than the entry
    // queue, whose count becomes 1.
    FLogger->SetLogReceiver(TLogMessageEvent{});
    FLogger->Debug("kept");
    FLogger->DeliverNow();
    EXPECT_EQ(other.Batches.size(), 1u);
    EXPECT_EQ(FLogger->EntryQueueCount(), 1);
}

TEST_F(LoggerTest, ReceiverMayDetachItselfWhileItRuns) {
    std::vector<std::string> seen;
    TLogMessageEvent ev;
    ev.Bind([&](TNVLogList AList) {
        // The handler goes on to use its captures and AList after this line, so the logger must
        // keep the running handler alive until it returns, for example by calling a copy.
        FLogger->SetLogReceiver(TLogMessageEvent{});  // destroys the logger's copy of this very handler
        for (const auto& m : AList) seen.push_back(m->Msg);
    });
    FLogger->SetLogReceiver(ev);
    LogAll({"a", "b"});
    FLogger->DeliverNow();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

// Logged is the number of messages written before the first delivery, Capacity the ring size
// expected after them.
struct GrowthCase {
    int Logged;
    int Capacity;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to show the case in its
// output instead of raw bytes.
void PrintTo(const GrowthCase& C, std::ostream* AOut) { *AOut << C.Logged << " logged, capacity " << C.Capacity; }

class LoggerGrowthTest : public LoggerTest, public ::testing::WithParamInterface<GrowthCase> {};

// At a capacity of 250 the limit is 250 - 15 = 235: 235 waiting messages still fit, the 236th
// makes it 300. The limit is then 285, so the 286th makes it 350. For 1000 messages, 1000 - 15 =
// 985 is too little, and the ring ends at 1050.
TEST_P(LoggerGrowthTest, RingGrowsByFiftyWhenWaitingPassesDepthLessFifteen) {
    // Nothing is delivered in between, so all the messages wait in the ring at once.
    LogAll(Numbered("m", GetParam().Logged));
    EXPECT_EQ(FLogger->LogQueueCapacity(), GetParam().Capacity);
    EXPECT_EQ(FLogger->LogQueueDepth(), GetParam().Capacity);
    FLogger->SetLogReceiver(FReceiver.Event());
    FLogger->DeliverNow();
    ASSERT_EQ(FReceiver.Batches.size(), 1u);
    EXPECT_EQ(FReceiver.Batches[0], Numbered("m", GetParam().Logged));
    EXPECT_EQ(FLogger->LogQueueCapacity(), GetParam().Capacity) << "the ring never shrinks";
}

INSTANTIATE_TEST_SUITE_P(Thresholds, LoggerGrowthTest,
                         ::testing::Values(GrowthCase{235, 250}, GrowthCase{236, 300}, GrowthCase{285, 300},
                                           GrowthCase{286, 350}, GrowthCase{1000, 1050}),
                         [](const auto& AInfo) {
                             // Test names may hold only letters, digits and underscores; the first
                             // case becomes Logged235Capacity250.
                             return "Logged" + std::to_string(AInfo.param.Logged) + "Capacity" +
                                    std::to_string(AInfo.param.Capacity);
                         });

TEST_F(LoggerTest, LogQueueTakesTheEntryQueueOldestFirst) {
    EXPECT_TRUE(FLogger->LogQueue().empty());
    LogAll({"x", "y", "z"});
    FLogger->DeliverNow();
    // Reading the queue also empties it: the count is 0 afterwards and a second call returns an
    // empty list.
    TNVLogList list = FLogger->LogQueue();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->Msg, "x");
    EXPECT_EQ(list[2]->Msg, "z");
    EXPECT_EQ(FLogger->EntryQueueCount(), 0);
    EXPECT_TRUE(FLogger->LogQueue().empty());
}

TEST_F(LoggerTest, DestroyingTheLoggerFreesUndeliveredMessages) {
    LogAll({"moved to the entry queue"});
    FLogger->DeliverNow();
    LogAll({"still in the ring", "also"});
    // One message in the entry queue and two in the ring make three, so the destructor has to free
    // both places.
    EXPECT_EQ(LiveMessages(), FBaseLive + 3);
    // TearDown checks that none is left once the logger is gone.
}

TEST_F(LoggerTest, TwoArgumentDebugGivesTheSameMessage) {
    // With the clock fixed, both messages carry the same time and can be compared exactly.
    SetNowProvider([] { return EncodeDateTime(2024, 3, 5, 14, 7, 9, 42); });
    FLogger->Debug("same text");
    FLogger->Debug("same text", EConvertError("ignored"));
    // Removed before the checks, so a failed ASSERT cannot leave the fixed clock to later tests.
    SetNowProvider(nullptr);
    TNVLogList list;
    FLogger->SetLogReceiver(TLogMessageEvent{});
    FLogger->DeliverNow();
    list = FLogger->LogQueue();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Msg, list[1]->Msg);
    EXPECT_EQ(list[1]->Msg, "same text");
    EXPECT_EQ(list[0]->LogLevel, TNVLogLevel::Debug);
    EXPECT_EQ(list[1]->LogLevel, TNVLogLevel::Debug);
    EXPECT_EQ(double(list[0]->DTS()), double(list[1]->DTS()));
}

// The timer really fires through the message loop (the other tests call the delivery step directly),
// and an exception from the receiver reaches the application's handling while the batch is freed.
TEST_F(LoggerTest, TimerDeliversThroughTheMessageLoop) {
    EXPECT_EQ(FLogger->LogTimer()->Interval(), 1000);
    EXPECT_TRUE(FLogger->LogTimer()->Enabled());
    std::vector<std::string> handled;
    // The handler bound below refers to the local vector, so the saved one must be back before
    // this test returns. That happens ahead of the first ASSERT, which could leave early.
    const TExceptionEvent saved = Application->OnException;
    Application->OnException.Bind([&](TObject*, const Exception& E) { handled.push_back(E.Message); });
    FReceiver.Throw = true;
    FLogger->SetLogReceiver(FReceiver.Event());
    LogAll({"tick 1", "tick 2"});
    // Runs the loop in steps of 100 ms and stops at the first batch. With a timer interval of 1000
    // ms this takes about ten steps; 5000 ms is the limit if no tick comes.
    for (int waited = 0; waited < 5000 && FReceiver.Batches.empty(); waited += 100)
        Application->ProcessMessagesFor(100);
    Application->OnException = saved;
    ASSERT_EQ(FReceiver.Batches.size(), 1u);
    EXPECT_EQ(FReceiver.Batches[0], (std::vector<std::string>{"tick 1", "tick 2"}));
    EXPECT_EQ(handled, std::vector<std::string>{"receiver failed"});
    // Checked while the logger still exists: the messages were freed after the failed delivery,
    // not by the logger's destructor.
    EXPECT_EQ(LiveMessages(), FBaseLive);
}

struct PrintCase {
    char TimeSeparator;
    bool IncludeYMD;
    const char* Expected;
};

void PrintTo(const PrintCase& C, std::ostream* AOut) {
    *AOut << "'" << C.TimeSeparator << "'" << (C.IncludeYMD ? " with date" : " time only") << " -> " << C.Expected;
}

// FormatSettings is global. The member initializer saves it before the test body changes it, and
// TearDown puts it back even after a failed check.
class PrintDTSTest : public ::testing::TestWithParam<PrintCase> {
protected:
    void TearDown() override { FormatSettings = FSaved; }
    TFormatSettings FSaved = FormatSettings;
};

TEST_P(PrintDTSTest, FormatsUnderTheLocaleTimeSeparator) {
    FormatSettings.TimeSeparator = GetParam().TimeSeparator;
    FormatSettings.DateSeparator = '/';  // must not leak into the fixed hyphens
    SetNowProvider([] { return EncodeDateTime(2024, 3, 5, 14, 7, 9, 42); });
    // The message takes its time when it is constructed, so the fixed clock can go before the time
    // is printed.
    TNVLogMsg msg(TNVLogLevel::Debug, "x");
    SetNowProvider(nullptr);
    EXPECT_EQ(msg.PrintDTS(GetParam().IncludeYMD), GetParam().Expected);
}

// The year is cut to two digits and 42 ms is padded to 042. Only the separator between hours,
// minutes and seconds follows the setting; the hyphens and the point before the milliseconds stay.
INSTANTIATE_TEST_SUITE_P(Separators, PrintDTSTest,
                         ::testing::Values(PrintCase{':', true, "24-03-05 14:07:09.042"},
                                           PrintCase{':', false, "14:07:09.042"},
                                           PrintCase{'.', true, "24-03-05 14.07.09.042"},
                                           PrintCase{'.', false, "14.07.09.042"}),
                         [](const auto& AInfo) {
                             // The separator is spelled out because ':' and '.' are not allowed in
                             // a test name.
                             return std::string(AInfo.param.TimeSeparator == ':' ? "Colon" : "Dot") +
                                    (AInfo.param.IncludeYMD ? "WithDate" : "TimeOnly");
                         });

TEST(LogMsgTest, IsDescribedForRunTimeTypeInformation) {
    TNVLogMsg msg(TNVLogLevel::Warn, "text");
    EXPECT_EQ(msg.ClassName(), "TNVLogMsg");
    EXPECT_EQ(msg.UnitName(), "VCL.NV.Logger");
    // An enumeration property is read as the name of its value, not as a number.
    EXPECT_EQ(GetPropText(&msg, "LogLevel"), "Warn");
    EXPECT_EQ(GetStrProp(&msg, "Msg"), "text");
    EXPECT_FALSE(GetPropInfo(&msg, "DTS")->IsWritable());
}

TEST(LoggerUnitTest, InitializationCreatesTheGlobalLoggerAndFinalizationFreesIt) {
    ASSERT_TRUE(Logger) << "the test executable initializes the logger unit";
    auto* logger = dynamic_cast<TNVLogger*>(Logger.get());
    ASSERT_NE(logger, nullptr);
    EXPECT_TRUE(logger->InheritsFrom(TInterfacedObject::ClassInfo()));
    // The number is kept because the pointer dangles after Finalize; the registry can still be
    // asked about the id.
    const int32_t id = logger->ObjectId();
    VCL_NV_Logger_Unit.Finalize();
    EXPECT_FALSE(Logger);
    EXPECT_FALSE(ObjectRegistry::IsAlive(id));
    VCL_NV_Logger_Unit.Initialize();  // leave it as the other tests expect
    ASSERT_TRUE(Logger);
    Logger->Debug("works after a restart");
}

}  // namespace
