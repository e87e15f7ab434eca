// The SQLite driver link and user-defined SQL functions.
#include <sqlite3.h>

#include "data/FDConnection.h"
#include "data/SQLiteDb.h"

// [SECTION] TFDPhysSQLiteDriverLink

KIVO_BEGIN_CLASS(TFDPhysSQLiteDriverLink, "FireDAC.Phys.SQLite")
    KIVO_PROP(DriverID).StoredIf<ThisClass>([](const ThisClass& l) { return l.DriverID() != "SQLite"; });
    KIVO_PROP_FIELD(VendorLib);
KIVO_END_CLASS

TFDPhysSQLiteDriverLink::TFDPhysSQLiteDriverLink(TComponent* AOwner) : TComponent(AOwner) {}
TFDPhysSQLiteDriverLink::~TFDPhysSQLiteDriverLink() = default;

// [SECTION] Inputs and output of one call

KIVO_IMPLEMENT_CLASS(TSQLiteInput, "FireDAC.Phys.SQLiteWrapper")
KIVO_IMPLEMENT_CLASS(TSQLiteInputs, "FireDAC.Phys.SQLiteWrapper")
KIVO_IMPLEMENT_CLASS(TSQLiteOutput, "FireDAC.Phys.SQLiteWrapper")
KIVO_IMPLEMENT_CLASS(TSQLiteFunctionInstance, "FireDAC.Phys.SQLiteWrapper")

namespace {
// The wrapper classes hold SQLite's handles as void pointers. These casts undo that without a
// check, so each pointer must really come from SQLite as the type named here.
sqlite3_value* V(void* AValue) { return static_cast<sqlite3_value*>(AValue); }
sqlite3_context* C(void* AContext) { return static_cast<sqlite3_context*>(AContext); }
}  // namespace

bool TSQLiteInput::IsNull() const { return sqlite3_value_type(V(FValue)) == SQLITE_NULL; }
// SQLite converts rather than fails: text such as 'abc' reads as 0 here, and so does NULL. Callers
// that must tell NULL from zero test IsNull first.
int64_t TSQLiteInput::AsInteger() const { return sqlite3_value_int64(V(FValue)); }
double TSQLiteInput::AsFloat() const { return sqlite3_value_double(V(FValue)); }

std::string TSQLiteInput::AsString() const {
    // The text call comes first because it may convert the value to UTF-8; only then does the byte
    // count match the returned pointer. Taking the length from SQLite keeps text with embedded
    // zero bytes whole.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(V(FValue)));
    return p ? std::string(p, static_cast<size_t>(sqlite3_value_bytes(V(FValue)))) : std::string();
}

// Picks the variant alternative from SQLite's own type of the argument. Text and blobs both take
// the default branch and arrive as a string of bytes.
TFieldValue TSQLiteInput::Value() const {
    switch (sqlite3_value_type(V(FValue))) {
        case SQLITE_INTEGER: return AsInteger();
        case SQLITE_FLOAT: return AsFloat();
        case SQLITE_NULL: return {};
        default: return AsString();
    }
}

// Each wrapper only points at SQLite's argument, so the list is usable no longer than the call
// that supplied AValues.
TSQLiteInputs::TSQLiteInputs(int ACount, void** AValues) {
    for (int i = 0; i < ACount; ++i) FItems.push_back(std::make_unique<TSQLiteInput>(AValues[i]));
}

// Indexes are zero-based: with two arguments 0 and 1 are valid, while 2 or -1 raises. Inside a
// handler the exception reaches CallFunction, which turns it into an SQL error.
TSQLiteInput& TSQLiteInputs::Inputs(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count())
        throw EFDException(Format("Function argument index %d out of range (%d arguments)", AIndex, Count()));
    return *FItems[static_cast<size_t>(AIndex)];
}

void TSQLiteOutput::SetAsInteger(int64_t AValue) { sqlite3_result_int64(C(FContext), AValue); }
void TSQLiteOutput::SetAsFloat(double AValue) { sqlite3_result_double(C(FContext), AValue); }
void TSQLiteOutput::Clear() { sqlite3_result_null(C(FContext)); }

void TSQLiteOutput::SetAsString(const std::string& AValue) {
    // SQLITE_TRANSIENT makes SQLite copy the text before the call returns, so AValue may be a
    // temporary.
    sqlite3_result_text64(C(FContext), AValue.data(), AValue.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void TSQLiteOutput::SetValue(const TFieldValue& AValue) {
    // The case numbers are positions in the TFieldValue variant: 1 integer, 2 float, 3 text, and
    // anything else gives NULL. Reordering the alternatives would break this switch.
    switch (AValue.index()) {
        case 1: SetAsInteger(std::get<int64_t>(AValue)); break;
        case 2: SetAsFloat(std::get<double>(AValue)); break;
        case 3: SetAsString(std::get<std::string>(AValue)); break;
        default: Clear();
    }
}

// [SECTION] TFDSQLiteFunction

namespace {
// The list is created on first use and never destroyed, so function components that die during
// program shutdown can still take themselves out of it.
std::vector<TFDSQLiteFunction*>& Functions() {
    static auto* list = new std::vector<TFDSQLiteFunction*>;
    return *list;
}

// Called by SQLite, possibly on a worker thread. No exception may cross back into SQLite's C frames.
void CallFunction(sqlite3_context* ACtx, int AArgc, sqlite3_value** AArgv) {
    // The user data is the component pointer that RegisterWith handed to SQLite, which is why a
    // component must be unregistered before it is gone.
    auto* func = static_cast<TFDSQLiteFunction*>(sqlite3_user_data(ACtx));
    try {
        // These wrappers live for this one call. A handler must not keep pointers to them, nor to
        // the SQLite values behind them.
        TSQLiteFunctionInstance instance(func);
        TSQLiteInputs inputs(AArgc, reinterpret_cast<void**>(AArgv));
        TSQLiteOutput output(ACtx);
        // The result starts as NULL, so a handler that assigns nothing returns NULL.
        output.Clear();
        TObject* userData = nullptr;
        func->OnCalculate(&instance, &inputs, &output, userData);
    } catch (const std::exception& e) {
        // A length of -1 means the message runs to its terminating zero. SQLite copies it, so it
        // may outlive the exception.
        sqlite3_result_error(ACtx, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(ACtx, "unknown error in user function", -1);
    }
}
}  // namespace

KIVO_BEGIN_CLASS(TFDSQLiteFunction, "FireDAC.Phys.SQLite")
    KIVO_PROP(Active).Default(false);
    KIVO_PROP(ArgumentsCount).Default(0);
    KIVO_PROP(DriverLink);
    KIVO_PROP(FunctionName);
    KIVO_PROP_FIELD(OnCalculate);
KIVO_END_CLASS

TFDSQLiteFunction::TFDSQLiteFunction(TComponent* AOwner) : TComponent(AOwner) { Functions().push_back(this); }

TFDSQLiteFunction::~TFDSQLiteFunction() {
    std::erase(Functions(), this);
    // Open connections still hold this object as user data; without this step a later SQL call
    // would reach freed memory.
    if (FActive) Reregister(false);
}

const std::vector<TFDSQLiteFunction*>& TFDSQLiteFunction::AllFunctions() { return Functions(); }

void TFDSQLiteFunction::SetDriverLink(TFDPhysSQLiteDriverLink* AValue) {
    if (FDriverLink == AValue) return;
    // The free notification follows the current link, so that Notification can clear the pointer
    // when the link is destroyed first.
    if (FDriverLink) RemoveFreeNotification(FDriverLink);
    FDriverLink = AValue;
    if (FDriverLink) FreeNotification(FDriverLink);
}

void TFDSQLiteFunction::Notification(TComponent* AComponent, TOperation AOperation) {
    TComponent::Notification(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == FDriverLink) FDriverLink = nullptr;
}

// SQLite knows a function by name and argument count, so the old name is unregistered before the
// new one is stored. If turning it on again raises, for example because the new name is empty, the
// new name stays and the function is left inactive.
void TFDSQLiteFunction::SetFunctionName(const std::string& AValue) {
    if (AValue == FFunctionName) return;
    const bool wasActive = FActive;
    if (wasActive) SetActive(false);
    FFunctionName = AValue;
    if (wasActive) SetActive(true);
}

// The count is part of the function's identity in SQLite, so an active function is taken off under
// the old count and put back under the new one.
void TFDSQLiteFunction::SetArgumentsCount(int AValue) {
    if (AValue == FArgumentsCount) return;
    const bool wasActive = FActive;
    if (wasActive) SetActive(false);
    FArgumentsCount = AValue;
    if (wasActive) SetActive(true);
}

void TFDSQLiteFunction::SetActive(bool AValue) {
    // While properties are being read the name or count may not be set yet, so the wish is only
    // noted and Loaded carries it out.
    if (IsLoading() || ComponentState().Contains(csReading)) {
        FStreamedActive = AValue;
        return;
    }
    if (AValue == FActive) return;
    if (AValue) {
        if (FFunctionName.empty()) throw EFDException(Name() + ": FunctionName is not set");
        // A count of -1 tells SQLite to accept any number of arguments. So -1 and 0 to 127 pass,
        // while -2 and 128 raise.
        if (FArgumentsCount < -1 || FArgumentsCount > 127)
            throw EFDException(Name() + Format(": ArgumentsCount %d is out of range", FArgumentsCount));
        Reregister(true);
        // Set only after Reregister returns, so an exception there leaves Active false.
        FActive = true;
    } else {
        FActive = false;
        Reregister(false);
    }
}

void TFDSQLiteFunction::Loaded() {
    // The base call has to come first: as long as the component counts as loading, SetActive would
    // merely store the flag again.
    TComponent::Loaded();
    if (FStreamedActive) {
        FStreamedActive = false;
        SetActive(true);
    }
}

void TFDSQLiteFunction::Reregister(bool AOn) {
    for (TFDConnection* conn : TFDConnection::AllConnections()) {
        // Closed connections give null and are skipped.
        if (TSQLiteDb* db = conn->DbIfOpen()) {
            if (AOn)
                RegisterWith(*db);
            else
                UnregisterFrom(*db);
        }
    }
}

void TFDSQLiteFunction::RegisterWith(TSQLiteDb& ADb) {
    // The connection stays locked until the method returns, which covers both the registration and
    // the reading of its error.
    auto lock = ADb.Lock();
    const int rc = sqlite3_create_function_v2(ADb.Handle(), FFunctionName.c_str(), FArgumentsCount, SQLITE_UTF8, this,
                                              &CallFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ADb.RaiseLastError(rc);
}

void TFDSQLiteFunction::UnregisterFrom(TSQLiteDb& ADb) {
    // Waits (through the lock) for a statement that may be calling this function right now.
    auto lock = ADb.Lock();
    // Null callbacks tell SQLite to remove the function with this name and argument count. Both
    // must still hold the values used at registration, so the setters deactivate before they
    // change them.
    sqlite3_create_function_v2(ADb.Handle(), FFunctionName.c_str(), FArgumentsCount, SQLITE_UTF8, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
}
