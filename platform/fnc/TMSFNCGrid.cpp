// TTMSFNCGrid on a QTableView: the horizontal header is the fixed row, the vertical header the fixed
// column, and a model asks the grid (or its adapter) for the cells the view paints. The options
// and the cell layout are in TMSFNCGridOptions.cpp.
//
// [SECTION] Adapter base
// [SECTION] Model and delegate
// [SECTION] TTMSFNCGrid
// [SECTION] Exports
#include "fnc/TMSFNCGrid.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

#include "vcl/Application.h"
#include "vcl/QtBridge.h"

// [SECTION] Adapter base

KIVO_BEGIN_CLASS(TTMSFNCGridAdapter, "VCL.TMSFNCGrid")
    KIVO_PROP(Grid);
KIVO_END_CLASS

TTMSFNCGridAdapter::TTMSFNCGridAdapter(TComponent* AOwner) : TTMSFNCCustomControl(AOwner) {}

// Detaching here makes the grid drop its pointer to this adapter and return to its own cells.
TTMSFNCGridAdapter::~TTMSFNCGridAdapter() { SetGrid(nullptr); }

// Keeps both ends of the link, FGrid here and FAdapter in the grid, in step.
// TTMSFNCGrid::SetAdapter also comes through here, so other code should not set one end alone.
void TTMSFNCGridAdapter::SetGrid(TTMSFNCGrid* AValue) {
    if (FGrid == AValue) return;
    if (TTMSFNCGrid* old = FGrid) {
        // The link is cut before AdapterReset, so that the grid rebuilds itself from its own cells
        // and no longer asks this adapter.
        FGrid = nullptr;
        RemoveFreeNotification(old);
        if (old->FAdapter == this) {
            old->FAdapter = nullptr;
            if (!old->IsDestroying()) old->AdapterReset();
        }
    }
    if (!AValue) return;
    // A grid has one adapter at a time. The earlier one is detached first, through its own
    // SetGrid, so that it does not keep a pointer to a grid it no longer serves.
    if (AValue->FAdapter) AValue->FAdapter->SetGrid(nullptr);
    FGrid = AValue;
    FreeNotification(AValue);
    AValue->FAdapter = this;
    AValue->AdapterReset();
}

void TTMSFNCGridAdapter::Notification(TComponent* AComponent, TOperation AOperation) {
    TTMSFNCCustomControl::Notification(AComponent, AOperation);
    // The grid is going away, so the pointer is just dropped and nothing is called on it.
    if (AOperation == opRemove && AComponent == FGrid) FGrid = nullptr;
}

// This and the other Notify methods do nothing without a grid, so an adapter can report changes
// before it is attached.
void TTMSFNCGridAdapter::NotifyReset() {
    if (FGrid) FGrid->AdapterReset();
}

void TTMSFNCGridAdapter::NotifyRows() {
    if (FGrid) FGrid->AdapterRows();
}

// ARow counts data rows from 0, without the grid's fixed row.
void TTMSFNCGridAdapter::NotifyRowChanged(int ARow) {
    if (FGrid) FGrid->AdapterRowChanged(ARow);
}

void TTMSFNCGridAdapter::NotifyCurrent() {
    if (FGrid) FGrid->AdapterCurrent();
}

// [SECTION] Model and delegate

namespace {

Qt::Alignment ToQtAlignment(TAlignment AAlign) {
    const Qt::Alignment h = AAlign == taRightJustify ? Qt::AlignRight : AAlign == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

// The layout of a cell being painted: the event is the program's code, and an exception from it
// must not cross Qt's paint: it goes to the application's handler, and the cell is drawn with the
// layout as the event left it.
void PaintLayout(const TTMSFNCGrid* AGrid, int ACol, int ARow, TTMSFNCGridCellLayout* ALayout) {
    SafeDispatch(const_cast<TTMSFNCGrid*>(AGrid), [&] { AGrid->GetCellLayout(ACol, ARow, ALayout); });
}

// The data cells of the grid; rows and columns without the fixed ones.
class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TTMSFNCGrid* AGrid) : FGrid(AGrid) {}
    // The view must see the counts change only between the begin and end calls of Reshape, so the
    // model answers from its own copies and not from the grid. A valid parent has no rows, as a
    // table has no child items.
    int rowCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : FColumns; }
    QVariant data(const QModelIndex& AIndex, int ARole) const override {
        // Font, colour and alignment of data cells come from the delegate, so the model supplies
        // just the text.
        if (!AIndex.isValid() || ARole != Qt::DisplayRole) return {};
        // With one fixed row and one fixed column the model's cell (0, 0) is the grid's Cells(1,
        // 1).
        return QStr(FGrid->Cells(AIndex.column() + FGrid->FixedColumns(), AIndex.row() + FGrid->FixedRows()));
    }
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override {
        return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    bool canFetchMore(const QModelIndex& AParent) const override {
        // The grid's own cells are all present, so there is more to fetch only with an adapter.
        return !AParent.isValid() && FGrid->Adapter() && FGrid->Adapter()->CanFetchMore();
    }
    void fetchMore(const QModelIndex&) override {
        SafeDispatch(FGrid, [this] {
            if (FGrid->Adapter()) FGrid->Adapter()->FetchMore();
        });
    }

    // Takes the grid's shape; a change of columns (or AForce) resets the model.
    void Reshape(bool AForce) {
        // An empty grid that still has a fixed row would otherwise give -1 rows.
        const int rows = std::max(0, FGrid->RowCount() - FGrid->FixedRows());
        const int columns = std::max(0, FGrid->ColumnCount() - FGrid->FixedColumns());
        // A reset makes the view lose its current row and selection. A change of rows alone takes
        // the insert and remove calls below, which keep them where the row survives.
        if (AForce || columns != FColumns) {
            beginResetModel();
            FRows = rows;
            FColumns = columns;
            endResetModel();
            return;
        }
        if (rows > FRows) {
            // Qt expects the first and last new row, both included: growing from 10 to 12 rows
            // announces 10 to 11.
            beginInsertRows({}, FRows, rows - 1);
            FRows = rows;
            endInsertRows();
        } else if (rows < FRows) {
            // Rows are taken from the end: shrinking from 10 to 7 removes rows 7 to 9.
            beginRemoveRows({}, rows, FRows - 1);
            FRows = rows;
            endRemoveRows();
        }
        // The view repaints what it shows; nothing is read for rows out of sight. (Row headers
        // change one at a time, with the current row: a header change over a million rows would
        // make the header walk them all.)
        if (FRows > 0 && FColumns > 0) emit dataChanged(index(0, 0), index(FRows - 1, FColumns - 1));
    }
    void RowChanged(int ARow) {
        // A row the model has not been told about yet is ignored, as an index for it would be
        // invalid.
        if (ARow < 0 || ARow >= FRows) return;
        if (FColumns > 0) emit dataChanged(index(ARow, 0), index(ARow, FColumns - 1));
        RowHeaderChanged(ARow);
    }
    void RowHeaderChanged(int ARow) {
        if (ARow >= 0 && ARow < FRows) emit headerDataChanged(Qt::Vertical, ARow, ARow);
    }

private:
    TTMSFNCGrid* FGrid;
    int FRows = 0;
    int FColumns = 0;
};

QVariant TGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    const bool top = AOrientation == Qt::Horizontal;
    // With one fixed row and column, section 0 of the top header is Cells(1, 0) and section 0 of
    // the side header is Cells(0, 1).
    const int col = top ? ASection + FGrid->FixedColumns() : 0;
    const int row = top ? 0 : ASection + FGrid->FixedRows();
    if (ARole == Qt::DisplayRole) return QStr(FGrid->Cells(col, row));
    // Other roles return before the layout is made, so that the program's event is not raised for
    // them.
    if (ARole != Qt::FontRole && ARole != Qt::TextAlignmentRole && ARole != Qt::ForegroundRole) return {};
    TTMSFNCGridCellLayout layout;
    PaintLayout(FGrid, col, row, &layout);
    if (ARole == Qt::FontRole) return ToQFont(*layout.Font());
    if (ARole == Qt::ForegroundRole) return ToQColor(layout.Font()->Color());
    // The layout's alignment applies to the column headers; the row headers stay centred whatever
    // the event sets.
    const Qt::Alignment align = top ? ToQtAlignment(layout.TextAlign()) : Qt::Alignment(Qt::AlignCenter);
    return static_cast<int>(align.toInt());
}

// Paints each data cell with the layout the get-cell-layout event gives it.
class TGridDelegate : public QStyledItemDelegate {
public:
    TGridDelegate(TTMSFNCGrid* AGrid, QObject* AParent) : QStyledItemDelegate(AParent), FGrid(AGrid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* AOption, const QModelIndex& AIndex) const override {
        // The base class fills the option from the model first; what follows replaces parts of it
        // and would be lost in the other order.
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        PaintLayout(FGrid, AIndex.column() + FGrid->FixedColumns(), AIndex.row() + FGrid->FixedRows(), &FLayout);
        AOption->font = ToQFont(*FLayout.Font());
        // The metrics have to follow the new font, or the text would be measured with the old one.
        AOption->fontMetrics = QFontMetrics(AOption->font);
        AOption->displayAlignment = ToQtAlignment(FLayout.TextAlign());
        AOption->palette.setColor(QPalette::Text, ToQColor(FLayout.Font()->Color()));
        // A cell whose fill is clear or has the default clWindow colour gets no brush of its own,
        // so the view's normal background shows.
        if (FLayout.Fill()->Style() != bsClear && FLayout.Fill()->Color() != clWindow)
            AOption->backgroundBrush = ToQColor(FLayout.Fill()->Color());
    }

private:
    TTMSFNCGrid* FGrid;
    // Reused from cell to cell. That works because GetCellLayout sets the font, the fill's colour
    // and style and the alignment again before the event can change them.
    mutable TTMSFNCGridCellLayout FLayout;
};

}  // namespace

struct TTMSFNCGrid::TImpl {
    explicit TImpl(TTMSFNCGrid* AGrid) : Grid(AGrid), Model(new TGridModel(AGrid)) {}
    QTableView* View() const { return static_cast<QTableView*>(Grid->Widget()); }

    // The row height that fits the font the first data cell is drawn with.
    void UpdateRowHeight() {
        TTMSFNCGridCellLayout layout;
        Grid->GetCellLayout(Grid->FixedColumns(), Grid->FixedRows(), &layout);
        // A font 15 pixels high needs 21 and leaves a default of 24 as it is; one 30 pixels high
        // raises the rows to 36.
        const int height = std::max(Grid->DefaultRowHeight(), QFontMetrics(ToQFont(*layout.Font())).height() + 6);
        View()->verticalHeader()->setDefaultSectionSize(height);
        // A row lower than 8 pixels lowers the minimum too, so that the header does not force it
        // up again.
        View()->verticalHeader()->setMinimumSectionSize(std::min(height, 8));
    }

    // Column widths for a new set of adapter columns: the adapter's header text or wider.
    void SizeAdapterColumns() {
        TTMSFNCGridAdapter* adapter = Grid->Adapter();
        if (!adapter) return;
        TTMSFNCGridCellLayout layout;
        Grid->GetCellLayout(Grid->FixedColumns(), 0, &layout);
        const QFontMetrics header(ToQFont(*layout.Font()));
        Grid->GetCellLayout(Grid->FixedColumns(), Grid->FixedRows(), &layout);
        const QFontMetrics cell(ToQFont(*layout.Font()));
        // Only the first data row is measured, so the cost does not grow with the number of rows.
        // Without rows the header and the default width decide.
        const bool rows = adapter->DataRowCount() > 0;
        for (int c = 0; c < adapter->DataColumnCount(); ++c) {
            const int text = header.horizontalAdvance(QStr(adapter->ColumnHeader(c))) + 16;
            const int sample = rows ? cell.horizontalAdvance(QStr(adapter->DataCellText(0, c))) + 16 : 0;
            // With a header of 50 and a sample of 84 pixels the candidates are 66, 100 and a
            // default of 68, so the column gets 100. A text of 600 pixels is cut to 400.
            View()->setColumnWidth(c, std::clamp(std::max({text, sample, Grid->DefaultColumnWidth()}), 24, 400));
        }
    }

    // Selects and shows the adapter's current row without telling the adapter back.
    void FollowCurrent() {
        TTMSFNCGridAdapter* adapter = Grid->Adapter();
        const int row = adapter ? adapter->CurrentRow() : -1;
        // The old row and the new one both redraw their headers, so that the indicator leaves one
        // and appears on the other. A row of -1 is ignored by the model.
        Model->RowHeaderChanged(LastCurrent);
        if (row != LastCurrent) Model->RowHeaderChanged(row);
        LastCurrent = row;
        // While this is set, the currentRowChanged handler does not report the move to the
        // adapter, which already knows its row.
        Syncing = true;
        if (row >= 0 && row < Model->rowCount({})) {
            // The user's column is kept; when no cell is current its column is -1, which becomes
            // 0.
            const QModelIndex at = Model->index(row, std::max(0, View()->currentIndex().column()));
            View()->setCurrentIndex(at);
            View()->scrollTo(at);
        } else if (adapter) {
            // The adapter has no current row, or one the model does not hold, so nothing stays
            // selected. Without an adapter the view's own selection is left alone.
            View()->setCurrentIndex({});
        }
        Syncing = false;
    }

    void Reset() {
        if (Grid->IsUpdating()) {
            // Inside an update bracket the work is only noted; UpdateControl does it when the
            // bracket closes.
            PendingReset = true;
            return;
        }
        // A reset reads the rows and the current row anew, so it settles the smaller pending
        // changes as well.
        PendingReset = PendingRows = PendingCurrent = false;
        Model->Reshape(true);
        LastCurrent = -1;
        const bool adapter = Grid->Adapter() != nullptr;
        // The indicator column of an adapter is narrow; own row headers are as wide as their texts.
        if (adapter) {
            // setFixedWidth sets both the minimum and the maximum, which is why the other branch
            // has to release both.
            View()->verticalHeader()->setFixedWidth(20);
        } else {
            View()->verticalHeader()->setMinimumWidth(0);
            View()->verticalHeader()->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        UpdateRowHeight();
        SizeAdapterColumns();
        // This comes last because it can only select a row that the reshaped model already has.
        FollowCurrent();
    }

    // Rows came or went (fetched, counted, inserted, deleted); the view stays where it is.
    void Rows() {
        if (Grid->IsUpdating()) {
            PendingRows = true;
            return;
        }
        PendingRows = false;
        Model->Reshape(false);
    }

    void Current() {
        if (Grid->IsUpdating()) {
            PendingCurrent = true;
            return;
        }
        PendingCurrent = false;
        FollowCurrent();
    }

    TTMSFNCGrid* Grid;
    TGridModel* Model;  // owned by the view
    bool Syncing = false;
    int LastCurrent = -1;  // the row whose header shows the indicator
    bool PendingReset = false;
    bool PendingRows = false;
    bool PendingCurrent = false;
};

// [SECTION] TTMSFNCGrid

KIVO_BEGIN_CLASS(TTMSFNCGrid, "VCL.TMSFNCGrid")
    KIVO_PROP(Adapter);
    KIVO_PROP(ColumnCount).Default(5);
    KIVO_PROP(DefaultColumnWidth).Default(68);
    KIVO_PROP(DefaultRowHeight).Default(24);
    KIVO_PROP(FixedColumns).Default(1);
    KIVO_PROP(FixedRows).Default(1);
    KIVO_PROP(IOOptions);
    KIVO_PROP(Options);
    KIVO_PROP(RowCount).Default(10);
    KIVO_PROP_FIELD(OnGetCellLayout);
    c.Default("TabStop", true);
KIVO_END_CLASS

TTMSFNCGrid::TTMSFNCGrid(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner, new QTableView), FOptions(std::make_unique<TTMSFNCGridOptions>(this)),
      FIOOptions(std::make_unique<TTMSFNCGridIOOptions>(this)) {
    // The cells lie row after row in one vector: cell (column, row) is at row * FColumnCount +
    // column.
    FCells.resize(static_cast<size_t>(FColumnCount * FRowCount));
    FImpl = std::make_unique<TImpl>(this);
    QTableView* view = FImpl->View();
    view->setModel(FImpl->Model);
    // setModel does not take ownership, so the view is made the model's parent.
    FImpl->Model->setParent(view);
    view->setItemDelegate(new TGridDelegate(this, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    // Fixed row heights: a million rows cost nothing to lay out.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultSectionSize(FDefaultColumnWidth);
    WatchWidget(view->viewport());
    // The selection model exists only after setModel, so this connection must come after it.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [this](const QModelIndex& ACurrent) {
                         if (FImpl->Syncing || !ACurrent.isValid() || !FAdapter) return;
                         // The row is copied because the index is valid just for the signal. The
                         // adapter is checked again inside, when the dispatched code runs.
                         Dispatch([this, row = ACurrent.row()] {
                             if (FAdapter) FAdapter->RowSelected(row);
                         });
                     });
    OptionsChanged();
    FImpl->Reset();
    SetTabStop(true);
    SetParentBackground(false);
    SetBounds(0, 0, 400, 250);
}

TTMSFNCGrid::~TTMSFNCGrid() {
    // A job's source can read from this grid, so running jobs are abandoned before the adapter and
    // the cells go.
    for (auto& job : FJobs) job->Abandon();
    FJobs.clear();
    // This needs FImpl, since detaching can still lead to AdapterReset.
    if (FAdapter) FAdapter->SetGrid(nullptr);
    // The view outlives this object's members (the control deletes it later): it must not ask them.
    FImpl->View()->setModel(nullptr);
    delete FImpl->Model;
    FImpl->Model = nullptr;
}

void TTMSFNCGrid::SetAdapter(TTMSFNCGridAdapter* AValue) {
    if (AValue == FAdapter) return;
    // SetGrid sets FAdapter and resets the view, so nothing is left to do here.
    if (AValue) AValue->SetGrid(this);
    else if (FAdapter) FAdapter->SetGrid(nullptr);
}

void TTMSFNCGrid::Notification(TComponent* AComponent, TOperation AOperation) {
    TTMSFNCCustomControl::Notification(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == FAdapter) {
        // FAdapter is cleared before the reset, which then takes its counts and texts from the
        // grid's own cells.
        FAdapter = nullptr;
        if (FImpl && !IsDestroying()) FImpl->Reset();
    }
}

int TTMSFNCGrid::ColumnCount() const {
    // With an adapter the count follows its data: one fixed column and six data columns give 7.
    // FColumnCount is kept for when the adapter is gone.
    return FAdapter ? FFixedColumns + FAdapter->DataColumnCount() : FColumnCount;
}

int TTMSFNCGrid::RowCount() const { return FAdapter ? FFixedRows + FAdapter->DataRowCount() : FRowCount; }

void TTMSFNCGrid::SetColumnCount(int AValue) {
    AValue = std::max(AValue, 0);
    if (AValue == FColumnCount) return;
    // The position of a cell depends on the column count, so the texts have to move: going from 5
    // to 3 columns, cell (2, 1) moves from 7 to 5. Texts in removed columns are lost.
    std::vector<std::string> cells(static_cast<size_t>(AValue * FRowCount));
    for (int r = 0; r < FRowCount; ++r)
        for (int c = 0; c < std::min(AValue, FColumnCount); ++c)
            cells[static_cast<size_t>(r * AValue + c)] = std::move(FCells[static_cast<size_t>(r * FColumnCount + c)]);
    FCells.swap(cells);
    FColumnCount = AValue;
    ShapeChanged();
}

void TTMSFNCGrid::SetRowCount(int AValue) {
    AValue = std::max(AValue, 0);
    if (AValue == FRowCount) return;
    FRowCount = AValue;
    // The row length is unchanged, so the remaining cells keep their places; new rows are empty
    // and cut rows are lost.
    FCells.resize(static_cast<size_t>(FColumnCount * FRowCount));
    ShapeChanged();
}

void TTMSFNCGrid::SetFixedRows(int AValue) {
    // One header stands for the fixed row, so there can be at most one; larger values become 1.
    AValue = std::clamp(AValue, 0, 1);
    if (AValue == FFixedRows) return;
    FFixedRows = AValue;
    FImpl->View()->horizontalHeader()->setVisible(FFixedRows > 0);
    // All data cells move by one row, so the model is rebuilt and not adjusted.
    FImpl->Reset();
}

void TTMSFNCGrid::SetFixedColumns(int AValue) {
    AValue = std::clamp(AValue, 0, 1);
    if (AValue == FFixedColumns) return;
    FFixedColumns = AValue;
    FImpl->View()->verticalHeader()->setVisible(FFixedColumns > 0);
    FImpl->Reset();
}

void TTMSFNCGrid::SetDefaultRowHeight(int AValue) {
    // This is a lower limit: UpdateRowHeight makes the rows higher when the font needs it.
    FDefaultRowHeight = std::max(AValue, 1);
    FImpl->UpdateRowHeight();
}

void TTMSFNCGrid::SetDefaultColumnWidth(int AValue) {
    FDefaultColumnWidth = std::max(AValue, 1);
    FImpl->View()->horizontalHeader()->setDefaultSectionSize(FDefaultColumnWidth);
}

int TTMSFNCGrid::ColumnWidths(int ACol) const {
    // The fixed column is the side header, which is not a column of the view; the view's columns
    // start after it.
    if (ACol < FFixedColumns) return FFixedColumns > 0 ? FImpl->View()->verticalHeader()->width() : 0;
    return FImpl->View()->columnWidth(ACol - FFixedColumns);
}

void TTMSFNCGrid::SetColumnWidths(int ACol, int AValue) {
    if (ACol < 0 || ACol >= ColumnCount()) return;
    if (ACol < FFixedColumns) FImpl->View()->verticalHeader()->setFixedWidth(std::max(AValue, 0));
    else FImpl->View()->setColumnWidth(ACol - FFixedColumns, std::max(AValue, 0));
}

int TTMSFNCGrid::RowHeight() const { return FImpl->View()->verticalHeader()->defaultSectionSize(); }

void TTMSFNCGrid::ShapeChanged() {
    // With an adapter the own cells are not shown, so a change to their shape does not touch the
    // view.
    if (!FAdapter) FImpl->Rows();
}

std::string TTMSFNCGrid::Cells(int ACol, int ARow) const {
    if (!FAdapter) {
        // Reading outside the grid gives an empty text, whereas SetCells raises an exception
        // there.
        if (ACol < 0 || ARow < 0 || ACol >= FColumnCount || ARow >= FRowCount) return {};
        return FCells[static_cast<size_t>(ARow * FColumnCount + ACol)];
    }
    if (ACol < 0 || ARow < 0 || ACol >= ColumnCount() || ARow >= RowCount()) return {};
    // The corner above the row headers belongs to no data column, so the adapter is not asked for
    // it.
    if (ARow < FFixedRows) return ACol < FFixedColumns ? std::string() : FAdapter->ColumnHeader(ACol - FFixedColumns);
    if (ACol < FFixedColumns) return FAdapter->RowHeader(ARow - FFixedRows);
    return FAdapter->DataCellText(ARow - FFixedRows, ACol - FFixedColumns);
}

void TTMSFNCGrid::SetCells(int ACol, int ARow, const std::string& AValue) {
    if (FAdapter) throw EInvalidOperation("The grid's cells come from its adapter");
    if (ACol < 0 || ARow < 0 || ACol >= FColumnCount || ARow >= FRowCount)
        throw EArgumentOutOfRangeException(Format("Cell (%d, %d) is outside the grid", ACol, ARow));
    FCells[static_cast<size_t>(ARow * FColumnCount + ACol)] = AValue;
    // Fixed cells are painted by the headers, which listen to headerDataChanged; a data cell is
    // announced through its row.
    if (ARow < FFixedRows || ACol < FFixedColumns) {
        const bool top = ARow < FFixedRows;
        emit FImpl->Model->headerDataChanged(top ? Qt::Horizontal : Qt::Vertical, 0, std::max(0, (top ? FColumnCount : FRowCount) - 1));
    } else {
        FImpl->Model->RowChanged(ARow - FFixedRows);
    }
}

int TTMSFNCGrid::FocusedRow() const {
    const QModelIndex at = FImpl->View()->currentIndex();
    // The result counts the fixed row: with one fixed row, the view's row 0 is reported as 1.
    return at.isValid() ? at.row() + FFixedRows : -1;
}

void TTMSFNCGrid::SetFocusedRow(int ARow) {
    const int row = ARow - FFixedRows;
    // The limit is the model's row count, as a row that the view does not know yet cannot become
    // current. Syncing is not set here, so an adapter is told of the new row.
    if (row < 0 || row >= FImpl->Model->rowCount({})) return;
    FImpl->View()->setCurrentIndex(FImpl->Model->index(row, std::max(0, FImpl->View()->currentIndex().column())));
}

void TTMSFNCGrid::ScrollToRow(int ARow) {
    const int row = ARow - FFixedRows;
    if (row < 0 || ARow >= RowCount()) return;
    // The adapter is told first, so the index below is made after any change this brings to the
    // rows. If the model still lacks the row, the index is invalid and the view does not scroll.
    if (FAdapter) FAdapter->WantRow(row);
    FImpl->View()->scrollTo(FImpl->Model->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void TTMSFNCGrid::GetCellLayout(int ACol, int ARow, TTMSFNCGridCellLayout* ALayout) const {
    const bool fixed = ACol < FFixedColumns || ARow < FFixedRows;
    // The defaults are complete before the event runs, so a handler needs to set only what it
    // wants to differ.
    ALayout->SetFont(Font());
    ALayout->Fill()->SetColor(fixed ? clBtnFace : clWindow);
    ALayout->Fill()->SetStyle(bsSolid);
    ALayout->SetTextAlign(FAdapter && !fixed ? FAdapter->ColumnAlignment(ACol - FFixedColumns) : taLeftJustify);
    if (!OnGetCellLayout) return;
    // Whole rows are selected, so comparing the row is enough. A fixed cell is reported as fixed
    // even in the selected row.
    const bool selected = !fixed && FocusedRow() == ARow;
    OnGetCellLayout(const_cast<TTMSFNCGrid*>(this), ACol, ARow, ALayout,
                    fixed ? gcsFixed : selected ? gcsSelected : gcsNormal);
}

void TTMSFNCGrid::OptionsChanged() {
    // FImpl does not exist yet while the options objects are being constructed.
    if (!FImpl) return;
    QHeaderView* header = FImpl->View()->horizontalHeader();
    header->setSectionResizeMode(FOptions->Mouse()->ColumnSizing() ? QHeaderView::Interactive : QHeaderView::Fixed);
    header->setStretchLastSection(FOptions->ColumnSize()->SyncWithGrid());
}

void TTMSFNCGrid::UpdateControl() {
    // The base class calls this with the update count at zero, so the calls below do their work
    // and are not put off again. Rows come before the current row, which may be one of the new
    // ones.
    if (FImpl->PendingReset) {
        FImpl->Reset();
    } else {
        if (FImpl->PendingRows) FImpl->Rows();
        if (FImpl->PendingCurrent) FImpl->Current();
    }
    TTMSFNCCustomControl::UpdateControl();
}

void TTMSFNCGrid::FontChanged() {
    TTMSFNCCustomControl::FontChanged();
    if (FImpl) FImpl->UpdateRowHeight();
}

bool TTMSFNCGrid::WidgetEvent(QEvent* AEvent) {
    // The get-cell-layout event may have been set since the last reset: fit the rows to it.
    if (AEvent->type() == QEvent::Show) FImpl->UpdateRowHeight();
    return TTMSFNCCustomControl::WidgetEvent(AEvent);
}

void TTMSFNCGrid::AdapterReset() { FImpl->Reset(); }
void TTMSFNCGrid::AdapterRows() { FImpl->Rows(); }
void TTMSFNCGrid::AdapterRowChanged(int ARow) {
    if (!IsUpdating()) FImpl->Model->RowChanged(ARow);
}
void TTMSFNCGrid::AdapterCurrent() { FImpl->Current(); }

// [SECTION] Exports

namespace {

// The grid's own data cells, read where they are when each row is asked for.
class TOwnCellsSource : public TTMSFNCGridExportSource {
public:
    // Reading starts at the first data row, so the header texts are not exported as data.
    explicit TOwnCellsSource(const TTMSFNCGrid* AGrid) : FGrid(AGrid), FRow(AGrid->FixedRows()) {}
    int ColumnCount() const override { return std::max(0, FGrid->ColumnCount() - FGrid->FixedColumns()); }
    std::string ColumnName(int) const override { return {}; }
    int64_t RowCountHint() const override { return std::max(0, FGrid->RowCount() - FGrid->FixedRows()); }
    bool NextRow(std::vector<std::string>& ACells) override {
        // The row count is asked again for each row, so a grid that shrinks between two slices
        // just ends the export early.
        if (FRow >= FGrid->RowCount()) return false;
        // The caller sets the number of cells by the size of the vector it passes.
        for (size_t c = 0; c < ACells.size(); ++c)
            ACells[c] = FGrid->Cells(static_cast<int>(c) + FGrid->FixedColumns(), FRow);
        ++FRow;
        return true;
    }

private:
    const TTMSFNCGrid* FGrid;
    int FRow;
};

}  // namespace

std::unique_ptr<TTMSFNCGridExportSource> TTMSFNCGrid::CreateExportSource() {
    // An adapter supplies its own source, so the export need not go through the rows the view
    // holds.
    if (FAdapter) return FAdapter->CreateExportSource();
    return std::make_unique<TOwnCellsSource>(this);
}

bool TTMSFNCGrid::SaveTo(TTMSFNCGridExportFormat AFormat, const std::string& AFileName,
                         const TTMSFNCGridExportProgress& AProgress) {
    return RunGridExport(AFormat, FIOOptions->Settings(), CreateExportSource(), AFileName, AProgress);
}

bool TTMSFNCGrid::SaveToCSV(const std::string& AFileName, const TTMSFNCGridExportProgress& AProgress) {
    return SaveTo(gefCSV, AFileName, AProgress);
}

bool TTMSFNCGrid::SaveToXML(const std::string& AFileName, const TTMSFNCGridExportProgress& AProgress) {
    return SaveTo(gefXML, AFileName, AProgress);
}

bool TTMSFNCGrid::SaveToHTML(const std::string& AFileName, const TTMSFNCGridExportProgress& AProgress) {
    return SaveTo(gefHTML, AFileName, AProgress);
}

std::shared_ptr<TTMSFNCGridExportJob> TTMSFNCGrid::ExportInSlices(TTMSFNCGridExportFormat AFormat,
                                                                  const std::string& AFileName,
                                                                  TTMSFNCGridExportProgress AProgress,
                                                                  TTMSFNCGridExportJob::TDoneEvent AOnDone) {
    // Finished jobs are dropped here, at the next export, and not when they end. Until then the
    // shared pointer in FJobs keeps a job alive even if the caller ignores the result.
    std::erase_if(FJobs, [](const auto& AJob) { return AJob->State() != gesRunning; });
    auto writer = std::make_unique<TTMSFNCGridExportWriter>(AFormat, FIOOptions->Settings(), CreateExportSource(), AFileName);
    auto job = std::make_shared<TTMSFNCGridExportJob>(std::move(writer), std::move(AProgress), std::move(AOnDone));
    // The job is in the list before it starts, so that the destructor can abandon it from then on.
    FJobs.push_back(job);
    job->Start();
    return job;
}
