// The database browser: the second tool of every engine connection ("DB Browser"), the tables and
// views of the connection with their columns, indexes and index columns as a tree, read through
// the metadata queries; "Reload" reads them again.
#pragma once

#include <memory>
#include <string>

#include "VCL.NVKIVO.TI.DataSet.MetaInfo.h"
#include "fnc/TMSFNCTreeView.h"
#include "inspector/VCL.NVKIVO.PluginTypes.h"

class TNVKIVOInspTFDConnBrowse : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TNVKIVOInspTFDConnBrowse, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) override;
};

class TNVKIVOToolInstTFDConnBrowse : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TNVKIVOToolInstTFDConnBrowse, TNVKIVOPluginToolInstance)
public:
    using TNVKIVOPluginToolInstance::TNVKIVOPluginToolInstance;
    ~TNVKIVOToolInstTFDConnBrowse() override;
    void InitToolInstance() override;
    std::string DisplayName() const override { return "DB Browser"; }

    // Creates the metadata session, collects and fills the tree.
    void AssignSession();
    // The "Reload" button's work.
    void Reload();
    TNVDBMetaInfoSession* MetaInfo() const { return FDbMi.get(); }
    TTMSFNCTreeView* TreeView() const { return FTV.Get(); }

private:
    void ReloadClick(TObject* Sender);
    void TreeFill();
    void TableNodeAdd(TTMSFNCTreeViewNode* AParent, const TNVDBTableMetaInfo& ATable);

    std::unique_ptr<TNVDBMetaInfoSession> FDbMi;
    TWeakRef<TTMSFNCTreeView> FTV;
};
