// The pack's grid with its database adapter on a form, bound the way the data tools bind it: the
// grid fills its layout, the adapter is invisible, a data source sits between adapter and data set.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "TestSupport.h"
#include "data/FDDataSet.h"
#include "fnc/TMSFNCGrid.h"
#include "fnc/TMSFNCGridDatabaseAdapter.h"
#include "rtl/Streaming.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Timer.h"

namespace {

// The mark expected in column 0 of the current record's row while the data set is browsing. An
// edit shows "I" there instead, a record being appended "*".
const std::string Indicator = "\xE2\x96\xB6";

// Each test gets a new form that owns the grid, adapter, source and connection. Data reaches the
// grid through AssignGrid, and rows that arrive in slices are waited for with Settle.
class GridTest : public ::testing::Test {
protected:
    // Wires everything together but shows no data yet: the source starts disabled and without a
    // data set, and the adapter is not activated here.
    void SetUp() override {
        Form = TForm::CreateNew(nullptr);
        Form->SetName("GridForm");
        Form->SetBounds(100, 100, 560, 320);
        Grid = new TTMSFNCGrid(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(alClient);
        Grid->Options()->Mouse()->SetColumnSizing(true);
        Grid->Options()->ColumnSize()->SetSyncWithGrid(true);
        Adapter = new TTMSFNCGridDatabaseAdapter(Form);
        Adapter->SetParent(Form);
        Adapter->SetGrid(Grid);
        Adapter->SetVisible(false);
        Source = new TDataSource(Form);
        Source->SetEnabled(false);
        Adapter->SetDataSource(Source);
        Conn = new TFDConnection(Form);
        // A SQLite memory database lives only as long as its connection, so tables made by one
        // test never reach the next.
        Conn->Params()->SetText("DriverID=SQLite\nDatabase=:memory:");
    }
    // The form frees the components it owns. One that a test has deleted itself has already left
    // the form's list, so it is not freed twice.
    void TearDown() override { delete Form; }

    // What the data tools do to show a data set.
    void AssignGrid(TDataSet* ADataSet) {
        // Holds the grid's updates until source and adapter are both set. Once EndUpdate returns,
        // the column and row counts are expected to be right, as tests read them at once. A null
        // data set is allowed and leaves just the fixed column and row.
        Grid->BeginUpdate();
        Source->SetDataSet(ADataSet);
        Source->SetEnabled(true);
        Adapter->SetActive(true);
        Grid->EndUpdate();
    }
    TFDMemTable* People() {
        auto* mem = new TFDMemTable(Form);
        mem->FieldDefs()->Add("id", ftInteger);
        mem->FieldDefs()->Add("name", ftWideString, 40);
        mem->CreateDataSet();
        // Record i is named "person i". The fixed row is row 0, so grid row i shows record i.
        for (int i = 1; i <= 5; ++i) mem->AppendRecord({int64_t(i), "person " + std::to_string(i)});
        // Appending leaves the cursor on record 5. Without this the tests that expect row 1 to be
        // focused would fail.
        mem->First();
        return mem;
    }
    // Returns the query closed, so that a test can set its options and handlers before opening it.
    TFDQuery* Query(const std::string& ASQL) {
        auto* q = new TFDQuery(Form);
        q->SetConnection(Conn);
        q->SQL()->SetText(ASQL);
        return q;
    }
    // Runs the message loop until the adapter has counted and fetched what it was asked for.
    void Settle() {
        // The limit keeps a fetch that never ends from hanging the run. Running out of time is not
        // reported here; it shows in the expectations that follow.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Adapter->Fetching() && std::chrono::steady_clock::now() < limit) Application->ProcessMessages();
        Application->ProcessMessagesFor(20);
    }

    // Owner of the components below, whose pointers do not own them. A test that deletes one sets
    // its pointer to null.
    TForm* Form = nullptr;
    TTMSFNCGrid* Grid = nullptr;
    TTMSFNCGridDatabaseAdapter* Adapter = nullptr;
    TDataSource* Source = nullptr;
    TFDConnection* Conn = nullptr;
};

TEST_F(GridTest, ShowsAMemoryTableAndFollowsItsStateChanges) {
    EXPECT_EQ(Grid->ColumnCount(), 1);  // the fixed column alone
    EXPECT_EQ(Grid->RowCount(), 1);
    TFDMemTable* mem = People();
    AssignGrid(mem);
    // The fixed column plus two fields, and below it the header row plus five records. These are
    // assertions because the cell reads that follow need the full size.
    ASSERT_EQ(Grid->ColumnCount(), 3);
    ASSERT_EQ(Grid->RowCount(), 6);
    ASSERT_EQ(Adapter->Columns()->Count(), 2);
    EXPECT_EQ(Adapter->Columns()->Items(1)->FieldName(), "name");
    EXPECT_EQ(Grid->Cells(1, 0), "id");
    EXPECT_EQ(Grid->Cells(2, 3), "person 3");
    EXPECT_EQ(Grid->Cells(0, 1), Indicator);
    EXPECT_EQ(Grid->Cells(0, 2), "");
    EXPECT_EQ(Grid->FocusedRow(), 1);

    // The grid's focused row (the fixed row counts) is always the data set's record number.
    struct Step {
        // Names the step in failure messages, since all steps share the same expectations.
        const char* What;
        std::function<void()> Do;
        // Grid rows expected after the step, the fixed row included.
        int Rows;
        std::string Indicator;
    };
    // The steps build on each other, so their order matters. The cursor goes to record 4, which is
    // edited and posted; the append makes a seventh row. Cancel drops it and leaves the cursor on
    // record 5, which delete then removes: four records and the fixed row give 5.
    const std::vector<Step> steps{
        {"scroll", [&] { mem->SetRecNo(4); }, 6, Indicator},
        {"edit", [&] { mem->Edit(); mem->FieldByName("name")->SetAsString("edited"); }, 6, "I"},
        {"post", [&] { mem->Post(); }, 6, Indicator},
        {"append", [&] { mem->Append(); }, 7, "*"},
        {"cancel", [&] { mem->Cancel(); }, 6, Indicator},
        {"delete", [&] { mem->Delete(); }, 5, Indicator},
        {"first", [&] { mem->First(); }, 5, Indicator},
    };
    for (const Step& s : steps) {
        s.Do();
        EXPECT_EQ(Grid->RowCount(), s.Rows) << s.What;
        EXPECT_EQ(Grid->FocusedRow(), mem->RecNo()) << s.What;
        EXPECT_EQ(Grid->Cells(0, mem->RecNo()), s.Indicator) << s.What;
        // Also holds between edit and post: the grid shows the field's pending text, not the
        // stored one.
        EXPECT_EQ(Grid->Cells(2, mem->RecNo()), mem->FieldByName("name")->AsString()) << s.What;
    }
    // Still in row 4, because the delete took the record after it.
    EXPECT_EQ(Grid->Cells(2, 4), "edited");
    EXPECT_EQ(Grid->FocusedRow(), 1);

    // Focusing a row in the grid moves the data set.
    Grid->SetFocusedRow(2);
    EXPECT_EQ(mem->RecNo(), 2);

    mem->Close();
    EXPECT_EQ(Grid->ColumnCount(), 1);
    EXPECT_EQ(Grid->RowCount(), 1);
    // Source and adapter stay bound while the data set is closed, so opening it is enough to bring
    // the columns back without another AssignGrid.
    mem->Open();
    EXPECT_EQ(Grid->ColumnCount(), 3);

    // A new data set in the same source; then no data set at all.
    TFDQuery* q = Query("select 1 as a, 2 as b, 3 as c");
    q->Open();
    AssignGrid(q);
    EXPECT_EQ(Grid->ColumnCount(), 4);
    EXPECT_EQ(Grid->RowCount(), 2);
    EXPECT_EQ(Grid->Cells(3, 1), "3");
    AssignGrid(nullptr);
    EXPECT_EQ(Grid->ColumnCount(), 1);
    EXPECT_EQ(Grid->RowCount(), 1);

    // The data source freed under the adapter, the adapter freed under the grid.
    AssignGrid(mem);
    // The adapter must drop its pointer when the source is destroyed, or its next access would go
    // to freed memory. The same holds below for the grid and its adapter.
    delete Source;
    Source = nullptr;
    EXPECT_EQ(Adapter->DataSource(), nullptr);
    EXPECT_EQ(Grid->RowCount(), 1);
    delete Adapter;
    Adapter = nullptr;
    EXPECT_EQ(Grid->Adapter(), nullptr);
    // Ten is the row count of a grid that was never sized. The adapter only covered it with its
    // own count.
    EXPECT_EQ(Grid->RowCount(), 10);  // back to its own cells
}

TEST_F(GridTest, InactiveAdapterOrDisabledSourceShowsNothing) {
    TFDMemTable* mem = People();
    // Sets the switches one by one instead of through AssignGrid, to show that records appear only
    // when the source is enabled and the adapter active.
    Source->SetDataSet(mem);
    Adapter->SetActive(true);
    EXPECT_EQ(Grid->RowCount(), 1);  // the source is still disabled
    Source->SetEnabled(true);
    EXPECT_EQ(Grid->RowCount(), 6);
    Adapter->SetActive(false);
    EXPECT_EQ(Grid->RowCount(), 1);
    // Columns the adapter created by itself go when it is deactivated; they do not linger for the
    // next data set.
    EXPECT_EQ(Adapter->Columns()->Count(), 0);
}

TEST_F(GridTest, ChosenColumnsShowTheirFieldsAndHeaders) {
    TFDMemTable* mem = People();
    // With automatic columns off, only those added here appear, so "id" gets none.
    Adapter->SetAutoCreateColumns(false);
    Adapter->Columns()->Add("name")->SetHeader("Name");
    // A column without a matching field keeps its place: its header falls back to the field name
    // and its cells stay empty.
    Adapter->Columns()->Add("missing");
    AssignGrid(mem);
    ASSERT_EQ(Grid->ColumnCount(), 3);
    EXPECT_EQ(Grid->Cells(1, 0), "Name");
    EXPECT_EQ(Grid->Cells(2, 0), "missing");
    EXPECT_EQ(Grid->Cells(1, 1), "person 1");
    EXPECT_EQ(Grid->Cells(2, 1), "");
    // While the adapter supplies the cells they cannot be written through the grid, not even where
    // a field exists.
    EXPECT_THROW(Grid->SetCells(1, 1, "x"), EInvalidOperation);
}

TEST_F(GridTest, MillionRowQueryOpensWithoutFetchingAndScrollsToItsEnd) {
    Conn->ExecSQL("CREATE TABLE big (id INTEGER PRIMARY KEY, v INT)");
    // The engine generates the rows itself, which spares a million single inserts. The ids count
    // up from 1, so row n holds 2n: row 1 shows 2 and row 1000000 shows 2000000.
    Conn->ExecSQL("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
                  "INSERT INTO big (v) SELECT x * 2 FROM c");
    TFDQuery* q = Query("select id, v from big order by id");
    q->Open();
    AssignGrid(q);
    Form->Show();
    // Lets the form appear first, since it is the visible rows that get fetched. Settle alone
    // could return before anything was asked for.
    Application->ProcessMessagesFor(20);
    Settle();
    EXPECT_EQ(Grid->RowCount(), 1000001);  // the engine's count, and the fixed row
    EXPECT_LT(Adapter->LoadedRowCount(), 1000);  // only what the first screen needed
    EXPECT_EQ(Grid->Cells(2, 1), "2");

    // The timer fires through the same message loop, so ticks are counted only if fetching gives
    // control back between slices.
    int ticks = 0;
    auto* timer = new TTimer(Form);
    timer->SetInterval(5);
    timer->OnTimer.Bind([&](TObject*) { ++ticks; });
    Grid->ScrollToRow(1000000);
    EXPECT_EQ(Grid->Cells(2, 1000000), "");  // arrives in slices
    int steps = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Does the work of Settle by hand in order to count the passes through the loop.
    while (Adapter->Fetching() && std::chrono::steady_clock::now() < limit) {
        Application->ProcessMessages();
        ++steps;
    }
    Application->ProcessMessagesFor(30);
    EXPECT_EQ(Grid->Cells(2, 1000000), "2000000");
    EXPECT_GT(steps, 10);  // many short steps of the loop, not one long one
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(q->RecNo(), 1);  // fetching for the view does not move the cursor
    Form->GetFormImage()->SaveToFile(TestOutputDir() + "/fncgrid-last-rows.png");
}

TEST_F(GridTest, AsynchronousQueryReassignsTheGridAroundItsOpen) {
    Conn->ExecSQL("CREATE TABLE t (k INT, s TEXT)");
    // Keys run from 0 to 299, so grid row 300, the last, holds "s299".
    for (int i = 0; i < 300; ++i) Conn->ExecSQL("INSERT INTO t VALUES (?, ?)", {int64_t(i), "s" + std::to_string(i)});
    TFDQuery* q = Query("select k, s from t order by k");
    // Open may now return before the result is there, so the grid has to be assigned again from
    // the events and not after the call.
    q->ResourceOptions()->CmdExecMode = amAsync;
    std::vector<int> columnsSeen;
    // Takes the old data set off the grid before the query starts; only the fixed column is left,
    // which records 1.
    q->BeforeOpen.Bind([&](TDataSet*) {
        AssignGrid(nullptr);
        columnsSeen.push_back(Grid->ColumnCount());
    });
    q->AfterOpen.Bind([&](TDataSet*) {
        AssignGrid(q);
        columnsSeen.push_back(Grid->ColumnCount());
    });
    // Gives the grid something to show, so that the handler before the open really has columns to
    // remove.
    AssignGrid(People());
    q->Open();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!q->Active() && std::chrono::steady_clock::now() < limit) Application->ProcessMessagesFor(5);
    Settle();
    // The exact list shows that each handler ran once and in order: cleared to 1 column, then the
    // fixed one plus k and s.
    EXPECT_EQ(columnsSeen, (std::vector<int>{1, 3}));
    EXPECT_EQ(Grid->RowCount(), 301);
    EXPECT_EQ(Grid->Cells(2, 300), "");  // not fetched until scrolled to
    Grid->ScrollToRow(300);
    Settle();
    EXPECT_EQ(Grid->Cells(2, 300), "s299");
}

TEST_F(GridTest, CellLayoutEventSetsTheFontOfEveryCellAndTheRowHeightFollows) {
    // Measured before the handler is bound, as the baseline for the larger font.
    const int plain = Grid->RowHeight();
    std::vector<TTMSFNCGridCellState> states;
    Grid->OnGetCellLayout.Bind([&](TObject*, int, int, TTMSFNCGridCellLayout* ALayout, TTMSFNCGridCellState AState) {
        ALayout->Font()->SetName("Consolas");
        ALayout->Font()->SetSize(12);
        states.push_back(AState);
    });
    AssignGrid(People());
    EXPECT_GT(Grid->RowHeight(), plain);
    // Asks for one cell's layout without painting, so the result comes from the handler alone.
    TTMSFNCGridCellLayout layout;
    Grid->GetCellLayout(2, 3, &layout);
    EXPECT_EQ(layout.Font()->Name(), "Consolas");
    EXPECT_EQ(layout.Font()->Size(), 12);

    auto* menu = new TPopupMenu(Form);
    Grid->SetPopupMenu(menu);
    EXPECT_EQ(Grid->PopupMenu(), menu);
    Form->Show();
    Application->ProcessMessagesFor(30);
    Form->GetFormImage()->SaveToFile(TestOutputDir() + "/fncgrid.png");
    // Painting must have passed both header and data cells through the handler.
    EXPECT_NE(std::find(states.begin(), states.end(), gcsFixed), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), gcsNormal), states.end());

    // A failing handler reaches the application's handling; painting goes on.
    std::string reported;
    Application->OnException.Bind([&](TObject*, const Exception& AException) { reported = AException.Message; });
    // Fails for row 2 only. If the exception left the painting code, the GetFormImage call below
    // would throw and end the test.
    Grid->OnGetCellLayout.Bind([](TObject*, int, int ARow, TTMSFNCGridCellLayout*, TTMSFNCGridCellState) {
        if (ARow == 2) throw EConvertError("bad layout");
    });
    Form->GetFormImage();
    // The handler refers to a local string, and the application outlives this test, so it must not
    // stay bound.
    Application->OnException.Clear();
    EXPECT_EQ(reported, "bad layout");
}

TEST_F(GridTest, OwnCellsWithoutAnAdapter) {
    Adapter->SetGrid(nullptr);
    EXPECT_EQ(Grid->Adapter(), nullptr);
    Grid->SetColumnCount(3);
    Grid->SetRowCount(4);
    Grid->SetCells(1, 0, "Header");
    Grid->SetCells(1, 2, "value");
    Grid->SetCells(0, 2, "2");
    EXPECT_EQ(Grid->Cells(1, 2), "value");
    Grid->SetColumnWidths(1, 150);
    EXPECT_EQ(Grid->ColumnWidths(1), 150);
    Grid->SetColumnCount(2);  // cells keep their places
    EXPECT_EQ(Grid->Cells(1, 2), "value");
    // Reading a column beyond the count gives an empty text, while writing to one throws, as the
    // next line expects.
    EXPECT_EQ(Grid->Cells(2, 2), "");
    EXPECT_THROW(Grid->SetCells(5, 1, "x"), EArgumentOutOfRangeException);
    // Sizes follow the grid: the last column takes what the others leave.
    Form->Show();
    Application->ProcessMessagesFor(20);
    // Columns 0 and 1 are all that is left. Together they may fall short of the client width by
    // less than 8 pixels but must not exceed it.
    const int used = Grid->ColumnWidths(0) + Grid->ColumnWidths(1);
    EXPECT_LE(used, Grid->ClientWidth());
    EXPECT_GT(used, Grid->ClientWidth() - 8);
}

TEST_F(GridTest, FreshInstancesHaveTheirDeclaredDefaults) {
    const std::vector<TClass> classes{TTMSFNCGrid::ClassInfo(), TTMSFNCGridDatabaseAdapter::ClassInfo(),
                                      TTMSFNCGridOptions::ClassInfo(), TTMSFNCGridMouseOptions::ClassInfo(),
                                      TTMSFNCGridColumnSizeOptions::ClassInfo(), TTMSFNCGridIOOptions::ClassInfo(),
                                      TTMSFNCGridCellLayout::ClassInfo()};
    for (TClass cls : classes) {
        std::unique_ptr<TObject> obj(cls->Create(Form));
        for (const TPropInfo* p : cls->Properties()) {
            // Form streaming leaves out properties that equal their declared default. If a new
            // object started with another value, that value would be lost on reading, so the two
            // must agree.
            if (!p->HasDefault || !p->IsReadable()) continue;
            const TValue v = p->Getter(obj.get());
            ASSERT_TRUE(std::holds_alternative<int64_t>(v)) << cls->Name << "." << p->Name;
            EXPECT_EQ(std::get<int64_t>(v), p->Default) << cls->Name << "." << p->Name;
        }
        // Released first, so that the object is deleted only once.
        if (auto* c = dynamic_cast<TComponent*>(obj.get())) {
            obj.release();
            delete c;
        }
    }
}

TEST_F(GridTest, FormTextWritesAndReadsTheGridTheAdapterAndTheirOptions) {
    // The names are what the text uses for references and what FindComponent looks for below.
    Grid->SetName("DataGrid");
    Adapter->SetName("GridAdapter");
    Source->SetName("GridSource");
    Grid->IOOptions()->SetDelimiter(';');
    const std::string text = WriteComponentToText(Form);
    EXPECT_NE(text.find("ColumnSizing = True"), std::string::npos) << text;
    EXPECT_NE(text.find("SyncWithGrid = True"), std::string::npos) << text;
    EXPECT_NE(text.find("Adapter = GridAdapter"), std::string::npos) << text;

    std::unique_ptr<TForm> again(TForm::CreateNew(nullptr));
    ReadComponentFromText(text, again.get());
    auto* grid = dynamic_cast<TTMSFNCGrid*>(again->FindComponent("DataGrid"));
    auto* adapter = dynamic_cast<TTMSFNCGridDatabaseAdapter*>(again->FindComponent("GridAdapter"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(adapter, nullptr);
    // Grid and adapter refer to each other by name in the text, so both directions must be
    // resolved, whichever is read first.
    EXPECT_EQ(grid->Adapter(), adapter);
    EXPECT_EQ(adapter->Grid(), grid);
    EXPECT_EQ(adapter->DataSource(), again->FindComponent("GridSource"));
    EXPECT_FALSE(adapter->Visible());
    EXPECT_TRUE(grid->Options()->Mouse()->ColumnSizing());
    EXPECT_EQ(grid->IOOptions()->Delimiter(), ';');
    // Writing the copy again must give the same text, which catches properties that no single
    // expectation here looks at.
    EXPECT_EQ(WriteComponentToText(again.get()), text);

    // The pack's settings persistence (what the FNC control tool saves and loads) keeps them too.
    const std::string settings = MakeTempDir("kivo-grid-settings") + "/grid.json";
    grid->SaveSettingsToFile(settings);
    // Moves both settings away from what was saved, so that only a working load can bring them
    // back.
    grid->Options()->Mouse()->SetColumnSizing(false);
    grid->IOOptions()->SetDelimiter(',');
    grid->LoadSettingsFromFile(settings);
    EXPECT_TRUE(grid->Options()->Mouse()->ColumnSizing());
    EXPECT_EQ(grid->IOOptions()->Delimiter(), ';');
}

}  // namespace
