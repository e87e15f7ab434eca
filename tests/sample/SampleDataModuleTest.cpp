// The sample's own data module, built from its form text: the in-memory sales database, the XmY
// function, the memory table copied from a query, the client data set filled after opening, and the
// catalog of it all, read through the platform's queries and checked against SQLite's own answers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

#include "data/DBClient.h"
#include "data/FDDataSet.h"
#include "data/SQLiteDb.h"
#include "dmKivoVCLU.h"

namespace {

// Builds a new data module for each test and compares what its components return with literal
// values, with results recomputed in C++, or with the same SQL run through the C API. SetUp
// creates the module and finds the connection in it, and each helper works on that connection, so
// they can be used only after SetUp has succeeded. The first test checks components and their
// rows, the second the results of the views, the third the catalog as nested metadata queries
// report it.
class SampleDataModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Module = new TdmKIVO(nullptr);
        // The new expression runs just the constructor; this second step is called by hand and
        // comes before any component is looked up.
        Module->AfterConstruction();
        Conn = Get<TFDConnection>("FDConnection");
        // A fatal failure here makes the framework skip the test body, so the tests use Conn
        // without checking it. TearDown still runs and frees the module.
        ASSERT_NE(Conn, nullptr);
    }
    template <class T>
    T* Get(const char* AName) const {
        // The cast gives null for a component of another class, so a null result does not prove
        // that the name is missing.
        return dynamic_cast<T*>(Module->FindComponent(AName));
    }
    // Conn is only borrowed from the module and is not deleted separately.
    void TearDown() override { delete Module; }

    // Rows of a query as text lines "a|b|c", each value as the field shows it.
    std::vector<std::string> Rows(const std::string& ASQL) {
        TFDQuery q(nullptr);
        q.SetConnection(Conn);
        q.Open(ASQL);
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next()) {
            std::string line;
            // The separator depends on the text gathered so far, so the first column has to be
            // non-empty for the later parts to keep their positions after a split.
            for (TField* f : *q.Fields()) line += (line.empty() ? "" : "|") + f->AsString();
            rows.push_back(line);
        }
        return rows;
    }
    // Numeric rows read through a query, and the same read with the bare C API on the same database.
    std::vector<std::vector<double>> Numbers(const std::string& ASQL) {
        TFDQuery q(nullptr);
        q.SetConnection(Conn);
        q.Open(ASQL);
        std::vector<std::vector<double>> rows;
        for (; !q.Eof(); q.Next()) {
            rows.emplace_back();
            for (TField* f : *q.Fields()) rows.back().push_back(f->AsFloat());
        }
        return rows;
    }
    std::vector<std::vector<double>> BareNumbers(const std::string& ASQL) {
        // Takes the handle of the module's own connection. An in-memory SQLite database belongs to
        // the connection that opened it, and so do functions registered in C++; a second
        // connection would see neither.
        TSQLiteDb& db = Conn->Db();
        // Declared before the statement and therefore destroyed after it, so the lock object
        // outlives every use of the statement, its clean-up included.
        auto lock = db.Lock();
        TSQLiteStmt stmt(db, ASQL);
        std::vector<std::vector<double>> rows;
        while (stmt.Step()) {
            rows.emplace_back();
            for (int i = 0; i < stmt.ColumnCount(); ++i) rows.back().push_back(sqlite3_column_double(stmt.Handle(), i));
        }
        return rows;
    }

    TdmKIVO* Module = nullptr;
    TFDConnection* Conn = nullptr;
};

TEST_F(SampleDataModuleTest, BuildsTheSalesDatabaseFromItsFormText) {
    EXPECT_TRUE(Conn->Connected());
    EXPECT_EQ(Conn->DriverName(), "SQLite");
    EXPECT_FALSE(Conn->LoginPrompt());
    // std::get throws when the scalar holds another type, so this checks for a 64-bit integer as
    // well as for the value.
    EXPECT_EQ(std::get<int64_t>(Conn->ExecSQLScalar("select count(*) from SalesInfo")), 36);
    EXPECT_EQ(std::get<int64_t>(Conn->ExecSQLScalar("select XmY(3, 7)")), 21);

    auto* sales = Get<TFDQuery>("FDQuerySales");
    EXPECT_FALSE(sales->Active());  // never opened by the module
    sales->Open();
    // Going to the last row makes the query fetch the whole result, so the count does not depend
    // on how many rows Open brought in.
    sales->Last();
    EXPECT_EQ(sales->RecordCount(), 36);

    auto* mem = Get<TFDMemTable>("FDMemTable");
    EXPECT_EQ(mem->FetchOptions()->Mode, fmAll);
    EXPECT_TRUE(mem->ResourceOptions()->SilentMode);
    EXPECT_FALSE(mem->UpdateOptions()->CheckRequired);
    EXPECT_TRUE(mem->UpdateOptions()->AutoCommitUpdates);
    EXPECT_EQ(mem->RecordCount(), 24);
    std::map<int, int> years;
    // A missing year starts at 0 in the map. Comparing whole maps also rejects any third year,
    // which the total of 24 alone would not.
    for (mem->First(); !mem->Eof(); mem->Next()) ++years[mem->FieldByName("Year")->AsInteger()];
    EXPECT_EQ(years, (std::map<int, int>{{2018, 12}, {2019, 12}}));
    TField* amount = mem->FieldByName("Amount");
    EXPECT_EQ(amount, Module->FindComponent("FDMemTableAmount"));  // the persistent field, owned by the module
    EXPECT_EQ(amount->Owner(), Module);
    EXPECT_EQ(amount->GetParentComponent(), mem);
    // Precision 10 with size 2 agrees with the NUMERIC(10,2) that the catalog test expects for the
    // amount column.
    EXPECT_EQ(dynamic_cast<TBCDField*>(amount)->Precision(), 10);
    EXPECT_EQ(amount->Size(), 2);

    auto* cds = Get<TClientDataSet>("ClientDataSetSalesInfo");
    EXPECT_EQ(cds->RecordCount(), 12);
    for (cds->First(); !cds->Eof(); cds->Next()) {
        EXPECT_EQ(cds->FieldByName("Year")->AsInteger(), 2021);
        // Month 1 gives 175 and month 12 gives 2100. These whole numbers are exact as doubles, so
        // plain equality is enough.
        EXPECT_EQ(cds->FieldByName("Amount")->AsFloat(), cds->FieldByName("Month")->AsInteger() * 175.0);
    }
}

TEST_F(SampleDataModuleTest, ViewsReturnWhatSQLiteComputes) {
    std::vector<std::string> quiz;
    // The first line is "1|3|7" and the last "12|36|84".
    for (int m = 1; m <= 12; ++m) quiz.push_back(IntToStr(m) + "|" + IntToStr(3 * m) + "|" + IntToStr(7 * m));
    EXPECT_EQ(Rows("select * from Multiply_Quiz order by Multiplier"), quiz);

    // Running total: each row carries the sum of all amounts of its month and the months before.
    std::map<int, double> monthTotal;
    for (const auto& r : Rows("select month, amount from SalesInfo")) {
        const auto parts = SplitString(r, '|');
        // Adds up the same month of different years, because the view accumulates by month number
        // and not by date.
        monthTotal[std::stoi(parts[0])] += std::stod(parts[1]);
    }
    const auto running = Rows("select * from [Sales running total]");
    ASSERT_EQ(running.size(), 36u);
    for (const auto& r : running) {
        const auto parts = SplitString(r, '|');
        double expected = 0;
        // For a row of month 2 this adds the totals of months 1 and 2, so rows of the same month
        // in different years expect the same value.
        for (const auto& [month, total] : monthTotal)
            if (month <= std::stoi(parts[0])) expected += total;
        EXPECT_DOUBLE_EQ(std::stod(parts[2]), expected) << r;
    }
    // Both sides run the same SQL on the same connection, so exact equality is asked for, row
    // order included.
    EXPECT_EQ(Numbers("select * from [Sales running total]"), BareNumbers("select * from [Sales running total]"));
    const auto moving = Numbers("select * from Sales_moving_average");
    ASSERT_EQ(moving.size(), 36u);
    EXPECT_EQ(moving, BareNumbers("select * from Sales_moving_average"));
    // Each average is that of the row's amount and its neighbours in month order.
    for (size_t i = 0; i < moving.size(); ++i) {
        // The window is cut at both ends: row 0 averages rows 0 and 1, row 35 averages rows 34 and
        // 35, and the others average three. Column 1 is the amount and column 2 the view's
        // average.
        const size_t from = i == 0 ? 0 : i - 1, to = std::min(i + 1, moving.size() - 1);
        double sum = 0;
        for (size_t j = from; j <= to; ++j) sum += moving[j][1];
        EXPECT_DOUBLE_EQ(moving[i][2], sum / static_cast<double>(to - from + 1)) << i;
    }
}

TEST_F(SampleDataModuleTest, MetadataListsTablesViewsColumnsAndThePrimaryKey) {
    // Walks the catalog the way the database browser does and writes down what it finds.
    std::vector<std::string> found;
    // Owns each query the lambda below creates, so they stay open side by side in the nested loops
    // and are freed together when the test ends, before TearDown deletes the connection.
    TComponent owner(nullptr);
    const auto meta = [&](TFDPhysMetaInfoKind AKind) {
        auto* q = new TFDMetaInfoQuery(&owner);
        q->SetConnection(Conn);
        q->SetMetaInfoKind(AKind);
        return q;
    };
    TFDMetaInfoQuery* tables = meta(mkTables);
    tables->Open();
    for (; !tables->Eof(); tables->Next()) {
        const std::string catalog = tables->FieldByName("CATALOG_NAME")->AsString();
        const std::string name = tables->FieldByName("TABLE_NAME")->AsString();
        found.push_back(name + " type=" + tables->FieldByName("TABLE_TYPE")->AsString());
        TFDMetaInfoQuery* cols = meta(mkTableFields);
        cols->CatalogName = catalog;
        cols->SchemaName = tables->FieldByName("SCHEMA_NAME")->AsString();
        cols->ObjectName = name;
        cols->Open();
        // A column reads like "(1)Multiplier:dtInt32:INT". SQLite has no declared type for a
        // computed view column, so its type name is empty and the entry ends in a colon, as in
        // "(2)Fives:dtUnknown:".
        std::string line = "  columns:";
        for (; !cols->Eof(); cols->Next())
            line += " (" + cols->FieldByName("COLUMN_POSITION")->AsString() + ")" + cols->FieldByName("COLUMN_NAME")->AsString() +
                    ":" + DataTypeName(TFDDataType(cols->FieldByName("COLUMN_DATATYPE")->AsInteger())) + ":" +
                    cols->FieldByName("COLUMN_TYPENAME")->AsString();
        found.push_back(line);
        TFDMetaInfoQuery* indexes = meta(mkIndexes);
        indexes->CatalogName = catalog;
        indexes->ObjectName = name;
        indexes->Open();
        // A table or view without an index adds no line; in the expected list only SalesInfo has
        // one.
        for (; !indexes->Eof(); indexes->Next()) {
            const std::string index = indexes->FieldByName("INDEX_NAME")->AsString();
            std::string idx = "  index " + index + " type=" + indexes->FieldByName("INDEX_TYPE")->AsString() +
                              " constraint=" + indexes->FieldByName("CONSTRAINT_NAME")->AsString() + ":";
            TFDMetaInfoQuery* fields = meta(mkIndexFields);
            fields->CatalogName = catalog;
            // For index fields the table goes into BaseObjectName and the index into ObjectName,
            // whereas the two queries above take the table as ObjectName.
            fields->BaseObjectName = name;
            fields->ObjectName = index;
            fields->Open();
            for (; !fields->Eof(); fields->Next())
                idx += " " + fields->FieldByName("COLUMN_POSITION")->AsString() + "." +
                       fields->FieldByName("COLUMN_NAME")->AsString() + " " + fields->FieldByName("SORT_ORDER")->AsString();
            found.push_back(idx);
        }
    }
    // The comparison is exact, so a new table, view or column in the module has to be added here
    // at its place. Names are ordered without regard to case: "Sales_moving_average" precedes
    // "SalesInfo" because the underscore sorts before a small i, though after a capital I.
    const std::vector<std::string> expected{
        "Multiply_Fives type=2",
        "  columns: (1)Multiplier:dtInt32:INT (2)Fives:dtUnknown:",
        "Multiply_Fours type=2",
        "  columns: (1)Multiplier:dtInt32:INT (2)Fours:dtUnknown:",
        "Multiply_Limit type=1",
        "  columns: (1)Multiplier:dtInt32:INT",
        "Multiply_Quiz type=2",
        "  columns: (1)Multiplier:dtInt32:INT (2)Threes:dtUnknown: (3)Sevens:dtUnknown:",
        "Multiply_Sevens type=2",
        "  columns: (1)Multiplier:dtInt32:INT (2)Sevens:dtUnknown:",
        "Multiply_Sixes type=2",
        "  columns: (1)Multiplier:dtInt32:INT (2)Sixes:dtUnknown:",
        "Multiply_Threes type=2",
        "  columns: (1)Multiplier:dtInt32:INT (2)Threes:dtUnknown:",
        "Multiply_Twos type=2",
        "  columns: (1)Multiplier:dtInt32:INT (2)Twos:dtUnknown:",
        "Sales running total type=2",
        "  columns: (1)month:dtInt32:INT (2)amount:dtBCD:NUMERIC(10,2) (3)RunningTotal:dtUnknown:",
        "Sales_moving_average type=2",
        "  columns: (1)month:dtInt32:INT (2)amount:dtBCD:NUMERIC(10,2) (3)SalesMovingAverage:dtUnknown:",
        "SalesInfo type=1",
        "  columns: (1)year:dtInt32:INT (2)month:dtInt32:INT (3)amount:dtBCD:NUMERIC(10,2)",
        "  index sqlite_autoindex_SalesInfo_1 type=2 constraint=sqlite_autoindex_SalesInfo_1: 1.year A 2.month A",
    };
    EXPECT_EQ(found, expected);
}

}  // namespace
