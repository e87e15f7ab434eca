// TNVCVDataGrid: the read-only grid with export that the DataSet grid tool and the query tool place
// in their pages. It shows any data set through the pack's grid and database adapter (rows are
// fetched as they are scrolled to), and its context menu saves the grid's rows to CSV, XML or HTML
// in the user's temporary folder after a save dialog, or opens that folder.
//
// An export runs from the message loop in slices, with its progress on the status callback; the
// menu's "Cancel Export" stops it, and a stopped or failed export leaves no file under the chosen
// name (the pack writes beside it and renames at the end).
#pragma once

#include <memory>
#include <string>

#include "data/DB.h"
#include "fnc/TMSFNCGrid.h"
#include "fnc/TMSFNCGridDatabaseAdapter.h"
#include "inspector/VCL.NV.PopupMenu.h"
#include "inspector/VCL.NVKIVO.PluginTypes.h"

class TNVLayout;

class TNVCVDataGrid : public TObject {
    KIVO_CLASS(TNVCVDataGrid, TObject)
public:
    // Builds the grid, adapter, data source and menu in ALayout (their owner); a failure while
    // building is logged as "Error creating grid " + message and the object is returned all the same.
    TNVCVDataGrid(TNVLayout* ALayout, TNVCVToolPageStatusMessage AStatusMessage);
    ~TNVCVDataGrid() override;

    // Shows ADataSet (or nothing); reports "Grid Connected".
    void AssignGrid(TDataSet* ADataSet);
    TDataSource* DataSource() const { return FDataSource.Get(); }

    TTMSFNCGrid* Grid() const { return FDataGrid.Get(); }
    TTMSFNCGridDatabaseAdapter* Adapter() const { return FGridAdapter.Get(); }
    TNVPopupMenu* PopupMenu() const { return FGridPopMenu.Get(); }

    // -- export
    // The proposed name: the temporary folder + "GridExport_" + yyyy_mm_dd_hh_nn_ss + "." + AExt.
    static std::string ProposedFileName(const std::string& AExt);
    // "CSV Files (*.csv)|*.CSV" for "csv".
    static std::string ExportFilter(const std::string& AExt);
    // The "Save To" entries: the save dialog, then the export in slices.
    void ExportTo(TTMSFNCGridExportFormat AFormat);
    // Stops the running export (the menu's "Cancel Export"); no file is left under its name.
    void CancelExport();
    bool Exporting() const;
    // The "Open Temp Dir" entry.
    void OpenTempDir();

private:
    void Build(TNVLayout* ALayout);
    void Status(const std::string& AMsg) const;
    void GridCellLayout(TObject* Sender, int ACol, int ARow, TTMSFNCGridCellLayout* ALayout, TTMSFNCGridCellState AState);
    void ExportDone(const std::string& AFile, TTMSFNCGridExportState AState, const std::string& AMessage);
    void ExportMenuUpdate();

    TWeakRef<TTMSFNCGrid> FDataGrid;
    TWeakRef<TTMSFNCGridDatabaseAdapter> FGridAdapter;
    TWeakRef<TDataSource> FDataSource;
    TWeakRef<TNVPopupMenu> FGridPopMenu;
    TWeakRef<TMenuItem> FCancelItem;
    TNVCVToolPageStatusMessage FStatusMessage;
    std::shared_ptr<TTMSFNCGridExportJob> FExportJob;
};
