// The SQLite connection, its driver link, user-defined SQL functions, database exceptions, the
// engine's data types and the option groups that data sets carry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/DB.h"
#include "rtl/StringList.h"

class TSQLiteDb;
class TFDConnection;
class TFDPhysSQLiteDriverLink;
class TFDSQLiteFunction;

// [SECTION] Errors and data types -----------------------------------------------------------------

KIVO_EXCEPTION(EFDException, EDatabaseError);

// An error reported by the database engine; Message is SQLite's own text.
class EFDDBEngineException : public EFDException {
public:
    EFDDBEngineException(std::string AMessage, int AErrorCode = 0, std::string ASQL = {})
        : EFDException(std::move(AMessage)), ErrorCode(AErrorCode), SQL(std::move(ASQL)) {}
    const char* ClassName() const noexcept override { return "EFDDBEngineException"; }
    int ErrorCode;    // SQLite's extended result code
    std::string SQL;  // the statement that failed, when known
};

// The engine's column types; metadata reports a column's type as the ordinal of this enumeration.
KIVO_ENUM(TFDDataType, dtUnknown, dtBoolean, dtSByte, dtInt16, dtInt32, dtInt64, dtByte, dtUInt16, dtUInt32,
          dtUInt64, dtSingle, dtDouble, dtExtended, dtCurrency, dtBCD, dtFmtBCD, dtDateTime, dtTime, dtDate,
          dtDateTimeStamp, dtTimeIntervalFull, dtTimeIntervalYM, dtTimeIntervalDS, dtAnsiString, dtWideString,
          dtByteString, dtBlob, dtMemo, dtWideMemo, dtXML, dtHBlob, dtHMemo, dtWideHMemo, dtHBFile, dtRowSetRef,
          dtCursorRef, dtRowRef, dtArrayRef, dtParentRowRef, dtObject, dtGUID)

// A declared SQLite column type ("NUMERIC(10,2)", "VARCHAR(40)", "INT" ...) read the way the engine
// maps it: data type, precision, scale, length.
struct TFDColumnType {
    TFDDataType DataType = dtUnknown;
    TFieldType FieldType = ftUnknown;
    int Precision = 0;
    int Scale = 0;
    int Length = 0;
};
TFDColumnType ParseColumnType(std::string_view ADeclaredType);
std::string DataTypeName(TFDDataType AType);  // "dtInt32"

// [SECTION] Options -------------------------------------------------------------------------------

KIVO_ENUM(TFDFetchMode, fmManual, fmOnDemand, fmAll, fmExactRecsMax)
KIVO_ENUM(TFDRecordCountMode, cmVisible, cmFetched, cmTotal)
KIVO_ENUM(TFDStanAsyncMode, amBlocking, amNonBlocking, amCancelDialog, amAsync)

// How records are read: all at once, or a rowset at a time as the cursor needs them.
class TFDFetchOptions : public TPersistent {
    KIVO_CLASS(TFDFetchOptions, TPersistent)
public:
    TFDFetchMode Mode = fmOnDemand;
    int RowsetSize = 50;
    TFDRecordCountMode RecordCountMode = cmVisible;
    void Assign(TPersistent* ASource) override;
};

// How commands run: CmdExecMode amAsync runs them on a worker thread (amNonBlocking and
// amCancelDialog wait for the worker while the message loop keeps running); CmdExecTimeout in ms.
class TFDResourceOptions : public TPersistent {
    KIVO_CLASS(TFDResourceOptions, TPersistent)
public:
    TFDStanAsyncMode CmdExecMode = amBlocking;
    int CmdExecTimeout = 0;  // 0: no limit
    bool SilentMode = false;
    bool AutoConnect = true;
    void Assign(TPersistent* ASource) override;
};

// How edits are written back and checked.
class TFDUpdateOptions : public TPersistent {
    KIVO_CLASS(TFDUpdateOptions, TPersistent)
public:
    bool CheckRequired = true;
    bool AutoCommitUpdates = false;
    bool ReadOnly = false;
    bool EnableInsert = true;
    bool EnableUpdate = true;
    bool EnableDelete = true;
    std::string UpdateTableName;  // the table edits go to, when the query does not tell
    void Assign(TPersistent* ASource) override;
};

// [SECTION] Connection ----------------------------------------------------------------------------

KIVO_EVENT_TYPE(TFDConnectionLoginEvent, TFDConnection*, TStrings*);

// A connection to an SQLite database. Params: "DriverID=SQLite", "Database=<file>|:memory:",
// optional "OpenMode=CreateUTF8|ReadWrite|ReadOnly", "BusyTimeout=<ms>", "ForeignKeys=On|Off".
class TFDConnection : public TComponent {
    KIVO_CLASS(TFDConnection, TComponent)
public:
    explicit TFDConnection(TComponent* AOwner);
    ~TFDConnection() override;

    TStrings* Params() const { return FParams.get(); }
    void SetParams(TStrings* AValue);
    std::string DriverName() const;
    void SetDriverName(const std::string& AValue);
    bool Connected() const { return FDb != nullptr; }
    void SetConnected(bool AValue);
    void Open();
    void Close();
    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool AValue) { FLoginPrompt = AValue; }
    TFDResourceOptions* ResourceOptions() const { return FResourceOptions.get(); }
    void SetResourceOptions(TFDResourceOptions* AValue) { FResourceOptions->Assign(AValue); }

    // Runs the statements of ASQL (parameters bound by position); returns the rows they changed.
    int ExecSQL(const std::string& ASQL, const TRecordValues& AParams = {});
    // The first column of the first row a query returns.
    TFieldValue ExecSQLScalar(const std::string& ASQL, const TRecordValues& AParams = {});

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // The data sets that use this connection.
    int DataSetCount() const { return static_cast<int>(FDataSets.size()); }
    TDataSet* DataSets(int AIndex) const { return FDataSets.at(static_cast<size_t>(AIndex)); }

    TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    // Asked for credentials while LoginPrompt is on; there is no login dialog of its own.
    TFDConnectionLoginEvent OnLogin;

    void Loaded() override;

    // -- for data sets, functions and drivers
    // The open database, connecting first when ResourceOptions.AutoConnect allows it.
    TSQLiteDb& Db();
    TSQLiteDb* DbIfOpen() const { return FDb.get(); }
    void AttachDataSet(TDataSet* ADataSet);
    void DetachDataSet(TDataSet* ADataSet);
    static const std::vector<TFDConnection*>& AllConnections();

private:
    std::unique_ptr<TStringList> FParams;
    std::unique_ptr<TFDResourceOptions> FResourceOptions;
    std::unique_ptr<TSQLiteDb> FDb;
    std::vector<TDataSet*> FDataSets;
    bool FLoginPrompt = true;
    bool FStreamedConnected = false;
    bool FConnecting = false;
};

// [SECTION] SQLite driver and user functions ------------------------------------------------------

// The SQLite driver of the connections; user functions name it as their driver.
class TFDPhysSQLiteDriverLink : public TComponent {
    KIVO_CLASS(TFDPhysSQLiteDriverLink, TComponent)
public:
    explicit TFDPhysSQLiteDriverLink(TComponent* AOwner);
    ~TFDPhysSQLiteDriverLink() override;
    std::string DriverID() const { return FDriverID.empty() ? "SQLite" : FDriverID; }
    void SetDriverID(const std::string& AValue) { FDriverID = AValue; }
    std::string VendorLib;  // accepted for compatibility; the engine is linked in

private:
    std::string FDriverID;
};

// One call of a user function: its inputs and the place for its result.
class TSQLiteInput : public TObject {
    KIVO_CLASS(TSQLiteInput, TObject)
public:
    explicit TSQLiteInput(void* AValue) : FValue(AValue) {}
    bool IsNull() const;
    int64_t AsInteger() const;  // SQLite integers are 64-bit
    int64_t AsInt64() const { return AsInteger(); }
    double AsFloat() const;
    std::string AsString() const;
    TFieldValue Value() const;

private:
    void* FValue;  // sqlite3_value*
};

class TSQLiteInputs : public TObject {
    KIVO_CLASS(TSQLiteInputs, TObject)
public:
    TSQLiteInputs(int ACount, void** AValues);
    int Count() const { return static_cast<int>(FItems.size()); }
    TSQLiteInput& Inputs(int AIndex) const;
    TSQLiteInput& operator[](int AIndex) const { return Inputs(AIndex); }

private:
    std::vector<std::unique_ptr<TSQLiteInput>> FItems;
};

class TSQLiteOutput : public TObject {
    KIVO_CLASS(TSQLiteOutput, TObject)
public:
    explicit TSQLiteOutput(void* AContext) : FContext(AContext) {}
    void SetAsInteger(int64_t AValue);
    void SetAsInt64(int64_t AValue) { SetAsInteger(AValue); }
    void SetAsFloat(double AValue);
    void SetAsString(const std::string& AValue);
    void SetValue(const TFieldValue& AValue);
    void Clear();  // SQL NULL

private:
    void* FContext;  // sqlite3_context*
};

class TSQLiteFunctionInstance : public TObject {
    KIVO_CLASS(TSQLiteFunctionInstance, TObject)
public:
    explicit TSQLiteFunctionInstance(TFDSQLiteFunction* AFunction) : FFunction(AFunction) {}
    TFDSQLiteFunction* Func() const { return FFunction; }

private:
    TFDSQLiteFunction* FFunction;
};

KIVO_EVENT_TYPE(TFDSQLiteFunctionCalculateEvent, TSQLiteFunctionInstance*, TSQLiteInputs*, TSQLiteOutput*,
                TObject*&);

// A scalar SQL function written in C++, registered with every open SQLite connection while Active.
// OnCalculate runs on the thread that runs the statement (a worker thread for asynchronous
// commands); an exception it raises becomes the statement's error.
class TFDSQLiteFunction : public TComponent {
    KIVO_CLASS(TFDSQLiteFunction, TComponent)
public:
    explicit TFDSQLiteFunction(TComponent* AOwner);
    ~TFDSQLiteFunction() override;

    TFDPhysSQLiteDriverLink* DriverLink() const { return FDriverLink; }
    void SetDriverLink(TFDPhysSQLiteDriverLink* AValue);
    const std::string& FunctionName() const { return FFunctionName; }
    void SetFunctionName(const std::string& AValue);
    // -1: any number of arguments.
    int ArgumentsCount() const { return FArgumentsCount; }
    void SetArgumentsCount(int AValue);
    bool Active() const { return FActive; }
    void SetActive(bool AValue);
    TFDSQLiteFunctionCalculateEvent OnCalculate;

    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

    // -- for connections
    void RegisterWith(TSQLiteDb& ADb);
    void UnregisterFrom(TSQLiteDb& ADb);
    static const std::vector<TFDSQLiteFunction*>& AllFunctions();

private:
    void Reregister(bool AOn);
    TFDPhysSQLiteDriverLink* FDriverLink = nullptr;
    std::string FFunctionName;
    int FArgumentsCount = 0;
    bool FActive = false;
    bool FStreamedActive = false;
};
