/*
 * Shows a connection's metadata as a tree in a tool page. Setup builds the button and the tree,
 * then creates the metadata session and collects from it; each fill clears the tree and rebuilds
 * it from the lists the session holds. The session object is kept between reloads, and errors go
 * to the page's status message instead of leaving the tool.
 */
#include "VCL.NVKIVO.TI.DataSet.Browser.h"

#include "VCL.NVKIVO.TI.DataSet.Support.h"
#include "data/FDConnection.h"
#include "fnc/TMSFNCTreeView.h"
#include "inspector/VCL.NV.Layout.h"
#include "rtl/SysUtils.h"

// [SECTION] Building
// [SECTION] Collecting
// [SECTION] Tree

using namespace nvkivo_dataset;

KIVO_IMPLEMENT_CLASS(TNVKIVOInspTFDConnBrowse, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVKIVOToolInstTFDConnBrowse, "VCL.NVKIVO.TI.DataSet")

std::unique_ptr<TNVKIVOPluginToolInstance> TNVKIVOInspTFDConnBrowse::InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) {
    return TNVCVToolInstance::Create<TNVKIVOToolInstTFDConnBrowse>(this, AInspectorCVInfo);
}

// [SECTION] Building

TNVKIVOToolInstTFDConnBrowse::~TNVKIVOToolInstTFDConnBrowse() = default;

void TNVKIVOToolInstTFDConnBrowse::InitToolInstance() {
    ToolBar()->NewButton("Reload", Handler(this, &TNVKIVOToolInstTFDConnBrowse::ReloadClick, "ReloadClick"));
    auto* tree = new TTMSFNCTreeView(Owner());
    // The tree must be stored before AssignSession runs, since TreeFill reaches it through this
    // weak reference and does nothing when it is empty.
    FTV = tree;
    tree->SetParent(ToolArea());
    tree->SetAlign(alClient);
    tree->ClearColumns();
    tree->ClearNodes();
    tree->Columns()->Add()->SetText("DB Object");
    AssignSession();
}

// [SECTION] Collecting

void TNVKIVOToolInstTFDConnBrowse::AssignSession() {
    try {
        // The cast yields null when the component is not a TFDConnection, and the session is then
        // constructed with that null.
        FDbMi = std::make_unique<TNVDBMetaInfoSession>(dynamic_cast<TFDConnection*>(ToolInfo()->AppComponent()), Owner());
        FDbMi->MetaInfoCollect();
    } catch (const std::exception& e) {
        StatusMessageSet(std::string("Failed Loading Meta info : ") + e.what());
    }
    // Runs after a failure too: without a session the tree is just cleared, otherwise it shows
    // whatever the session holds.
    TreeFill();
}

void TNVKIVOToolInstTFDConnBrowse::ReloadClick(TObject*) { Reload(); }

void TNVKIVOToolInstTFDConnBrowse::Reload() {
    try {
        if (!FDbMi) throw EInvalidOperation("No metadata session");
        FDbMi->MetaInfoCollect();
        // Reached only when collecting succeeded, so after a failed reload the tree keeps its
        // previous nodes.
        TreeFill();
    } catch (const std::exception& e) {
        StatusMessageSet(std::string("Failed Re-Loading Meta info : ") + e.what());
    }
}

// [SECTION] Tree

namespace {
// Builds captions such as "Columns (3)".
std::string Counted(const std::string& AWord, size_t ACount) { return AWord + " (" + IntToStr(static_cast<int64_t>(ACount)) + ")"; }
}  // namespace

void TNVKIVOToolInstTFDConnBrowse::TreeFill() {
    TTMSFNCTreeView* tree = FTV.Get();
    if (!tree) return;
    tree->BeginUpdate();
    tree->ClearNodes();
    if (FDbMi) {
        const std::pair<const char*, const TNVDBTableList*> groups[] = {{"Tables", &FDbMi->Tables()}, {"Views", &FDbMi->Views()}};
        for (const auto& [caption, list] : groups) {
            // A connection without views gets no "Views" node at all, rather than an empty one.
            if (list->empty()) continue;
            TTMSFNCTreeViewNode* top = tree->AddNode();
            top->SetText(0, caption);
            for (const auto& table : *list) TableNodeAdd(top, *table);
        }
    }
    tree->EndUpdate();
}

// Relies on TreeFill having checked that the tree exists. A table with three columns and one index
// over two of them gets "Columns (3)" and "Indexes (1)", with "Columns (2)" below the index.
void TNVKIVOToolInstTFDConnBrowse::TableNodeAdd(TTMSFNCTreeViewNode* AParent, const TNVDBTableMetaInfo& ATable) {
    TTMSFNCTreeView* tree = FTV.Get();
    TTMSFNCTreeViewNode* node = tree->AddNode(AParent);
    node->SetText(0, ATable.TableName());

    TTMSFNCTreeViewNode* columns = tree->AddNode(node);
    columns->SetText(0, Counted("Columns", ATable.TableColumns.size()));
    columns->SetExtended(true);
    for (const auto& column : ATable.TableColumns) tree->AddNode(columns)->SetText(0, column->ColumnDisplayHtml());

    // Added even when the table has no indexes, which then reads "Indexes (0)"; an index without
    // columns, by contrast, gets no child node.
    TTMSFNCTreeViewNode* indexes = tree->AddNode(node);
    indexes->SetText(0, Counted("Indexes", ATable.Indexes.size()));
    indexes->SetExtended(true);
    for (const auto& index : ATable.Indexes) {
        TTMSFNCTreeViewNode* indexNode = tree->AddNode(indexes);
        indexNode->SetText(0, index->IndexName);
        if (index->IndexColumns.empty()) continue;
        TTMSFNCTreeViewNode* indexColumns = tree->AddNode(indexNode);
        indexColumns->SetText(0, Counted("Columns", index->IndexColumns.size()));
        indexColumns->SetExtended(true);
        for (const auto& column : index->IndexColumns) tree->AddNode(indexColumns)->SetText(0, column->ColumnName);
    }
}
