// The DataSet grid tool: every data set gets a "DataSet Grid" page (its records in the data grid,
// a navigator, "Open DS", the data source's state on the status bar). TNVKIVOTxTDataSet attaches it
// and gathers the data set's fields under a "Fields(N)" label, each with the Object Plus tool;
// TNVKIVOTxTFDDataSet adds labels with the numbers of indexes and aggregates of engine data sets.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "data/BindNavigator.h"
#include "data/DB.h"
#include "inspector/VCL.NVKIVO.PluginTypes.h"

class TFDDataSet;
class TNVCVDataGrid;

// The names of the data-set states, in the order of TDataSetState.
extern const std::array<const char*, 13> DataSetStateNames;
std::string DataSetStateName(TDataSetState AState);

// Makes the Object Plus descriptor (TNVKIVOInspTObject) for a field item. The Object Plus tool
// unit installs it in its initialization; until one is installed, field items are still gathered
// under the label but get no tool here. Returns the factory that was in place.
using TNVKIVOFieldToolFactory = std::function<std::unique_ptr<TNVSInspectToolBase>(TNVSupportRepoCompRef* AItem)>;
TNVKIVOFieldToolFactory DataSetFieldToolSet(TNVKIVOFieldToolFactory AFactory);

class TNVKIVOTxTDataSet : public TNVKIVOPluginTransform {
    KIVO_CLASS(TNVKIVOTxTDataSet, TNVKIVOPluginTransform)
public:
    TNVKIVOTxTDataSet();

protected:
    void DoTransform() override;

private:
    void LabelFields();
    void FieldToolAdd(TNVSupportRepoCompRef* AItem);
    TDataSet* FDS = nullptr;
};

class TNVKIVOTxTFDDataSet : public TNVKIVOPluginTransform {
    KIVO_CLASS(TNVKIVOTxTFDDataSet, TNVKIVOPluginTransform)
public:
    TNVKIVOTxTFDDataSet();

protected:
    void DoTransform() override;

private:
    TFDDataSet* FDS = nullptr;
};

class TNVKIVOInspTDataSetGrid : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TNVKIVOInspTDataSetGrid, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) override;
};

class TNVKIVOToolInstTDataSetGrid : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TNVKIVOToolInstTDataSetGrid, TNVKIVOPluginToolInstance)
public:
    using TNVKIVOPluginToolInstance::TNVKIVOPluginToolInstance;
    ~TNVKIVOToolInstTDataSetGrid() override;
    void InitToolInstance() override;
    std::string DisplayName() const override { return "DataSet Grid"; }

    TNVCVDataGrid* DataGrid() const { return FDG.get(); }
    TBindNavigator* Navigator() const { return FNavigator.Get(); }

private:
    // The inspected data set while it lives.
    TDataSet* Target() const;
    void OpenDSClick(TObject* Sender);
    void StateShow();

    std::unique_ptr<TNVCVDataGrid> FDG;
    TWeakRef<TBindNavigator> FNavigator;
    TWeakRef<TBindSourceDB> FBindSource;
};
