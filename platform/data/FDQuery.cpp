// Commands on a connection: parameters, cursors fetched on demand, writing edits back to the base
// table, and asynchronous execution on a worker thread.
//
// [SECTION] Parameters
// [SECTION] Cursors
// [SECTION] TFDRdbmsDataSet: opening, fetching, closing
// [SECTION] TFDRdbmsDataSet: writing edits back
// [SECTION] TFDRdbmsDataSet: executing, asynchronous jobs, errors
// [SECTION] TFDQuery
#include <sqlite3.h>

#include <cctype>

#include "data/FDDataSet.h"
#include "data/SQLiteDb.h"
#include "rtl/DateUtils.h"
#include "vcl/Application.h"

// [SECTION] Parameters

namespace {
// The cast to unsigned char is required because std::isalpha is undefined for negative values,
// which a plain char can hold for the bytes of UTF-8 text.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Moves APos past a quoted part or comment starting at APos; false when there is none.
bool SkipQuotedOrComment(std::string_view AText, size_t& APos) {
    const char c = AText[APos];
    const auto skipTo = [&](std::string_view AEnd, size_t AFrom) {
        const size_t end = AText.find(AEnd, AFrom);
        APos = end == std::string_view::npos ? AText.size() : end + AEnd.size();
    };
    if (c == '\'' || c == '"' || c == '`') {
        // Two quote characters in a row stand for one quote inside the text, so the scan steps
        // over both. In 'it''s :x' the pair after "it" does not end the literal and :x stays part
        // of it.
        size_t i = APos + 1;
        while (i < AText.size()) {
            if (AText[i] == c) {
                if (i + 1 < AText.size() && AText[i + 1] == c) {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        // With no closing quote i has reached the end of the text, so i + 1 would lie past it; the
        // minimum keeps APos a valid position and lets the callers' loops end.
        APos = std::min(i + 1, AText.size());
        return true;
    }
    // The comma expression runs skipTo for its effect on APos and then returns true. An unclosed
    // bracket or comment swallows the rest of the text.
    if (c == '[') return skipTo("]", APos + 1), true;
    if (c == '-' && APos + 1 < AText.size() && AText[APos + 1] == '-') return skipTo("\n", APos + 2), true;
    if (c == '/' && APos + 1 < AText.size() && AText[APos + 1] == '*') return skipTo("*/", APos + 2), true;
    return false;
}

// True when AText holds another statement (anything but blanks, semicolons and comments).
bool HasMoreStatements(std::string_view AText) {
    size_t i = 0;
    while (i < AText.size()) {
        const char c = AText[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == ';') {
            ++i;
            continue;
        }
        // Only comments may be skipped here. A quote, a bracket, or a '-' or '/' that opens no
        // comment counts as the start of a statement, so " ; -- done" gives false and "; SELECT 1"
        // gives true.
        if ((c == '-' || c == '/') && SkipQuotedOrComment(AText, i)) continue;
        return true;
    }
    return false;
}

// Dates are stored as text with the largest unit first, so that comparing the strings also
// compares the times. Invariant settings keep the separators independent of the user's locale. As
// ftTime, 0.5 becomes "12:00:00.000"; a type other than ftDate and ftTime gets both parts.
std::string DateTimeText(TFieldType AType, double AValue) {
    const TFormatSettings fs = TFormatSettings::Invariant();
    if (AType == ftDate) return FormatDateTime("yyyy-mm-dd", AValue, fs);
    if (AType == ftTime) return FormatDateTime("hh:nn:ss.zzz", AValue, fs);
    return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", AValue, fs);
}
}  // namespace

// Collects the names in order of first appearance and without the colon, ignoring case when it
// looks for repeats. "a = :Id OR b = :ID OR c = ':no'" gives just "Id", because the quoted part is
// skipped before colons are looked at.
std::vector<std::string> ScanParamNames(std::string_view ASQL) {
    std::vector<std::string> names;
    size_t i = 0;
    while (i < ASQL.size()) {
        if (SkipQuotedOrComment(ASQL, i)) continue;
        // A colon opens a parameter only when a letter or underscore follows and no colon precedes
        // it. In "a::b" the first colon fails the test on the next character and the second fails
        // the test on the previous one.
        if (ASQL[i] == ':' && i + 1 < ASQL.size() && IsIdentStart(ASQL[i + 1]) && (i == 0 || ASQL[i - 1] != ':')) {
            size_t end = i + 1;
            while (end < ASQL.size() && IsIdentChar(ASQL[end])) ++end;
            std::string name(ASQL.substr(i + 1, end - i - 1));
            bool seen = false;
            for (const auto& n : names) seen = seen || SameText(n, name);
            if (!seen) names.push_back(name);
            i = end;
            continue;
        }
        ++i;
    }
    return names;
}

KIVO_BEGIN_CLASS(TFDParam, "FireDAC.Stan.Param")
    KIVO_PROP_FIELD(DataType).Default(ftUnknown);
    KIVO_PROP_FIELD(Name);
    KIVO_PROP_FIELD(ParamType).Default(ptInput);
KIVO_END_CLASS

void TFDParam::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TFDParam*>(ASource);
    // A source of another class, or null, is left to the base class, and none of the fields below
    // are touched.
    if (!src) return TCollectionItem::Assign(ASource);
    Name = src->Name;
    DataType = src->DataType;
    ParamType = src->ParamType;
    Value = src->Value;
}

// Converts only when the parameter has a date or time type and holds a double. A null or a string
// passes through unchanged, so text that the caller has already formatted is bound as it is.
TFieldValue TFDParam::BindValue() const {
    if (StorageOf(DataType) == TFieldStorage::DateTime)
        if (const auto* d = std::get_if<double>(&Value)) return DateTimeText(DataType, *d);
    return Value;
}

KIVO_IMPLEMENT_CLASS(TFDParams, "FireDAC.Stan.Param")

TFDParam* TFDParams::FindParam(std::string_view AName) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name, AName)) return Items(i);
    return nullptr;
}

// The throwing counterpart of FindParam, for callers that need the parameter to exist; FindParam
// returns null instead.
TFDParam* TFDParams::ParamByName(std::string_view AName) const {
    TFDParam* p = FindParam(AName);
    if (!p) throw EFDException("Parameter '" + std::string(AName) + "' not found");
    return p;
}

// [SECTION] Cursors

struct TFDRdbmsDataSet::TCursor {
    struct TColumn {
        // Name is the column's name in the result, Origin the column's real name in Table. "SELECT
        // Id AS No" gives Name "No" and Origin "Id", and edits must use Origin. For an expression
        // such as a sum, Db, Table and Origin stay empty, which keeps it out of every write.
        std::string Name, DeclType, Db, Table, Origin;
        bool NotNull = false;
        bool RowId = false;  // INTEGER PRIMARY KEY: SQLite assigns it
        int SeenType = 0;    // SQLite's type of the first non-null value, for columns without a declared type
    };
    std::unique_ptr<TSQLiteStmt> Stmt;
    std::vector<TColumn> Columns;
    // Set once the last row has been read. ReadRows checks it first, because stepping a statement
    // that was reset would run the query again from its first row.
    bool Exhausted = false;
    // The table that edits go to, its primary key, and whether rows have a rowid.
    std::string BaseDb, BaseTable;
    // Filled in the order of the key's own columns, not of the select list. Empty when the table
    // has no declared key or when there is no base table.
    std::vector<std::string> KeyColumns;
    bool HasRowId = false;
    int Untyped = 0;  // columns whose SeenType is still unknown
};

namespace {
using TCursor = TFDRdbmsDataSet::TCursor;

// The table that every column with an origin comes from, with its key; empty when there is none.
void FindBaseTable(TSQLiteDb& ADb, TCursor& ACursor, const std::string& AUpdateTable) {
    for (const auto& c : ACursor.Columns) {
        if (c.Table.empty()) continue;
        // An explicit update table settles the choice even for a join: columns of other tables are
        // passed over. If no column comes from the named table, BaseTable stays empty and the
        // result is read-only.
        if (!AUpdateTable.empty()) {
            if (SameText(c.Table, AUpdateTable)) ACursor.BaseDb = c.Db, ACursor.BaseTable = c.Table;
            continue;
        }
        if (ACursor.BaseTable.empty()) {
            ACursor.BaseDb = c.Db;
            ACursor.BaseTable = c.Table;
        } else if (!SameText(ACursor.BaseTable, c.Table) || !SameText(ACursor.BaseDb, c.Db)) {
            ACursor.BaseTable.clear();  // a join: the query cannot tell where an edit goes
            return;
        }
    }
    if (ACursor.BaseTable.empty()) return;
    // For a column in the primary key, pk is its position in the key counting from 1, and for
    // other columns it is 0. The filter therefore keeps the key columns and the sort puts them in
    // key order.
    TSQLiteStmt info(ADb, "SELECT name FROM pragma_table_info(?1, ?2) WHERE pk > 0 ORDER BY pk");
    info.BindAll({ACursor.BaseTable, ACursor.BaseDb});
    while (info.Step()) ACursor.KeyColumns.push_back(std::get<std::string>(info.Column(0)));
    const char* type = nullptr;
    int notNull = 0, pk = 0, autoinc = 0;
    // Asking for the column "rowid" works as a test: SQLite finds it for an ordinary table and
    // reports an error for a table made WITHOUT ROWID. KeyWhere relies on the answer when the key
    // was not selected.
    ACursor.HasRowId = sqlite3_table_column_metadata(ADb.Handle(), ACursor.BaseDb.c_str(), ACursor.BaseTable.c_str(),
                                                     "rowid", &type, nullptr, &notNull, &pk, &autoinc) == SQLITE_OK;
    for (auto& c : ACursor.Columns)
        c.RowId = ACursor.HasRowId && ACursor.KeyColumns.size() == 1 && SameText(c.Origin, ACursor.KeyColumns[0]) &&
                  SameText(Trim(c.DeclType), "INTEGER") && SameText(c.Table, ACursor.BaseTable);
}

// Prepares the first statement of ASQL with its parameters into ACursor; returns the text after it.
std::string_view PrepareCursor(TSQLiteDb& ADb, std::string_view ASQL, const std::vector<std::pair<std::string, TFieldValue>>& AParams,
                               TCursor& ACursor, const std::string& AUpdateTable) {
    std::string_view tail;
    // The tail is a view into the text passed as ASQL, so a caller that examines the returned
    // value has to keep that string alive until it is done.
    ACursor.Stmt = std::make_unique<TSQLiteStmt>(ADb, ASQL, &tail);
    if (ACursor.Stmt->Empty()) throw EFDException("The command text is empty");
    // ParamIndex gives 0 for a name the statement does not use, and such a value is skipped. This
    // lets one parameter list serve a script in which each statement uses only some of the names.
    for (const auto& [name, value] : AParams)
        if (const int i = ACursor.Stmt->ParamIndex(name)) ACursor.Stmt->Bind(i, value);
    sqlite3_stmt* s = ACursor.Stmt->Handle();
    const auto text = [](const char* p) { return p ? std::string(p) : std::string(); };
    for (int i = 0; i < ACursor.Stmt->ColumnCount(); ++i) {
        TCursor::TColumn c;
        c.Name = text(sqlite3_column_name(s, i));
        c.DeclType = text(sqlite3_column_decltype(s, i));
        c.Db = text(sqlite3_column_database_name(s, i));
        c.Table = text(sqlite3_column_table_name(s, i));
        c.Origin = text(sqlite3_column_origin_name(s, i));
        if (!c.Table.empty()) {
            int notNull = 0, pk = 0, autoinc = 0;
            if (sqlite3_table_column_metadata(ADb.Handle(), c.Db.c_str(), c.Table.c_str(), c.Origin.c_str(), nullptr,
                                              nullptr, &notNull, &pk, &autoinc) == SQLITE_OK)
                c.NotNull = notNull != 0;
        }
        // Counts the columns whose type must be learned from the data. ReadRows lowers the count
        // as values turn up and stops looking once it reaches zero.
        if (ParseColumnType(c.DeclType).FieldType == ftUnknown) ++ACursor.Untyped;
        ACursor.Columns.push_back(std::move(c));
    }
    FindBaseTable(ADb, ACursor, AUpdateTable);
    return tail;
}

// Reads up to ARows rows into ARows; false when the cursor is exhausted (it is then reset, which
// ends its read transaction).
bool ReadRows(TCursor& ACursor, int ARows, TRecordStore& AStore) {
    if (ACursor.Exhausted) return false;
    TRowEncoder encoder;
    sqlite3_stmt* s = ACursor.Stmt->Handle();
    // A full batch returns true even if it ended on the last row; the end is noticed only when a
    // step finds no row. With 50 rows and batches of 50, the first call returns true and the
    // second reads nothing and returns false.
    for (int n = 0; n < ARows; ++n) {
        if (!ACursor.Stmt->Step()) {
            ACursor.Exhausted = true;
            ACursor.Stmt->Reset();
            return false;
        }
        if (ACursor.Untyped > 0) {
            for (size_t i = 0; i < ACursor.Columns.size(); ++i) {
                auto& c = ACursor.Columns[i];
                // The type must be asked for before EncodeRow reads the values, since SQLite
                // leaves the result of sqlite3_column_type undefined after a value has been
                // converted.
                const int t = sqlite3_column_type(s, static_cast<int>(i));
                if (c.SeenType == 0 && t != SQLITE_NULL && ParseColumnType(c.DeclType).FieldType == ftUnknown) {
                    c.SeenType = t;
                    --ACursor.Untyped;
                }
            }
        }
        ACursor.Stmt->EncodeRow(encoder);
        AStore.Append(encoder.Bytes());
    }
    return true;
}

// sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE, so after a CREATE TABLE
// it would still show an older number. The running total tells whether this statement wrote
// anything. The total also includes trigger work: an UPDATE of 3 rows whose trigger logs 3 more
// raises it by 6, yet the result is 3.
int64_t StepToEnd(TSQLiteDb& ADb, TSQLiteStmt& AStmt) {
    const int64_t before = sqlite3_total_changes64(ADb.Handle());
    while (AStmt.Step()) {
    }
    return sqlite3_total_changes64(ADb.Handle()) != before ? sqlite3_changes64(ADb.Handle()) : 0;
}

// Each statement is prepared only after the one before it has run, so a script can create a table
// and then insert into it. The result is the sum over all statements. No transaction is started
// here; if one statement throws, the ones after it do not run.
int64_t ExecBatch(TSQLiteDb& ADb, std::string_view ASQL, const std::vector<std::pair<std::string, TFieldValue>>& AParams) {
    int64_t changes = 0;
    std::string_view rest = ASQL;
    while (HasMoreStatements(rest)) {
        std::string_view tail;
        TSQLiteStmt stmt(ADb, rest, &tail);
        rest = tail;
        if (stmt.Empty()) continue;
        for (const auto& [name, value] : AParams)
            if (const int i = stmt.ParamIndex(name)) stmt.Bind(i, value);
        changes += StepToEnd(ADb, stmt);
    }
    return changes;
}
}  // namespace

// [SECTION] TFDRdbmsDataSet: opening, fetching, closing

struct TFDRdbmsDataSet::TJob {
    // A job is owned by FJob and shared by two threads. The worker fills Cursor, Rows, Changes and
    // Error, and the main thread reads them only after joining the thread. Cancel and Finished are
    // atomic because they are used while both threads run.
    TJobKind Kind = TJobKind::Open;
    // Taken from a counter that grows with each job, so a late completion message can be matched
    // to the job it was queued for.
    uint64_t Generation = 0;
    std::thread Thread;
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Finished{false};
    bool Waited = false;  // the caller waits for the job in a message loop and finishes it itself
    bool Batch = false;
    std::string SQL;
    std::string UpdateTable;
    // Copies of the name and value pairs, taken on the main thread, so the worker never reads the
    // TFDParams collection while a user may be editing it.
    std::vector<std::pair<std::string, TFieldValue>> Params;
    int FirstRows = 50;
    int64_t Timeout = 0;
    std::unique_ptr<TCursor> Cursor;
    TRecordStore Rows;
    int64_t Changes = 0;
    std::exception_ptr Error;
};

KIVO_BEGIN_CLASS(TFDRdbmsDataSet, "FireDAC.Comp.Client")
    KIVO_PROP(Connection);
    KIVO_PROP(Params);
    KIVO_PROP_FIELD(AfterExecute);
    KIVO_PROP_FIELD(BeforeExecute);
    KIVO_PROP_FIELD(OnError);
KIVO_END_CLASS

TFDRdbmsDataSet::TFDRdbmsDataSet(TComponent* AOwner) : TFDDataSet(AOwner), FParams(std::make_unique<TFDParams>(this)) {}

TFDRdbmsDataSet::~TFDRdbmsDataSet() {
    // The worker runs a member function of this object, so it must have ended before any member
    // goes away. The statements are then released while the connection is still attached.
    AbortJob();
    FCursor.reset();
    FPrepared.reset();
    if (FConnection) FConnection->DetachDataSet(this);
}

void TFDRdbmsDataSet::SetConnection(TFDConnection* AValue) {
    if (AValue == FConnection) return;
    // The cursor's statement belongs to the old connection's database, so the data set is closed
    // before the pointer changes. The same holds for an open that is still running on the worker.
    if (Active() || State() == dsOpening) Close();
    if (FConnection) {
        FConnection->DetachDataSet(this);
        RemoveFreeNotification(FConnection);
    }
    FConnection = AValue;
    if (FConnection) {
        FConnection->AttachDataSet(this);
        FreeNotification(FConnection);
    }
}

void TFDRdbmsDataSet::Notification(TComponent* AComponent, TOperation AOperation) {
    TFDDataSet::Notification(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == FConnection) {
        // The connection is being destroyed, so the data set closes while the pointer is still
        // valid; clearing FConnection first would leave nothing to detach from.
        Close();
        FConnection->DetachDataSet(this);
        FConnection = nullptr;
    }
}

TFDConnection& TFDRdbmsDataSet::CheckConnection() const {
    if (!FConnection) throw EFDException(Name() + ": Connection is not defined");
    return *FConnection;
}

std::vector<std::pair<std::string, TFieldValue>> TFDRdbmsDataSet::ParamValues() const {
    std::vector<std::pair<std::string, TFieldValue>> values;
    for (int i = 0; i < FParams->Count(); ++i) values.emplace_back(FParams->Items(i)->Name, FParams->Items(i)->BindValue());
    return values;
}

// Brings the parameter list in line with the new text while keeping the values of names that
// remain. Going from "a = :x AND b = :y" to "a = :x AND c = :z" keeps x with its value and type,
// removes y and adds an empty z.
void TFDRdbmsDataSet::SQLChanged() {
    if (!IsLoading() && !IsDestroying() && (Active() || State() == dsOpening)) Close();
    FPrepared.reset();
    const auto names = ScanParamNames(CommandText());
    // Runs backwards, because deleting an item shifts the ones after it and a forward loop would
    // skip the next parameter.
    for (int i = FParams->Count() - 1; i >= 0; --i) {
        bool used = false;
        for (const auto& n : names) used = used || SameText(n, FParams->Items(i)->Name);
        if (!used) FParams->Delete(i);
    }
    for (const auto& n : names)
        if (!FParams->FindParam(n)) FParams->Add()->Name = n;
}

// Without a base table there is nowhere to write, so a join with no update table named, or a query
// made only of expressions, is read-only.
bool TFDRdbmsDataSet::CanModify() const {
    return TFDDataSet::CanModify() && FCursor && !FCursor->BaseTable.empty();
}

void TFDRdbmsDataSet::InternalOpen() {
    TSQLiteDb& db = CheckConnection().Db();
    // OpenOrExecute may have left a prepared statement here, which saves preparing the text twice.
    // Moving it out means it is used for one open only. A statement taken this way has already
    // been checked for further statements, so the check below runs only for a fresh one.
    auto cursor = std::move(FPrepared);
    TRecordStore rows;
    {
        auto lock = db.Lock();
        TSQLiteDb::TRunScope scope(db, nullptr, ResourceOptions()->CmdExecTimeout);
        if (!cursor) {
            cursor = std::make_unique<TCursor>();
            const std::string sql = CommandText();
            if (HasMoreStatements(PrepareCursor(db, sql, ParamValues(), *cursor, UpdateOptions()->UpdateTableName)))
                throw EFDException(Name() + ": The command text holds more than one statement; run scripts with ExecSQL");
        }
        if (cursor->Stmt->ColumnCount() == 0)
            throw EFDException(Name() + ": The command does not return a result set; run it with ExecSQL");
        // Reading the first batch before the fields are defined is what lets DefineFieldDefs use
        // the types seen in the data.
        ReadRows(*cursor, FetchRowCount(), rows);
    }
    AdoptCursor(std::move(cursor), std::move(rows));
}

// Shared end of the blocking and the asynchronous open. FCursor must be set first, because the
// steps after it read its Exhausted flag and its columns. A total of -1 means not counted yet.
void TFDRdbmsDataSet::AdoptCursor(std::unique_ptr<TCursor> ACursor, TRecordStore&& ARows) {
    FCursor = std::move(ACursor);
    Records() = std::move(ARows);
    SetFetchComplete(FCursor->Exhausted);
    FTotalCount = -1;
    DefineFieldDefs();
}

void TFDRdbmsDataSet::DefineFieldDefs() {
    FieldDefs()->Clear();
    for (const auto& c : FCursor->Columns) {
        TFDColumnType t = ParseColumnType(c.DeclType);
        if (t.FieldType == ftUnknown) {
            // SQLite gives expressions no declared type, so the first non-null value in the first
            // batch decides. COUNT(*) becomes ftLargeint, and a column that held only nulls so far
            // becomes ftWideString.
            switch (c.SeenType) {
                case SQLITE_INTEGER: t.FieldType = ftLargeint; break;
                case SQLITE_FLOAT: t.FieldType = ftFloat; break;
                case SQLITE_BLOB: t.FieldType = ftBlob; break;
                default: t.FieldType = ftWideString;
            }
        }
        if (c.RowId) t.FieldType = ftLargeint;
        std::string name = c.Name;
        // Field names must be unique, so repeats get a number: three columns called ID become ID,
        // ID_1 and ID_2. A suffix that is already taken is passed over.
        for (int n = 1; FieldDefs()->IndexOf(name) >= 0; ++n) name = c.Name + "_" + IntToStr(n);
        const bool bcd = t.FieldType == ftBCD || t.FieldType == ftFMTBcd;
        // For decimal types the size argument carries the scale, for the others the length. A
        // column that SQLite numbers itself is not marked as required, since a new record is
        // posted with it still null.
        TFieldDef* d = FieldDefs()->Add(name, t.FieldType, bcd ? t.Scale : t.Length, c.NotNull && !c.RowId);
        d->SetPrecision(t.Precision);
    }
}

bool TFDRdbmsDataSet::InternalFetch(int ARows) {
    if (!FCursor || FCursor->Exhausted) return false;
    TSQLiteDb& db = FCursor->Stmt->Db();
    auto lock = db.Lock();
    TSQLiteDb::TRunScope scope(db, nullptr, ResourceOptions()->CmdExecTimeout);
    return ReadRows(*FCursor, ARows, Records());
}

void TFDRdbmsDataSet::InternalClose() {
    AbortJob();
    FCursor.reset();
    FPrepared.reset();
    FTotalCount = -1;
}

void TFDRdbmsDataSet::InternalRefresh() {
    if (!FCursor) return;
    TSQLiteDb& db = CheckConnection().Db();
    // The new cursor and rows are built beside the current ones and swapped in at the end, so if
    // the query fails the data set keeps the rows it had. The field definitions are left as they
    // are.
    auto cursor = std::make_unique<TCursor>();
    TRecordStore rows;
    {
        auto lock = db.Lock();
        TSQLiteDb::TRunScope scope(db, nullptr, ResourceOptions()->CmdExecTimeout);
        PrepareCursor(db, CommandText(), ParamValues(), *cursor, UpdateOptions()->UpdateTableName);
        ReadRows(*cursor, FetchRowCount(), rows);
    }
    FCursor = std::move(cursor);
    Records() = std::move(rows);
    SetFetchComplete(FCursor->Exhausted);
    FTotalCount = -1;
}

int TFDRdbmsDataSet::RecordCount() const {
    // The separate count is made only in cmTotal mode and while rows remain to be fetched; once
    // everything is here the local count is exact. If the command cannot be counted, the local
    // count is used as well.
    if (!Active() || FetchOptions()->RecordCountMode != cmTotal || FetchComplete() || !FCursor)
        return TFDDataSet::RecordCount();
    const int total = TotalCount();
    return total >= 0 ? total : TFDDataSet::RecordCount();
}

int TFDRdbmsDataSet::ExpectedRecordCount() const {
    if (!Active() || FetchComplete() || !FCursor) return TFDDataSet::ExpectedRecordCount();
    return TotalCount();
}

// FTotalCount has three states: -1 is not counted yet, -2 is known to be uncountable, and zero or
// more is the cached count. Callers see both negative states as -1.
int TFDRdbmsDataSet::TotalCount() const {
    if (FTotalCount == -1) {
        // Counted by the engine, without reading the rows here.
        std::string sql = TrimRight(FCursor->Stmt->SQL());
        while (!sql.empty() && sql.back() == ';') sql = TrimRight(sql.substr(0, sql.size() - 1));
        try {
            TSQLiteDb& db = FCursor->Stmt->Db();
            auto lock = db.Lock();
            // The line break before the bracket matters: if the command ends in a "--" comment,
            // the bracket would otherwise become part of it. Trailing semicolons were removed
            // above because they are not allowed inside a subquery.
            TSQLiteStmt count(db, "SELECT COUNT(*) FROM (" + sql + "\n)");
            for (const auto& [name, value] : ParamValues())
                if (const int i = count.ParamIndex(name)) count.Bind(i, value);
            FTotalCount = count.Step() ? std::get<int64_t>(count.Column(0)) : 0;
        } catch (const std::exception&) {
            FTotalCount = -2;  // the command cannot be counted; do not ask again
        }
    }
    return FTotalCount < 0 ? -1 : static_cast<int>(FTotalCount);
}

// [SECTION] TFDRdbmsDataSet: writing edits back

TFieldValue TFDRdbmsDataSet::ColumnBindValue(int AColumn, const TFieldValue& AValue) const {
    const TFieldType type = FieldDefs()->Items(AColumn)->DataType();
    if (StorageOf(type) == TFieldStorage::DateTime)
        if (const auto* d = std::get_if<double>(&AValue)) return DateTimeText(type, *d);
    return AValue;
}

// Builds the condition that finds the edited row and appends its values to AArgs, which may
// already hold the SET values; placeholders are positional, so the order must match. With key Id =
// 7 the condition is Id IS ? with 7. Old values are used, so an edit that changes the key still
// finds its row.
void TFDRdbmsDataSet::KeyWhere(const TRecordValues& AOld, std::string& AWhere, TRecordValues& AArgs) {
    const TCursor& cur = *FCursor;
    const auto columnOf = [&cur](const std::string& AOrigin) {
        for (size_t i = 0; i < cur.Columns.size(); ++i)
            if (SameText(cur.Columns[i].Origin, AOrigin) && SameText(cur.Columns[i].Table, cur.BaseTable)) return int(i);
        return -1;
    };
    bool keyed = !cur.KeyColumns.empty();
    // The key helps only if all its columns were selected. With a key of OrderId and LineNo and
    // only OrderId in the query, the condition would match every line of the order, so the rowid
    // path is taken instead.
    for (const auto& k : cur.KeyColumns) keyed = keyed && columnOf(k) >= 0;
    std::string cond;
    const auto add = [&](const std::string& AOrigin, int ACol) {
        // IS is used instead of = because "NULL = NULL" is not true in SQL, and a row with a null
        // in a compared column would never be found.
        cond += (cond.empty() ? "" : " AND ") + QuoteIdent(AOrigin) + " IS ?";
        AArgs.push_back(ColumnBindValue(ACol, AOld[static_cast<size_t>(ACol)]));
    };
    if (keyed) {
        for (const auto& k : cur.KeyColumns) add(k, columnOf(k));
        AWhere = cond;
        return;
    }
    if (!cur.HasRowId)
        throw EFDException(Name() + ": The record cannot be identified in " + cur.BaseTable +
                           "; select the table's primary key columns");
    for (size_t i = 0; i < cur.Columns.size(); ++i)
        if (SameText(cur.Columns[i].Table, cur.BaseTable) && !cur.Columns[i].Origin.empty())
            add(cur.Columns[i].Origin, static_cast<int>(i));
    // Without the key, the row is found by comparing all its selected columns. Several rows may
    // hold the same values, so LIMIT 1 picks one of them and the statement still touches a single
    // record.
    AWhere = "rowid = (SELECT rowid FROM " + QuoteIdent(cur.BaseDb) + "." + QuoteIdent(cur.BaseTable) + " WHERE " +
             cond + " LIMIT 1)";
}

void TFDRdbmsDataSet::InternalPost(bool AInserting, const TRecordValues& AOld, TRecordValues& ANew,
                                   const std::vector<bool>& AChanged) {
    TFDDataSet::InternalPost(AInserting, AOld, ANew, AChanged);
    if (!FCursor || FCursor->BaseTable.empty()) throw EFDException(Name() + ": The query has no table to write to");
    TCursor& cur = *FCursor;
    const std::string target = QuoteIdent(cur.BaseDb) + "." + QuoteIdent(cur.BaseTable);
    std::string sql, list;
    TRecordValues args;
    int rowIdColumn = -1;
    for (size_t i = 0; i < cur.Columns.size(); ++i) {
        const auto& c = cur.Columns[i];
        if (!SameText(c.Table, cur.BaseTable) || c.Origin.empty()) continue;
        if (c.RowId && IsNullValue(ANew[i])) rowIdColumn = static_cast<int>(i);
        const bool changed = i < AChanged.size() && AChanged[i];
        // An insert leaves out columns that are null and were not set, so the table's own defaults
        // apply; an update lists only changed columns. A new record with Name set and Id and Note
        // untouched gives an INSERT with Name alone.
        if (AInserting ? !(changed || !IsNullValue(ANew[i])) : !changed) continue;
        list += (list.empty() ? "" : ", ") + QuoteIdent(c.Origin) + (AInserting ? "" : " = ?");
        args.push_back(ColumnBindValue(static_cast<int>(i), ANew[i]));
    }
    if (AInserting) {
        std::string marks;
        for (size_t i = 0; i < args.size(); ++i) marks += i ? ", ?" : "?";
        sql = "INSERT INTO " + target + (list.empty() ? " DEFAULT VALUES" : " (" + list + ") VALUES (" + marks + ")");
    } else {
        // Nothing that belongs to the base table has changed, and an UPDATE with an empty SET list
        // would be a syntax error.
        if (list.empty()) return;
        std::string where;
        KeyWhere(AOld, where, args);
        sql = "UPDATE " + target + " SET " + list + " WHERE " + where;
    }
    TSQLiteDb& db = cur.Stmt->Db();
    auto lock = db.Lock();
    TSQLiteStmt stmt(db, sql);
    stmt.BindAll(args);
    const int64_t changes = StepToEnd(db, stmt);
    // Zero means the WHERE clause found no row, for example because someone else deleted it. Rows
    // written by triggers are not included in the count, so they do not upset this test.
    if (changes != 1)
        throw EFDException(Name() + Format(": %lld records were written instead of 1; the record was changed or deleted meanwhile",
                                           static_cast<long long>(changes)));
    // Gives the caller the number SQLite assigned, so that the record can be found by its key in a
    // later edit. The lock is still held, which keeps another thread's insert on this connection
    // from replacing the value first.
    if (AInserting && rowIdColumn >= 0) ANew[static_cast<size_t>(rowIdColumn)] = int64_t(sqlite3_last_insert_rowid(db.Handle()));
}

void TFDRdbmsDataSet::InternalDelete(const TRecordValues& AOld) {
    TFDDataSet::InternalDelete(AOld);
    if (!FCursor || FCursor->BaseTable.empty()) throw EFDException(Name() + ": The query has no table to write to");
    std::string where;
    TRecordValues args;
    KeyWhere(AOld, where, args);
    TSQLiteDb& db = FCursor->Stmt->Db();
    auto lock = db.Lock();
    TSQLiteStmt stmt(db, "DELETE FROM " + QuoteIdent(FCursor->BaseDb) + "." + QuoteIdent(FCursor->BaseTable) + " WHERE " + where);
    stmt.BindAll(args);
    const int64_t changes = StepToEnd(db, stmt);
    if (changes != 1)
        throw EFDException(Name() + Format(": %lld records were deleted instead of 1; the record was changed or deleted meanwhile",
                                           static_cast<long long>(changes)));
}

// [SECTION] TFDRdbmsDataSet: executing, asynchronous jobs, errors

bool TFDRdbmsDataSet::WaitsForJob() const {
    const TFDStanAsyncMode mode = ResourceOptions()->CmdExecMode;
    return mode == amNonBlocking || mode == amCancelDialog;
}

void TFDRdbmsDataSet::DoOpen() {
    if (Executing()) throw EFDException(Name() + ": A command is still running");
    if (ResourceOptions()->CmdExecMode == amBlocking) {
        try {
            TFDDataSet::DoOpen();
        } catch (...) {
            FPrepared.reset();
            HandleError(std::current_exception(), false);
        }
        return;
    }
    try {
        BeginOpen();
        CheckConnection().Db();
        // dsOpening marks an open in progress. FinishJob and AbortJob both test it, so it must be
        // set before the job starts. The connection is checked one line earlier, so a missing one
        // fails before the state changes.
        SetState(dsOpening);
        StartJob(TJobKind::Open, std::move(FPrepared), false);
    } catch (...) {
        FPrepared.reset();
        if (State() == dsOpening) AbortOpen();
        HandleError(std::current_exception(), false);
    }
}

void TFDRdbmsDataSet::ExecSQL() {
    if (Executing()) throw EFDException(Name() + ": A command is still running");
    FRowsAffected = 0;
    try {
        BeforeExecute(this);
        if (ResourceOptions()->CmdExecMode == amBlocking)
            ExecNow(nullptr, true);
        else
            StartJob(TJobKind::Exec, nullptr, true);
    } catch (...) {
        HandleError(std::current_exception(), false);
    }
}

bool TFDRdbmsDataSet::OpenOrExecute() {
    if (Active() || State() == dsOpening) Close();
    if (Executing()) throw EFDException(Name() + ": A command is still running");
    auto cursor = std::make_unique<TCursor>();
    bool batch = false;
    try {
        TSQLiteDb& db = CheckConnection().Db();
        auto lock = db.Lock();
        // Preparing does not run the statement, so it can be used to decide what to do. One
        // statement with result columns is opened, which includes INSERT ... RETURNING; one
        // without columns, or a script, is executed.
        batch = HasMoreStatements(PrepareCursor(db, CommandText(), ParamValues(), *cursor, UpdateOptions()->UpdateTableName));
    } catch (...) {
        HandleError(std::current_exception(), false);
        return false;
    }
    if (!batch && cursor->Stmt->ColumnCount() > 0) {
        FPrepared = std::move(cursor);
        Open();
        return true;
    }
    // Only the first statement was prepared, so for a script it is dropped and ExecBatch starts
    // again from the beginning of the text.
    if (batch) cursor.reset();
    FRowsAffected = 0;
    try {
        BeforeExecute(this);
        if (ResourceOptions()->CmdExecMode == amBlocking)
            ExecNow(std::move(cursor), batch);
        else
            StartJob(TJobKind::Exec, std::move(cursor), batch);
    } catch (...) {
        HandleError(std::current_exception(), false);
    }
    return false;
}

void TFDRdbmsDataSet::ExecNow(std::unique_ptr<TCursor> APrepared, bool ABatch) {
    TSQLiteDb& db = CheckConnection().Db();
    {
        auto lock = db.Lock();
        TSQLiteDb::TRunScope scope(db, nullptr, ResourceOptions()->CmdExecTimeout);
        FRowsAffected = static_cast<int>(ABatch || !APrepared ? ExecBatch(db, CommandText(), ParamValues())
                                                              : StepToEnd(db, *APrepared->Stmt));
        // The statement is released while the lock is still held. AfterExecute runs after the
        // block, so a slow handler does not keep other threads waiting for the database.
        APrepared.reset();
    }
    AfterExecute(this);
}

void TFDRdbmsDataSet::StartJob(TJobKind AKind, std::unique_ptr<TCursor> APrepared, bool ABatch) {
    TSQLiteDb* db = &CheckConnection().Db();
    auto job = std::make_unique<TJob>();
    job->Kind = AKind;
    // Everything the worker needs is copied into the job here on the main thread, because the SQL,
    // parameters and options may change while it runs.
    job->Generation = ++FJobGeneration;
    job->Batch = ABatch;
    job->SQL = CommandText();
    job->UpdateTable = UpdateOptions()->UpdateTableName;
    job->Params = ParamValues();
    job->FirstRows = FetchRowCount();
    job->Timeout = ResourceOptions()->CmdExecTimeout;
    job->Cursor = std::move(APrepared);
    job->Waited = WaitsForJob();
    TJob* j = job.get();
    // FJob takes ownership before the thread starts, and AbortJob and FinishJob join the thread
    // before the job is freed, so the raw pointer stays valid for the worker.
    FJob = std::move(job);
    j->Thread = std::thread([this, j, db] { RunJob(j, db); });
    if (!j->Waited) return;
    // Wait with the message loop running; the job is finished here, not by the queued completion.
    const uint64_t gen = j->Generation;
    while (FJob && FJob->Generation == gen && !FJob->Finished.load()) Application->ProcessMessagesFor(5);
    // Handlers that ran in the loop may have closed the data set or started another command. The
    // test therefore goes through FJob and the saved number, never through j, which may already be
    // freed.
    if (FJob && FJob->Generation == gen) FinishJob(std::move(FJob));
}

void TFDRdbmsDataSet::RunJob(TJob* AJob, TSQLiteDb* ADb) {
    // Worker thread: touches only the job and the database, under the database's lock.
    try {
        auto lock = ADb->Lock();
        TSQLiteDb::TRunScope scope(*ADb, &AJob->Cancel, AJob->Timeout);
        if (AJob->Kind == TJobKind::Open) {
            if (!AJob->Cursor) {
                AJob->Cursor = std::make_unique<TCursor>();
                if (HasMoreStatements(PrepareCursor(*ADb, AJob->SQL, AJob->Params, *AJob->Cursor, AJob->UpdateTable)))
                    throw EFDException("The command text holds more than one statement; run scripts with ExecSQL");
            }
            if (AJob->Cursor->Stmt->ColumnCount() == 0)
                throw EFDException("The command does not return a result set; run it with ExecSQL");
            ReadRows(*AJob->Cursor, AJob->FirstRows, AJob->Rows);
        } else {
            AJob->Changes = AJob->Batch || !AJob->Cursor ? ExecBatch(*ADb, AJob->SQL, AJob->Params)
                                                         : StepToEnd(*ADb, *AJob->Cursor->Stmt);
            AJob->Cursor.reset();
        }
    } catch (...) {
        // An exception that leaves a thread function ends the program, so it is kept in the job
        // and reported by FinishJob on the main thread.
        AJob->Error = std::current_exception();
    }
    const uint64_t gen = AJob->Generation;
    const bool waited = AJob->Waited;
    // The data set is alive at this point because its destructor joins this thread, but the queued
    // call runs later, when it may be gone. The call therefore carries only a weak reference and
    // the job's number.
    TWeakRef<TFDRdbmsDataSet> self(this);
    AJob->Finished.store(true);
    if (!waited)
        QueueOnMainThread([self, gen] {
            if (auto* ds = self.Get()) ds->CompleteJob(gen);
        });
}

void TFDRdbmsDataSet::CompleteJob(uint64_t AGeneration) {
    // Ignores messages that come too late. If job 4 was aborted and job 5 started since, the
    // message for 4 finds number 5 here and does nothing.
    if (!FJob || FJob->Generation != AGeneration || FJob->Waited) return;
    FinishJob(std::move(FJob));
}

void TFDRdbmsDataSet::FinishJob(std::unique_ptr<TJob> AJob) {
    // Finished is set shortly before the thread function returns, so the join is brief; it also
    // guarantees that the worker's results are complete and visible here.
    if (AJob->Thread.joinable()) AJob->Thread.join();
    const bool async = !AJob->Waited;
    if (AJob->Kind == TJobKind::Exec) {
        if (AJob->Error) return HandleError(AJob->Error, async);
        FRowsAffected = static_cast<int>(AJob->Changes);
        try {
            AfterExecute(this);
        } catch (...) {
            HandleError(std::current_exception(), async);
        }
        return;
    }
    // The open was given up in the meantime, so the rows and the cursor are dropped together with
    // the job.
    if (State() != dsOpening) return;
    if (AJob->Error) {
        // Leaves the opening state before the error is reported, because HandleError may throw and
        // nothing after it would run.
        AbortOpen();
        return HandleError(AJob->Error, async);
    }
    try {
        AdoptCursor(std::move(AJob->Cursor), std::move(AJob->Rows));
        FinishOpen();
    } catch (...) {
        HandleError(std::current_exception(), async);
    }
}

// Asks the running statement to stop and blocks until the worker has ended. The job's result and
// error are discarded, so neither AfterExecute nor OnError is called for it. FJob is cleared
// before AbortOpen, so a nested call returns at once.
void TFDRdbmsDataSet::AbortJob() {
    if (!FJob) return;
    FJob->Cancel.store(true);
    if (FJob->Thread.joinable()) FJob->Thread.join();
    const TJobKind kind = FJob->Kind;
    FJob.reset();
    if (kind == TJobKind::Open && State() == dsOpening) AbortOpen();
}

namespace {
// Throwing through a base reference copies only the base part and loses the real type. Each cast
// recovers a narrower type first, so that callers can still catch it as such.
[[noreturn]] void Throw(const Exception& AException) {
    if (const auto* e = dynamic_cast<const EFDDBEngineException*>(&AException)) throw *e;
    if (const auto* e = dynamic_cast<const EFDException*>(&AException)) throw *e;
    if (const auto* e = dynamic_cast<const EDatabaseError*>(&AException)) throw *e;
    throw AException;
}
}  // namespace

void TFDRdbmsDataSet::HandleError(std::exception_ptr AError, bool AAsync) {
    // The handler gets a copy that it may change, replace or clear. The catch order runs from
    // narrow to general, so the copy keeps as much detail as possible; a std::exception from
    // elsewhere keeps only its message.
    std::shared_ptr<Exception> ex;
    try {
        std::rethrow_exception(AError);
    } catch (const EFDDBEngineException& e) {
        ex = std::make_shared<EFDDBEngineException>(e);
    } catch (const EFDException& e) {
        ex = std::make_shared<EFDException>(e);
    } catch (const EDatabaseError& e) {
        ex = std::make_shared<EDatabaseError>(e);
    } catch (const Exception& e) {
        ex = std::make_shared<Exception>(e);
    } catch (const std::exception& e) {
        ex = std::make_shared<Exception>(e.what());
    }
    const std::shared_ptr<Exception> original = ex;
    OnError(this, this, ex);
    // A handler that cleared the pointer has dealt with the error, and the caller continues as if
    // nothing was thrown.
    if (!ex) return;
    // A completion that arrives from the message queue has no caller waiting for an exception, so
    // the error goes to the application's handler instead.
    if (AAsync) {
        if (Application) Application->HandleException(this, *ex);
        return;
    }
    // If the handler left the object in place, the first exception is thrown again with its exact
    // type, which the copy may have lost. Only a replacement goes through Throw.
    if (ex == original) std::rethrow_exception(AError);
    Throw(*ex);
}

// [SECTION] TFDQuery

KIVO_BEGIN_CLASS(TFDQuery, "FireDAC.Comp.Client")
    KIVO_PROP(SQL);
KIVO_END_CLASS

TFDQuery::TFDQuery(TComponent* AOwner) : TFDRdbmsDataSet(AOwner), FSQL(std::make_unique<TStringList>()) {
    // Every edit of the list, by whatever route, closes an open result and updates the parameters
    // through SQLChanged.
    FSQL->OnChange.Bind([this](TObject*) { SQLChanged(); });
}

TFDQuery::~TFDQuery() {
    // The handler is removed first so that no late change calls SQLChanged on a half-destroyed
    // object. The job is stopped while this is still a complete TFDQuery; the base destructor's
    // own call then finds nothing to do.
    FSQL->OnChange.Clear();
    AbortJob();
}

void TFDQuery::SetSQL(TStrings* AValue) {
    // Copies the lines and keeps its own list, so the caller still owns AValue. Null and the list
    // itself are ignored.
    if (AValue && AValue != FSQL.get()) FSQL->Assign(AValue);
}

std::string TFDQuery::CommandText() const { return FSQL->Text(); }

void TFDQuery::Open(const std::string& ASQL) {
    // Setting the text already closes the old result and rebuilds the parameters, so a parameter
    // new to this text is still without a value when Open runs.
    FSQL->SetText(ASQL);
    Open();
}

int TFDQuery::ExecSQL(const std::string& ASQL) {
    FSQL->SetText(ASQL);
    ExecSQL();
    // In a mode that does not wait, the job may still be running here and the result is the 0 that
    // ExecSQL set at its start; the real count is there by the time AfterExecute is called.
    return RowsAffected();
}
