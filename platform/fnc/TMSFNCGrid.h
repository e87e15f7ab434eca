// TTMSFNCGrid: the pack's cell grid. One fixed row on top (column headers) and one fixed column on
// the left (row headers, the current-record indicator under an adapter) frame the data cells.
//
// The grid draws through a model/view table that asks only for the cells it paints. Its cells are
// its own (ColumnCount x RowCount texts), or come from an adapter: TTMSFNCGridDatabaseAdapter
// shows a data set's records without copying them, fetching what is scrolled to in slices from
// the message loop. The exports walk the cells' source, not the widget (TMSFNCGridExport.h).
//
// [SECTION] Options
// [SECTION] Cell layout
// [SECTION] Adapter
// [SECTION] Grid
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fnc/TMSFNCCustomControl.h"
#include "fnc/TMSFNCGridExport.h"
#include "vcl/Graphics.h"

class TTMSFNCGrid;

// [SECTION] Options ------------------------------------------------------------------------------

class TTMSFNCGridMouseOptions : public TPersistent {
    KIVO_CLASS(TTMSFNCGridMouseOptions, TPersistent)
public:
    explicit TTMSFNCGridMouseOptions(TTMSFNCGrid* AGrid = nullptr) : FGrid(AGrid) {}
    // The user may drag the borders of column headers.
    bool ColumnSizing() const { return FColumnSizing; }
    void SetColumnSizing(bool AValue);
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override;

private:
    TTMSFNCGrid* FGrid;
    bool FColumnSizing = false;
};

class TTMSFNCGridColumnSizeOptions : public TPersistent {
    KIVO_CLASS(TTMSFNCGridColumnSizeOptions, TPersistent)
public:
    explicit TTMSFNCGridColumnSizeOptions(TTMSFNCGrid* AGrid = nullptr) : FGrid(AGrid) {}
    // Column sizes follow the grid: the last column takes the width the others leave, as the
    // grid is resized.
    bool SyncWithGrid() const { return FSyncWithGrid; }
    void SetSyncWithGrid(bool AValue);
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override;

private:
    TTMSFNCGrid* FGrid;
    bool FSyncWithGrid = false;
};

class TTMSFNCGridOptions : public TPersistent {
    KIVO_CLASS(TTMSFNCGridOptions, TPersistent)
public:
    explicit TTMSFNCGridOptions(TTMSFNCGrid* AGrid = nullptr);
    ~TTMSFNCGridOptions() override;
    TTMSFNCGridMouseOptions* Mouse() const { return FMouse.get(); }
    void SetMouse(TTMSFNCGridMouseOptions* AValue) { FMouse->Assign(AValue); }
    TTMSFNCGridColumnSizeOptions* ColumnSize() const { return FColumnSize.get(); }
    void SetColumnSize(TTMSFNCGridColumnSizeOptions* AValue) { FColumnSize->Assign(AValue); }
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override;

private:
    TTMSFNCGrid* FGrid;
    std::unique_ptr<TTMSFNCGridMouseOptions> FMouse;
    std::unique_ptr<TTMSFNCGridColumnSizeOptions> FColumnSize;
};

// The input/output settings of the exports. The defaults: no delimiter (a comma is used), values
// quoted only where needed, empty cells quoted, the XML label "ISO-8859-1".
class TTMSFNCGridIOOptions : public TPersistent {
    KIVO_CLASS(TTMSFNCGridIOOptions, TPersistent)
public:
    explicit TTMSFNCGridIOOptions(TTMSFNCGrid* AGrid = nullptr) : FGrid(AGrid) {}
    char Delimiter() const { return FSettings.Delimiter; }
    void SetDelimiter(char AValue) { FSettings.Delimiter = AValue; }
    bool AlwaysQuotes() const { return FSettings.AlwaysQuotes; }
    void SetAlwaysQuotes(bool AValue) { FSettings.AlwaysQuotes = AValue; }
    bool QuoteEmptyCells() const { return FSettings.QuoteEmptyCells; }
    void SetQuoteEmptyCells(bool AValue) { FSettings.QuoteEmptyCells = AValue; }
    const std::string& XMLEncoding() const { return FSettings.XMLEncoding; }
    void SetXMLEncoding(const std::string& AValue) { FSettings.XMLEncoding = AValue; }
    const TTMSFNCGridExportSettings& Settings() const { return FSettings; }
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override;

private:
    TTMSFNCGrid* FGrid;
    TTMSFNCGridExportSettings FSettings;
};

// [SECTION] Cell layout --------------------------------------------------------------------------

KIVO_ENUM(TTMSFNCGridCellState, gcsNormal, gcsSelected, gcsFixed)

// How one cell is drawn; the get-cell-layout event may change it before the cell is painted.
class TTMSFNCGridCellLayout : public TPersistent {
    KIVO_CLASS(TTMSFNCGridCellLayout, TPersistent)
public:
    TTMSFNCGridCellLayout();
    ~TTMSFNCGridCellLayout() override;
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* AValue) { FFont->Assign(AValue); }
    TBrush* Fill() const { return FFill.get(); }
    void SetFill(TBrush* AValue) { FFill->Assign(AValue); }
    TAlignment TextAlign() const { return FTextAlign; }
    void SetTextAlign(TAlignment AValue) { FTextAlign = AValue; }
    void Assign(TPersistent* ASource) override;

private:
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FFill;
    TAlignment FTextAlign = taLeftJustify;
};

// ACol and ARow count the fixed column and row: data cells start at (FixedColumns, FixedRows).
KIVO_EVENT_TYPE(TTMSFNCGridCellLayoutEvent, TObject*, int, int, TTMSFNCGridCellLayout*, TTMSFNCGridCellState);

// [SECTION] Adapter ------------------------------------------------------------------------------

// What feeds a grid's cells from elsewhere. Rows and columns here count data cells only.
class TTMSFNCGridAdapter : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCGridAdapter, TTMSFNCCustomControl)
public:
    explicit TTMSFNCGridAdapter(TComponent* AOwner);
    ~TTMSFNCGridAdapter() override;
    TTMSFNCGrid* Grid() const { return FGrid; }
    void SetGrid(TTMSFNCGrid* AValue);
    void Notification(TComponent* AComponent, TOperation AOperation) override;

    // -- what the grid asks
    virtual int DataColumnCount() const = 0;
    // Rows the grid presents (may be more than are in memory).
    virtual int DataRowCount() const = 0;
    // Text of a data cell; "" for a row not in memory yet, which the adapter then fetches.
    virtual std::string DataCellText(int ARow, int ACol) const = 0;
    virtual std::string ColumnHeader(int ACol) const = 0;
    virtual std::string RowHeader(int ARow) const = 0;
    virtual TAlignment ColumnAlignment(int) const { return taLeftJustify; }
    // The row the adapter calls current (-1: none); the grid highlights and follows it.
    virtual int CurrentRow() const { return -1; }
    // The user selected a row in the grid.
    virtual void RowSelected(int) {}
    // The rows of an export, read from the adapter's source rather than from the grid.
    virtual std::unique_ptr<TTMSFNCGridExportSource> CreateExportSource() = 0;
    // A row the grid is about to show: the adapter brings it into memory (in the background).
    virtual void WantRow(int) {}
    // The grid asks for more rows when the adapter cannot count them in advance.
    virtual bool CanFetchMore() const { return false; }
    virtual void FetchMore() {}

protected:
    // Tells the grid what changed.
    void NotifyReset();
    void NotifyRows();
    void NotifyRowChanged(int ARow);
    void NotifyCurrent();

private:
    TTMSFNCGrid* FGrid = nullptr;
};

// [SECTION] Grid ---------------------------------------------------------------------------------

class TTMSFNCGrid : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCGrid, TTMSFNCCustomControl)
public:
    explicit TTMSFNCGrid(TComponent* AOwner);
    ~TTMSFNCGrid() override;

    TTMSFNCGridOptions* Options() const { return FOptions.get(); }
    void SetOptions(TTMSFNCGridOptions* AValue) { FOptions->Assign(AValue); }
    TTMSFNCGridIOOptions* IOOptions() const { return FIOOptions.get(); }
    void SetIOOptions(TTMSFNCGridIOOptions* AValue) { FIOOptions->Assign(AValue); }
    TTMSFNCGridAdapter* Adapter() const { return FAdapter; }
    void SetAdapter(TTMSFNCGridAdapter* AValue);

    // -- shape: counts include the fixed row and column; under an adapter they follow it
    int ColumnCount() const;
    void SetColumnCount(int AValue);
    int RowCount() const;
    void SetRowCount(int AValue);
    // 0 or 1.
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int AValue);
    int FixedColumns() const { return FFixedColumns; }
    void SetFixedColumns(int AValue);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int AValue);
    int DefaultColumnWidth() const { return FDefaultColumnWidth; }
    void SetDefaultColumnWidth(int AValue);
    // Width of a column, the fixed one included; setting it on a column that does not exist is
    // ignored.
    int ColumnWidths(int ACol) const;
    void SetColumnWidths(int ACol, int AValue);
    // Row height in pixels, the same for every data row.
    int RowHeight() const;

    // -- cells: (ACol, ARow) with the fixed ones at 0. Under an adapter the cells are read-only
    // (EInvalidOperation).
    std::string Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& AValue);
    // The row (counting the fixed row) the grid shows as current; -1 when none. Focusing a row
    // under an adapter moves the data set to its record.
    int FocusedRow() const;
    void SetFocusedRow(int ARow);
    // Brings a data row into view (its record is fetched in the background when needed).
    void ScrollToRow(int ARow);
    // The layout the get-cell-layout event gives a cell.
    void GetCellLayout(int ACol, int ARow, TTMSFNCGridCellLayout* ALayout) const;

    // -- exports of the data cells (see TMSFNCGridExport.h): false when AProgress cancelled
    bool SaveToCSV(const std::string& AFileName, const TTMSFNCGridExportProgress& AProgress = {});
    bool SaveToXML(const std::string& AFileName, const TTMSFNCGridExportProgress& AProgress = {});
    bool SaveToHTML(const std::string& AFileName, const TTMSFNCGridExportProgress& AProgress = {});
    bool SaveTo(TTMSFNCGridExportFormat AFormat, const std::string& AFileName,
                const TTMSFNCGridExportProgress& AProgress = {});
    // The same, run in slices from the message loop; the grid keeps the job running until it ends
    // and abandons it (no file is left) when the grid goes. Raises at once when the file's
    // format settings are invalid; file errors arrive through AOnDone.
    std::shared_ptr<TTMSFNCGridExportJob> ExportInSlices(TTMSFNCGridExportFormat AFormat, const std::string& AFileName,
                                                         TTMSFNCGridExportProgress AProgress,
                                                         TTMSFNCGridExportJob::TDoneEvent AOnDone);
    // The rows an export writes.
    std::unique_ptr<TTMSFNCGridExportSource> CreateExportSource();

    void Notification(TComponent* AComponent, TOperation AOperation) override;
    bool WidgetEvent(QEvent* AEvent) override;

    TTMSFNCGridCellLayoutEvent OnGetCellLayout;

    // -- platform
    struct TImpl;
    // From the adapter: what changed.
    void AdapterReset();
    void AdapterRows();
    void AdapterRowChanged(int ARow);
    void AdapterCurrent();

protected:
    void UpdateControl() override;
    void FontChanged() override;

private:
    friend class TTMSFNCGridAdapter;
    friend class TTMSFNCGridMouseOptions;
    friend class TTMSFNCGridColumnSizeOptions;
    void OptionsChanged();
    void ShapeChanged();

    std::unique_ptr<TImpl> FImpl;
    std::unique_ptr<TTMSFNCGridOptions> FOptions;
    std::unique_ptr<TTMSFNCGridIOOptions> FIOOptions;
    TTMSFNCGridAdapter* FAdapter = nullptr;
    std::vector<std::string> FCells;  // own cells, row by row
    int FColumnCount = 5;
    int FRowCount = 10;
    int FFixedRows = 1;
    int FFixedColumns = 1;
    int FDefaultRowHeight = 24;
    int FDefaultColumnWidth = 68;
    std::vector<std::shared_ptr<TTMSFNCGridExportJob>> FJobs;
};
