// The data-aware grid and the record navigator on a form.
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "data/BindNavigator.h"
#include "data/DBGrids.h"
#include "data/FDDataSet.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/Timer.h"

namespace {

// Puts a grid, and in one test a navigator, on a form over an SQLite query and checks what they
// show and do as the data set's cursor, state and contents change. Data flows from Conn through
// Query and Source to Grid; SetUp links this chain but leaves the query closed, so a test opens it
// when ready. The form owns the components, which makes deleting it in TearDown the whole cleanup.
// The last test replaces the twelve sales rows with a million to check that fetching is split over
// many turns of the message loop.
class DBGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = TForm::CreateNew(nullptr);
        Form->SetBounds(100, 100, 520, 360);
        Conn = new TFDConnection(Form);
        Conn->Params()->SetText("DriverID=SQLite\nDatabase=:memory:");
        Conn->ExecSQL("CREATE TABLE sales (year INT NOT NULL, month INT NOT NULL, amount NUMERIC(10,2), "
                      "PRIMARY KEY (year, month))");
        // Amounts are month * 10.5, so March holds 31.5 and December 126; the cell checks rely on
        // this.
        for (int m = 1; m <= 12; ++m) Conn->ExecSQL("INSERT INTO sales VALUES (2018, ?, ?)", {int64_t(m), m * 10.5});
        Query = new TFDQuery(Form);
        Query->SetConnection(Conn);
        Query->SQL()->SetText("select year, month, amount from sales order by year, month");
        Source = new TDataSource(Form);
        Source->SetDataSet(Query);
        Grid = new TDBGrid(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(alClient);
        Grid->SetDataSource(Source);
    }
    void TearDown() override { delete Form; }
    // Saves a picture for a person to look at; nothing is compared with it.
    void Shoot(const char* AName) {
        Form->GetFormImage()->SaveToFile(TestOutputDir() + "/" + AName);
    }

    TForm* Form = nullptr;
    TFDConnection* Conn = nullptr;
    TFDQuery* Query = nullptr;
    TDataSource* Source = nullptr;
    TDBGrid* Grid = nullptr;
};

TEST_F(DBGridTest, ShowsTheRecordsAndFollowsTheCursor) {
    EXPECT_EQ(Grid->RowCount(), 0);
    Query->Open();
    EXPECT_EQ(Grid->ColumnCount(), 3);
    EXPECT_EQ(Grid->ColumnTitle(2), "amount");
    EXPECT_EQ(Grid->RowCount(), 12);
    // Grid rows and columns count from 0 while RecNo counts from 1: row 2 is the third record, 3 *
    // 10.5 = 31.5. For the same reason RecNo 5 becomes CurrentRow 4 below.
    EXPECT_EQ(Grid->CellText(2, 2), "31.5");
    Query->SetRecNo(5);
    EXPECT_EQ(Grid->CurrentRow(), 4);

    // Columns chosen in the grid: only those, with their titles.
    TColumn* month = Grid->Columns()->Add();
    month->FieldName = "month";
    month->Title()->Caption = "Month";
    TColumn* amount = Grid->Columns()->Add();
    // The field is called amount in the query; the cell text 126 below shows that the name is
    // matched without regard to case.
    amount->FieldName = "Amount";
    EXPECT_EQ(Grid->ColumnCount(), 2);
    EXPECT_EQ(Grid->ColumnTitle(0), "Month");
    EXPECT_EQ(Grid->CellText(11, 0), "12");
    EXPECT_EQ(Grid->CellText(11, 1), "126");

    Query->Append();
    EXPECT_EQ(Grid->RowCount(), 13);  // the record being inserted has its row
    EXPECT_EQ(Grid->CurrentRow(), 12);
    Query->Cancel();
    EXPECT_EQ(Grid->RowCount(), 12);
    Query->Close();
    EXPECT_EQ(Grid->RowCount(), 0);

    Query->Open();
    Form->Show();
    Application->ProcessMessagesFor(50);
    Shoot("dbgrid.png");
}

TEST_F(DBGridTest, NavigatorMovesEditsAndPostsThroughTheBindSource) {
    auto* bind = new TBindSourceDB(Form);
    bind->SetDataSet(Query);
    auto* nav = new TBindNavigator(Form);
    nav->SetParent(Form);
    nav->SetAlign(alTop);
    nav->SetDataSource(bind);
    EXPECT_FALSE(nav->ButtonEnabled(nbNext));  // closed data set
    Query->Open();

    struct Step {
        TNavigateButton Button;
        int RecNo;
        TDataSetState State;
    };
    // The steps share one cursor, so their order matters: 12, back to 11, to 1, on to 2, then edit
    // and cancel on record 2.
    const std::vector<Step> steps{{nbLast, 12, dsBrowse}, {nbPrior, 11, dsBrowse}, {nbFirst, 1, dsBrowse},
                                  {nbNext, 2, dsBrowse},  {nbEdit, 2, dsEdit},     {nbCancel, 2, dsBrowse}};
    for (const auto& s : steps) {
        // Fatal on purpose, since the later steps start from where this one ends.
        ASSERT_TRUE(nav->ButtonEnabled(s.Button)) << s.Button;
        nav->BtnClick(s.Button);
        EXPECT_EQ(Query->RecNo(), s.RecNo) << s.Button;
        EXPECT_EQ(Query->State(), s.State) << s.Button;
    }
    EXPECT_FALSE(nav->ButtonEnabled(nbPost));
    // On the first record there is nothing before it, so Prior goes off while Next stays on.
    nav->BtnClick(nbFirst);
    EXPECT_FALSE(nav->ButtonEnabled(nbPrior));
    EXPECT_TRUE(nav->ButtonEnabled(nbNext));

    nav->BtnClick(nbEdit);
    EXPECT_TRUE(nav->ButtonEnabled(nbPost));
    EXPECT_FALSE(nav->ButtonEnabled(nbNext));
    Query->FieldByName("amount")->SetAsFloat(1.25);
    nav->BtnClick(nbPost);
    // Reads through the connection and not the query, which proves that the post reached the
    // table. Month 1 is the record the cursor was left on.
    EXPECT_EQ(std::get<double>(Conn->ExecSQLScalar("select amount from sales where month = 1")), 1.25);

    std::string asked;
    // The hook answers in place of a dialog and is static, so it stays set beyond this navigator.
    // This one refuses, and the record count must remain 12; its replacement below captures
    // nothing and agrees.
    TBindNavigator::ConfirmDeleteHook = [&](const std::string& AQuestion) {
        asked = AQuestion;
        return false;
    };
    nav->BtnClick(nbDelete);
    EXPECT_EQ(asked, "Delete record?");
    EXPECT_EQ(Query->RecordCount(), 12);
    TBindNavigator::ConfirmDeleteHook = [](const std::string&) { return true; };
    nav->BtnClick(nbDelete);
    EXPECT_EQ(std::get<int64_t>(Conn->ExecSQLScalar("select count(*) from sales")), 11);

    // Inserted behind the query's back, so only the refresh can bring it in. Year 2030 sorts after
    // 2018, which makes it the last record.
    Conn->ExecSQL("INSERT INTO sales VALUES (2030, 1, 1)");
    nav->BtnClick(nbRefresh);
    Query->Last();
    EXPECT_EQ(Query->FieldByName("year")->AsInteger(), 2030);
    // The bind source goes before the navigator that points to it; the navigator must end with a
    // null source and disabled buttons.
    delete bind;  // the navigator lets go of it
    EXPECT_EQ(nav->DataSource(), nullptr);
    EXPECT_FALSE(nav->ButtonEnabled(nbFirst));
    Form->Show();
    Application->ProcessMessagesFor(50);
    Shoot("bindnavigator.png");
}

TEST_F(DBGridTest, MillionRowsScrollToTheEndWhileTheLoopRuns) {
    Conn->ExecSQL("CREATE TABLE big (id INTEGER PRIMARY KEY, v INT)");
    // Ids are handed out in insertion order, so v equals id and zero-based row 999999 shows
    // 1000000.
    Conn->ExecSQL("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
                  "INSERT INTO big (v) SELECT x FROM c");
    Query->SQL()->SetText("select id, v from big order by id");
    Query->Open();
    EXPECT_EQ(Grid->RowCount(), 1000000);   // the engine's count
    EXPECT_LT(Grid->LoadedRowCount(), 1000);  // not the rows themselves
    Form->Show();
    int ticks = 0;
    auto* timer = new TTimer(Form);
    timer->SetInterval(10);
    timer->OnTimer.Bind([&](TObject*) { ++ticks; });

    Grid->ScrollToRow(999999);
    EXPECT_EQ(Grid->CellText(999999, 1), "");  // arrives in slices
    int fetchSteps = 0;
    // Each turn of the loop lets the grid fetch a further part. The cap of 10000 turns ends the
    // test if fetching never finishes.
    while (Grid->Fetching() && fetchSteps < 10000) {
        Application->ProcessMessages();
        ++fetchSteps;
    }
    // Leaves time for the 10 ms timer and for painting before the final checks and the picture.
    Application->ProcessMessagesFor(30);
    EXPECT_EQ(Grid->CellText(999999, 1), "1000000");
    EXPECT_EQ(Grid->LoadedRowCount(), 1000000);
    EXPECT_GT(fetchSteps, 10);  // many short steps of the loop, not one long one
    EXPECT_GT(ticks, 0);
    Shoot("dbgrid-last-rows.png");
}

}  // namespace
