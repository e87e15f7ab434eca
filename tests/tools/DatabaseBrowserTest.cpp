// The database browser and its metadata model on the sales database: tables and views with their
// columns, indexes and index columns (names with blanks included), the mark-up of columns and
// tables, the select statement, reloads that see changes, and failures that keep the last tree.
#include "DataToolsFixture.h"

namespace tools_test {
namespace {

// Opens the browser on a named connection and turns levels of its tree into lists of texts, so
// that one comparison checks captions, number and order together.
class DatabaseBrowserTest : public DataToolsFixture {
protected:
    TNVKIVOToolInstTFDConnBrowse* OpenBrowser(const char* AConnection) {
        // The repository is built on the first call only, so a component a test adds must exist
        // before it.
        if (!Repository) BuildInspector();
        return OpenTool<TNVKIVOToolInstTFDConnBrowse>(Get<TComponent>(AConnection));
    }
    // Takes the first column of the direct children only; deeper levels need a call of their own.
    static std::vector<std::string> Texts(TTMSFNCTreeViewNode* ANode) {
        std::vector<std::string> texts;
        for (int i = 0; i < ANode->GetChildCount(); ++i) texts.push_back(ANode->Nodes()->Items(i)->Text(0));
        return texts;
    }
    static std::vector<std::string> TopTexts(TTMSFNCTreeView* ATree) {
        std::vector<std::string> texts;
        for (int i = 0; i < ATree->Nodes()->Count(); ++i) texts.push_back(ATree->Nodes()->Items(i)->Text(0));
        return texts;
    }
    // Matches the whole caption, counts included, so looking up "Indexes (1)" also checks the
    // number. ANode is not tested for null, so in nested calls the inner one must succeed.
    static TTMSFNCTreeViewNode* Child(TTMSFNCTreeViewNode* ANode, const std::string& AText) {
        for (int i = 0; i < ANode->GetChildCount(); ++i)
            if (ANode->Nodes()->Items(i)->Text(0) == AText) return ANode->Nodes()->Items(i);
        return nullptr;
    }
    // The pointer is borrowed from the list, which keeps ownership; it must not outlive the entry.
    static const TNVDBTableMetaInfo* Find(const TNVDBTableList& AList, const std::string& AName) {
        for (const auto& table : AList)
            if (table->TableName() == AName) return table.get();
        return nullptr;
    }
};

TEST_F(DatabaseBrowserTest, ReadsTablesViewsColumnsAndIndexes) {
    TNVKIVOToolInstTFDConnBrowse* browser = OpenBrowser("FDConnection");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->DisplayName(), "DB Browser");
    EXPECT_NE(browser->ToolBar()->ButtonByName("Reload"), nullptr);
    EXPECT_EQ(browser->ToolBar()->HelpButton(), nullptr);
    const TNVDBMetaInfoSession& mi = *browser->MetaInfo();
    std::vector<std::string> tables, views;
    // Name and type are joined, so the comparison below also proves that no view has slipped in
    // among the tables.
    for (const auto& t : mi.Tables()) tables.push_back(t->TableName() + ":" + t->TableType);
    for (const auto& v : mi.Views()) views.push_back(v->TableName());
    EXPECT_EQ(tables, (std::vector<std::string>{"Multiply_Limit:Table", "Order Lines:Table", "SalesInfo:Table"}));
    EXPECT_EQ(views.size(), 9u);
    EXPECT_NE(std::find(views.begin(), views.end(), "Sales running total"), views.end());

    const TNVDBTableMetaInfo* sales = Find(mi.Tables(), "SalesInfo");
    ASSERT_NE(sales, nullptr);
    ASSERT_EQ(sales->TableColumns.size(), 3u);
    // The vector counts from 0 and ColumnPosition from 1, so element 2 is column 3.
    const TNVDBTableColumn& amount = *sales->TableColumns[2];
    EXPECT_EQ(amount.ColumnName, "amount");
    EXPECT_EQ(amount.ColumnPosition, 3);
    // The declared type is kept as text and also split: NUMERIC(10,2) gives precision 10 and scale
    // 2.
    EXPECT_EQ(amount.ColumnTypeName, "NUMERIC(10,2)");
    EXPECT_EQ(amount.ColumnDataType, "dtBCD");
    EXPECT_EQ(amount.ColumnPrecision, 10);
    EXPECT_EQ(amount.ColumnScale, 2);
    EXPECT_EQ(amount.TableName(), "SalesInfo");
    EXPECT_EQ(amount.CataLog(), sales->CataLog());
    // The blanks inside and after the tags belong to the expected text; the tree test relies on
    // the same form.
    EXPECT_EQ(sales->TableColumns[0]->ColumnDisplayHtml(),
              "(1) <FONT color=\"#000080\">year </FONT> <FONT color=\"#FF0000\">INT</FONT> ");
    EXPECT_EQ(sales->TableDisplayHtml(), "<FONT  size=\"14\" color=\"#003399\">SalesInfo</FONT>   <B>3</B>");
    EXPECT_EQ(sales->GenerateSelectStatement(), "select year, month, amount from SalesInfo");

    const TNVDBTableMetaInfo* lines = Find(mi.Tables(), "Order Lines");
    ASSERT_NE(lines, nullptr);
    // Only names that need it are quoted: the two with blanks are, Note is not.
    EXPECT_EQ(lines->GenerateSelectStatement(), "select \"Line No\", \"Unit Price\", Note from \"Order Lines\"");
    const TNVDBTableIndex* byPrice = nullptr;
    // Searches by name, so the test does not depend on the order in which indexes are listed.
    for (const auto& index : lines->Indexes)
        if (index->IndexName == "idx Unit Price") byPrice = index.get();
    ASSERT_NE(byPrice, nullptr);
    ASSERT_EQ(byPrice->IndexColumns.size(), 2u);
    EXPECT_EQ(byPrice->IndexColumns[0]->ColumnName, "Unit Price");
    // "D" comes from the DESC in the fixture's CREATE INDEX.
    EXPECT_EQ(byPrice->IndexColumns[0]->SortOrder, "D");
    EXPECT_EQ(byPrice->IndexColumns[1]->ColumnName, "Note");
    // The position counts within the index: Note is the third column of the table but the second
    // here.
    EXPECT_EQ(byPrice->IndexColumns[1]->ColumnPosition, 2);
    EXPECT_TRUE(Find(mi.Tables(), "Multiply_Limit")->Indexes.empty());
}

TEST_F(DatabaseBrowserTest, TheTreeShowsTheModel) {
    TNVKIVOToolInstTFDConnBrowse* browser = OpenBrowser("FDConnection");
    TTMSFNCTreeView* tree = browser->TreeView();
    ASSERT_EQ(tree->Columns()->Count(), 1);
    EXPECT_EQ(tree->Columns()->Items(0)->Text(), "DB Object");
    EXPECT_EQ(TopTexts(tree), (std::vector<std::string>{"Tables", "Views"}));
    TTMSFNCTreeViewNode* tables = tree->Nodes()->Items(0);
    EXPECT_EQ(Texts(tables), (std::vector<std::string>{"Multiply_Limit", "Order Lines", "SalesInfo"}));

    TTMSFNCTreeViewNode* lines = Child(tables, "Order Lines");
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{"Columns (3)", "Indexes (1)"}));  // its key is the rowid
    EXPECT_TRUE(Child(lines, "Columns (3)")->Extended());
    // Element 1 is the second column, hence the "(2)" in front of its name.
    EXPECT_EQ(Texts(Child(lines, "Columns (3)"))[1],
              "(2) <FONT color=\"#000080\">Unit Price </FONT> <FONT color=\"#FF0000\">NUMERIC(10,2)</FONT> ");
    TTMSFNCTreeViewNode* index = Child(Child(lines, "Indexes (1)"), "idx Unit Price");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(Texts(index), std::vector<std::string>{"Columns (2)"});
    // Columns under an index show their bare names, without the position and type mark-up used
    // under a table.
    EXPECT_EQ(Texts(Child(index, "Columns (2)")), (std::vector<std::string>{"Unit Price", "Note"}));
    // A table without indexes: the node with 0 and no children.
    TTMSFNCTreeViewNode* noIndexes = Child(Child(tables, "Multiply_Limit"), "Indexes (0)");
    ASSERT_NE(noIndexes, nullptr);
    EXPECT_EQ(noIndexes->GetChildCount(), 0);
    // Opens the nested nodes so that the picture shows them.
    tree->ExpandAll();
    Shot("tools-db-browser");
}

TEST_F(DatabaseBrowserTest, TablesWithoutViewsAndTemporaryTables) {
    auto* aux = Get<TFDConnection>("FDConnectionAux");
    // SQLite keeps temporary tables in a schema of their own, visible to this connection only.
    // Scratch exists before the browser reads, so its absence below shows that it is left out, not
    // that it came too late.
    aux->ExecSQL("create temp table Scratch (x)");
    TNVKIVOToolInstTFDConnBrowse* browser = OpenBrowser("FDConnectionAux");
    // A database without views gets no "Views" node at all, unlike a table without indexes, which
    // keeps its "Indexes (0)".
    EXPECT_EQ(TopTexts(browser->TreeView()), std::vector<std::string>{"Tables"});
    EXPECT_EQ(Texts(browser->TreeView()->Nodes()->Items(0)), std::vector<std::string>{"Notes"});
}

TEST_F(DatabaseBrowserTest, ReloadSeesChangesAndAFailedReloadKeepsTheTree) {
    auto* aux = Get<TFDConnection>("FDConnectionAux");
    TNVKIVOToolInstTFDConnBrowse* browser = OpenBrowser("FDConnectionAux");
    // Runs after the browser has read the database, so the second table and the view can only
    // appear through the reload.
    aux->ExecSQL("create table [Second Table] (a, b); create view V as select * from Notes");
    browser->ToolBar()->ButtonByName("Reload")->Click();
    EXPECT_EQ(TopTexts(browser->TreeView()), (std::vector<std::string>{"Tables", "Views"}));
    EXPECT_EQ(Texts(browser->TreeView()->Nodes()->Items(0)), (std::vector<std::string>{"Notes", "Second Table"}));

    // Must be off before the close: with automatic connecting the reload could reopen the
    // connection and find a new, empty in-memory database instead of failing.
    aux->ResourceOptions()->AutoConnect = false;
    aux->Close();
    browser->Reload();
    // Searching backwards from position 0 tests for a prefix; the rest of the message is the
    // engine's own wording and is left open.
    EXPECT_EQ(browser->StatusMessage().rfind("Failed Re-Loading Meta info : ", 0), 0u) << browser->StatusMessage();
    // Still the two nodes of the last successful load, although the connection is closed.
    EXPECT_EQ(TopTexts(browser->TreeView()), (std::vector<std::string>{"Tables", "Views"}));
}

TEST_F(DatabaseBrowserTest, AConnectionThatCannotBeReadShowsTheFailure) {
    // Owned by the module, which frees it, and created before OpenBrowser builds the repository,
    // since ItemOf could not find it otherwise. It has no parameters and may not connect by
    // itself, so reading its metadata must fail.
    auto* closed = new TFDConnection(Module);
    closed->SetName("FDConnectionClosed");
    closed->ResourceOptions()->AutoConnect = false;
    TNVKIVOToolInstTFDConnBrowse* second = OpenBrowser("FDConnectionClosed");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->StatusMessage().rfind("Failed Loading Meta info : ", 0), 0u) << second->StatusMessage();
    // With no earlier load there is no tree to keep, so it stays empty.
    EXPECT_EQ(second->TreeView()->Nodes()->Count(), 0);
}

}  // namespace
}  // namespace tools_test
