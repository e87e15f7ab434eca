/*
 * Reads a connection's metadata into a tree of owned objects: the session holds tables and views,
 * each of these holds its columns and indexes, and each index its own columns. MetaInfoCollect
 * drives the work, stepping through one long-lived table query and running short-lived queries
 * from NewQuery for the details of each row. Exceptions from the detail queries are caught per
 * table or per index, so incomplete entries can remain in the model. The items can also render
 * themselves as HTML captions and a select statement.
 */
#include "VCL.NVKIVO.TI.DataSet.MetaInfo.h"

#include <cctype>

#include "data/FDDataSet.h"
#include "data/SQLiteDb.h"
#include "rtl/SysUtils.h"

// [SECTION] Model items
// [SECTION] Collecting

KIVO_IMPLEMENT_CLASS(TNVDBMetaObject, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVDBMetaTableItem, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVDBTableColumn, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVDBIndexColumn, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVDBTableIndex, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVDBTableMetaInfo, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVDBMetaInfoSession, "VCL.NVKIVO.TI.DataSet")

// [SECTION] Model items

TNVDBTableColumn::TNVDBTableColumn(const TNVDBMetaTableItem* ATableName, std::string AColumnName)
    : TNVDBMetaTableItem(ATableName->TableName(), ATableName->Schema(), ATableName->CataLog()),
      ColumnName(std::move(AColumnName)) {}

// All four arguments are strings, so the compiler does not catch a wrong order: the column name
// comes second, before schema and catalog.
TNVDBTableColumn::TNVDBTableColumn(std::string ATableName, std::string AColumnName, std::string ASchema, std::string ACatalog)
    : TNVDBMetaTableItem(std::move(ATableName), std::move(ASchema), std::move(ACatalog)), ColumnName(std::move(AColumnName)) {}

// With position 2, name ID and type name INTEGER, the visible text reads "(2) ID INTEGER".
std::string TNVDBTableColumn::ColumnDisplayHtml() const {
    return "(" + IntToStr(ColumnPosition) + ") <FONT color=\"#000080\">" + ColumnName + " </FONT> <FONT color=\"#FF0000\">" +
           ColumnTypeName + "</FONT> ";
}

// The number is the count of columns actually read, so it can be lower than the real one when the
// column query failed part way.
std::string TNVDBTableMetaInfo::TableDisplayHtml() const {
    return "<FONT  size=\"14\" color=\"#003399\">" + FTableName + "</FONT>   <B>" +
           IntToStr(static_cast<int64_t>(TableColumns.size())) + "</B>";
}

namespace {
// A name that is not a plain identifier ("Sales running total") is quoted, so the statement runs.
std::string SQLName(const std::string& AName) {
    // An empty name or one that starts with a digit is not plain: Total1 passes as it is, 1Total
    // is quoted. The casts matter because the character functions are undefined for negative char
    // values.
    bool plain = !AName.empty() && !std::isdigit(static_cast<unsigned char>(AName[0]));
    for (char c : AName) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    return plain ? AName : QuoteIdent(AName);
}
}  // namespace

// Columns appear in the order they were read. A comma follows each one except the last, which gets
// the space before "from".
std::string TNVDBTableMetaInfo::GenerateSelectStatement() const {
    std::string sql = "select ";
    for (size_t i = 0; i < TableColumns.size(); ++i)
        sql += SQLName(TableColumns[i]->ColumnName) + (i + 1 < TableColumns.size() ? ", " : " ");
    return sql + "from " + SQLName(FTableName);
}

// [SECTION] Collecting

TNVDBMetaInfoSession::TNVDBMetaInfoSession(TFDConnection* AFDConnection, TComponent* AComponent)
    : FConn(AFDConnection), FOwner(AComponent) {
    // Held by the session (which frees it), not by the owner: it lives exactly as long as the session.
    FMITables = std::make_unique<TFDMetaInfoQuery>(nullptr);
    // Connection and kind are set once here; later collections only close and reopen this query.
    FMITables->SetConnection(AFDConnection);
    FMITables->SetMetaInfoKind(mkTables);
}

TNVDBMetaInfoSession::~TNVDBMetaInfoSession() = default;

// The query is returned unopened, because the caller must still set the object names that narrow
// it. The kind travels as an int and is cast back to the engine's enum here.
std::unique_ptr<TFDMetaInfoQuery> TNVDBMetaInfoSession::NewQuery(int AKind, const TNVDBTableMetaInfo& ATable) {
    // Freed after use rather than kept by the owner, so that reloads do not pile queries up.
    auto query = std::make_unique<TFDMetaInfoQuery>(nullptr);
    query->SetConnection(FConn.Get());
    query->SetMetaInfoKind(static_cast<TFDPhysMetaInfoKind>(AKind));
    query->SchemaName = ATable.Schema();
    query->CatalogName = ATable.CataLog();
    return query;
}

// The old lists are dropped before anything can fail, so after an exception they never hold stale
// entries. Pointers taken from Tables() or Views() earlier are invalid once this starts.
void TNVDBMetaInfoSession::MetaInfoCollect() {
    FTables.clear();
    FViews.clear();
    if (!FConn.Get()) throw EInvalidOperation("The connection is gone");
    // Opening a data set that is already active does not fetch again, so it is closed first to get
    // fresh rows.
    if (FMITables->Active()) FMITables->Close();
    FMITables->Open();
    FMITables->First();
    for (; !FMITables->Eof(); FMITables->Next()) {
        auto table = std::make_unique<TNVDBTableMetaInfo>(FMITables->FieldByName("TABLE_NAME")->AsString(),
                                                           FMITables->FieldByName("SCHEMA_NAME")->AsString(),
                                                           FMITables->FieldByName("CATALOG_NAME")->AsString());
        // An exception from the columns also skips this table's indexes, but the loop goes on to
        // the next table.
        try {
            CollectColumns(*table);
            CollectIndexes(*table);
        } catch (const std::exception&) {
            // the table keeps what was read
        }
        // Only values 1 and 2 move the entry into a list, and table must not be touched after that
        // move. With any other value the entry is freed at the end of the pass.
        switch (FMITables->FieldByName("TABLE_TYPE")->AsInteger()) {
            case 0: table->TableType = "Synonym"; break;
            case 1: table->TableType = "Table"; FTables.push_back(std::move(table)); break;
            case 2: table->TableType = "View"; FViews.push_back(std::move(table)); break;
            case 3: table->TableType = "Temp"; break;
            case 4: table->TableType = "Local"; break;
            default: break;
        }
    }
}

// Each column is added as soon as its row is read, so an exception later on keeps the earlier
// ones. The column copies the table's names and holds no pointer back to it.
void TNVDBMetaInfoSession::CollectColumns(TNVDBTableMetaInfo& ATable) {
    std::unique_ptr<TFDMetaInfoQuery> query = NewQuery(mkTableFields, ATable);
    query->ObjectName = ATable.TableName();
    query->Open();
    for (; !query->Eof(); query->Next()) {
        auto column = std::make_unique<TNVDBTableColumn>(&ATable, query->FieldByName("COLUMN_NAME")->AsString());
        column->ColumnPosition = query->FieldByName("COLUMN_POSITION")->AsInteger();
        column->ColumnDataType = DataTypeName(static_cast<TFDDataType>(query->FieldByName("COLUMN_DATATYPE")->AsInteger()));
        column->ColumnTypeName = query->FieldByName("COLUMN_TYPENAME")->AsString();
        column->ColumnPrecision = query->FieldByName("COLUMN_PRECISION")->AsInteger();
        column->ColumnScale = query->FieldByName("COLUMN_SCALE")->AsInteger();
        column->ColumnLength = query->FieldByName("COLUMN_LENGTH")->AsInteger();
        ATable.TableColumns.push_back(std::move(column));
    }
}

void TNVDBMetaInfoSession::CollectIndexes(TNVDBTableMetaInfo& ATable) {
    std::unique_ptr<TFDMetaInfoQuery> query = NewQuery(mkIndexes, ATable);
    query->ObjectName = ATable.TableName();
    query->Open();
    for (; !query->Eof(); query->Next()) {
        auto index = std::make_unique<TNVDBTableIndex>(query->FieldByName("INDEX_NAME")->AsString(), ATable.TableName());
        index->ConstraintName = query->FieldByName("CONSTRAINT_NAME")->AsString();
        index->IndexType = query->FieldByName("INDEX_TYPE")->AsString();
        // The reference is taken before the move and stays valid, since moving the unique_ptr or
        // growing the vector does not relocate the index object itself. Adding the index first
        // keeps it in the model even if its columns cannot be read.
        TNVDBTableIndex& added = *index;
        ATable.Indexes.push_back(std::move(index));
        try {
            CollectIndexColumns(ATable, added);
        } catch (const std::exception&) {
            // the next index is still read
        }
    }
}

// Here ObjectName is the index and BaseObjectName the table, unlike the column and index queries,
// where ObjectName is the table.
void TNVDBMetaInfoSession::CollectIndexColumns(const TNVDBTableMetaInfo& ATable, TNVDBTableIndex& AIndex) {
    std::unique_ptr<TFDMetaInfoQuery> query = NewQuery(mkIndexFields, ATable);
    query->BaseObjectName = ATable.TableName();
    query->ObjectName = AIndex.IndexName;
    query->Open();
    for (; !query->Eof(); query->Next()) {
        auto column = std::make_unique<TNVDBIndexColumn>();
        column->IndexName = AIndex.IndexName;
        column->ColumnName = query->FieldByName("COLUMN_NAME")->AsString();
        column->SortOrder = query->FieldByName("SORT_ORDER")->AsString();
        column->ColumnPosition = query->FieldByName("COLUMN_POSITION")->AsInteger();
        column->Filter = query->FieldByName("FILTER")->AsString();
        AIndex.IndexColumns.push_back(std::move(column));
    }
}
