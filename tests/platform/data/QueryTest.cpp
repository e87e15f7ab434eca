// The SQLite connection, queries in blocking mode, writing edits back, parameters, user functions,
// errors and metadata.
#include <gtest/gtest.h>

#include <memory>

#include "data/FDDataSet.h"
#include "data/SQLiteDb.h"
#include "rtl/DateUtils.h"

namespace {

// Exercises blocking queries against an in-memory SQLite database: connecting, field types,
// fetching, writing edits back, parameters, user functions, errors and catalog queries. SetUp only
// describes the connection; it opens when a statement first needs it. Tests create their tables
// through Conn, work through a TFDQuery and then often read the table again with Scalar, which
// bypasses the query's own records and so shows what really reached the database.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Owner = std::make_unique<TComponent>(nullptr);
        Conn = new TFDConnection(Owner.get());
        Conn->SetName("Conn");
        Conn->Params()->Add("DriverID=SQLite");
        Conn->Params()->Add("Database=:memory:");
        Conn->SetLoginPrompt(false);
    }
    TFDQuery* NewQuery(const std::string& ASQL) {
        auto* q = new TFDQuery(Owner.get());
        q->SetConnection(Conn);
        q->SQL()->SetText(ASQL);
        return q;
    }
    // Fits statements whose single value is an integer, such as count(*) or a sum of integers; for
    // another type std::get throws std::bad_variant_access.
    int64_t Scalar(const std::string& ASQL) { return std::get<int64_t>(Conn->ExecSQLScalar(ASQL)); }
    // Fills n with v equal to id, from 1 to ACount. The first SELECT of the recursion has no
    // condition, so even a count below 1 gives one row.
    void MakeNumbers(int ACount) {
        Conn->ExecSQL("CREATE TABLE n (id INTEGER PRIMARY KEY, v INT NOT NULL)");
        Conn->ExecSQL("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?1) "
                      "INSERT INTO n(v) SELECT x FROM c",
                      {int64_t(ACount)});
    }
    std::unique_ptr<TComponent> Owner;
    TFDConnection* Conn = nullptr;
};

TEST_F(QueryTest, ConnectionOpensOnceAndReportsRowsAffected) {
    int connects = 0;
    Conn->AfterConnect.Bind([&](TObject*) { ++connects; });
    EXPECT_EQ(Conn->DriverName(), "SQLite");
    EXPECT_FALSE(Conn->Connected());
    EXPECT_EQ(Conn->ExecSQL("CREATE TABLE t (a INT)"), 0);  // connects on first use
    EXPECT_TRUE(Conn->Connected());
    // Opening a connection that is already open does nothing, so AfterConnect has fired once in
    // all.
    Conn->Open();
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(Conn->ExecSQL("INSERT INTO t VALUES (1), (2), (3)"), 3);
    EXPECT_EQ(Conn->ExecSQL("CREATE INDEX ix ON t(a)"), 0);  // not the previous statement's count
    // Of 1, 2 and 3, two values are above 1.
    EXPECT_EQ(Conn->ExecSQL("UPDATE t SET a = a + 10 WHERE a > ?", {int64_t(1)}), 2);
    // The count covers the whole script: 3 rows deleted plus 1 inserted.
    EXPECT_EQ(Conn->ExecSQL("DELETE FROM t; INSERT INTO t VALUES (7)"), 4);

    auto* other = new TFDConnection(Owner.get());
    // Setting an unknown or empty driver name is accepted; the error comes on Open.
    other->SetDriverName("Oracle");
    EXPECT_THROW(other->Open(), EFDException);
    other->SetDriverName("");
    EXPECT_THROW(other->Open(), EFDException);
    EXPECT_FALSE(other->Connected());
}

TEST_F(QueryTest, EngineErrorsCarrySQLitesMessage) {
    // The first two fail while the statement is compiled, the third only when it runs; all must
    // arrive as the same exception type with the plain message.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"selec 1", "near \"selec\": syntax error"},
        {"select * from missing", "no such table: missing"},
        {"insert into t values (null)", "NOT NULL constraint failed: t.a"},
    };
    Conn->ExecSQL("CREATE TABLE t (a INT NOT NULL)");
    for (const auto& [sql, message] : cases) {
        try {
            Conn->ExecSQL(sql);
            // Non-fatal, so the remaining cases still run when one does not throw.
            ADD_FAILURE() << sql;
        } catch (const EFDDBEngineException& e) {
            EXPECT_EQ(e.Message, message);
            EXPECT_NE(e.ErrorCode, 0);
        }
    }
}

TEST_F(QueryTest, FieldsFollowTheDeclaredTypes) {
    Conn->ExecSQL("CREATE TABLE s (year INT NOT NULL, amount NUMERIC(10,2), name VARCHAR(30), ratio REAL, "
                  "at DATETIME, raw BLOB, note TEXT)");
    Conn->ExecSQL("INSERT INTO s VALUES (2018, 100, 'x', 0.5, '2021-03-04 10:30:00', x'00ff', 'n')");
    // The last three columns are expressions without a declared type, so their field classes can
    // come only from the values: 2018 * 2 = 4036 becomes a large integer, although year itself is
    // a plain one.
    TFDQuery* q = NewQuery("select s.*, year * 2 as twice, 1.5 as half, 'lit' as word from s");
    q->Open();
    struct Expect {
        const char* Name;
        const char* Class;
        const char* Text;
    };
    // A null Text leaves the display text unchecked; the date is compared by value further down.
    const std::vector<Expect> expected{
        {"year", "TIntegerField", "2018"},   {"amount", "TBCDField", "100"},     {"name", "TWideStringField", "x"},
        {"ratio", "TFloatField", "0.5"},     {"at", "TDateTimeField", nullptr},  {"raw", "TBlobField", "(BLOB)"},
        {"note", "TWideStringField", "n"},   {"twice", "TLargeintField", "4036"}, {"half", "TFloatField", "1.5"},
        {"word", "TWideStringField", "lit"},
    };
    // Fatal, because the loop uses the same index for the fields and for this list.
    ASSERT_EQ(q->FieldCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        TField* f = q->Fields()->Fields(static_cast<int>(i));
        EXPECT_EQ(f->FieldName(), expected[i].Name);
        EXPECT_EQ(f->ClassName(), expected[i].Class) << expected[i].Name;
        if (expected[i].Text) {
            EXPECT_EQ(f->DisplayText(), expected[i].Text) << expected[i].Name;
        }
    }
    auto* amount = dynamic_cast<TBCDField*>(q->FieldByName("amount"));
    EXPECT_EQ(amount->Precision(), 10);
    EXPECT_EQ(amount->Scale(), 2);
    EXPECT_TRUE(q->FieldByName("year")->Required());
    EXPECT_FALSE(q->FieldByName("name")->Required());
    EXPECT_EQ(q->FieldByName("name")->Size(), 30);
    EXPECT_EQ(q->FieldByName("at")->AsDateTime(), EncodeDateTime(2021, 3, 4, 10, 30, 0, 0));
    // The length is given because the first byte is zero and would end a C string; the expected
    // value has two bytes.
    EXPECT_EQ(q->FieldByName("raw")->AsString(), std::string("\x00\xff", 2));
}

TEST_F(QueryTest, LargeResultsAreFetchedOnDemand) {
    MakeNumbers(1000);
    TFDQuery* q = NewQuery("select id, v from n order by id");
    // Open fetches one set of 50 rows, and RecordCount reports what has been fetched so far, not
    // the size of the result.
    q->FetchOptions()->RowsetSize = 50;
    q->Open();
    EXPECT_EQ(q->RecordCount(), 50);
    EXPECT_FALSE(q->FetchComplete());
    // Jumping to record 120 fetches until that record is there and no further than needed, so the
    // count lies between 120 and 1000.
    q->SetRecNo(120);
    EXPECT_EQ(q->FieldByName("v")->AsInteger(), 120);
    EXPECT_GE(q->RecordCount(), 120);
    EXPECT_LT(q->RecordCount(), 1000);
    // Finding the last record requires fetching everything, after which the count is the true
    // total.
    q->Last();
    EXPECT_EQ(q->RecordCount(), 1000);
    EXPECT_EQ(q->FieldByName("v")->AsInteger(), 1000);

    q->Close();
    // With cmTotal the count is right from the start while the rows still arrive on demand; this
    // and the fetch mode below are changed while the query is closed.
    q->FetchOptions()->RecordCountMode = cmTotal;
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1000);  // counted by the engine, not by fetching
    EXPECT_FALSE(q->FetchComplete());

    q->Close();
    q->FetchOptions()->Mode = fmAll;
    q->Open();
    EXPECT_TRUE(q->FetchComplete());
}

TEST_F(QueryTest, EditsAreWrittenToTheBaseTable) {
    Conn->ExecSQL("CREATE TABLE sales (year INT NOT NULL, month INT NOT NULL, amount NUMERIC(10,2), "
                  "PRIMARY KEY (year, month))");
    Conn->ExecSQL("CREATE TABLE nokey (a INT, b TEXT)");
    // Two rows alike in every column, so a WHERE built from the column values could not tell them
    // apart.
    Conn->ExecSQL("INSERT INTO nokey VALUES (1, 'x'), (1, 'x'), (2, 'y')");
    TFDQuery* q = NewQuery("Select * from sales");
    q->Open();
    // Each append is posted straight to the table, as the count on the next line confirms.
    for (int m = 1; m <= 3; ++m) q->AppendRecord({int64_t(2019), int64_t(m), m * 125.0});
    EXPECT_EQ(Scalar("select count(*) from sales"), 3);
    q->First();
    q->Edit();
    q->FieldByName("amount")->SetAsFloat(99.99);
    q->Post();
    EXPECT_EQ(std::get<double>(Conn->ExecSQLScalar("select amount from sales where month = 1")), 99.99);
    // The query holds months 1 to 3, so this deletes month 3 and leaves two rows.
    q->Last();
    q->Delete();
    EXPECT_EQ(Scalar("select count(*) from sales"), 2);
    q->Append();
    q->FieldByName("year")->SetAsInteger(2019);
    q->FieldByName("month")->SetAsInteger(1);  // duplicate key: the database refuses it
    EXPECT_THROW(q->Post(), EFDDBEngineException);
    // The refused record stays in insert state and has to be cancelled before going on.
    EXPECT_EQ(q->State(), dsInsert);
    q->Cancel();

    // Without a primary key one row of two identical ones is changed, through its rowid.
    TFDQuery* nk = NewQuery("select a, b from nokey");
    nk->Open();
    nk->Edit();
    nk->FieldByName("b")->SetAsString("z");
    nk->Post();
    // Exactly one: the edit must not reach the identical twin.
    EXPECT_EQ(Scalar("select count(*) from nokey where b = 'z'"), 1);

    // A join does not say which table an edit belongs to.
    TFDQuery* join = NewQuery("select s.year, k.b from sales s, nokey k");
    join->Open();
    EXPECT_FALSE(join->CanModify());
    EXPECT_THROW(join->Edit(), EDatabaseError);

    // The row id of an INTEGER PRIMARY KEY comes back after the insert.
    Conn->ExecSQL("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)");
    TFDQuery* items = NewQuery("select id, name from items");
    items->Open();
    // The id is left empty on purpose, for SQLite to assign.
    items->Append();
    items->FieldByName("name")->SetAsString("first");
    items->Post();
    EXPECT_EQ(items->FieldByName("id")->AsInteger(), 1);
}

TEST_F(QueryTest, ParametersAreBoundNeverSpliced) {
    Conn->ExecSQL("CREATE TABLE t (name TEXT, n INT)");
    Conn->ExecSQL("INSERT INTO t VALUES ('a', 1), ('b', 2), ('c', 3)");
    // Only :Min is a parameter. :skip is inside a string and :comment inside a comment, which the
    // line break ends, so that the ORDER BY still counts.
    TFDQuery* q = NewQuery("select name from t where n >= :Min and name <> ':skip' -- :comment\n order by n");
    ASSERT_EQ(q->Params()->Count(), 1);
    // Written :Min in the SQL and found as min: parameter names ignore case.
    q->ParamByName("min")->SetAsInteger(2);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 2);
    q->Close();

    TFDQuery* byName = NewQuery("select count(*) as c from t where name = :Name");
    // Spliced into the text, this would make the condition true for all three rows; bound, it is
    // just a name that no row has, so the count is 0.
    byName->ParamByName("Name")->SetAsString("x' OR '1'='1");
    byName->Open();
    EXPECT_EQ(byName->FieldByName("c")->AsInteger(), 0);
    EXPECT_THROW(byName->ParamByName("Other"), EFDException);
    // Quoted strings, bracketed names, double-quoted names and the double colon are skipped, and
    // :d and :D count as one parameter.
    EXPECT_EQ(ScanParamNames("select ':a', [:b], \":c\", :d, :D, a::int"), (std::vector<std::string>{"d"}));
}

TEST_F(QueryTest, OpenOrExecuteTellsResultSetsFromCommands) {
    Conn->ExecSQL("CREATE TABLE t (a INT)");
    TFDQuery* q = NewQuery("select 1, 2, 3");
    EXPECT_TRUE(q->OpenOrExecute());
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->FieldCount(), 3);
    EXPECT_EQ(q->Fields()->Fields(2)->AsInteger(), 3);

    q->SQL()->SetText("insert into t values (1), (2)");
    EXPECT_FALSE(q->Active());  // new text closes the query
    EXPECT_FALSE(q->OpenOrExecute());
    EXPECT_EQ(q->RowsAffected(), 2);

    q->SQL()->SetText("insert into t values (3); update t set a = a * 10;");
    EXPECT_FALSE(q->OpenOrExecute());
    // One row inserted plus three updated. The values 1, 2 and 3 times 10 add up to 60.
    EXPECT_EQ(q->RowsAffected(), 4);
    EXPECT_EQ(Scalar("select sum(a) from t"), 60);

    q->SQL()->SetText("update t set a = 0");
    // Open insists on a result set; a plain command raises an exception and the query stays
    // inactive.
    EXPECT_THROW(q->Open(), EFDException);
    EXPECT_FALSE(q->Active());
}

TEST_F(QueryTest, ErrorEventSeesTheExceptionAndMayReplaceOrClearIt) {
    TFDQuery* q = NewQuery("selec 1");
    std::string seen;
    // The handler gets the shared pointer by reference, so it can look, replace or reset. This one
    // only looks, and the original exception reaches the caller.
    q->OnError.Bind([&](TObject*, TObject*, std::shared_ptr<Exception>& AException) {
        seen = std::string(AException->ClassName()) + ": " + AException->Message;
    });
    try {
        q->Open();
        FAIL();
    } catch (const EFDDBEngineException& e) {
        EXPECT_EQ(e.Message, "near \"selec\": syntax error");
    }
    EXPECT_EQ(seen, "EFDDBEngineException: near \"selec\": syntax error");

    // Resetting the pointer means that the error is dealt with: nothing is thrown. Each Bind here
    // takes the place of the previous handler.
    q->OnError.Bind([](TObject*, TObject*, std::shared_ptr<Exception>& AException) { AException.reset(); });
    EXPECT_NO_THROW(q->ExecSQL());
    q->OnError.Bind([](TObject*, TObject*, std::shared_ptr<Exception>& AException) {
        AException = std::make_shared<EFDException>("replaced");
    });
    try {
        q->OpenOrExecute();
        FAIL();
    } catch (const EFDException& e) {
        EXPECT_EQ(e.Message, "replaced");
    }
}

TEST_F(QueryTest, UserFunctionsRunInsideSQLite) {
    auto* link = new TFDPhysSQLiteDriverLink(Owner.get());
    auto* f = new TFDSQLiteFunction(Owner.get());
    f->SetDriverLink(link);
    f->SetFunctionName("XmY");
    f->SetArgumentsCount(2);
    f->OnCalculate.Bind([](TSQLiteFunctionInstance*, TSQLiteInputs* AIn, TSQLiteOutput* AOut, TObject*&) {
        // Thrown inside an SQLite callback, the exception ends the statement and reaches the
        // caller as an engine exception with the same message.
        if (AIn->Inputs(1).AsInteger() == 0) throw EFDException("Y must not be zero");
        AOut->SetAsInteger(AIn->Inputs(0).AsInt64() * AIn->Inputs(1).AsInt64());
    });
    Conn->Open();
    f->SetActive(true);  // registered with a connection that is already open
    EXPECT_EQ(Scalar("select XmY(3, 7)"), 21);
    // 3000000000 * 3 is far beyond 32 bits, so the arguments and the result must pass through in
    // 64 bits.
    EXPECT_EQ(Scalar("select XmY(3000000000, 3)"), 9000000000);
    try {
        Conn->ExecSQLScalar("select XmY(1, 0)");
        FAIL();
    } catch (const EFDDBEngineException& e) {
        EXPECT_EQ(e.Message, "Y must not be zero");
    }
    // Deactivating removes the function from the open connection too, so the same call now fails.
    f->SetActive(false);
    EXPECT_THROW(Conn->ExecSQLScalar("select XmY(3, 7)"), EFDDBEngineException);
    f->SetActive(true);
    Conn->Close();
    Conn->Open();  // and with connections opened later
    EXPECT_EQ(Scalar("select XmY(2, 2)"), 4);
    // Deleting the component must unregister the function; otherwise SQLite could still call a
    // handler that is gone.
    delete f;
    EXPECT_THROW(Conn->ExecSQLScalar("select XmY(3, 7)"), EFDDBEngineException);
}

TEST_F(QueryTest, MetadataReadsTheCatalog) {
    // The space in the table name and the quoted column name check that the catalog queries cope
    // with names that need quoting.
    Conn->ExecSQL("CREATE TABLE [Odd Name] (\"first col\" VARCHAR(12) NOT NULL, amount NUMERIC(8,3), flag BOOLEAN)");
    Conn->ExecSQL("CREATE UNIQUE INDEX [odd ix] ON [Odd Name] (amount DESC, \"first col\") WHERE flag = 1");
    Conn->ExecSQL("CREATE TEMP TABLE scratch (x INT)");
    Conn->ExecSQL("CREATE VIEW v AS SELECT amount FROM [Odd Name]");
    auto* mi = new TFDMetaInfoQuery(Owner.get());
    mi->SetConnection(Conn);
    mi->SetMetaInfoKind(mkTables);
    mi->Open();
    std::vector<std::string> tables;
    for (; !mi->Eof(); mi->Next())
        tables.push_back(mi->FieldByName("TABLE_NAME")->AsString() + ":" + mi->FieldByName("TABLE_TYPE")->AsString() +
                         ":" + mi->FieldByName("CATALOG_NAME")->AsString());
    EXPECT_EQ(tables, (std::vector<std::string>{"Odd Name:1:main", "v:2:main"}));  // no temp, no system tables
    mi->Close();
    mi->TableKinds.Include(tkTempTable);
    // The pattern is in capitals while the table is called scratch, so the match ignores case.
    mi->Wildcard = "SCR%";
    mi->Open();
    EXPECT_EQ(mi->RecordCount(), 1);
    EXPECT_EQ(mi->FieldByName("TABLE_TYPE")->AsInteger(), tkTempTable);

    mi->SetMetaInfoKind(mkTableFields);
    // The wildcard from the table list is still set, yet all three columns come back: it does not
    // filter the fields.
    mi->CatalogName = "main";
    mi->ObjectName = "Odd Name";
    mi->Open();
    ASSERT_EQ(mi->RecordCount(), 3);
    EXPECT_EQ(mi->FieldByName("COLUMN_NAME")->AsString(), "first col");
    EXPECT_EQ(mi->FieldByName("COLUMN_DATATYPE")->AsInteger(), dtWideString);
    EXPECT_EQ(mi->FieldByName("COLUMN_LENGTH")->AsInteger(), 12);
    mi->Next();
    // Column positions count from 1.
    EXPECT_EQ(mi->FieldByName("COLUMN_POSITION")->AsInteger(), 2);
    EXPECT_EQ(mi->FieldByName("COLUMN_TYPENAME")->AsString(), "NUMERIC(8,3)");
    EXPECT_EQ(mi->FieldByName("COLUMN_PRECISION")->AsInteger(), 8);
    EXPECT_EQ(mi->FieldByName("COLUMN_SCALE")->AsInteger(), 3);
    EXPECT_EQ(DataTypeName(TFDDataType(mi->FieldByName("COLUMN_DATATYPE")->AsInteger())), "dtBCD");

    mi->SetMetaInfoKind(mkIndexes);
    mi->Open();
    ASSERT_EQ(mi->RecordCount(), 1);
    EXPECT_EQ(mi->FieldByName("INDEX_NAME")->AsString(), "odd ix");
    EXPECT_EQ(mi->FieldByName("INDEX_TYPE")->AsInteger(), ikUnique);
    // The index came from CREATE INDEX and not from a table constraint, so there is no constraint
    // to name.
    EXPECT_TRUE(mi->FieldByName("CONSTRAINT_NAME")->IsNull());

    mi->SetMetaInfoKind(mkIndexFields);
    // For index fields the table goes into BaseObjectName and the index into ObjectName; for the
    // fields of a table, above, ObjectName was the table.
    mi->BaseObjectName = "Odd Name";
    mi->ObjectName = "odd ix";
    mi->Open();
    ASSERT_EQ(mi->RecordCount(), 2);
    EXPECT_EQ(mi->FieldByName("COLUMN_NAME")->AsString(), "amount");
    // Rows follow the order of the columns in the index, not in the table: amount comes first, and
    // its DESC shows up as D. The filter is the text after WHERE.
    EXPECT_EQ(mi->FieldByName("SORT_ORDER")->AsString(), "D");
    EXPECT_EQ(mi->FieldByName("FILTER")->AsString(), "flag = 1");
    mi->Next();
    EXPECT_EQ(mi->FieldByName("COLUMN_NAME")->AsString(), "first col");
    EXPECT_EQ(mi->FieldByName("COLUMN_POSITION")->AsInteger(), 2);
    // Catalog results are for reading only.
    EXPECT_FALSE(mi->CanModify());
}

}  // namespace
