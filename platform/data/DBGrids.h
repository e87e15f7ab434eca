// TDBGrid: a data set shown as a table through a data source, one row per record.
//
// The grid never holds the records itself: it asks the data set for the rows it paints. While a
// query still has records to fetch, the grid shows as many rows as the engine counts and fetches
// the ones scrolled to in slices from the message loop, so scrolling a million-row result from the
// first to the last row keeps the window responsive.
#pragma once

#include <memory>
#include <string>

#include "data/DB.h"
#include "vcl/Controls.h"

class TDBGrid;

class TColumnTitle : public TPersistent {
    KIVO_CLASS(TColumnTitle, TPersistent)
public:
    std::string Caption;
    void Assign(TPersistent* ASource) override;
};

// One column of the grid, bound to a field by name.
class TColumn : public TCollectionItem {
    KIVO_CLASS(TColumn, TCollectionItem)
public:
    TColumn();
    ~TColumn() override;
    std::string FieldName;
    int Width = -1;  // -1: from the field's display width
    bool Visible = true;
    bool ReadOnly = false;
    bool Expanded = false;  // accepted for compatibility; object fields are not expanded
    TColumnTitle* Title() const { return FTitle.get(); }
    void SetTitle(TColumnTitle* AValue) { FTitle->Assign(AValue); }
    TField* Field() const;
    std::string DisplayTitle() const;
    std::string GetDisplayName() const override { return FieldName.empty() ? ClassName() : FieldName; }
    void Assign(TPersistent* ASource) override;

private:
    std::unique_ptr<TColumnTitle> FTitle;
};

class TDBGridColumns : public TOwnedCollection<TColumn> {
    KIVO_CLASS(TDBGridColumns, TCollection)
public:
    explicit TDBGridColumns(TDBGrid* AGrid);
    TDBGrid* Grid() const { return FGrid; }

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TDBGrid* FGrid;
};

class TDBGrid : public TWinControl {
    KIVO_CLASS(TDBGrid, TWinControl)
public:
    explicit TDBGrid(TComponent* AOwner);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* AValue);
    // Empty: one column per visible field of the data set.
    TDBGridColumns* Columns() const { return FColumns.get(); }
    void SetColumns(TDBGridColumns* AValue) { FColumns->Assign(AValue); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue);

    // -- what the grid shows
    int ColumnCount() const;
    TField* ColumnField(int ACol) const;
    std::string ColumnTitle(int ACol) const;
    // Rows presented (the engine's count while records are still being fetched).
    int RowCount() const;
    // Rows whose records are in memory.
    int LoadedRowCount() const;
    // Display text of a cell; "" for a row not fetched yet (it is fetched in the background).
    std::string CellText(int ARow, int ACol) const;
    // The row of the current record, as highlighted.
    int CurrentRow() const;
    // Brings a row into view; its record is fetched in the background when needed.
    void ScrollToRow(int ARow);
    // True while rows scrolled to are still being fetched.
    bool Fetching() const;

    void Notification(TComponent* AComponent, TOperation AOperation) override;

    // -- platform
    struct TImpl;

private:
    friend struct TImpl;
    friend class TDBGridColumns;
    friend class TDBGridModel;
    void LayoutChanged();
    std::unique_ptr<TImpl> FImpl;
    std::unique_ptr<TDBGridColumns> FColumns;
    bool FReadOnly = false;
};
