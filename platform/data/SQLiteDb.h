// The SQLite C API, wrapped: one open database handle and its prepared statements.
//
// Every use of a handle holds the database's (recursive) lock, so a statement that runs on a worker
// thread is serialised with every other use of the same connection; hold Lock() across several calls
// that must not be interleaved (prepare, step, read the change count).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "data/RecordStore.h"

struct sqlite3;
struct sqlite3_stmt;

class TSQLiteDb {
public:
    // AFlags: SQLITE_OPEN_... flags (read-only, read-write, create).
    TSQLiteDb(const std::string& APath, int AFlags);
    ~TSQLiteDb();
    TSQLiteDb(const TSQLiteDb&) = delete;
    TSQLiteDb& operator=(const TSQLiteDb&) = delete;

    sqlite3* Handle() const { return FDb; }
    std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(FMutex); }

    // Runs every statement of ASQL, binding AParams (1-based by position) to each statement that has
    // parameters; returns the number of rows changed by them.
    int64_t Exec(std::string_view ASQL, const TRecordValues& AParams = {});
    // The first column of the first row of the first statement (null when there is none).
    TFieldValue Scalar(std::string_view ASQL, const TRecordValues& AParams = {});

    // Raises EFDDBEngineException with SQLite's message for the last failed call.
    [[noreturn]] void RaiseLastError(int ACode, std::string_view ASQL = {}) const;

    // The command running now may be stopped through ACancel, and gives up after ATimeoutMs
    // (0: never). Set while holding the lock, for the duration of one command.
    class TRunScope {
    public:
        TRunScope(TSQLiteDb& ADb, const std::atomic<bool>* ACancel, int64_t ATimeoutMs);
        ~TRunScope();

    private:
        TSQLiteDb& FDb;
        const std::atomic<bool>* FPrevCancel;
        std::chrono::steady_clock::time_point FPrevDeadline;
    };

    // While a confined scope is open (under the lock), statements cannot reach beyond this
    // connection's own databases: ATTACH, DETACH (and with them VACUUM INTO) and load_extension are
    // refused when they are prepared or run, with SQLite's "not authorized" error.
    class TConfineScope {
    public:
        TConfineScope(TSQLiteDb& ADb, bool AConfined);
        ~TConfineScope();

    private:
        TSQLiteDb& FDb;
        bool FPrev;
    };

private:
    static int Progress(void* AData);
    static int Authorize(void* AData, int AAction, const char* AArg1, const char* AArg2, const char*, const char*);
    sqlite3* FDb = nullptr;
    std::recursive_mutex FMutex;
    const std::atomic<bool>* FCancel = nullptr;
    std::chrono::steady_clock::time_point FDeadline{};
    bool FConfined = false;
    std::string FRefused;  // what the authorizer refused last, for the error message
};

// A prepared statement. Not thread-safe by itself: callers hold the database's lock.
class TSQLiteStmt {
public:
    // Prepares the first statement of ASQL; ATail receives the rest of the text.
    TSQLiteStmt(TSQLiteDb& ADb, std::string_view ASQL, std::string_view* ATail = nullptr);
    ~TSQLiteStmt();
    TSQLiteStmt(const TSQLiteStmt&) = delete;
    TSQLiteStmt& operator=(const TSQLiteStmt&) = delete;

    sqlite3_stmt* Handle() const { return FStmt; }
    TSQLiteDb& Db() const { return FDb; }
    bool Empty() const { return FStmt == nullptr; }  // the text held only blanks or comments
    const std::string& SQL() const { return FSQL; }
    int ColumnCount() const;
    int ParamCount() const;
    int ParamIndex(const std::string& AName) const;  // 0 when the statement has no such parameter
    void Bind(int AIndex, const TFieldValue& AValue);
    void BindAll(const TRecordValues& AValues);
    // Steps once: true when a row is ready, false when the statement is done; raises on error.
    bool Step();
    void Reset();
    TFieldValue Column(int AIndex) const;
    // Appends the current row, packed, to AEncoder's buffer (cleared first).
    void EncodeRow(TRowEncoder& AEncoder) const;

private:
    TSQLiteDb& FDb;
    sqlite3_stmt* FStmt = nullptr;
    std::string FSQL;
};

// Quotes an identifier for SQL text: "name" with embedded quotes doubled.
std::string QuoteIdent(std::string_view AName);
