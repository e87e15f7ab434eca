// The metadata of one connection as a small model: tables and views with their columns, indexes
// and index columns, read through the engine's metadata queries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/Classes.h"

class TComponent;
class TFDConnection;
class TFDMetaInfoQuery;

class TNVDBMetaObject : public TObject {
    KIVO_CLASS(TNVDBMetaObject, TObject)
public:
    TNVDBMetaObject(std::string ASchema, std::string ACatalog)
        : FSchema(std::move(ASchema)), FCatalog(std::move(ACatalog)) {}
    const std::string& Schema() const { return FSchema; }
    const std::string& CataLog() const { return FCatalog; }

protected:
    std::string FSchema;
    std::string FCatalog;
};

class TNVDBMetaTableItem : public TNVDBMetaObject {
    KIVO_CLASS(TNVDBMetaTableItem, TNVDBMetaObject)
public:
    TNVDBMetaTableItem(std::string ATableName, std::string ASchema, std::string ACatalog)
        : TNVDBMetaObject(std::move(ASchema), std::move(ACatalog)), FTableName(std::move(ATableName)) {}
    const std::string& TableName() const { return FTableName; }

protected:
    std::string FTableName;
};

// One column of a table or view.
class TNVDBTableColumn : public TNVDBMetaTableItem {
    KIVO_CLASS(TNVDBTableColumn, TNVDBMetaTableItem)
public:
    TNVDBTableColumn(const TNVDBMetaTableItem* ATableName, std::string AColumnName);
    TNVDBTableColumn(std::string ATableName, std::string AColumnName, std::string ASchema, std::string ACatalog);

    // "(position) " + the name in navy + the database's type name in red.
    std::string ColumnDisplayHtml() const;

    std::string ColumnName;
    int ColumnPosition = 0;
    std::string ColumnDataType;  // the engine's data type name, "dtInt32"
    std::string ColumnTypeName;  // the database's own type name
    int ColumnPrecision = 0;
    int ColumnScale = 0;
    int ColumnLength = 0;
};

class TNVDBIndexColumn : public TObject {
    KIVO_CLASS(TNVDBIndexColumn, TObject)
public:
    std::string IndexName;
    std::string ColumnName;
    int ColumnPosition = 0;
    std::string SortOrder;
    std::string Filter;
};

class TNVDBTableIndex : public TObject {
    KIVO_CLASS(TNVDBTableIndex, TObject)
public:
    TNVDBTableIndex(std::string AIndexName, std::string ATableName)
        : IndexName(std::move(AIndexName)), TableName(std::move(ATableName)) {}
    std::string IndexName;
    std::string TableName;
    std::vector<std::unique_ptr<TNVDBIndexColumn>> IndexColumns;
    std::string IndexType;
    std::string ConstraintName;
};

// One table or view.
class TNVDBTableMetaInfo : public TNVDBMetaTableItem {
    KIVO_CLASS(TNVDBTableMetaInfo, TNVDBMetaTableItem)
public:
    using TNVDBMetaTableItem::TNVDBMetaTableItem;
    // The table's name in size 14, blue, then the number of columns in bold.
    std::string TableDisplayHtml() const;
    // "select A, B from T"; names that are not plain identifiers are quoted.
    std::string GenerateSelectStatement() const;

    std::vector<std::unique_ptr<TNVDBTableColumn>> TableColumns;
    std::vector<std::unique_ptr<TNVDBTableIndex>> Indexes;
    std::string TableType;
};

using TNVDBTableList = std::vector<std::unique_ptr<TNVDBTableMetaInfo>>;

// The collected metadata of one connection.
class TNVDBMetaInfoSession : public TObject {
    KIVO_CLASS(TNVDBMetaInfoSession, TObject)
public:
    TNVDBMetaInfoSession(TFDConnection* AFDConnection, TComponent* AComponent);
    ~TNVDBMetaInfoSession() override;

    // Reads everything again, replacing what was read before. A failure to list the tables raises.
    void MetaInfoCollect();
    const TNVDBTableList& Tables() const { return FTables; }
    const TNVDBTableList& Views() const { return FViews; }

private:
    void CollectColumns(TNVDBTableMetaInfo& ATable);
    void CollectIndexes(TNVDBTableMetaInfo& ATable);
    void CollectIndexColumns(const TNVDBTableMetaInfo& ATable, TNVDBTableIndex& AIndex);
    std::unique_ptr<TFDMetaInfoQuery> NewQuery(int AKind, const TNVDBTableMetaInfo& ATable);

    TNVDBTableList FTables;
    TNVDBTableList FViews;
    TWeakRef<TFDConnection> FConn;
    TComponent* FOwner;
    std::unique_ptr<TFDMetaInfoQuery> FMITables;
};
