/*
 * Opens an SQLite handle, runs SQL text on it and carries values between SQLite and the program's
 * field values and packed rows. Exec and Scalar take the recursive lock, then build statement
 * objects that take it again. Run and confine scopes only set fields, which the progress and
 * authorizer callbacks read while SQLite works. Failures go to RaiseLastError, which reads the
 * handle's last error, so no other call may replace it first.
 */
#include "data/SQLiteDb.h"

#include <sqlite3.h>

#include "data/FDConnection.h"

// [SECTION] TSQLiteDb

TSQLiteDb::TSQLiteDb(const std::string& APath, int AFlags) {
    // Serialized mode: the handle may be reached from a worker thread; no URI file names, so a
    // database name from the parameters cannot switch on other behaviour.
    const int rc = sqlite3_open_v2(APath.c_str(), &FDb, AFlags | SQLITE_OPEN_FULLMUTEX, nullptr);
    // SQLite usually hands back a handle even when opening fails. It is closed here because the
    // destructor does not run after a throwing constructor, and the message is copied first
    // because its memory belongs to the handle.
    if (rc != SQLITE_OK) {
        const std::string msg = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw EFDDBEngineException(msg, rc);
    }
    sqlite3_extended_result_codes(FDb, 1);
    // Defensive mode: SQL cannot corrupt the database file on purpose (writable_schema and the like).
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_progress_handler(FDb, 1000, &TSQLiteDb::Progress, this);
    sqlite3_set_authorizer(FDb, &TSQLiteDb::Authorize, this);
}

TSQLiteDb::~TSQLiteDb() {
    auto lock = Lock();
    sqlite3_close_v2(FDb);
}

// Runs about every 1000 virtual machine steps; a nonzero result makes SQLite stop the statement
// with SQLITE_INTERRUPT. A default deadline means no limit.
int TSQLiteDb::Progress(void* AData) {
    auto* self = static_cast<TSQLiteDb*>(AData);
    if (self->FCancel && self->FCancel->load(std::memory_order_relaxed)) return 1;
    if (self->FDeadline != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() > self->FDeadline)
        return 1;
    return 0;
}

// The new settings replace the outer ones until the destructor puts them back, so a scope with
// timeout 0 inside one of 5000 ms runs without a deadline. ACancel is kept as a pointer and must
// outlive the scope.
TSQLiteDb::TRunScope::TRunScope(TSQLiteDb& ADb, const std::atomic<bool>* ACancel, int64_t ATimeoutMs)
    : FDb(ADb), FPrevCancel(ADb.FCancel), FPrevDeadline(ADb.FDeadline) {
    FDb.FCancel = ACancel;
    FDb.FDeadline = ATimeoutMs > 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs)
                                   : std::chrono::steady_clock::time_point{};
}

TSQLiteDb::TRunScope::~TRunScope() {
    FDb.FCancel = FPrevCancel;
    FDb.FDeadline = FPrevDeadline;
}

int TSQLiteDb::Authorize(void* AData, int AAction, const char* AArg1, const char* AArg2, const char*, const char*) {
    auto* self = static_cast<TSQLiteDb*>(AData);
    if (!self->FConfined) return SQLITE_OK;
    const char* refused = nullptr;
    if (AAction == SQLITE_ATTACH) refused = "ATTACH";
    else if (AAction == SQLITE_DETACH) refused = "DETACH";
    else if (AAction == SQLITE_FUNCTION && AArg2 && sqlite3_stricmp(AArg2, "load_extension") == 0) refused = "load_extension";
    (void)AArg1;
    if (!refused) return SQLITE_OK;
    self->FRefused = refused;
    return SQLITE_DENY;
}

TSQLiteDb::TConfineScope::TConfineScope(TSQLiteDb& ADb, bool AConfined) : FDb(ADb), FPrev(ADb.FConfined) {
    // An inner scope can tighten but not loosen: passing false inside a confined scope leaves it
    // confined.
    FDb.FConfined = FPrev || AConfined;
    if (AConfined) FDb.FRefused.clear();
}

TSQLiteDb::TConfineScope::~TConfineScope() { FDb.FConfined = FPrev; }

void TSQLiteDb::RaiseLastError(int ACode, std::string_view ASQL) const {
    std::string msg = sqlite3_errmsg(FDb);
    // Extended codes carry detail above the low byte, so the mask is needed to recognise the basic
    // code.
    if ((ACode & 0xFF) == SQLITE_INTERRUPT) msg = "interrupted: the command was cancelled or timed out";
    if ((ACode & 0xFF) == SQLITE_AUTH && FConfined && !FRefused.empty())
        msg += ": " + FRefused + " is refused on this connection";
    throw EFDDBEngineException(msg, sqlite3_extended_errcode(FDb), std::string(ASQL));
}

int64_t TSQLiteDb::Exec(std::string_view ASQL, const TRecordValues& AParams) {
    auto lock = Lock();
    int64_t changes = 0;
    std::string_view rest = ASQL;
    // Each statement is prepared after the previous one has run, so a script may create a table
    // and then insert into it. A failure throws without undoing the earlier statements.
    while (!rest.empty()) {
        std::string_view tail;
        TSQLiteStmt stmt(*this, rest, &tail);
        rest = tail;
        if (stmt.Empty()) continue;
        // Values are taken from the start of AParams for each statement: two statements with one
        // parameter each both get the first value.
        if (stmt.ParamCount() > 0) stmt.BindAll(AParams);
        // sqlite3_changes keeps the count of the last data change; only a statement that changed
        // rows (the running total moved) contributes it.
        const int64_t before = sqlite3_total_changes64(FDb);
        while (stmt.Step()) {
        }
        // An UPDATE of 3 rows, a SELECT and a DELETE of 2 rows give 3 + 0 + 2 = 5; without the
        // test the SELECT would add the 3 again.
        if (sqlite3_total_changes64(FDb) != before) changes += sqlite3_changes64(FDb);
    }
    return changes;
}

TFieldValue TSQLiteDb::Scalar(std::string_view ASQL, const TRecordValues& AParams) {
    auto lock = Lock();
    TSQLiteStmt stmt(*this, ASQL);
    if (stmt.Empty()) return {};
    if (stmt.ParamCount() > 0) stmt.BindAll(AParams);
    if (!stmt.Step() || stmt.ColumnCount() == 0) return {};
    return stmt.Column(0);
}

// [SECTION] TSQLiteStmt

TSQLiteStmt::TSQLiteStmt(TSQLiteDb& ADb, std::string_view ASQL, std::string_view* ATail) : FDb(ADb) {
    auto lock = FDb.Lock();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(FDb.Handle(), ASQL.data(), static_cast<int>(ASQL.size()), &FStmt, &tail);
    if (rc != SQLITE_OK) FDb.RaiseLastError(rc, ASQL);
    // For "SELECT 1; SELECT 2" used is 9, so FSQL is "SELECT 1;" and the tail starts at the blank.
    const size_t used = tail ? static_cast<size_t>(tail - ASQL.data()) : ASQL.size();
    FSQL = std::string(ASQL.substr(0, used));
    if (ATail) *ATail = ASQL.substr(used);
}

TSQLiteStmt::~TSQLiteStmt() {
    if (!FStmt) return;
    auto lock = FDb.Lock();
    sqlite3_finalize(FStmt);
}

int TSQLiteStmt::ColumnCount() const { return FStmt ? sqlite3_column_count(FStmt) : 0; }
int TSQLiteStmt::ParamCount() const { return FStmt ? sqlite3_bind_parameter_count(FStmt) : 0; }

int TSQLiteStmt::ParamIndex(const std::string& AName) const {
    if (!FStmt) return 0;
    for (const char* prefix : {":", "@", "$"}) {
        const int i = sqlite3_bind_parameter_index(FStmt, (prefix + AName).c_str());
        if (i > 0) return i;
    }
    return 0;
}

void TSQLiteStmt::Bind(int AIndex, const TFieldValue& AValue) {
    int rc = SQLITE_OK;
    // The cases are positions in the TFieldValue variant; reordering its types would bind the
    // wrong kind.
    switch (AValue.index()) {
        case 1: rc = sqlite3_bind_int64(FStmt, AIndex, std::get<int64_t>(AValue)); break;
        case 2: rc = sqlite3_bind_double(FStmt, AIndex, std::get<double>(AValue)); break;
        case 3: {
            const auto& s = std::get<std::string>(AValue);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since BindAll passes a temporary that
            // is gone before Step.
            rc = sqlite3_bind_text64(FStmt, AIndex, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default: rc = sqlite3_bind_null(FStmt, AIndex);
    }
    if (rc != SQLITE_OK) FDb.RaiseLastError(rc, FSQL);
}

void TSQLiteStmt::BindAll(const TRecordValues& AValues) {
    const int n = ParamCount();
    // Parameters count from 1, values from 0. With 3 parameters and 2 values the third is bound to
    // null; surplus values are ignored.
    for (int i = 1; i <= n; ++i)
        Bind(i, static_cast<size_t>(i - 1) < AValues.size() ? AValues[static_cast<size_t>(i - 1)] : TFieldValue());
}

bool TSQLiteStmt::Step() {
    if (!FStmt) return false;
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The reset ends the failed run so the statement can be used again; the error stays on the
    // handle for the message.
    sqlite3_reset(FStmt);
    FDb.RaiseLastError(rc, FSQL);
}

void TSQLiteStmt::Reset() {
    if (FStmt) sqlite3_reset(FStmt);
}

TFieldValue TSQLiteStmt::Column(int AIndex) const {
    switch (sqlite3_column_type(FStmt, AIndex)) {
        case SQLITE_INTEGER: return int64_t(sqlite3_column_int64(FStmt, AIndex));
        case SQLITE_FLOAT: return sqlite3_column_double(FStmt, AIndex);
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // The blob call returns text bytes too, and null for a zero-length blob, hence the
            // empty string. The explicit length keeps embedded zero bytes.
            const auto* p = static_cast<const char*>(sqlite3_column_blob(FStmt, AIndex));
            return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(FStmt, AIndex)));
        }
        default: return {};
    }
}

// One locked call per column: the value functions on the column's value skip the connection's
// mutex, which the caller holds anyway (the connection's own lock serialises every statement).
void TSQLiteStmt::EncodeRow(TRowEncoder& AEncoder) const {
    AEncoder.Clear();
    const int n = sqlite3_column_count(FStmt);
    for (int i = 0; i < n; ++i) {
        sqlite3_value* v = sqlite3_column_value(FStmt, i);
        switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: AEncoder.PutInteger(sqlite3_value_int64(v)); break;
            case SQLITE_FLOAT: AEncoder.PutFloat(sqlite3_value_double(v)); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
                AEncoder.PutText(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(v)));
                break;
            }
            default: AEncoder.PutNull();
        }
    }
}

std::string QuoteIdent(std::string_view AName) {
    std::string out = "\"";
    for (char c : AName) {
        // The name a"b comes out as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}
