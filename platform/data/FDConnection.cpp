// The SQLite connection, the engine's data types and the option groups.
#include "data/FDConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "data/SQLiteDb.h"

// [SECTION] Data types

std::string DataTypeName(TFDDataType AType) {
    return TypeInfoOf(static_cast<TFDDataType*>(nullptr))->EnumName(AType);
}

namespace {
std::vector<int> TypeArguments(std::string_view AText) {
    std::vector<int> args;
    // Reads the numbers between the first parenthesis and the next closing one: "NUMERIC(10,2)"
    // gives 10 and 2. Parts that are not integers are skipped, so "VARCHAR(MAX)" gives an empty
    // list. With no closing parenthesis the text is read to its end.
    const size_t open = AText.find('(');
    if (open == std::string_view::npos) return args;
    const size_t close = AText.find(')', open);
    for (const auto& part : SplitString(AText.substr(open + 1, close - open - 1), ',')) {
        int64_t v = 0;
        if (TryStrToInt64(Trim(part), v)) args.push_back(static_cast<int>(v));
    }
    return args;
}

bool Has(const std::string& AText, const char* APart) { return AText.find(APart) != std::string::npos; }
}  // namespace

TFDColumnType ParseColumnType(std::string_view ADeclaredType) {
    TFDColumnType t;
    const std::string decl = UpperCase(Trim(ADeclaredType));
    // Without a parenthesis find returns npos and substr keeps the whole text, so "INT" and
    // "INT(11)" share the same base.
    const std::string base = Trim(decl.substr(0, decl.find('(')));
    const std::vector<int> args = TypeArguments(decl);
    const auto set = [&t](TFDDataType d, TFieldType f) {
        t.DataType = d;
        t.FieldType = f;
    };
    // A column without a declared type keeps dtUnknown and ftUnknown.
    if (base.empty()) return t;
    // The order of the tests matters. Exact names come before the looser substring tests at the
    // end, so "INT" becomes dtInt32 there while an unlisted name such as "INTEGER UNSIGNED" falls
    // through to the "INT" substring and becomes dtInt64.
    if (Has(base, "BOOL") || base == "BIT") set(dtBoolean, ftBoolean);
    else if (base == "TINYINT") set(dtSByte, ftShortint);
    else if (base == "SMALLINT" || base == "INT2") set(dtInt16, ftSmallint);
    else if (base == "INT" || base == "INTEGER" || base == "MEDIUMINT" || base == "INT4") set(dtInt32, ftInteger);
    else if (base == "BIGINT" || base == "INT8" || base == "INT64" || Has(base, "UNSIGNED BIG")) set(dtInt64, ftLargeint);
    else if (base == "REAL" || base == "FLOAT" || Has(base, "DOUBLE")) set(dtDouble, ftFloat);
    else if (base == "MONEY" || base == "CURRENCY" || base == "SMALLMONEY") set(dtCurrency, ftCurrency);
    else if (base == "NUMERIC" || base == "DECIMAL" || base == "NUMBER") {
        if (args.empty()) {
            set(dtDouble, ftFloat);  // no declared scale: keep every decimal SQLite stores
        } else {
            t.Precision = args[0];
            t.Scale = args.size() > 1 ? args[1] : 0;
            // Up to 18 digits fit the smaller BCD type: "DECIMAL(10,2)" gives dtBCD with scale 2,
            // while "DECIMAL(20)" gives dtFmtBCD with scale 0.
            if (t.Precision <= 18) set(dtBCD, ftBCD);
            else set(dtFmtBCD, ftFMTBcd);
        }
    } else if (base == "DATE") set(dtDate, ftDate);
    else if (base == "TIME") set(dtTime, ftTime);
    else if (base == "DATETIME") set(dtDateTime, ftDateTime);
    else if (base == "TIMESTAMP") set(dtDateTimeStamp, ftTimeStamp);
    else if (base == "GUID" || base == "UUID" || base == "UNIQUEIDENTIFIER") set(dtGUID, ftGuid);
    else if (base == "CLOB" || base == "MEMO" || base == "NTEXT" || base == "LONGTEXT" || base == "MEDIUMTEXT") set(dtWideMemo, ftWideMemo);
    else if (base == "BLOB" || base == "BINARY" || base == "VARBINARY" || base == "IMAGE" || base == "BYTEA") set(dtBlob, ftBlob);
    else if (Has(base, "CHAR") || base == "TEXT" || base == "STRING" || base == "VARCHAR2") {
        set(dtWideString, ftWideString);
        // "VARCHAR(40)" gives Length 40; without an argument Length stays 0.
        if (!args.empty()) t.Length = args[0];
    }
    // Anything else gets SQLite's own affinity rules.
    else if (Has(base, "INT")) set(dtInt64, ftLargeint);
    else if (Has(base, "CLOB") || Has(base, "TEXT")) set(dtWideString, ftWideString);
    else if (Has(base, "BLOB")) set(dtBlob, ftBlob);
    else set(dtDouble, ftFloat);
    return t;
}

// [SECTION] Options

KIVO_BEGIN_CLASS(TFDFetchOptions, "FireDAC.Stan.Option")
    KIVO_PROP_FIELD(Mode).Default(fmOnDemand);
    // The defaults declared here equal the initial values of the members in the class, as they do
    // for the other option groups. Change both together.
    KIVO_PROP_FIELD(RecordCountMode).Default(cmVisible);
    KIVO_PROP_FIELD(RowsetSize).Default(50);
KIVO_END_CLASS

void TFDFetchOptions::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TFDFetchOptions*>(ASource);
    // The cast gives null for a source of another class as well as for a null source; both are
    // left to the base class.
    if (!src) return TPersistent::Assign(ASource);
    Mode = src->Mode;
    RowsetSize = src->RowsetSize;
    RecordCountMode = src->RecordCountMode;
}

KIVO_BEGIN_CLASS(TFDResourceOptions, "FireDAC.Stan.Option")
    KIVO_PROP_FIELD(AutoConnect).Default(true);
    KIVO_PROP_FIELD(CmdExecMode).Default(amBlocking);
    KIVO_PROP_FIELD(CmdExecTimeout).Default(0);
    KIVO_PROP_FIELD(SilentMode).Default(false);
KIVO_END_CLASS

void TFDResourceOptions::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TFDResourceOptions*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    CmdExecMode = src->CmdExecMode;
    CmdExecTimeout = src->CmdExecTimeout;
    SilentMode = src->SilentMode;
    AutoConnect = src->AutoConnect;
}

KIVO_BEGIN_CLASS(TFDUpdateOptions, "FireDAC.Stan.Option")
    KIVO_PROP_FIELD(AutoCommitUpdates).Default(false);
    KIVO_PROP_FIELD(CheckRequired).Default(true);
    KIVO_PROP_FIELD(EnableDelete).Default(true);
    KIVO_PROP_FIELD(EnableInsert).Default(true);
    KIVO_PROP_FIELD(EnableUpdate).Default(true);
    KIVO_PROP_FIELD(ReadOnly).Default(false);
    KIVO_PROP_FIELD(UpdateTableName);
KIVO_END_CLASS

void TFDUpdateOptions::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TFDUpdateOptions*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    CheckRequired = src->CheckRequired;
    AutoCommitUpdates = src->AutoCommitUpdates;
    ReadOnly = src->ReadOnly;
    EnableInsert = src->EnableInsert;
    EnableUpdate = src->EnableUpdate;
    EnableDelete = src->EnableDelete;
    UpdateTableName = src->UpdateTableName;
}

// [SECTION] TFDConnection

namespace {
std::vector<TFDConnection*>& Connections() {
    // The list is allocated once and never destroyed, so a connection that is destroyed during
    // program exit can still remove itself.
    static auto* list = new std::vector<TFDConnection*>;
    return *list;
}
}  // namespace

KIVO_BEGIN_CLASS(TFDConnection, "FireDAC.Comp.Client")
    KIVO_PROP(Connected).Default(false);
    // The driver name lives in Params under DriverID, so it is not stored a second time.
    KIVO_PROP(DriverName).Stored(false);
    KIVO_PROP(LoginPrompt).Default(true);
    KIVO_PROP(Params);
    KIVO_PROP(ResourceOptions);
    KIVO_PROP_FIELD(AfterConnect);
    KIVO_PROP_FIELD(AfterDisconnect);
    KIVO_PROP_FIELD(BeforeConnect);
    KIVO_PROP_FIELD(BeforeDisconnect);
    KIVO_PROP_FIELD(OnLogin);
KIVO_END_CLASS

TFDConnection::TFDConnection(TComponent* AOwner)
    : TComponent(AOwner), FParams(std::make_unique<TStringList>()), FResourceOptions(std::make_unique<TFDResourceOptions>()) {
    Connections().push_back(this);
}

TFDConnection::~TFDConnection() {
    std::erase(Connections(), this);
    // Data sets close while the database still exists. The copy keeps the loop valid if closing
    // leads to DetachDataSet, which erases from FDataSets.
    for (TDataSet* ds : std::vector<TDataSet*>(FDataSets)) ds->Close();
    FDb.reset();
}

const std::vector<TFDConnection*>& TFDConnection::AllConnections() { return Connections(); }

void TFDConnection::SetParams(TStrings* AValue) {
    // Copies the contents, so the caller keeps its own list. Null and the connection's own list
    // are ignored. Database, OpenMode and the other settings are read while connecting, so a
    // change made on an open connection waits for the next connect.
    if (AValue && AValue != FParams.get()) FParams->Assign(AValue);
}

std::string TFDConnection::DriverName() const { return FParams->Values("DriverID"); }

void TFDConnection::SetDriverName(const std::string& AValue) { FParams->SetValues("DriverID", AValue); }

void TFDConnection::Loaded() {
    // The base class goes first because SetConnected merely records its value while the component
    // is loading.
    TComponent::Loaded();
    if (FStreamedConnected) {
        // Cleared before connecting, so a failed attempt leaves no pending request behind.
        FStreamedConnected = false;
        SetConnected(true);
    }
}

void TFDConnection::Open() { SetConnected(true); }
void TFDConnection::Close() { SetConnected(false); }

void TFDConnection::SetConnected(bool AValue) {
    // While properties are being read, Params may not be complete yet. The wish is kept in
    // FStreamedConnected and carried out by Loaded.
    if (IsLoading() || ComponentState().Contains(csReading)) {
        FStreamedConnected = AValue;
        return;
    }
    // FConnecting stops a BeforeConnect or OnLogin handler that sets Connected from starting a
    // second connect inside the first.
    if (AValue == Connected() || FConnecting) return;
    if (!AValue) {
        // The disconnect events are skipped during destruction, when their handlers would receive
        // a half-destroyed object.
        if (!IsDestroying()) BeforeDisconnect(this);
        for (TDataSet* ds : std::vector<TDataSet*>(FDataSets)) ds->Close();
        FDb.reset();
        if (!IsDestroying()) AfterDisconnect(this);
        return;
    }
    FConnecting = true;
    try {
        BeforeConnect(this);
        const std::string driver = DriverName();
        if (driver.empty()) throw EFDException(Name() + ": Driver ID is not defined; set DriverName or DriverID in Params");
        if (!SameText(driver, "SQLite")) throw EFDException(Name() + ": Driver [" + driver + "] is not supported");
        if (FLoginPrompt && OnLogin) OnLogin(this, FParams.get());
        std::string path = FParams->Values("Database");
        // In SQLite an in-memory database belongs to its connection, so its contents are gone
        // after Close.
        if (path.empty()) path = ":memory:";
        const std::string mode = FParams->Values("OpenMode");
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // Any other mode, an empty one included, keeps read-write access and creates a missing
        // file. ReadOnly and ReadWrite leave out the create flag, so opening a missing file fails.
        if (SameText(mode, "ReadOnly")) flags = SQLITE_OPEN_READONLY;
        else if (SameText(mode, "ReadWrite")) flags = SQLITE_OPEN_READWRITE;
        // Held in a local until setup is finished: if a later step throws, it is freed and FDb
        // stays null, so Connected() still reports false.
        auto db = std::make_unique<TSQLiteDb>(path, flags);
        // In milliseconds, so a locked database is retried for up to ten seconds unless
        // BusyTimeout gives another number.
        int64_t busy = 10000;
        TryStrToInt64(FParams->Values("BusyTimeout"), busy);
        sqlite3_busy_timeout(db->Handle(), static_cast<int>(busy));
        // Referential integrity is enforced unless the parameters say otherwise.
        db->Exec(SameText(FParams->Values("ForeignKeys"), "Off") ? "PRAGMA foreign_keys = OFF" : "PRAGMA foreign_keys = ON");
        // SQLite keeps user functions per connection, so each new one has to receive the active
        // functions. They are in place before AfterConnect or any data set can run a statement.
        for (TFDSQLiteFunction* f : TFDSQLiteFunction::AllFunctions())
            if (f->Active()) f->RegisterWith(*db);
        FDb = std::move(db);
    } catch (...) {
        // Without this reset, the test at the top would turn every later attempt to connect into a
        // silent return.
        FConnecting = false;
        throw;
    }
    FConnecting = false;
    // Runs outside the try block, so an exception from this handler leaves the connection open.
    AfterConnect(this);
}

TSQLiteDb& TFDConnection::Db() {
    if (!FDb) {
        // ExecSQL, ExecSQLScalar and the transaction methods all come through here, so with
        // AutoConnect on, the first of them opens the database.
        if (!FResourceOptions->AutoConnect) throw EFDException(Name() + ": Connection is not active");
        Open();
    }
    return *FDb;
}

int TFDConnection::ExecSQL(const std::string& ASQL, const TRecordValues& AParams) {
    return static_cast<int>(Db().Exec(ASQL, AParams));
}

TFieldValue TFDConnection::ExecSQLScalar(const std::string& ASQL, const TRecordValues& AParams) {
    return Db().Scalar(ASQL, AParams);
}

// SQLite does not nest BEGIN, so a second call before Commit or Rollback is an error.
void TFDConnection::StartTransaction() { Db().Exec("BEGIN"); }
void TFDConnection::Commit() { Db().Exec("COMMIT"); }
void TFDConnection::Rollback() { Db().Exec("ROLLBACK"); }

bool TFDConnection::InTransaction() const {
    // Does not go through Db(), so asking never opens a connection.
    if (!FDb) return false;
    auto lock = FDb->Lock();
    // SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK, so 0 means that a
    // transaction is open. This also notices a BEGIN sent through ExecSQL.
    return sqlite3_get_autocommit(FDb->Handle()) == 0;
}

void TFDConnection::AttachDataSet(TDataSet* ADataSet) {
    // Attaching twice keeps one entry, so DataSetCount counts each data set once.
    if (std::find(FDataSets.begin(), FDataSets.end(), ADataSet) == FDataSets.end()) FDataSets.push_back(ADataSet);
}

void TFDConnection::DetachDataSet(TDataSet* ADataSet) { std::erase(FDataSets, ADataSet); }
