// The database adapter: a data link to the data source, the rows fetched on demand, the export
// source that walks every record.
//
// [SECTION] Columns
// [SECTION] The data link and the fetching
// [SECTION] TTMSFNCGridDatabaseAdapter
// [SECTION] Export source
#include "fnc/TMSFNCGridDatabaseAdapter.h"

#include <QTimer>
#include <algorithm>

#include "vcl/Application.h"

// [SECTION] Columns

KIVO_BEGIN_CLASS(TTMSFNCGridDatabaseAdapterColumn, "VCL.TMSFNCGridDatabaseAdapter")
    KIVO_PROP(FieldName);
    KIVO_PROP(Header);
KIVO_END_CLASS

void TTMSFNCGridDatabaseAdapterColumn::SetFieldName(const std::string& AValue) {
    FFieldName = AValue;
    Changed(false);
}

void TTMSFNCGridDatabaseAdapterColumn::SetHeader(const std::string& AValue) {
    FHeader = AValue;
    Changed(false);
}

void TTMSFNCGridDatabaseAdapterColumn::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCGridDatabaseAdapterColumn*>(ASource);
    if (!src) return TCollectionItem::Assign(ASource);
    // Both members are copied straight into the fields, not through the setters, so the whole
    // assignment ends in one Changed call instead of two.
    FFieldName = src->FFieldName;
    FHeader = src->FHeader;
    Changed(false);
}

KIVO_IMPLEMENT_CLASS(TTMSFNCGridDatabaseAdapterColumns, "VCL.TMSFNCGridDatabaseAdapter")

TTMSFNCGridDatabaseAdapterColumns::TTMSFNCGridDatabaseAdapterColumns(TTMSFNCGridDatabaseAdapter* AAdapter)
    : TOwnedCollection<TTMSFNCGridDatabaseAdapterColumn>(AAdapter), FAdapter(AAdapter) {}

// The update bracket joins the insertion and the naming into one notification. Without it the
// adapter would reset once for a column that has no field name yet and again when the name is set.
TTMSFNCGridDatabaseAdapterColumn* TTMSFNCGridDatabaseAdapterColumns::Add(const std::string& AFieldName) {
    BeginUpdate();
    TTMSFNCGridDatabaseAdapterColumn* col = Add();
    col->SetFieldName(AFieldName);
    EndUpdate();
    return col;
}

void TTMSFNCGridDatabaseAdapterColumns::Update(TCollectionItem* AItem) {
    TCollection::Update(AItem);
    // Each change to a column ends here and makes the adapter resolve its fields again. The
    // destroying check keeps the collection from calling back into an adapter that is being torn
    // down.
    if (!FAdapter->IsDestroying()) FAdapter->ColumnsChanged();
}

// [SECTION] The data link and the fetching

namespace {
// Records fetched per step of the background fetch: a few milliseconds of work each.
constexpr int FetchSlice = 20000;
// Records an export asks for at a time.
constexpr int ExportFetch = 4096;
}  // namespace

// Holds the link to the data source and the two zero-delay timers that put off slow work to the
// message loop. The link turns data set events into either a full Reset, when the fields or the
// open state may differ, or a lighter row notification. Wanted and Counted describe only the
// current result, and Reset clears both.
struct TTMSFNCGridDatabaseAdapter::TImpl {
    class TLink : public TDataLink {
    public:
        explicit TLink(TTMSFNCGridDatabaseAdapter* AAdapter) : FAdapter(AAdapter) {}

    protected:
        void ActiveChanged() override { FAdapter->Reset(); }
        void LayoutChanged() override { FAdapter->Reset(); }
        void DataSetChanged() override { FAdapter->FImpl->RowsChanged(); }
        void DataSetScrolled() override { FAdapter->FImpl->RowsChanged(); }
        // A change to the current record alters one row only, so that row is announced rather than
        // the whole grid.
        void RecordChanged(TField*) override { FAdapter->NotifyRowChanged(FAdapter->CurrentRow()); }
        void EditingChanged() override { FAdapter->NotifyRowChanged(FAdapter->CurrentRow()); }

    private:
        TTMSFNCGridDatabaseAdapter* FAdapter;
    };

    explicit TImpl(TTMSFNCGridDatabaseAdapter* AAdapter) : Adapter(AAdapter), Link(AAdapter) {
        // Single shot means one slice per pass of the message loop. FetchStep starts the timer
        // again itself while rows are still missing, which lets input and painting run between
        // slices.
        FetchTimer.setSingleShot(true);
        CountTimer.setSingleShot(true);
        QObject::connect(&FetchTimer, &QTimer::timeout, [this] { SafeDispatch(Adapter, [this] { FetchStep(); }); });
        QObject::connect(&CountTimer, &QTimer::timeout, [this] { SafeDispatch(Adapter, [this] { CountStep(); }); });
    }

    void RowsChanged() {
        Adapter->NotifyRows();
        Adapter->NotifyCurrent();
    }

    // A row shown but not fetched yet: fetch up to it, a slice at a time, from the loop.
    void Want(int ARow) {
        // Only the farthest row asked for is kept. Painting rows 500 to 530 calls this once per
        // cell, yet it leaves a single target of 530 and one pending timer.
        Wanted = std::max(Wanted, ARow);
        if (!FetchTimer.isActive()) FetchTimer.start(0);
    }

    void FetchStep() {
        TDataSet* ds = Adapter->ShownDataSet();
        // The state is read afresh because the data set may have closed, or an export may have
        // fetched the rows, since the timer was started.
        if (!ds || ds->FetchComplete() || Wanted < ds->DisplayRecordCount()) {
            Wanted = -1;
            return;
        }
        // Rows count from zero, so reaching row Wanted takes Wanted + 1 records. With 500 in
        // memory and row 49999 wanted, 49500 are missing, and full slices would bring 20000, 20000
        // and then 9500.
        ds->FetchMore(std::min(FetchSlice, Wanted - ds->DisplayRecordCount() + 1));
        Adapter->NotifyRows();
        if (!ds->FetchComplete() && Wanted >= ds->DisplayRecordCount()) FetchTimer.start(0);
        else Wanted = -1;
    }

    // The engine counts the rows once the first screen is up; until then the grid shows what is
    // in memory.
    void CountStep() {
        TDataSet* ds = Adapter->ShownDataSet();
        // Once all records are in memory the loaded count is exact, so asking the engine would
        // gain nothing.
        if (!ds || ds->FetchComplete()) return;
        ds->ExpectedRecordCount();  // the data set keeps the count
        // From here on DataRowCount trusts the expected count. The flag must be set before
        // NotifyRows, or a grid that reads the count in response would still get the loaded rows
        // only.
        Counted = true;
        Adapter->NotifyRows();
    }

    TTMSFNCGridDatabaseAdapter* Adapter;
    TLink Link;
    QTimer FetchTimer;
    QTimer CountTimer;
    std::vector<TField*> Fields;  // per column, valid until the next reset
    // Zero-based target row of the background fetch; -1 means nothing is wanted, which Fetching
    // relies on.
    int Wanted = -1;
    bool Counted = false;
};

// [SECTION] TTMSFNCGridDatabaseAdapter

KIVO_BEGIN_CLASS(TTMSFNCGridDatabaseAdapter, "VCL.TMSFNCGridDatabaseAdapter")
    KIVO_PROP(Active).Default(false);
    KIVO_PROP(AutoCreateColumns).Default(true);
    // Columns made automatically are left out of the stream, since Reset builds them again from
    // the data set.
    KIVO_PROP(Columns).StoredIf<TTMSFNCGridDatabaseAdapter>([](const TTMSFNCGridDatabaseAdapter& A) {
        return !A.AutoCreateColumns();
    });
    KIVO_PROP(DataSource);
KIVO_END_CLASS

TTMSFNCGridDatabaseAdapter::TTMSFNCGridDatabaseAdapter(TComponent* AOwner)
    : TTMSFNCGridAdapter(AOwner), FImpl(std::make_unique<TImpl>(this)),
      FColumns(std::make_unique<TTMSFNCGridDatabaseAdapterColumns>(this)) {
    SetBounds(0, 0, 26, 26);
}

TTMSFNCGridDatabaseAdapter::~TTMSFNCGridDatabaseAdapter() {
    // The timers are stopped first so that no fetch or count step can start while the link is
    // being detached.
    FImpl->FetchTimer.stop();
    FImpl->CountTimer.stop();
    FImpl->Link.SetDataSource(nullptr);
}

TDataSource* TTMSFNCGridDatabaseAdapter::DataSource() const { return FImpl->Link.DataSource(); }

void TTMSFNCGridDatabaseAdapter::SetDataSource(TDataSource* AValue) {
    TDataSource* old = DataSource();
    if (old == AValue) return;
    // The free notification has to move along with the link: the old source must no longer report
    // to this adapter, and the new one must, so that Notification can drop it when it is
    // destroyed.
    if (old) RemoveFreeNotification(old);
    if (AValue) FreeNotification(AValue);
    FImpl->Link.SetDataSource(AValue);  // the link resets the adapter
}

void TTMSFNCGridDatabaseAdapter::SetActive(bool AValue) {
    if (FActive == AValue) return;
    FActive = AValue;
    Reset();
}

void TTMSFNCGridDatabaseAdapter::SetAutoCreateColumns(bool AValue) {
    if (FAutoCreateColumns == AValue) return;
    FAutoCreateColumns = AValue;
    Reset();
}

void TTMSFNCGridDatabaseAdapter::Notification(TComponent* AComponent, TOperation AOperation) {
    TTMSFNCGridAdapter::Notification(AComponent, AOperation);
    // FImpl is tested because DataSource reads through it, and a notification can arrive while the
    // base class is being constructed, before FImpl exists.
    if (AOperation == opRemove && FImpl && AComponent == DataSource()) SetDataSource(nullptr);
}

void TTMSFNCGridDatabaseAdapter::Loaded() {
    TTMSFNCGridAdapter::Loaded();
    // Reset does nothing while the component is loading, so the property setters run by streaming
    // have no effect on the grid until this single call.
    Reset();
}

TDataSet* TTMSFNCGridDatabaseAdapter::ShownDataSet() const {
    TDataSet* ds = FImpl->Link.DataSet();
    // The one gate for all data access: a null result covers an inactive adapter, a closed link
    // and a missing data set alike, and the callers answer with zero rows, empty text or -1.
    return FActive && FImpl->Link.Active() && ds ? ds : nullptr;
}

// Brings everything derived from the data set back in step with it. The order matters: pending
// fetches are dropped, columns rebuilt, fields looked up from those columns, and only then is the
// grid told, so it never reads old field pointers through new columns.
void TTMSFNCGridDatabaseAdapter::Reset() {
    if (IsLoading() || IsDestroying()) return;
    // A running export compares this number in Validate and stops, because the field pointers it
    // holds may be stale after a reset.
    ++FGeneration;
    FImpl->Wanted = -1;
    FImpl->FetchTimer.stop();
    FImpl->Counted = false;
    TDataSet* ds = ShownDataSet();
    if (FAutoCreateColumns) {
        // Clearing and adding columns notifies the collection, which calls ColumnsChanged. The
        // flag stops that from entering Reset again, and it must stay set until after EndUpdate,
        // where the held notification is delivered.
        FBuildingColumns = true;
        FColumns->BeginUpdate();
        // With AutoCreateColumns on, every reset starts from an empty collection, so headers or
        // columns edited by hand last only until the next one.
        FColumns->Clear();
        if (ds)
            for (TField* f : *ds->Fields())
                if (f->Visible()) FColumns->Add()->SetFieldName(f->FieldName());
        FColumns->EndUpdate();
        FBuildingColumns = false;
    }
    // One entry per column, null where no field has that name, so the index of a column is also
    // the index of its field.
    FImpl->Fields.clear();
    for (int c = 0; c < FColumns->Count(); ++c)
        FImpl->Fields.push_back(ds ? ds->FindField(FColumns->Items(c)->FieldName()) : nullptr);
    // The count is deferred to the loop, which lets the reset return and the first rows show
    // before the engine is asked.
    if (ds && !ds->FetchComplete()) FImpl->CountTimer.start(0);
    else FImpl->CountTimer.stop();
    NotifyReset();
}

void TTMSFNCGridDatabaseAdapter::ColumnsChanged() {
    if (!FBuildingColumns) Reset();
}

TField* TTMSFNCGridDatabaseAdapter::ColumnField(int ACol) const {
    // The bounds come from the resolved fields rather than from the collection, which may already
    // have changed while a reset is under way.
    if (ACol < 0 || ACol >= static_cast<int>(FImpl->Fields.size())) return nullptr;
    return FImpl->Fields[static_cast<size_t>(ACol)];
}

int TTMSFNCGridDatabaseAdapter::LoadedRowCount() const {
    TDataSet* ds = ShownDataSet();
    return ds ? ds->DisplayRecordCount() : 0;
}

bool TTMSFNCGridDatabaseAdapter::Fetching() const { return FImpl->Wanted >= 0 || FImpl->CountTimer.isActive(); }

void TTMSFNCGridDatabaseAdapter::RecordsFetched() { NotifyRows(); }

int TTMSFNCGridDatabaseAdapter::DataColumnCount() const { return ShownDataSet() ? FColumns->Count() : 0; }

int TTMSFNCGridDatabaseAdapter::DataRowCount() const {
    TDataSet* ds = ShownDataSet();
    if (!ds) return 0;
    const int loaded = ds->DisplayRecordCount();
    // Until CountStep has run, only loaded rows are reported, so a row count requested during
    // opening does not trigger the engine's count.
    if (ds->FetchComplete() || !FImpl->Counted) return loaded;
    const int expected = ds->ExpectedRecordCount();
    // A negative count means the engine cannot tell. A record being inserted is not in the
    // engine's figure, so 1000 expected rows become 1001 during an insert. The loaded count is the
    // lower limit, in case more records arrived than were expected.
    return expected >= 0 ? std::max(loaded, expected + (ds->State() == dsInsert ? 1 : 0)) : loaded;
}

std::string TTMSFNCGridDatabaseAdapter::DataCellText(int ARow, int ACol) const {
    TDataSet* ds = ShownDataSet();
    TField* f = ColumnField(ACol);
    if (!ds || !f || ARow < 0) return {};
    if (ARow >= ds->DisplayRecordCount()) {
        // Painting a row not in memory yet returns at once with empty text and queues the fetch;
        // FetchStep announces the rows after each slice.
        FImpl->Want(ARow);
        return {};
    }
    try {
        return f->FormatValue(ds->RecordValue(ARow, f), true);
    } catch (const std::exception&) {
        return {};  // a value the field cannot show; painting must go on
    }
}

std::string TTMSFNCGridDatabaseAdapter::ColumnHeader(int ACol) const {
    if (ACol < 0 || ACol >= FColumns->Count()) return {};
    const TTMSFNCGridDatabaseAdapterColumn* col = FColumns->Items(ACol);
    // The explicit header wins, then the label of the field, and last the bare field name, which
    // keeps a column recognisable while its field is unresolved or the data set is closed.
    if (!col->Header().empty()) return col->Header();
    if (TField* f = ColumnField(ACol)) return f->DisplayLabel();
    return col->FieldName();
}

std::string TTMSFNCGridDatabaseAdapter::RowHeader(int ARow) const {
    TDataSet* ds = ShownDataSet();
    if (!ds || ARow != CurrentRow()) return {};
    return ds->State() == dsInsert ? "*" : ds->State() == dsEdit ? "I" : "\xE2\x96\xB6";  // ▶
}

TAlignment TTMSFNCGridDatabaseAdapter::ColumnAlignment(int ACol) const {
    TField* f = ColumnField(ACol);
    // Only integer and floating-point storage is right-aligned. Any other storage, and a column
    // without a field, falls to the left.
    const bool numeric = f && (f->Storage() == TFieldStorage::Integer || f->Storage() == TFieldStorage::Float);
    return numeric ? taRightJustify : taLeftJustify;
}

int TTMSFNCGridDatabaseAdapter::CurrentRow() const {
    TDataSet* ds = ShownDataSet();
    return ds ? ds->DisplayIndex() : -1;
}

void TTMSFNCGridDatabaseAdapter::RowSelected(int ARow) {
    TDataSet* ds = ShownDataSet();
    // Grid rows start at 0 and record numbers at 1, so row 4 becomes record 5. Skipping the
    // current row avoids a needless move when the grid merely reflects a scroll of the data set.
    // Rows not in memory are ignored.
    if (ds && ARow < ds->DisplayRecordCount() && ARow != CurrentRow()) ds->SetRecNo(ARow + 1);
}

void TTMSFNCGridDatabaseAdapter::WantRow(int ARow) {
    if (ARow >= LoadedRowCount()) FImpl->Want(ARow);
}

bool TTMSFNCGridDatabaseAdapter::CanFetchMore() const {
    TDataSet* ds = ShownDataSet();
    // True only after the count was tried and came back negative. If a count is known, the grid
    // already shows all rows and Want does the fetching.
    return ds && FImpl->Counted && !ds->FetchComplete() && ds->ExpectedRecordCount() < 0;
}

void TTMSFNCGridDatabaseAdapter::FetchMore() {
    // Only for results the engine cannot count: rows appear as the view reaches the end.
    if (TDataSet* ds = ShownDataSet()) {
        // A tenth of the background slice, 2000 records, because this runs directly in the call
        // and not from the timer.
        ds->FetchMore(FetchSlice / 10);
        NotifyRows();
    }
}

// [SECTION] Export source

namespace {

// Every record of the shown data set, first to last, fetching what is not in memory yet. The
// data set's cursor does not move, so the grid and other controls are not disturbed.
class TDataSetExportSource : public TTMSFNCGridExportSource {
public:
    explicit TDataSetExportSource(TTMSFNCGridDatabaseAdapter* AAdapter)
        : FAdapter(AAdapter), FGeneration(AAdapter->Generation()), FDataSet(AAdapter->ShownDataSet()) {
        // With no data set shown, the column lists stay empty, and the export then has no columns
        // and no rows.
        if (!FDataSet.Assigned()) return;
        for (int c = 0; c < AAdapter->Columns()->Count(); ++c) {
            FNames.push_back(AAdapter->Columns()->Items(c)->FieldName());
            FFields.push_back(AAdapter->ColumnField(c));
        }
    }
    int ColumnCount() const override { return static_cast<int>(FFields.size()); }
    std::string ColumnName(int ACol) const override { return FNames[static_cast<size_t>(ACol)]; }
    int64_t RowCountHint() const override {
        TDataSet* ds = FDataSet.Get();
        if (!ds) return 0;
        // While records are still missing this is the engine's figure, which may be negative when
        // it cannot count.
        return ds->FetchComplete() ? ds->DisplayRecordCount() : ds->ExpectedRecordCount();
    }
    void Validate() override {
        if (!FDataSet.Assigned()) return;  // nothing shown: an empty export
        TTMSFNCGridDatabaseAdapter* adapter = FAdapter.Get();
        TDataSet* ds = FDataSet.Get();
        // Must run before each batch of NextRow calls, since those use the references unchecked.
        // The generation catches a data set that was closed and reopened: it is active again, but
        // the stored fields may no longer be its own.
        if (!adapter || !ds || adapter->Generation() != FGeneration || !ds->Active())
            throw EDatabaseError("The data set was closed or replaced during the export");
    }
    bool NextRow(std::vector<std::string>& ACells) override {
        TDataSet* ds = FDataSet.Unchecked();
        if (!ds) return false;
        if (FRow >= ds->DisplayRecordCount()) {
            bool fetched = false;
            while (FRow >= ds->DisplayRecordCount() && ds->FetchMore(ExportFetch)) fetched = true;
            // The adapter is told once after the fetching, so the grid's row count keeps up with
            // records the export brought into memory.
            if (fetched) FAdapter.Unchecked()->RecordsFetched();
            if (FRow >= ds->DisplayRecordCount()) return false;
        }
        for (size_t c = 0; c < FFields.size(); ++c) {
            const TField* f = FFields[c];
            // Cells are written by index, so the caller must pass a vector with at least
            // ColumnCount entries. A column without a field gives empty text and keeps its place.
            ACells[c] = f ? f->FormatValue(ds->RecordValue(FRow, f), true) : std::string();
        }
        ++FRow;
        return true;
    }

private:
    TWeakRef<TTMSFNCGridDatabaseAdapter> FAdapter;
    uint64_t FGeneration;
    TWeakRef<TDataSet> FDataSet;
    std::vector<std::string> FNames;
    std::vector<const TField*> FFields;
    int FRow = 0;
};

}  // namespace

std::unique_ptr<TTMSFNCGridExportSource> TTMSFNCGridDatabaseAdapter::CreateExportSource() {
    return std::make_unique<TDataSetExportSource>(this);
}
