// The query tool: every engine connection gets a "Query Tool" page where SQL typed into an editor
// (the whole text or the selected part) runs on the connection in the asynchronous mode, a result
// set shows in the data grid and the stages show on the status bar and the "Execute" button.
// TNVKIVOTxTFDConnection attaches it, followed by the database browser.
#pragma once

#include <memory>
#include <string>

#include "inspector/VCL.NVKIVO.PluginTypes.h"
#include "vcl/StdCtrls.h"

class Exception;
class TDataSet;
class TFDQuery;
class TNVCVDataGrid;

class TNVKIVOTxTFDConnection : public TNVKIVOPluginTransform {
    KIVO_CLASS(TNVKIVOTxTFDConnection, TNVKIVOPluginTransform)
public:
    TNVKIVOTxTFDConnection();

protected:
    void DoTransform() override;
};

class TNVKIVOInspTFDConnQuery : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TNVKIVOInspTFDConnQuery, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) override;
};

// The tool's query is its own (on the inspected connection) and confined to that connection's
// databases: what is typed here cannot attach other files or load extensions.
class TNVKIVOToolInstTFDConnQuery : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TNVKIVOToolInstTFDConnQuery, TNVKIVOPluginToolInstance)
public:
    using TNVKIVOPluginToolInstance::TNVKIVOPluginToolInstance;
    ~TNVKIVOToolInstTFDConnQuery() override;
    void InitToolInstance() override;
    std::string DisplayName() const override { return "Query Tool"; }

    TMemo* Editor() const { return memoQuery.Get(); }
    TFDQuery* Query() const { return FQuery.get(); }
    TNVCVDataGrid* DataGrid() const { return FDG.get(); }
    // The "Execute" button's work.
    void Execute();

private:
    void ExecuteClick(TObject* Sender);
    void ButtonSet(const std::string& ACaption, bool AEnabled);
    void QueryBeforeOpen(TDataSet* ADataSet);
    void QueryAfterOpen(TDataSet* ADataSet);
    void QueryBeforeExecute(TDataSet* ADataSet);
    void QueryAfterExecute(TDataSet* ADataSet);
    void QueryError(TObject* ASender, TObject* AInitiator, std::shared_ptr<Exception>& AException);

    std::unique_ptr<TFDQuery> FQuery;
    std::unique_ptr<TNVCVDataGrid> FDG;
    TWeakRef<TMemo> memoQuery;
    bool FErrorShown = false;  // the error event reported the running command's failure
};
