// The engine's data sets: the base with indexes, aggregates and options; queries on a connection
// (blocking or asynchronous); the memory table; metadata queries.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "data/FDConnection.h"

class TSQLiteDb;

// [SECTION] Indexes and aggregates ----------------------------------------------------------------

KIVO_ENUM(TFDSortOption, soNoCase, soNullFirst, soDescNullLast, soDescending, soUnique, soPrimary, soNoSymbols)
using TFDSortOptions = TSet<TFDSortOption>;

// A sort order of a data set: Fields "A;B", the descending ones in DescFields, the case-insensitive
// ones in CaseInsFields (soDescending / soNoCase apply to all). Used while Active and Selected, or
// when named by the data set's IndexName.
class TFDIndex : public TCollectionItem {
    KIVO_CLASS(TFDIndex, TCollectionItem)
public:
    TFDIndex() = default;
    std::string Name, Fields, DescFields, CaseInsFields;
    TFDSortOptions Options;
    bool Active = false;
    bool Selected = false;
    std::string GetDisplayName() const override { return Name; }
    void Assign(TPersistent* ASource) override;
};

class TFDIndexes : public TOwnedCollection<TFDIndex> {
    KIVO_CLASS(TFDIndexes, TCollection)
public:
    explicit TFDIndexes(TPersistent* AOwner) : TOwnedCollection<TFDIndex>(AOwner) {}
    TFDIndex* FindIndex(std::string_view AName) const;
};

// A value computed over all records: SUM, AVG, MIN, MAX or COUNT of a field, or COUNT(*).
class TFDAggregate : public TCollectionItem {
    KIVO_CLASS(TFDAggregate, TCollectionItem)
public:
    TFDAggregate() = default;
    std::string Name, Expression, IndexName;
    int GroupingLevel = 0;
    bool Active = false;
    std::string GetDisplayName() const override { return Name; }
    void Assign(TPersistent* ASource) override;
    // Null while inactive, while the data set's AggregatesActive is off, or without records.
    TFieldValue Value() const;
};

class TFDAggregates : public TOwnedCollection<TFDAggregate> {
    KIVO_CLASS(TFDAggregates, TCollection)
public:
    explicit TFDAggregates(TPersistent* AOwner) : TOwnedCollection<TFDAggregate>(AOwner) {}
    TFDAggregate* FindAggregate(std::string_view AName) const;
};

KIVO_ENUM(TFDCopyDataOption, coStructure, coCalcFields, coIndexesReset, coIndexesCopy, coConstraintsReset,
          coConstraintsCopy, coAggregatesReset, coAggregatesCopy, coRestart, coAppend, coEdit, coDelete, coRefresh)
using TFDCopyDataOptions = TSet<TFDCopyDataOption>;

// [SECTION] TFDDataSet ----------------------------------------------------------------------------

class TFDDataSet : public TDataSet {
    KIVO_CLASS(TFDDataSet, TDataSet)
public:
    explicit TFDDataSet(TComponent* AOwner);
    ~TFDDataSet() override;

    TFDIndexes* Indexes() const { return FIndexes.get(); }
    void SetIndexes(TFDIndexes* AValue) { FIndexes->Assign(AValue); }
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& AValue);
    const std::string& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& AValue);
    bool IndexesActive() const { return FIndexesActive; }
    void SetIndexesActive(bool AValue);
    TFDAggregates* Aggregates() const { return FAggregates.get(); }
    void SetAggregates(TFDAggregates* AValue) { FAggregates->Assign(AValue); }
    bool AggregatesActive() const { return FAggregatesActive; }
    void SetAggregatesActive(bool AValue) { FAggregatesActive = AValue; }

    TFDFetchOptions* FetchOptions() const { return FFetchOptions.get(); }
    void SetFetchOptions(TFDFetchOptions* AValue) { FFetchOptions->Assign(AValue); }
    TFDResourceOptions* ResourceOptions() const { return FResourceOptions.get(); }
    void SetResourceOptions(TFDResourceOptions* AValue) { FResourceOptions->Assign(AValue); }
    TFDUpdateOptions* UpdateOptions() const { return FUpdateOptions.get(); }
    void SetUpdateOptions(TFDUpdateOptions* AValue) { FUpdateOptions->Assign(AValue); }

    // Copies ASource's records (from its first record with coRestart, appended with coAppend),
    // taking its structure first with coStructure when this data set is closed. Fields are matched
    // by name.
    void CopyDataSet(TDataSet* ASource, TFDCopyDataOptions AOptions = {coStructure, coRestart, coAppend});
    // Opens an empty data set with the structure of FieldDefs (or of the persistent fields).
    void CreateDataSet();
    void EmptyDataSet();
    bool CanModify() const override;
    // Re-applies the sort order after the index settings changed.
    void IndexesChanged();

protected:
    int FetchRowCount() const override;
    bool CheckRequiredFields() const override { return FUpdateOptions->CheckRequired; }
    void InternalPost(bool AInserting, const TRecordValues& AOld, TRecordValues& ANew,
                      const std::vector<bool>& AChanged) override;
    void InternalDelete(const TRecordValues& AOld) override;
    void RecordStored() override;
    void CursorOpened() override;

private:
    bool SortOrder(std::vector<std::tuple<int, bool, bool>>& AKeys) const;
    void ApplySort();
    std::unique_ptr<TFDIndexes> FIndexes;
    std::unique_ptr<TFDAggregates> FAggregates;
    std::unique_ptr<TFDFetchOptions> FFetchOptions;
    std::unique_ptr<TFDResourceOptions> FResourceOptions;
    std::unique_ptr<TFDUpdateOptions> FUpdateOptions;
    std::string FIndexName, FIndexFieldNames;
    bool FIndexesActive = true;
    bool FAggregatesActive = false;
    bool FSorted = false;
};

// [SECTION] Commands on a connection --------------------------------------------------------------

KIVO_ENUM(TParamType, ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult)

// A named parameter of a command (":Name" in the SQL text).
class TFDParam : public TCollectionItem {
    KIVO_CLASS(TFDParam, TCollectionItem)
public:
    TFDParam() = default;
    std::string Name;
    TFieldType DataType = ftUnknown;
    TParamType ParamType = ptInput;
    TFieldValue Value;
    std::string GetDisplayName() const override { return Name; }
    void Assign(TPersistent* ASource) override;
    bool IsNull() const { return IsNullValue(Value); }
    void Clear() { Value = {}; }
    void SetAsInteger(int32_t AValue) { Set(int64_t(AValue), ftInteger); }
    void SetAsLargeInt(int64_t AValue) { Set(AValue, ftLargeint); }
    void SetAsFloat(double AValue) { Set(AValue, ftFloat); }
    void SetAsString(const std::string& AValue) { Set(AValue, ftWideString); }
    void SetAsBoolean(bool AValue) { Set(int64_t(AValue ? 1 : 0), ftBoolean); }
    void SetAsDateTime(TDateTime AValue) { Set(double(AValue), ftDateTime); }
    // The value as SQLite receives it (date-times as ISO text).
    TFieldValue BindValue() const;

private:
    void Set(TFieldValue AValue, TFieldType AType) {
        Value = std::move(AValue);
        DataType = AType;
    }
};

class TFDParams : public TOwnedCollection<TFDParam> {
    KIVO_CLASS(TFDParams, TCollection)
public:
    explicit TFDParams(TPersistent* AOwner) : TOwnedCollection<TFDParam>(AOwner) {}
    TFDParam* FindParam(std::string_view AName) const;
    TFDParam* ParamByName(std::string_view AName) const;  // raises EFDException
};

// The names of the ":Name" parameters of an SQL text, in order of first use.
std::vector<std::string> ScanParamNames(std::string_view ASQL);

KIVO_EVENT_TYPE(TFDErrorEvent, TObject*, TObject*, std::shared_ptr<Exception>&);

// A data set whose records come from a command on a connection. In CmdExecMode amAsync the command
// runs on a worker thread (serialised with every other use of the connection); the after-events and
// OnError are raised on the user-interface thread. OnError may replace or clear the exception; what
// is left is raised to the caller (blocking) or to the application's exception handling (async).
class TFDRdbmsDataSet : public TFDDataSet {
    KIVO_CLASS(TFDRdbmsDataSet, TFDDataSet)
public:
    explicit TFDRdbmsDataSet(TComponent* AOwner);
    ~TFDRdbmsDataSet() override;

    TFDConnection* Connection() const { return FConnection; }
    void SetConnection(TFDConnection* AValue);
    TFDParams* Params() const { return FParams.get(); }
    void SetParams(TFDParams* AValue) { FParams->Assign(AValue); }
    TFDParam* ParamByName(std::string_view AName) const { return FParams->ParamByName(AName); }
    // Rows changed by the last executed command.
    int RowsAffected() const { return FRowsAffected; }

    // Runs the command, which returns no result set (or whose result set is dropped).
    void ExecSQL();
    // Opens the command when it returns a result set, otherwise executes it; true when it opens one.
    bool OpenOrExecute();
    // True while an asynchronous command runs.
    bool Executing() const { return FJob != nullptr; }
    // Stops the running asynchronous command and waits for its worker.
    void AbortJob();
    // A confined data set's commands cannot reach beyond the connection's own databases (see
    // TSQLiteDb::TConfineScope): for SQL that a user types into a tool.
    bool Confined() const { return FConfined; }
    void SetConfined(bool AValue) { FConfined = AValue; }
    int RecordCount() const override;
    // While records are still to be fetched, the engine counts the rows of the command.
    int ExpectedRecordCount() const override;

    TDataSetNotifyEvent BeforeExecute, AfterExecute;
    TFDErrorEvent OnError;

    void Notification(TComponent* AComponent, TOperation AOperation) override;
    bool CanModify() const override;

    // The prepared statement and what is known about its columns (internal).
    struct TCursor;

protected:
    virtual std::string CommandText() const { return {}; }
    void DoOpen() override;
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFetch(int ARows) override;
    void InternalRefresh() override;
    void InternalPost(bool AInserting, const TRecordValues& AOld, TRecordValues& ANew,
                      const std::vector<bool>& AChanged) override;
    void InternalDelete(const TRecordValues& AOld) override;
    // Passes an error through OnError; what is left goes to the caller or, async, to the application.
    void HandleError(std::exception_ptr AError, bool AAsync);
    TFDConnection& CheckConnection() const;

private:
    struct TJob;
    enum class TJobKind { Open, Exec };
    std::vector<std::pair<std::string, TFieldValue>> ParamValues() const;
    void SQLChanged();
    void StartJob(TJobKind AKind, std::unique_ptr<TCursor> APrepared, bool ABatch);
    void RunJob(TJob* AJob, TSQLiteDb* ADb);
    void CompleteJob(uint64_t AGeneration);
    void FinishJob(std::unique_ptr<TJob> AJob);
    void AdoptCursor(std::unique_ptr<TCursor> ACursor, TRecordStore&& ARows);
    void DefineFieldDefs();
    bool WaitsForJob() const;
    void ExecNow(std::unique_ptr<TCursor> APrepared, bool ABatch);
    int TotalCount() const;
    void KeyWhere(const TRecordValues& AOld, std::string& AWhere, TRecordValues& AArgs);
    TFieldValue ColumnBindValue(int AColumn, const TFieldValue& AValue) const;

    TFDConnection* FConnection = nullptr;
    std::unique_ptr<TFDParams> FParams;
    std::unique_ptr<TCursor> FCursor;
    std::unique_ptr<TCursor> FPrepared;  // prepared by OpenOrExecute for the open that follows
    std::unique_ptr<TJob> FJob;
    uint64_t FJobGeneration = 0;
    int FRowsAffected = 0;
    mutable int64_t FTotalCount = -1;
    bool FConfined = false;

    friend class TFDQuery;
};

// An SQL query on a connection. Changing SQL closes the query and re-reads its parameters.
class TFDQuery : public TFDRdbmsDataSet {
    KIVO_CLASS(TFDQuery, TFDRdbmsDataSet)
public:
    explicit TFDQuery(TComponent* AOwner);
    ~TFDQuery() override;
    TStrings* SQL() const { return FSQL.get(); }
    void SetSQL(TStrings* AValue);
    using TDataSet::Open;
    void Open(const std::string& ASQL);
    using TFDRdbmsDataSet::ExecSQL;
    int ExecSQL(const std::string& ASQL);

protected:
    std::string CommandText() const override;

private:
    std::unique_ptr<TStringList> FSQL;
};

// Records kept in memory only.
class TFDMemTable : public TFDDataSet {
    KIVO_CLASS(TFDMemTable, TFDDataSet)
public:
    explicit TFDMemTable(TComponent* AOwner);

protected:
    void InternalOpen() override { OpenInMemory(); }
};

// [SECTION] Metadata ------------------------------------------------------------------------------

KIVO_ENUM(TFDPhysMetaInfoKind, mkNone, mkCatalogs, mkSchemas, mkTables, mkTableFields, mkIndexes, mkIndexFields,
          mkPrimaryKey, mkPrimaryKeyFields, mkForeignKeys, mkForeignKeyFields, mkPackages, mkProcs, mkProcArgs,
          mkGenerators, mkResultSetFields, mkTableTypeFields)
// Kinds of tables; TABLE_TYPE of the table list is the ordinal.
KIVO_ENUM(TFDPhysTableKind, tkSynonym, tkTable, tkView, tkTempTable, tkLocalTable)
using TFDPhysTableKinds = TSet<TFDPhysTableKind>;
KIVO_ENUM(TFDPhysObjectScope, osMy, osOther, osSystem)
using TFDPhysObjectScopes = TSet<TFDPhysObjectScope>;
KIVO_ENUM(TFDPhysIndexKind, ikNonUnique, ikUnique, ikPrimaryKey)

// The catalog of the connection's database as a read-only data set. CatalogName is SQLite's
// database name ("main", "temp" or an attached one); SQLite has no schemas.
//   mkTables:      RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, TABLE_TYPE, TABLE_SCOPE
//   mkTableFields: ... TABLE_NAME, COLUMN_NAME, COLUMN_POSITION, COLUMN_DATATYPE (TFDDataType ordinal),
//                  COLUMN_TYPENAME, COLUMN_ATTRIBUTES, COLUMN_PRECISION, COLUMN_SCALE, COLUMN_LENGTH
//   mkIndexes:     ... TABLE_NAME, INDEX_NAME, CONSTRAINT_NAME, INDEX_TYPE (TFDPhysIndexKind ordinal)
//   mkIndexFields: ... TABLE_NAME, INDEX_NAME, COLUMN_NAME, COLUMN_POSITION, SORT_ORDER ("A"/"D"), FILTER
//   mkPrimaryKey, mkPrimaryKeyFields, mkCatalogs, mkSchemas as their names say.
class TFDMetaInfoQuery : public TFDRdbmsDataSet {
    KIVO_CLASS(TFDMetaInfoQuery, TFDRdbmsDataSet)
public:
    explicit TFDMetaInfoQuery(TComponent* AOwner);
    TFDPhysMetaInfoKind MetaInfoKind() const { return FMetaInfoKind; }
    void SetMetaInfoKind(TFDPhysMetaInfoKind AValue);
    std::string CatalogName, SchemaName, ObjectName, BaseObjectName, Wildcard;
    TFDPhysTableKinds TableKinds{tkSynonym, tkTable, tkView};
    TFDPhysObjectScopes ObjectScopes{osMy};
    bool CanModify() const override { return false; }

protected:
    void DoOpen() override;
    void InternalOpen() override;
    void InternalClose() override {}
    bool InternalFetch(int) override { return false; }
    void InternalRefresh() override;

private:
    void Collect(TSQLiteDb& ADb);
    TFDPhysMetaInfoKind FMetaInfoKind = mkNone;
};
