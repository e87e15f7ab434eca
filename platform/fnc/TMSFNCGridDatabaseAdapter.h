// TTMSFNCGridDatabaseAdapter: shows the data set of a data source in a TTMSFNCGrid, read-only, one
// grid row per record, one grid column per adapter column.
//
// Nothing is copied: the grid asks for the cells it paints and the adapter reads them from the
// data set's records. A query that still has records to fetch shows as many rows as the engine
// counts (counted after the first screen is shown, so opening stays quick); rows scrolled to are
// fetched in slices from the message loop, so scrolling a million rows to the end keeps the window
// responsive. The adapter follows the data set as it opens, closes, scrolls, edits and is
// replaced; selecting a row in the grid moves the data set to its record.
//
// A control of the pack without anything to draw: it has a parent and is usually not visible.
#pragma once

#include <memory>
#include <string>

#include "data/DB.h"
#include "fnc/TMSFNCGrid.h"

class TTMSFNCGridDatabaseAdapter;

// One grid column: a field of the data set by name, with an optional header text.
class TTMSFNCGridDatabaseAdapterColumn : public TCollectionItem {
    KIVO_CLASS(TTMSFNCGridDatabaseAdapterColumn, TCollectionItem)
public:
    TTMSFNCGridDatabaseAdapterColumn() = default;
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& AValue);
    // "" shows the field's display label.
    const std::string& Header() const { return FHeader; }
    void SetHeader(const std::string& AValue);
    std::string GetDisplayName() const override { return FFieldName.empty() ? ClassName() : FFieldName; }
    void Assign(TPersistent* ASource) override;

private:
    std::string FFieldName;
    std::string FHeader;
};

class TTMSFNCGridDatabaseAdapterColumns : public TOwnedCollection<TTMSFNCGridDatabaseAdapterColumn> {
    KIVO_CLASS(TTMSFNCGridDatabaseAdapterColumns, TCollection)
public:
    explicit TTMSFNCGridDatabaseAdapterColumns(TTMSFNCGridDatabaseAdapter* AAdapter);
    TTMSFNCGridDatabaseAdapterColumn* Add(const std::string& AFieldName);
    using TOwnedCollection<TTMSFNCGridDatabaseAdapterColumn>::Add;

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TTMSFNCGridDatabaseAdapter* FAdapter;
};

class TTMSFNCGridDatabaseAdapter : public TTMSFNCGridAdapter {
    KIVO_CLASS(TTMSFNCGridDatabaseAdapter, TTMSFNCGridAdapter)
public:
    explicit TTMSFNCGridDatabaseAdapter(TComponent* AOwner);
    ~TTMSFNCGridDatabaseAdapter() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* AValue);
    // The grid shows the data only while the adapter is active.
    bool Active() const { return FActive; }
    void SetActive(bool AValue);
    // Columns made from the data set's visible fields whenever it opens or its fields change.
    bool AutoCreateColumns() const { return FAutoCreateColumns; }
    void SetAutoCreateColumns(bool AValue);
    TTMSFNCGridDatabaseAdapterColumns* Columns() const { return FColumns.get(); }
    void SetColumns(TTMSFNCGridDatabaseAdapterColumns* AValue) { FColumns->Assign(AValue); }

    // The data set shown: the data source's, while the adapter is active and the set is open.
    TDataSet* ShownDataSet() const;
    // The field of a column; nullptr when its name matches none.
    TField* ColumnField(int ACol) const;
    // Rows whose records are in memory.
    int LoadedRowCount() const;
    // True while rows scrolled to are still being fetched, or the rows still being counted.
    bool Fetching() const;
    // Changes whenever what the columns read changes (data set opened, closed, replaced, fields or
    // columns changed); an export in slices stops when it sees a new value.
    uint64_t Generation() const { return FGeneration; }

    // -- TTMSFNCGridAdapter
    int DataColumnCount() const override;
    int DataRowCount() const override;
    std::string DataCellText(int ARow, int ACol) const override;
    std::string ColumnHeader(int ACol) const override;
    std::string RowHeader(int ARow) const override;
    TAlignment ColumnAlignment(int ACol) const override;
    int CurrentRow() const override;
    void RowSelected(int ARow) override;
    void WantRow(int ARow) override;
    std::unique_ptr<TTMSFNCGridExportSource> CreateExportSource() override;
    bool CanFetchMore() const override;
    void FetchMore() override;

    void Notification(TComponent* AComponent, TOperation AOperation) override;
    void Loaded() override;

    // -- platform
    struct TImpl;
    // Records were fetched outside the grid's view (an export walking the data set).
    void RecordsFetched();

private:
    friend class TTMSFNCGridDatabaseAdapterColumns;
    friend struct TImpl;
    void Reset();
    void ColumnsChanged();

    std::unique_ptr<TImpl> FImpl;
    std::unique_ptr<TTMSFNCGridDatabaseAdapterColumns> FColumns;
    bool FActive = false;
    bool FAutoCreateColumns = true;
    bool FBuildingColumns = false;
    uint64_t FGeneration = 0;
};
