// TDBGrid on a QTableView with a model that reads the data set row by row.
//
// [SECTION] Columns
// [SECTION] The model and the data link
// [SECTION] TDBGrid
#include "data/DBGrids.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "vcl/Application.h"
#include "vcl/QtBridge.h"

// [SECTION] Columns

KIVO_BEGIN_CLASS(TColumnTitle, "Vcl.DBGrids")
    KIVO_PROP_FIELD(Caption);
KIVO_END_CLASS

void TColumnTitle::Assign(TPersistent* ASource) {
    // Null and sources of another class both fail the cast and go to the base Assign.
    auto* src = dynamic_cast<TColumnTitle*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    Caption = src->Caption;
}

KIVO_BEGIN_CLASS(TColumn, "Vcl.DBGrids")
    KIVO_PROP_FIELD(Expanded).Default(false);
    KIVO_PROP_FIELD(FieldName);
    KIVO_PROP_FIELD(ReadOnly).Default(false);
    KIVO_PROP(Title);
    KIVO_PROP_FIELD(Visible).Default(true);
    KIVO_PROP_FIELD(Width).Default(-1);
KIVO_END_CLASS

TColumn::TColumn() : FTitle(std::make_unique<TColumnTitle>()) {}
TColumn::~TColumn() = default;

// Looked up by name at each call and never cached, so no field pointer can go stale when the data
// set reopens or FieldName changes. Null when the grid has no data source, the source has no data
// set, or no field has that name.
TField* TColumn::Field() const {
    auto* columns = dynamic_cast<TDBGridColumns*>(Collection());
    TDataSource* ds = columns ? columns->Grid()->DataSource() : nullptr;
    TDataSet* set = ds ? ds->DataSet() : nullptr;
    return set ? set->FindField(FieldName) : nullptr;
}

// The first title found wins: the explicit caption, then the field's label, then the bare field
// name, which still gives a heading when no field can be found.
std::string TColumn::DisplayTitle() const {
    if (!FTitle->Caption.empty()) return FTitle->Caption;
    if (TField* f = Field()) return f->DisplayLabel();
    return FieldName;
}

void TColumn::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TColumn*>(ASource);
    if (!src) return TCollectionItem::Assign(ASource);
    FieldName = src->FieldName;
    Width = src->Width;
    Visible = src->Visible;
    ReadOnly = src->ReadOnly;
    Expanded = src->Expanded;
    FTitle->Assign(src->FTitle.get());
}

KIVO_IMPLEMENT_CLASS(TDBGridColumns, "Vcl.DBGrids")

TDBGridColumns::TDBGridColumns(TDBGrid* AGrid) : TOwnedCollection<TColumn>(AGrid), FGrid(AGrid) {}

void TDBGridColumns::Update(TCollectionItem* AItem) {
    TCollection::Update(AItem);
    // Columns can still change while the grid is being torn down. A layout pass at that point
    // would use the model its destructor has already deleted.
    if (!FGrid->IsDestroying()) FGrid->LayoutChanged();
}

// [SECTION] The model and the data link

namespace {
// Records fetched per step of the background fetch: a few milliseconds of work each.
constexpr int FetchSlice = 20000;
}  // namespace

// Holds no values, only the shape last announced to the view; texts, titles and flags are asked of
// the grid each time. FRows may exceed the fetched rows, so data() has to cope with rows that have
// no record yet.
class TDBGridModel : public QAbstractTableModel {
public:
    explicit TDBGridModel(TDBGrid* AGrid) : FGrid(AGrid) {}
    int rowCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : FColumns; }
    QVariant data(const QModelIndex& AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;
    bool setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) override;
    bool canFetchMore(const QModelIndex& AParent) const override;
    void fetchMore(const QModelIndex& AParent) override;

    // Shape as the grid computes it; a change of shape resets the model.
    void Reshape(bool AForce);
    void RowsLoaded(int AFrom, int ATo);
    void RowChanged(int ARow);

private:
    TDBGrid* FGrid;
    int FRows = 0;
    int FColumns = 0;
};

struct TDBGrid::TImpl {
    // What the data source reports, passed on to the grid.
    class TLink : public TDataLink {
    public:
        explicit TLink(TDBGrid* AGrid) : FGrid(AGrid) {}

    protected:
        // Opening, closing and layout changes may alter the columns, so they force a reset and new
        // widths. A plain data change only adjusts the rows.
        void ActiveChanged() override { FGrid->FImpl->Changed(true); }
        void LayoutChanged() override { FGrid->FImpl->Changed(true); }
        void DataSetChanged() override { FGrid->FImpl->Changed(false); }
        void DataSetScrolled() override { FGrid->FImpl->Scrolled(); }
        // The field is ignored and the whole row repainted, since other cells of the record may
        // depend on the one that changed.
        void RecordChanged(TField*) override { FGrid->FImpl->Model->RowChanged(FGrid->CurrentRow()); }
        void EditingChanged() override { FGrid->FImpl->Model->RowChanged(FGrid->CurrentRow()); }

    private:
        TDBGrid* FGrid;
    };

    explicit TImpl(TDBGrid* AGrid) : Grid(AGrid), Link(AGrid), Model(new TDBGridModel(AGrid)) {}

    TDataSet* ActiveDataSet() const {
        TDataSet* ds = Link.DataSet();
        return Link.Active() && ds ? ds : nullptr;
    }
    QTableView* View() const { return static_cast<QTableView*>(Grid->Widget()); }

    void Changed(bool ALayout) {
        // The order matters: the view needs the new columns before their widths can be set, and a
        // reset drops the view's current index, which Scrolled restores last.
        Model->Reshape(ALayout);
        if (ALayout) SizeColumns();
        Scrolled();
    }

    // The view follows the current record.
    void Scrolled() {
        // The row count of the previous pass shows which rows are new. Going from 50 to 100 loaded
        // rows repaints rows 50 to 99, which may have been drawn empty before.
        const int loadedBefore = Loaded;
        Loaded = Grid->LoadedRowCount();
        Model->Reshape(false);
        if (Loaded > loadedBefore) Model->RowsLoaded(loadedBefore, Loaded - 1);
        const int row = Grid->CurrentRow();
        // setCurrentIndex makes the selection model emit currentRowChanged. The handler returns
        // while this flag is set, so following the data set is not mistaken for the user choosing
        // a row.
        Syncing = true;
        if (row >= 0 && row < Model->rowCount({})) {
            // Keeps the column the user was in. Without a current index the view reports column
            // -1, which becomes 0.
            const QModelIndex at = Model->index(row, std::max(0, View()->currentIndex().column()));
            View()->setCurrentIndex(at);
            View()->scrollTo(at);
        } else {
            View()->setCurrentIndex({});
        }
        Syncing = false;
        // The row that carried the marker before is not remembered, so the whole vertical header
        // is refreshed.
        Model->headerDataChanged(Qt::Vertical, 0, std::max(0, Model->rowCount({}) - 1));
    }

    // A row that is shown but not fetched yet: fetch up to it, a slice at a time, from the loop.
    void Want(int ARow) {
        // Called from data(), often in the middle of painting, where changing the model is not
        // allowed; the zero timer puts the fetch off until control returns to the event loop. Many
        // cells may ask in one paint: the furthest row wins and one timer serves them all.
        Wanted = std::max(Wanted, ARow);
        if (!FetchTimer.isActive()) FetchTimer.start(0);
    }

    void FetchStep() {
        TDataSet* ds = ActiveDataSet();
        // Wanted is a 0-based index, so it has arrived once the record count exceeds it. The
        // request is also dropped if the data set closed in the meantime.
        if (!ds || ds->FetchComplete() || Wanted < ds->RecordCount()) {
            Wanted = -1;
            return;
        }
        const int before = ds->RecordCount();
        // The + 1 turns a row index into a count. With nothing fetched and row 50000 wanted, the
        // steps ask for 20000, 20000 and 10001 records.
        ds->FetchMore(std::min(FetchSlice, Wanted - before + 1));
        Loaded = Grid->LoadedRowCount();
        Model->Reshape(false);
        if (ds->RecordCount() > before) Model->RowsLoaded(before, ds->RecordCount() - 1);
        // Starts the timer again instead of looping, so input and painting get their turn between
        // slices.
        if (!ds->FetchComplete() && Wanted >= ds->RecordCount()) FetchTimer.start(0);
        else Wanted = -1;
    }

    void SizeColumns() {
        const QFontMetrics fm(View()->font());
        for (int c = 0; c < Grid->ColumnCount(); ++c) {
            int width = -1;
            if (Grid->FColumns->Count() > 0) {
                int visible = 0;
                for (int i = 0; i < Grid->FColumns->Count(); ++i) {
                    TColumn* col = Grid->FColumns->Items(i);
                    if (!col->Visible) continue;
                    // c counts visible columns only, as the model does. With A visible, B hidden
                    // and C visible, c = 1 takes its width from C.
                    if (visible++ == c) width = col->Width;
                }
            }
            // Zero or negative, the default -1 included, means automatic. The 40 character cap
            // applies to the data only, a longer title still widens the column. At 7 pixels a
            // character, a field of width 100 with a 60 pixel title gets 280 + 12 = 292.
            if (width <= 0) {
                TField* f = Grid->ColumnField(c);
                const int chars = f ? std::min(f->DisplayWidth(), 40) : 10;
                width = std::max(fm.averageCharWidth() * chars, fm.horizontalAdvance(QStr(Grid->ColumnTitle(c)))) + 12;
            }
            View()->setColumnWidth(c, width);
        }
    }

    TDBGrid* Grid;
    TLink Link;
    TDBGridModel* Model;  // owned by the view
    QTimer FetchTimer;
    // Furthest row asked for but not fetched yet; -1 when no request is pending, which is what
    // Fetching() tests.
    int Wanted = -1;
    // Loaded display rows at the last synchronisation, compared by Scrolled to find new ones.
    int Loaded = 0;
    bool Syncing = false;
};

QVariant TDBGridModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!AIndex.isValid()) return {};
    if (ARole == Qt::DisplayRole || ARole == Qt::EditRole) {
        // The row is part of the expected total but has no record yet. It shows empty for now;
        // RowsLoaded repaints it once the fetch gets there.
        if (AIndex.row() >= FGrid->LoadedRowCount()) {
            FGrid->FImpl->Want(AIndex.row());
            return {};
        }
        return QStr(FGrid->CellText(AIndex.row(), AIndex.column()));
    }
    if (ARole == Qt::TextAlignmentRole) {
        TField* f = FGrid->ColumnField(AIndex.column());
        const bool numeric = f && (f->Storage() == TFieldStorage::Integer || f->Storage() == TFieldStorage::Float);
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant TDBGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (ARole != Qt::DisplayRole) return {};
    if (AOrientation == Qt::Horizontal) return QStr(FGrid->ColumnTitle(ASection));
    // The vertical header is used as a record indicator, not for row numbers: only the current row
    // shows a sign, which depends on whether it is being inserted, edited or browsed.
    if (ASection != FGrid->CurrentRow()) return QString();
    TDataSet* ds = FGrid->FImpl->ActiveDataSet();
    const TDataSetState state = ds ? ds->State() : dsInactive;
    return state == dsInsert ? QString("*") : state == dsEdit ? QString("I") : QString(QChar(0x25B6));
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& AIndex) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(AIndex);
    TDataSet* ds = FGrid->FImpl->ActiveDataSet();
    TField* field = FGrid->ColumnField(AIndex.column());
    // Explicit columns add their own read-only flag. It is found through the field, because the
    // index counts visible columns while the collection holds hidden ones too.
    bool columnReadOnly = false;
    if (FGrid->Columns()->Count() > 0 && field)
        for (int i = 0; i < FGrid->Columns()->Count(); ++i)
            if (FGrid->Columns()->Items(i)->Field() == field) columnReadOnly = FGrid->Columns()->Items(i)->ReadOnly;
    // AutoEdit is required because setData enters edit mode through the data source. An active
    // data set implies a data source, so the pointer is not null here.
    if (ds && field && !FGrid->ReadOnly() && !columnReadOnly && !field->ReadOnly() && ds->CanModify() &&
        FGrid->DataSource()->AutoEdit())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDBGridModel::setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) {
    if (ARole != Qt::EditRole) return false;
    // Becomes true only after the value is written, so every early exit reports the edit as
    // refused.
    bool done = false;
    SafeDispatch(FGrid, [&] {
        TDataSet* ds = FGrid->FImpl->ActiveDataSet();
        TField* field = FGrid->ColumnField(AIndex.column());
        if (!ds || !field) return;
        // Fields write to the current record, so the cursor must reach the edited row before Edit
        // is called. Rows count from 0 and record numbers from 1: row 4 is record 5.
        if (AIndex.row() != FGrid->CurrentRow()) ds->SetRecNo(AIndex.row() + 1);
        if (ds->State() == dsBrowse) FGrid->DataSource()->Edit();
        // The call to Edit may have left the state unchanged, so it is checked again before
        // writing.
        if (ds->State() != dsEdit && ds->State() != dsInsert) return;
        // Changes the record being edited; nothing is posted here.
        field->SetAsString(StdStr(AValue.toString()));
        done = true;
    });
    return done;
}

bool TDBGridModel::canFetchMore(const QModelIndex& AParent) const {
    if (AParent.isValid()) return false;
    TDataSet* ds = FGrid->FImpl->ActiveDataSet();
    // When the total is known, rowCount already covers all rows and data() requests the missing
    // ones, so the view must not fetch as well.
    return ds && !ds->FetchComplete() && ds->ExpectedRecordCount() < 0;
}

void TDBGridModel::fetchMore(const QModelIndex&) {
    // Only for results the engine cannot count: rows appear as the view reaches the end.
    SafeDispatch(FGrid, [this] {
        TDataSet* ds = FGrid->FImpl->ActiveDataSet();
        if (!ds) return;
        ds->FetchMore(FetchSlice / 10);
        Reshape(false);
    });
}

void TDBGridModel::Reshape(bool AForce) {
    // Rows are inserted or removed at the end where possible, because a reset loses the view's
    // selection. The counts change between the begin and end calls, as Qt requires. Growing from
    // 100 to 120 rows announces 100 to 119 as inserted.
    const int rows = FGrid->RowCount(), columns = FGrid->ColumnCount();
    if (AForce || columns != FColumns) {
        beginResetModel();
        FRows = rows;
        FColumns = columns;
        endResetModel();
        return;
    }
    if (rows > FRows) {
        beginInsertRows({}, FRows, rows - 1);
        FRows = rows;
        endInsertRows();
    } else if (rows < FRows) {
        beginRemoveRows({}, rows, FRows - 1);
        FRows = rows;
        endRemoveRows();
    }
    // Only counts were compared; the same row number may now show another record, so every cell is
    // declared changed.
    if (FRows > 0 && FColumns > 0) emit dataChanged(index(0, 0), index(FRows - 1, FColumns - 1));
}

void TDBGridModel::RowsLoaded(int AFrom, int ATo) {
    // The loaded range can reach past the announced shape; it is clipped, or skipped when it lies
    // wholly outside.
    if (FColumns == 0 || AFrom >= FRows) return;
    emit dataChanged(index(AFrom, 0), index(std::min(ATo, FRows - 1), FColumns - 1));
}

void TDBGridModel::RowChanged(int ARow) {
    if (ARow < 0 || ARow >= FRows || FColumns == 0) return;
    emit dataChanged(index(ARow, 0), index(ARow, FColumns - 1));
    // The row's marker depends on the edit state, so the header is refreshed along with the cells.
    emit headerDataChanged(Qt::Vertical, ARow, ARow);
}

// [SECTION] TDBGrid

KIVO_BEGIN_CLASS(TDBGrid, "Vcl.DBGrids")
    c.Default("TabStop", true);
    KIVO_PROP(Columns);
    KIVO_PROP(DataSource);
    KIVO_PROP(ReadOnly).Default(false);
KIVO_END_CLASS

TDBGrid::TDBGrid(TComponent* AOwner) : TWinControl(AOwner, new QTableView), FColumns(std::make_unique<TDBGridColumns>(this)) {
    // Until this line FImpl is null, which LayoutChanged and Notification check for. The base
    // already has the table view, so View() works from here on.
    FImpl = std::make_unique<TImpl>(this);
    QTableView* view = FImpl->View();
    view->setModel(FImpl->Model);
    // setModel does not take ownership; the parent does.
    FImpl->Model->setParent(view);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // Fixed row heights: a million rows cost nothing to lay out.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(QFontMetrics(view->font()).height() + 6);
    view->verticalHeader()->setFixedWidth(16);
    view->horizontalHeader()->setHighlightSections(false);
    WatchWidget(view->viewport());
    FImpl->FetchTimer.setSingleShot(true);
    QObject::connect(&FImpl->FetchTimer, &QTimer::timeout, view, [this] { Dispatch([this] { FImpl->FetchStep(); }); });
    // Must follow setModel, which creates the selection model connected here.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [this](const QModelIndex& ACurrent) {
                         if (FImpl->Syncing || !ACurrent.isValid()) return;
                         // The row number is copied, since a model index should not be kept beyond
                         // the call that delivers it.
                         Dispatch([this, row = ACurrent.row()] {
                             TDataSet* ds = FImpl->ActiveDataSet();
                             // Choosing a row that is not fetched yet leaves the data set's cursor
                             // where it is.
                             if (ds && row < LoadedRowCount() && row != CurrentRow()) ds->SetRecNo(row + 1);
                         });
                     });
    SetTabStop(true);
    SetParentBackground(false);
    SetColor(clWindow);
    SetBounds(0, 0, 320, 120);
}

TDBGrid::~TDBGrid() {
    FImpl->FetchTimer.stop();
    // Detached while model and view still exist, because the link's callbacks use both.
    FImpl->Link.SetDataSource(nullptr);
    // The view outlives this object's members (the control deletes it later): it must not ask them.
    FImpl->View()->setModel(nullptr);
    delete FImpl->Model;
    FImpl->Model = nullptr;
}

TDataSource* TDBGrid::DataSource() const { return FImpl->Link.DataSource(); }

void TDBGrid::SetDataSource(TDataSource* AValue) {
    TDataSource* old = DataSource();
    if (old == AValue) return;
    if (old) RemoveFreeNotification(old);
    FImpl->Link.SetDataSource(AValue);
    if (AValue) FreeNotification(AValue);
    // Done whatever the link reported, since titles and fields now come from another source.
    FImpl->Changed(true);
}

void TDBGrid::Notification(TComponent* AComponent, TOperation AOperation) {
    TWinControl::Notification(AComponent, AOperation);
    if (AOperation == opRemove && FImpl && AComponent == DataSource()) SetDataSource(nullptr);
}

void TDBGrid::SetReadOnly(bool AValue) { FReadOnly = AValue; }

void TDBGrid::LayoutChanged() {
    if (FImpl) FImpl->Changed(true);
}

int TDBGrid::ColumnCount() const {
    // Once there are explicit columns they alone decide, open data set or not; hiding them all
    // gives 0 and does not fall back to the fields. ColumnField and ColumnTitle must count the
    // same way.
    if (FColumns->Count() > 0) {
        int n = 0;
        for (int i = 0; i < FColumns->Count(); ++i) n += FColumns->Items(i)->Visible ? 1 : 0;
        return n;
    }
    TDataSet* ds = FImpl->ActiveDataSet();
    if (!ds) return 0;
    int n = 0;
    for (TField* f : *ds->Fields()) n += f->Visible() ? 1 : 0;
    return n;
}

TField* TDBGrid::ColumnField(int ACol) const {
    if (FColumns->Count() > 0) {
        for (int i = 0, visible = 0; i < FColumns->Count(); ++i) {
            TColumn* col = FColumns->Items(i);
            // The counter advances on visible columns only, thanks to the short circuit. While the
            // data set is closed the column exists but has no field.
            if (col->Visible && visible++ == ACol) return FImpl->ActiveDataSet() ? col->Field() : nullptr;
        }
        return nullptr;
    }
    TDataSet* ds = FImpl->ActiveDataSet();
    if (!ds) return nullptr;
    int visible = 0;
    for (TField* f : *ds->Fields())
        if (f->Visible() && visible++ == ACol) return f;
    return nullptr;
}

std::string TDBGrid::ColumnTitle(int ACol) const {
    if (FColumns->Count() > 0) {
        for (int i = 0, visible = 0; i < FColumns->Count(); ++i) {
            TColumn* col = FColumns->Items(i);
            // Unlike ColumnField this needs no open data set, so explicit columns keep their
            // headings while it is closed.
            if (col->Visible && visible++ == ACol) return col->DisplayTitle();
        }
        return {};
    }
    TField* f = ColumnField(ACol);
    return f ? f->DisplayLabel() : std::string();
}

int TDBGrid::LoadedRowCount() const {
    TDataSet* ds = FImpl->ActiveDataSet();
    // Includes the row being inserted, so it can be one more than the data set's RecordCount.
    return ds ? ds->DisplayRecordCount() : 0;
}

int TDBGrid::RowCount() const {
    TDataSet* ds = FImpl->ActiveDataSet();
    if (!ds) return 0;
    const int loaded = ds->DisplayRecordCount();
    if (ds->FetchComplete()) return loaded;
    const int expected = ds->ExpectedRecordCount();
    // Rows not fetched yet count too, so the scroll bar fits the full result: 50 loaded of 1000
    // expected gives 1000, or 1001 during an insert. A total of -1 leaves just the loaded rows.
    return expected >= 0 ? std::max(loaded, expected + (ds->State() == dsInsert ? 1 : 0)) : loaded;
}

std::string TDBGrid::CellText(int ARow, int ACol) const {
    TDataSet* ds = FImpl->ActiveDataSet();
    TField* f = ColumnField(ACol);
    // Checked against the loaded rows, so asking for a text never starts a fetch.
    if (!ds || !f || ARow < 0 || ARow >= ds->DisplayRecordCount()) return {};
    try {
        return f->FormatValue(ds->RecordValue(ARow, f), true);
    } catch (const std::exception&) {
        return {};  // a value the field cannot show; painting must go on
    }
}

int TDBGrid::CurrentRow() const {
    TDataSet* ds = FImpl->ActiveDataSet();
    return ds ? ds->DisplayIndex() : -1;
}

void TDBGrid::ScrollToRow(int ARow) {
    if (ARow < 0 || ARow >= RowCount()) return;
    // The view scrolls at once to a row that may still be empty; its record follows in the
    // background. The data set's cursor does not move.
    if (ARow >= LoadedRowCount()) FImpl->Want(ARow);
    FImpl->View()->scrollTo(FImpl->Model->index(ARow, 0));
}

bool TDBGrid::Fetching() const { return FImpl->Wanted >= 0; }
