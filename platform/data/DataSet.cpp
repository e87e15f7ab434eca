// TDataSet: state machine, navigation, editing and notification.
//
// [SECTION] Class description
// [SECTION] Life cycle and structure
// [SECTION] Opening and closing
// [SECTION] Navigation
// [SECTION] Editing
// [SECTION] Notification
#include "data/DB.h"

// [SECTION] Class description

KIVO_BEGIN_CLASS(TDataSet, "Data.DB")
    KIVO_PROP(Active).Default(false);
    // The methods below call each Before handler ahead of the step it names and do not swallow its
    // exceptions, so a handler can stop that step by throwing.
    KIVO_PROP_FIELD(AfterCancel);
    KIVO_PROP_FIELD(AfterClose);
    KIVO_PROP_FIELD(AfterDelete);
    KIVO_PROP_FIELD(AfterEdit);
    KIVO_PROP_FIELD(AfterInsert);
    KIVO_PROP_FIELD(AfterOpen);
    KIVO_PROP_FIELD(AfterPost);
    KIVO_PROP_FIELD(AfterRefresh);
    KIVO_PROP_FIELD(AfterScroll);
    KIVO_PROP_FIELD(BeforeCancel);
    KIVO_PROP_FIELD(BeforeClose);
    KIVO_PROP_FIELD(BeforeDelete);
    KIVO_PROP_FIELD(BeforeEdit);
    KIVO_PROP_FIELD(BeforeInsert);
    KIVO_PROP_FIELD(BeforeOpen);
    KIVO_PROP_FIELD(BeforePost);
    KIVO_PROP_FIELD(BeforeRefresh);
    KIVO_PROP_FIELD(BeforeScroll);
    KIVO_PROP_FIELD(OnNewRecord);
KIVO_END_CLASS

// [SECTION] Life cycle and structure

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFieldDefs(std::make_unique<TFieldDefs>(this)), FFields(std::make_unique<TFields>(this)) {}

TDataSet::~TDataSet() {
    // Descendants released their back end in their own destructors; what is left is memory.
    FState = dsInactive;
    // Works on a copy, so a source that leaves FDataSources while detaching cannot invalidate the
    // loop. The fields are unlinked next because they may outlive the data set and must not keep a
    // pointer to it.
    for (TDataSource* ds : std::vector<TDataSource*>(FDataSources)) ds->SetDataSet(nullptr);
    for (TField* f : FFields->FList) {
        f->FDataSet = nullptr;
        f->FFieldNo = 0;
    }
    FFields->FList.clear();
}

void TDataSet::SetFieldDefs(TFieldDefs* AValue) {
    if (AValue && AValue != FFieldDefs.get()) FFieldDefs->Assign(AValue);
}

// Looks at the first field only, so it relies on default and persistent fields not being mixed in
// one list.
bool TDataSet::DefaultFields() const { return FFields->FList.empty() || FFields->FList.front()->FDefault; }

void TDataSet::AddField(TField* AField) {
    AField->FDataSet = this;
    FFields->FList.push_back(AField);
    if (!IsLoading() && !IsDestroying()) DataEvent(deFieldListChange);
}

void TDataSet::RemoveField(TField* AField) {
    std::erase(FFields->FList, AField);
    AField->FDataSet = nullptr;
    AField->FFieldNo = 0;
    if (!IsDestroying()) DataEvent(deFieldListChange);
}

// Ties each field to its column by name. FFieldNo is one-based: index 2 in FFieldDefs gives 3, and
// a field without a column gets -1 + 1 = 0, which the value methods treat as unbound.
void TDataSet::BindFields() {
    if (FFields->FList.empty())
        for (int i = 0; i < FFieldDefs->Count(); ++i) FFieldDefs->Items(i)->CreateField(this, this);
    for (TField* f : FFields->FList) {
        const int col = FFieldDefs->IndexOf(f->FieldName());
        // Only data fields must have a column; other kinds may stay at 0.
        if (col < 0 && f->FieldKind() == fkData)
            throw EDatabaseError(Name() + ": Field '" + f->FieldName() + "' not found");
        f->FFieldNo = col + 1;
    }
    FBuffer.assign(static_cast<size_t>(FFieldDefs->Count()), TFieldValue());
}

void TDataSet::DestroyDefaultFields() {
    // Iterates over a copy because deleting a field can change the list. Persistent fields survive
    // the close and just lose their column number.
    for (TField* f : std::vector<TField*>(FFields->FList)) {
        if (f->FDefault)
            delete f;
        else
            f->FFieldNo = 0;
    }
}

void TDataSet::FieldDefsFromFields() {
    // Existing definitions win; the fields serve as a source only when there are none.
    if (FFieldDefs->Count() > 0) return;
    for (TField* f : FFields->FList) {
        if (f->FieldKind() != fkData) continue;
        TFieldDef* d = FFieldDefs->Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        if (auto* bcd = dynamic_cast<TBCDField*>(f)) d->SetPrecision(bcd->Precision());
    }
}

void TDataSet::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) {
    // Default fields are left out, since BindFields creates them again at each open.
    for (TField* f : FFields->FList)
        if (!f->FDefault && f->Owner() == ARoot) AProc(f);
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    // SetActive only recorded the request while the form was being read; the open happens here.
    // The flag is cleared first, so a failed open is not repeated by a later call.
    if (FStreamedActive) {
        FStreamedActive = false;
        FOpeningStreamed = true;
        try {
            SetActive(true);
        } catch (...) {
            FOpeningStreamed = false;
            throw;
        }
        FOpeningStreamed = false;
    }
}

void TDataSet::CheckActive() const {
    if (!Active()) throw EDatabaseError(Name() + ": Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const {
    // An open still in progress counts as open, although Active() may not report it yet.
    if (Active() || FState == dsOpening)
        throw EDatabaseError(Name() + ": Cannot perform this operation on an open dataset");
}

void TDataSet::CheckCanModify() const {
    if (!CanModify()) throw EDatabaseError(Name() + ": Cannot modify a read-only dataset");
}

// [SECTION] Opening and closing

void TDataSet::SetActive(bool AValue) {
    if (IsLoading() || ComponentState().Contains(csReading)) {
        FStreamedActive = AValue;
        return;
    }
    if (AValue) {
        if (FState == dsInactive) DoOpen();
        return;
    }
    // Closing during dsOpening or destruction skips BeforeClose and AfterClose.
    if (FState != dsInactive) CloseCursor(!IsDestroying() && FState != dsOpening);
}

// BeginOpen stays outside the try block because a throwing BeforeOpen leaves nothing to undo, and
// FinishOpen calls AbortOpen for its own failures.
void TDataSet::DoOpen() {
    BeginOpen();
    try {
        InternalOpen();
    } catch (...) {
        AbortOpen();
        throw;
    }
    FinishOpen();
}

void TDataSet::BeginOpen() { BeforeOpen(this); }

void TDataSet::FinishOpen() {
    try {
        BindFields();
        // Fetches the first slice only if InternalOpen has not already supplied records.
        if (FRecords.Count() == 0) FetchMore(FetchRowCount());
        CursorOpened();
    } catch (...) {
        AbortOpen();
        throw;
    }
    // Position and flags are set before SetState, so listeners told of dsBrowse already find the
    // first record in the buffer. An exception from here on no longer closes the data set.
    SetCurrent(FRecords.Count() > 0 ? 0 : -1);
    FBof = true;
    FEof = FRecords.Count() == 0;
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    AfterOpen(this);
    AfterScroll(this);
}

void TDataSet::AbortOpen() {
    try {
        InternalClose();
    } catch (...) {
        // the open already failed; that error is the one to report
    }
    ClearRecords();
    DestroyDefaultFields();
    SetState(dsInactive);
}

// Opening without a back end: the structure comes from the field definitions or, failing those,
// from the fields. Marking the fetch complete keeps FetchMore from calling InternalFetch.
void TDataSet::OpenInMemory() {
    FieldDefsFromFields();
    if (FFieldDefs->Count() == 0) throw EDatabaseError(Name() + ": Cannot open dataset without field definitions");
    ClearRecords();
    FFetchComplete = true;
}

// A descendant must override this or call for no open at all; the fetch, post and delete defaults
// below do nothing, which suits records held only in memory.
void TDataSet::InternalOpen() { throw EDatabaseError(Name() + ": Operation not supported"); }

// False means that no records remain, so FetchMore then marks the fetch complete.
bool TDataSet::InternalFetch(int) { return false; }

void TDataSet::InternalPost(bool, const TRecordValues&, TRecordValues&, const std::vector<bool>&) {}

void TDataSet::InternalDelete(const TRecordValues&) {}

// Records, default fields and state are reset even if InternalClose throws; the error then goes on
// to the caller and AfterClose is not called.
void TDataSet::CloseCursor(bool AEvents) {
    if (AEvents) BeforeClose(this);
    FModified = false;
    try {
        InternalClose();
    } catch (...) {
        ClearRecords();
        DestroyDefaultFields();
        SetState(dsInactive);
        throw;
    }
    ClearRecords();
    DestroyDefaultFields();
    SetState(dsInactive);
    if (AEvents) AfterClose(this);
}

void TDataSet::ClearRecords() {
    FRecords.Clear();
    FBuffer.clear();
    FOldBuffer.clear();
    FChanged.clear();
    FCurrent = -1;
    FInsertAt = -1;
    FBof = FEof = true;
    // A descendant with a cursor to read must set this to false after clearing, or FetchMore will
    // never ask it for rows.
    FFetchComplete = true;
}

// Empties an open data set but, unlike ClearRecords, leaves it open with its fields bound. Cancel
// runs first so that no edit outlives the record it belongs to.
void TDataSet::RecordsReset() {
    CheckActive();
    Cancel();
    FRecords.Clear();
    SetCurrent(-1);
    FBof = FEof = true;
    FFetchComplete = true;
    DataEvent(deDataSetChange);
}

// Returns whether rows arrived, not whether more remain: a last slice of 30 rows returns true and
// also sets FFetchComplete.
bool TDataSet::FetchMore(int ARows) {
    if (FFetchComplete) return false;
    const int before = FRecords.Count();
    if (!InternalFetch(ARows)) FFetchComplete = true;
    return FRecords.Count() > before;
}

// Loops on the flag rather than on FetchMore's result, so it ends only once InternalFetch reports
// the end.
void TDataSet::FetchAll() {
    while (!FFetchComplete) FetchMore(4096);
}

// [SECTION] Navigation

void TDataSet::LoadCurrent() {
    // An index outside the records, such as -1, gives a buffer of empty values, one per column.
    if (FCurrent >= 0 && FCurrent < FRecords.Count())
        FRecords.Decode(FCurrent, FBuffer);
    else
        FBuffer.assign(static_cast<size_t>(FFieldDefs->Count()), TFieldValue());
    FBuffer.resize(static_cast<size_t>(FFieldDefs->Count()));
}

// Neither checks the range nor sends events; callers set FBof and FEof and notify the sources
// themselves.
void TDataSet::SetCurrent(int AIndex) {
    FCurrent = AIndex;
    LoadCurrent();
}

void TDataSet::First() {
    CheckBrowseMode();
    BeforeScroll(this);
    if (FRecords.Count() == 0) FetchMore(FetchRowCount());
    SetCurrent(FRecords.Count() > 0 ? 0 : -1);
    FBof = true;
    FEof = FRecords.Count() == 0;
    DataEvent(deDataSetChange);
    AfterScroll(this);
}

void TDataSet::Last() {
    CheckBrowseMode();
    BeforeScroll(this);
    // The last record is known only after everything has been read. With no records the index
    // becomes -1.
    FetchAll();
    SetCurrent(FRecords.Count() - 1);
    FEof = true;
    FBof = FRecords.Count() == 0;
    DataEvent(deDataSetChange);
    AfterScroll(this);
}

// Moves relative to the current record and returns the distance really covered. With 100 records,
// all fetched, moving 10 from index 95 aims at 105, stops at 99, sets FEof and returns 4. Landing
// exactly on 99 leaves FEof false.
int TDataSet::MoveBy(int ADistance) {
    CheckBrowseMode();
    if (ADistance == 0) return 0;
    BeforeScroll(this);
    const int from = FCurrent;
    int target = FCurrent + ADistance;
    if (ADistance > 0) {
        // Asks for at least the missing rows: with 100 loaded, a target of 199 and a slice of 50,
        // it requests max(50, 100) = 100.
        while (target >= FRecords.Count() && FetchMore(std::max(FetchRowCount(), target - FRecords.Count() + 1))) {
        }
        FEof = target >= FRecords.Count();
        if (FEof) target = FRecords.Count() - 1;
        FBof = FRecords.Count() == 0;
    } else {
        FBof = target < 0;
        if (FBof) target = FRecords.Count() > 0 ? 0 : -1;
        FEof = FRecords.Count() == 0;
    }
    SetCurrent(target);
    DataEvent(deDataSetScroll);
    AfterScroll(this);
    return target - from;
}

int TDataSet::RecNo() const {
    // While inserting, this is the one-based place of the new row; otherwise 0 means no current
    // record.
    if (FState == dsInsert) return FInsertAt + 1;
    return FCurrent + 1;
}

void TDataSet::SetRecNo(int AValue) {
    CheckActive();
    if (AValue < 1) AValue = 1;
    // Going from record 3 to 10 becomes MoveBy(7), so a number past the end stops at the last
    // record.
    MoveBy(AValue - RecNo());
}

int TDataSet::RecordCount() const { return FRecords.Count(); }

bool TDataSet::IsEmpty() const { return FBof && FEof && FState != dsInsert; }

// The row being inserted is not in FRecords before Post, so it is added to the count.
int TDataSet::DisplayRecordCount() const { return FRecords.Count() + (FState == dsInsert ? 1 : 0); }

int TDataSet::DisplayIndex() const { return FState == dsInsert ? FInsertAt : FCurrent; }

// ARow is a displayed row, which differs from the record index while inserting.
TFieldValue TDataSet::RecordValue(int ARow, const TField* AField) const {
    const int col = AField ? AField->FieldNo() - 1 : -1;
    if (col < 0 || !Active()) return {};
    if ((FState == dsEdit || FState == dsInsert) && ARow == DisplayIndex()) return CurrentValue(col);
    // Rows below the new one are shifted by one: with FInsertAt 2, displayed row 5 is record 4.
    if (FState == dsInsert && ARow > FInsertAt) --ARow;
    if (ARow < 0 || ARow >= FRecords.Count()) return {};
    return FRecords.Value(ARow, col);
}

const TFieldValue& TDataSet::CurrentValue(int AColumn) const {
    // Static, so the returned reference stays valid when the column is out of range.
    static const TFieldValue null;
    return AColumn >= 0 && AColumn < static_cast<int>(FBuffer.size()) ? FBuffer[static_cast<size_t>(AColumn)] : null;
}

namespace {
bool SameValue(const TFieldValue& A, const TFieldValue& B) {
    // Values of different types match only if both are numbers, compared as doubles: integer 5
    // equals 5.0.
    if (A.index() == B.index()) return A == B;
    const auto num = [](const TFieldValue& v, double& d) {
        if (const auto* i = std::get_if<int64_t>(&v)) return d = static_cast<double>(*i), true;
        if (const auto* f = std::get_if<double>(&v)) return d = *f, true;
        return false;
    };
    double a = 0, b = 0;
    return num(A, a) && num(B, b) && a == b;
}
}  // namespace

// Searches from the first row, fetching as it goes. Without a match it returns false and leaves
// the position alone, with no scroll events.
bool TDataSet::Locate(const std::string& AKeyFields, const TRecordValues& AKeyValues) {
    CheckBrowseMode();
    std::vector<std::pair<int, TFieldValue>> keys;
    const auto names = SplitString(AKeyFields, ';');
    for (size_t i = 0; i < names.size(); ++i) {
        TField* f = FieldByName(Trim(names[i]));
        // A key field without a matching value is compared with an empty value.
        keys.emplace_back(f->FieldNo() - 1, i < AKeyValues.size() ? f->Normalize(AKeyValues[i]) : TFieldValue());
    }
    for (int row = 0;; ++row) {
        if (row >= FRecords.Count() && !FetchMore(4096)) return false;
        bool match = true;
        for (const auto& [col, value] : keys)
            if (!SameValue(FRecords.Value(row, col), value)) {
                match = false;
                break;
            }
        if (!match) continue;
        BeforeScroll(this);
        SetCurrent(row);
        FBof = FEof = false;
        DataEvent(deDataSetScroll);
        AfterScroll(this);
        return true;
    }
}

// [SECTION] Editing

int TDataSet::InsertRow() const { return std::max(FCurrent, 0); }

void TDataSet::Edit() {
    if (FState == dsEdit || FState == dsInsert) return;
    CheckActive();
    // With no record to edit, editing turns into inserting.
    if (FRecords.Count() == 0) {
        Insert();
        return;
    }
    CheckCanModify();
    BeforeEdit(this);
    // Keeps the values as they were, which Post hands to InternalPost beside the new ones.
    FOldBuffer = FBuffer;
    FChanged.assign(FBuffer.size(), false);
    FModified = false;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    AfterEdit(this);
}

void TDataSet::Insert() {
    CheckBrowseMode();
    CheckCanModify();
    BeforeInsert(this);
    BeforeScroll(this);
    // Only the place is noted; FCurrent stays put, which lets Cancel return to the former record.
    FInsertAt = InsertRow();
    FOldBuffer.assign(FBuffer.size(), TFieldValue());
    FBuffer.assign(static_cast<size_t>(FFieldDefs->Count()), TFieldValue());
    FChanged.assign(FBuffer.size(), false);
    FModified = false;
    // The state must be dsInsert before OnNewRecord, because SetFieldValue refuses a handler's
    // values in any other state. Values set there count as modifications.
    SetState(dsInsert);
    OnNewRecord(this);
    DataEvent(deDataSetChange);
    AfterInsert(this);
    AfterScroll(this);
}

void TDataSet::Append() {
    CheckBrowseMode();
    CheckCanModify();
    BeforeInsert(this);
    BeforeScroll(this);
    // Without reading to the end, the record count would not be the true end position.
    FetchAll();
    FInsertAt = FRecords.Count();
    FOldBuffer.assign(FBuffer.size(), TFieldValue());
    FBuffer.assign(static_cast<size_t>(FFieldDefs->Count()), TFieldValue());
    FChanged.assign(FBuffer.size(), false);
    FModified = false;
    SetState(dsInsert);
    OnNewRecord(this);
    DataEvent(deDataSetChange);
    AfterInsert(this);
    AfterScroll(this);
}

void TDataSet::CheckRequired() {
    for (TField* f : FFields->FList)
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull())
            throw EDatabaseError("Field '" + f->DisplayLabel() + "' must have a value");
}

void TDataSet::Post() {
    if (FState != dsEdit && FState != dsInsert) {
        CheckActive();
        return;
    }
    // Lets the sources deliver pending input before required fields are checked.
    DataEvent(deUpdateRecord);
    if (CheckRequiredFields()) CheckRequired();
    BeforePost(this);
    const bool inserting = FState == dsInsert;
    // A cursor still reading the back end would meet the written row again; read it to the end first.
    FetchAll();
    // The back end is written before FRecords changes, so if it throws, the data set stays in its
    // edit or insert state with the buffer kept. InternalPost may alter FBuffer, and the altered
    // values are what gets stored.
    InternalPost(inserting, FOldBuffer, FBuffer, FChanged);
    if (inserting) {
        FInsertAt = std::clamp(FInsertAt, 0, FRecords.Count());
        FRecords.Insert(FInsertAt, FBuffer);
        FCurrent = FInsertAt;
    } else {
        FRecords.Replace(FCurrent, FBuffer);
    }
    FModified = false;
    FBof = FEof = false;
    SetState(dsBrowse);
    RecordStored();
    // Reloads the buffer, so it matches whatever record FCurrent names after RecordStored.
    LoadCurrent();
    DataEvent(deDataSetChange);
    AfterPost(this);
}

void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert) return;
    BeforeCancel(this);
    FModified = false;
    SetState(dsBrowse);
    // Undoes the edit by decoding the stored record again; FRecords was never touched.
    LoadCurrent();
    DataEvent(deDataSetChange);
    AfterCancel(this);
}

void TDataSet::Delete() {
    CheckActive();
    // A row not yet posted has nothing to delete, so cancelling is enough.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (FRecords.Count() == 0) throw EDatabaseError(Name() + ": Cannot perform this operation on an empty dataset");
    CheckCanModify();
    if (FState == dsEdit) Cancel();
    BeforeDelete(this);
    BeforeScroll(this);
    FetchAll();
    TRecordValues old;
    // The full old values are taken before removal, since InternalDelete receives them and not the
    // index.
    FRecords.Decode(FCurrent, old);
    InternalDelete(old);
    FRecords.Delete(FCurrent);
    const bool wasLast = FCurrent >= FRecords.Count();
    // After a removal the same index names the following record; only when the last one went does
    // it step back, from 4 to 3 in a set of five.
    if (wasLast) FCurrent = FRecords.Count() - 1;
    FBof = FRecords.Count() == 0 || FCurrent == 0;
    FEof = FRecords.Count() == 0 || wasLast;
    LoadCurrent();
    DataEvent(deDataSetChange);
    AfterDelete(this);
    AfterScroll(this);
}

void TDataSet::AppendRecord(const TRecordValues& AValues) {
    Append();
    try {
        // Values go by position in the field list. Surplus values are ignored and fields without
        // one keep what Append gave them.
        for (size_t i = 0; i < AValues.size() && i < FFields->FList.size(); ++i)
            FFields->FList[i]->SetValue(AValues[i]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // Sent before FModified is tested, so a change a listener makes now is posted rather than
    // cancelled.
    DataEvent(deCheckBrowseMode);
    if (FState == dsEdit || FState == dsInsert) {
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    BeforeRefresh(this);
    // Remembers the index, not the record, so another record may be current if the rows have
    // changed.
    const int at = FCurrent;
    InternalRefresh();
    // Fetches until the old index exists again: at 120 with 50 loaded and a slice of 50, it asks
    // for max(50, 71) = 71 rows.
    while (at >= FRecords.Count() && FetchMore(std::max(FetchRowCount(), at - FRecords.Count() + 1))) {
    }
    SetCurrent(std::min(at, FRecords.Count() - 1));
    if (FCurrent < 0 && FRecords.Count() > 0) SetCurrent(0);
    FBof = FCurrent <= 0;
    FEof = FRecords.Count() == 0;
    DataEvent(deDataSetChange);
    AfterRefresh(this);
}

void TDataSet::SetFieldValue(TField* AField, const TFieldValue& AValue) {
    if (FState != dsEdit && FState != dsInsert) throw EDatabaseError(Name() + ": Dataset not in edit or insert mode");
    const int col = AField->FieldNo() - 1;
    if (col < 0 || col >= static_cast<int>(FBuffer.size()))
        throw EDatabaseError("Field '" + AField->FieldName() + "' is not bound to a column");
    // The value is stored before OnChange runs, so the handler reads the new one. The column is
    // marked changed even if the value is equal.
    FBuffer[static_cast<size_t>(col)] = AValue;
    if (col < static_cast<int>(FChanged.size())) FChanged[static_cast<size_t>(col)] = true;
    FModified = true;
    AField->OnChange(AField);
    DataEvent(deFieldChange, AField);
}

void TDataSet::SortRecords(const std::function<bool(const TRecordValues&, const TRecordValues&)>& ALess) {
    // All records must be present, or rows fetched later would miss the sort.
    FetchAll();
    int cur = FCurrent;
    FRecords.Sort(ALess, cur);
    // Reloads the buffer for the index after sorting. No event is sent here, so notifying the
    // sources is up to the caller.
    SetCurrent(cur);
}

void TDataSet::UnsortRecords() {
    int cur = FCurrent;
    FRecords.Unsort(cur);
    SetCurrent(cur);
}

// [SECTION] Notification

void TDataSet::SetState(TDataSetState AValue) {
    if (FState == AValue) return;
    FState = AValue;
    DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent AEvent, TField* AField) {
    if (IsDestroying()) return;
    // While controls are disabled, notifications shrink to two flags. deCheckBrowseMode and
    // deUpdateRecord still go out, because Post and CheckBrowseMode depend on listeners acting at
    // once.
    if (FDisableCount > 0) {
        if (AEvent == deUpdateState)
            FPendingState = true;
        else if (AEvent != deCheckBrowseMode && AEvent != deUpdateRecord)
            FPendingChange = true;
        if (AEvent != deCheckBrowseMode && AEvent != deUpdateRecord) return;
    }
    for (TDataSource* ds : std::vector<TDataSource*>(FDataSources)) ds->DataEvent(AEvent, AField);
}

void TDataSet::DisableControls() { ++FDisableCount; }

void TDataSet::EnableControls() {
    // Calls nest: after two DisableControls only the second EnableControls sends anything, and an
    // unmatched call is ignored.
    if (FDisableCount == 0 || --FDisableCount > 0) return;
    const bool state = FPendingState, change = FPendingChange;
    // Cleared before sending, so events raised by listeners start a fresh record of pending
    // changes.
    FPendingState = FPendingChange = false;
    if (state) DataEvent(deUpdateState);
    if (change || state) DataEvent(deDataSetChange);
}
