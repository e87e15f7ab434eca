// The query tool on a connection: the initial statement, a selected part, an update with its
// count, SQL errors with SQLite's own message, a statement that runs for a second while the
// message loop keeps going, two connections with two tools, SQL that tries to reach beyond the
// inspected connection, and a million-row result that shows at once.
#include <chrono>
#include <filesystem>
#include <thread>

#include "DataToolsFixture.h"
#include "vcl/Application.h"
#include "vcl/Timer.h"

namespace tools_test {
namespace {

class QueryToolTest : public DataToolsFixture {
protected:
    void SetUp() override {
        DataToolsFixture::SetUp();
        Application->ShowExceptionHook = [this](const std::string& AMsg) { Shown.push_back(AMsg); };
        auto* sleep = new TFDSQLiteFunction(Module);
        sleep->SetDriverLink(Get<TFDPhysSQLiteDriverLink>("FDPhysSQLiteDriverLink1"));
        sleep->SetFunctionName("sleep_ms");
        sleep->SetArgumentsCount(1);
        sleep->OnCalculate.Bind([](TSQLiteFunctionInstance*, TSQLiteInputs* AInputs, TSQLiteOutput* AOutput, TObject*&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(AInputs->Inputs(0).AsInteger()));
            AOutput->SetAsInteger(AInputs->Inputs(0).AsInteger());
        });
        sleep->SetActive(true);
        BuildInspector();
        Tool = OpenTool<TNVKIVOToolInstTFDConnQuery>(Get<TComponent>("FDConnection"));
        ASSERT_NE(Tool, nullptr);
    }
    void TearDown() override {
        Application->ShowExceptionHook = nullptr;
        DataToolsFixture::TearDown();
    }
    TTMSFNCToolBarButton* Button() const { return Tool->ToolBar()->ButtonByName("Execute"); }
    // Runs ASQL as the button does and waits until the command is over.
    std::string RunSQL(const std::string& ASQL, TNVKIVOToolInstTFDConnQuery* ATool = nullptr) {
        TNVKIVOToolInstTFDConnQuery* tool = ATool ? ATool : Tool;
        tool->Editor()->SetText(ASQL);
        tool->ToolBar()->ButtonByName("Execute")->Click();
        RunUntil([tool] { return tool->ToolBar()->ButtonByName("Execute")->Enabled() && !tool->Query()->Executing(); });
        Application->ProcessMessages();
        return tool->StatusMessage();
    }
    std::string Cell(int ACol, int ARow) const { return Tool->DataGrid()->Grid()->Cells(ACol, ARow); }

    TNVKIVOToolInstTFDConnQuery* Tool = nullptr;
    std::vector<std::string> Shown;
};

TEST_F(QueryToolTest, TheInitialStatementOpensOneRowOfThreeColumns) {
    EXPECT_EQ(Tool->DisplayName(), "Query Tool");
    EXPECT_EQ(Tool->Editor()->Text(), "select 1, 2, 3");
    EXPECT_EQ(Tool->Editor()->Font()->Name(), "Consolas");
    EXPECT_EQ(Tool->Editor()->Font()->Size(), 12);  // 96 pixels per inch offscreen
    EXPECT_EQ(Tool->ToolBar()->HelpButton()->DataString(), SentroHelpLink("/sentro/inspectors/query-sql.html"));
    EXPECT_EQ(Tool->Query()->ResourceOptions()->CmdExecMode, amAsync);

    Button()->Click();
    // Asynchronous: the command has started, its result is not in yet.
    EXPECT_EQ(Tool->StatusMessage(), "See results in Grid");
    EXPECT_EQ(Button()->Text(), "Executing...");
    EXPECT_FALSE(Button()->Enabled());
    ASSERT_TRUE(RunUntil([this] { return Tool->StatusMessage() == "DataSet opened by query"; }));
    EXPECT_EQ(Button()->Text(), "Execute");
    EXPECT_TRUE(Button()->Enabled());
    EXPECT_EQ(Tool->DataGrid()->Grid()->RowCount(), 2);
    EXPECT_EQ(Tool->DataGrid()->Grid()->ColumnCount(), 4);
    EXPECT_EQ(Cell(1, 1) + Cell(2, 1) + Cell(3, 1), "123");
    Shot("tools-query-tool");
}

TEST_F(QueryToolTest, OnlyTheSelectedPartRuns) {
    Tool->Editor()->SetText("select 'whole'\r\nselect 'part'");
    Tool->Editor()->SetSelStart(16);
    Tool->Editor()->SetSelLength(13);
    ASSERT_EQ(Tool->Editor()->SelText(), "select 'part'");
    Button()->Click();
    ASSERT_TRUE(RunUntil([this] { return Tool->StatusMessage() == "DataSet opened by query"; }));
    EXPECT_EQ(Cell(1, 1), "part");
}

TEST_F(QueryToolTest, AnUpdateReportsItsCountAndLeavesTheGridEmpty) {
    RunSQL("select 1, 2, 3");
    Tool->Editor()->SetText("update SalesInfo set amount = amount + 1 where year = 2018");
    Button()->Click();
    EXPECT_EQ(Tool->StatusMessage(), "Cmd executed");
    EXPECT_EQ(Button()->Text(), "Querying");
    EXPECT_FALSE(Button()->Enabled());
    ASSERT_TRUE(RunUntil([this] { return Button()->Enabled(); }));
    EXPECT_EQ(Tool->StatusMessage(), "Records affected = 12");
    EXPECT_EQ(Button()->Text(), "Execute");
    EXPECT_EQ(Tool->DataGrid()->Grid()->RowCount(), 1);
}

TEST_F(QueryToolTest, SQLErrorsShowSQLitesMessage) {
    struct Case {
        const char* SQL;
        const char* Status;
    };
    const Case cases[] = {
        {"selec 1, 2", "Exception = near \"selec\": syntax error"},
        {"select * from NoSuchTable", "Exception = no such table: NoSuchTable"},
        // Fails while it runs on the worker: the error event reports it on the user-interface thread.
        {"insert into SalesInfo(year, month, amount) values (2018, 1, 5)",
         "Exception = UNIQUE constraint failed: SalesInfo.year, SalesInfo.month"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunSQL(c.SQL), c.Status) << c.SQL;
        EXPECT_EQ(Button()->Text(), "Execute");
        EXPECT_TRUE(Button()->Enabled());
    }
    // The error event leaves the exception alone: the asynchronous one reaches the application.
    EXPECT_EQ(Shown, std::vector<std::string>{"UNIQUE constraint failed: SalesInfo.year, SalesInfo.month"});
}

TEST_F(QueryToolTest, ALongStatementLeavesTheMessageLoopRunning) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(20);
    timer.OnTimer.Bind([&](TObject*) { ++ticks; });
    timer.SetEnabled(true);
    Tool->Editor()->SetText("select sleep_ms(1000) as slept");
    const auto start = std::chrono::steady_clock::now();
    Button()->Click();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));  // the click returned at once
    int ticksWhileRunning = 0;
    ASSERT_TRUE(RunUntil([&] {
        if (Tool->Query()->Executing()) ticksWhileRunning = ticks;
        return Tool->StatusMessage() == "DataSet opened by query";
    }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_GE(ticksWhileRunning, 10);  // about 50 at 20 ms; far fewer only on a starved machine
    EXPECT_EQ(Cell(1, 1), "1000");
}

TEST_F(QueryToolTest, TwoConnectionsGetTwoIndependentTools) {
    auto* aux = OpenTool<TNVKIVOToolInstTFDConnQuery>(Get<TComponent>("FDConnectionAux"));
    ASSERT_NE(aux, nullptr);
    ASSERT_NE(aux, Tool);
    EXPECT_EQ(RunSQL("insert into Notes(text) values ('n1'), ('n2')", aux), "Records affected = 2");
    EXPECT_EQ(RunSQL("select count(*) from SalesInfo", aux), "Exception = no such table: SalesInfo");
    EXPECT_EQ(RunSQL("select count(*) from Notes"), "Exception = no such table: Notes");
    EXPECT_EQ(RunSQL("select count(*) from SalesInfo"), "DataSet opened by query");
    EXPECT_EQ(Cell(1, 1), "36");
}

TEST_F(QueryToolTest, TypedSQLCannotReachBeyondTheInspectedConnection) {
    namespace fs = std::filesystem;
    const std::string file = TempDir + "/outside.db";
    const std::string statements[] = {
        "attach database '" + file + "' as outside",
        "attach ':memory:' as scratch",
        "vacuum into '" + file + "'",
        "select load_extension('libanything')",
        "detach database main",
    };
    for (const std::string& sql : statements) {
        const std::string status = RunSQL(sql);
        // SQLite's "not authorized ..." (refused when prepared) or "authorization denied" (VACUUM
        // INTO, refused when it runs).
        EXPECT_EQ(status.rfind("Exception = ", 0), 0u) << sql << " -> " << status;
        EXPECT_NE(status.find("auth"), std::string::npos) << status;
        EXPECT_FALSE(fs::exists(file)) << sql;
    }
    // Only the tool's own commands are confined; the application's use of the connection is not.
    auto* conn = Get<TFDConnection>("FDConnection");
    conn->ExecSQL("attach ':memory:' as scratch");
    conn->ExecSQL("detach scratch");
    EXPECT_EQ(RunSQL("select 'still works'"), "DataSet opened by query");
}

TEST_F(QueryToolTest, AMillionRowsShowTheirFirstScreenAtOnce) {
    Get<TFDConnection>("FDConnection")
        ->ExecSQL("create table Big as with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000) "
                  "select x as id, 'row ' || x as label from c");
    EXPECT_EQ(RunSQL("select * from Big"), "DataSet opened by query");
    EXPECT_EQ(Cell(1, 1), "1");
    EXPECT_LT(Tool->DataGrid()->Adapter()->LoadedRowCount(), 1000);  // fetched: a screenful, not the result
    ASSERT_TRUE(RunUntil([this] { return Tool->DataGrid()->Grid()->RowCount() == 1000001; }));
    EXPECT_LT(Tool->DataGrid()->Adapter()->LoadedRowCount(), 1000);  // counted by the engine, not fetched
}

}  // namespace
}  // namespace tools_test
