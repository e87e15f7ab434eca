// Asynchronous execution: commands run on a worker thread, serialised on the connection, and report
// back on the user-interface thread while the message loop (timers, painting) keeps running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "data/FDDataSet.h"
#include "vcl/Application.h"
#include "vcl/Timer.h"

namespace {

// Runs slow, broken, modifying and endless SQL through TFDQuery objects in amAsync mode against an
// in-memory SQLite database, and checks when and on which thread the events arrive. SetUp
// registers a SleepMs SQL function that holds a statement for a chosen time, and starts a 20 ms
// timer whose count shows whether the message loop stayed alive. A test starts a command and then
// has to pump messages, because completion is delivered through the loop. The atomic flags carry
// the SQL function's progress from the worker to the test thread.
class AsyncQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Owner = std::make_unique<TComponent>(nullptr);
        Conn = new TFDConnection(Owner.get());
        // A :memory: database belongs to one connection, so each test begins with an empty one,
        // and the queries must share Conn to see table n.
        Conn->Params()->SetText("DriverID=SQLite\nDatabase=:memory:");
        // SleepMs(ms): a statement that takes as long as the test wants.
        auto* sleep = new TFDSQLiteFunction(Owner.get());
        sleep->SetFunctionName("SleepMs");
        sleep->SetArgumentsCount(1);
        // Called on whichever thread runs the statement, hence the atomics. It returns its
        // argument, so SleepMs(1) = 1 holds and can sit in a WHERE clause.
        sleep->OnCalculate.Bind([this](TSQLiteFunctionInstance*, TSQLiteInputs* AIn, TSQLiteOutput* AOut, TObject*&) {
            CalculatedOnMainThread = IsMainThread();
            SleepStarted = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(AIn->Inputs(0).AsInteger()));
            SleepDone = true;
            AOut->SetAsInteger(AIn->Inputs(0).AsInteger());
        });
        sleep->SetActive(true);
        Conn->ExecSQL("CREATE TABLE n (v INT)");
        // The recursion starts at 1 and stops once x < 100 fails, giving the rows 1 to 100. Later
        // checks count on exactly these values.
        Conn->ExecSQL("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100) "
                      "INSERT INTO n SELECT x FROM c");
        Ticks = 0;
        auto* timer = new TTimer(Owner.get());
        timer->SetInterval(20);
        timer->OnTimer.Bind([this](TObject*) { ++Ticks; });
    }
    // Application outlives the fixture, and a test may bind a handler that captures its own locals
    // by reference; it has to go before the next test runs.
    void TearDown() override { Application->OnException.Clear(); }

    // The query comes back configured but not started, so a test can bind its events before the
    // first Open.
    TFDQuery* NewAsyncQuery(const std::string& ASQL) {
        auto* q = new TFDQuery(Owner.get());
        q->SetConnection(Conn);
        q->ResourceOptions()->CmdExecMode = amAsync;
        q->SQL()->SetText(ASQL);
        return q;
    }
    // Runs the message loop until ADone holds (or a generous limit passes).
    template <class F>
    void PumpUntil(F ADone) {
        // Reaching the limit is not reported as a failure here; the caller's checks after the call
        // have to notice it. The steady clock keeps the limit independent of changes to the system
        // time.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ADone() && std::chrono::steady_clock::now() < limit) Application->ProcessMessagesFor(10);
    }

    std::unique_ptr<TComponent> Owner;
    TFDConnection* Conn = nullptr;
    int Ticks = 0;
    // Starts as true so that the later EXPECT_FALSE can pass only if the function really ran and
    // stored false.
    std::atomic<bool> CalculatedOnMainThread{true};
    std::atomic<bool> SleepStarted{false};
    std::atomic<bool> SleepDone{false};
};

TEST_F(AsyncQueryTest, OpenCompletesOnTheUserInterfaceThreadWhileTimersFire) {
    TFDQuery* q = NewAsyncQuery("select SleepMs(1000) as slept, 42 as answer");
    std::vector<std::string> log;
    int ticksBefore = -1, ticksAfter = -1;
    bool afterOnMainThread = false;
    q->BeforeOpen.Bind([&](TDataSet*) {
        log.emplace_back("BeforeOpen");
        ticksBefore = Ticks;
    });
    q->AfterOpen.Bind([&](TDataSet*) {
        log.emplace_back("AfterOpen");
        ticksAfter = Ticks;
        afterOnMainThread = IsMainThread();
    });
    q->Open();
    // No messages have been processed since Open, so AfterOpen cannot be in the log yet, however
    // fast the worker is.
    EXPECT_EQ(log, std::vector<std::string>{"BeforeOpen"});
    EXPECT_EQ(q->State(), dsOpening);  // Open returned while the statement runs
    EXPECT_TRUE(q->Executing());
    PumpUntil([&] { return q->Active(); });
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeOpen", "AfterOpen"}));
    EXPECT_TRUE(afterOnMainThread);
    EXPECT_FALSE(CalculatedOnMainThread.load());
    // 1000 ms at 20 ms is about 50 ticks; asking for 10 leaves room for a busy machine.
    EXPECT_GE(ticksAfter - ticksBefore, 10) << "the 20 ms timer must keep firing during the 1 s statement";
    EXPECT_EQ(q->FieldByName("answer")->AsInteger(), 42);
    EXPECT_EQ(q->FieldByName("slept")->AsInteger(), 1000);
}

TEST_F(AsyncQueryTest, SyntaxErrorRaisesTheErrorEventWithSQLitesMessage) {
    TFDQuery* q = NewAsyncQuery("selec 1");
    std::string errorText, applicationText;
    bool errorOnMainThread = false;
    q->OnError.Bind([&](TObject*, TObject*, std::shared_ptr<Exception>& AException) {
        errorOnMainThread = IsMainThread();
        const bool engine = dynamic_cast<EFDDBEngineException*>(AException.get()) != nullptr;
        errorText = (engine ? "engine: " : "other: ") + AException->Message;
    });
    // Open has already returned when the error arrives, so there is no caller left to catch it; it
    // ends at the application's handler.
    Application->OnException.Bind([&](TObject*, const Exception& AException) { applicationText = AException.Message; });
    q->Open();
    // Waits for both conditions, because the text is set inside the handler while the state check
    // below needs the command to be over.
    PumpUntil([&] { return !errorText.empty() && !q->Executing(); });
    EXPECT_EQ(errorText, "engine: near \"selec\": syntax error");
    EXPECT_TRUE(errorOnMainThread);
    EXPECT_EQ(applicationText, "near \"selec\": syntax error");  // the handler left the exception as it was
    EXPECT_EQ(q->State(), dsInactive);
}

TEST_F(AsyncQueryTest, UpdateReportsRowsAffectedAfterExecute) {
    // v <= 10 matches 10 of the 100 rows and the SleepMs term is true for them, hence the 10 in
    // the expected log.
    TFDQuery* q = NewAsyncQuery("update n set v = v + 1000 where v <= 10 and SleepMs(1) = 1");
    std::vector<std::string> log;
    q->BeforeExecute.Bind([&](TDataSet*) { log.emplace_back("BeforeExecute"); });
    q->AfterExecute.Bind([&](TDataSet* D) {
        log.push_back("AfterExecute " + IntToStr(static_cast<TFDQuery*>(D)->RowsAffected()) +
                      (IsMainThread() ? " main" : " worker"));
    });
    EXPECT_FALSE(q->OpenOrExecute());
    EXPECT_EQ(log, std::vector<std::string>{"BeforeExecute"});
    PumpUntil([&] { return log.size() == 2; });
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeExecute", "AfterExecute 10 main"}));

    // OpenOrExecute with a result set takes the open path.
    q->SQL()->SetText("select count(*) as c from n where v > 1000");
    EXPECT_TRUE(q->OpenOrExecute());
    PumpUntil([&] { return q->Active(); });
    EXPECT_EQ(q->FieldByName("c")->AsInteger(), 10);
}

TEST_F(AsyncQueryTest, CommandsOnOneConnectionAreSerialised) {
    TFDQuery* q = NewAsyncQuery("select SleepMs(300)");
    // The spin below waits until the worker is inside SleepMs. Without it the blocking statement
    // could get the connection first and finish before the sleep.
    q->Open();
    while (!SleepStarted.load()) std::this_thread::yield();
    // A blocking statement on the same connection waits for the worker's statement to finish.
    Conn->ExecSQLScalar("select 1");
    EXPECT_TRUE(SleepDone.load());
    // Lets the asynchronous open complete before the fixture is torn down.
    PumpUntil([&] { return q->Active(); });
}

TEST_F(AsyncQueryTest, CloseAndDestroyStopARunningStatement) {
    // The recursion has no WHERE, so it never ends by itself; a Close that only waited would hang
    // here.
    const std::string endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    TFDQuery* q = NewAsyncQuery(endless);
    bool opened = false;
    q->AfterOpen.Bind([&](TDataSet*) { opened = true; });
    // Takes whatever exception the interrupted statement may report through the application.
    Application->OnException.Bind([](TObject*, const Exception&) {});
    q->Open();
    Application->ProcessMessagesFor(50);
    q->Close();  // interrupts the statement and waits for the worker
    EXPECT_EQ(q->State(), dsInactive);
    EXPECT_FALSE(q->Executing());
    // Gives a completion that might still be queued the chance to arrive, so that the check on
    // opened means something.
    Application->ProcessMessagesFor(50);
    EXPECT_FALSE(opened);

    q->Open();
    Application->ProcessMessagesFor(50);
    delete q;  // the queued completion must find the query gone
    Application->ProcessMessagesFor(50);
    // Shows that the connection still works after two stopped statements and that the table kept
    // its 100 rows.
    EXPECT_EQ(std::get<int64_t>(Conn->ExecSQLScalar("select count(*) from n")), 100);
}

}  // namespace
