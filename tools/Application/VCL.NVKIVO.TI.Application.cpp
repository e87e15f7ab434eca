// [SECTION] Transform and descriptors
// [SECTION] App Comps
// [SECTION] Unit
#include "tools/Application/VCL.NVKIVO.TI.Application.h"

#include "model/VCL.NV.Logger.h"
#include "model/VCL.NV.SupportProvider.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "tools/Application/VCL.NVKIVO.TI.TreeRows.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"

// Adds a transform for TApplication that puts three tool descriptors at the front of the item's
// tools. Each descriptor's InitToolUI creates the tool instance that draws its page. The component
// page holds its tree by weak reference, fills it at the end of InitToolInstance and again when
// Reload is pressed, and descends recursively from the root components that TNVSProvider lists.
// Each load starts by clearing the tree, so rows are rebuilt rather than updated.
KIVO_IMPLEMENT_CLASS(TNVKIVOTxTApplication, "VCL.NVKIVO.TI.Application")
KIVO_IMPLEMENT_CLASS(TNVKIVOInspAppCompList, "VCL.NVKIVO.TI.Application")
KIVO_IMPLEMENT_CLASS(TNVKIVOInspInfoList, "VCL.NVKIVO.TI.Application")
KIVO_IMPLEMENT_CLASS(TNVKIVOInspScreenInfo, "VCL.NVKIVO.TI.Application")
KIVO_IMPLEMENT_CLASS(TNVKIVOToolInstAppCompList, "VCL.NVKIVO.TI.Application")
KIVO_IMPLEMENT_CLASS(TNVKIVOToolInstAppInfoList, "VCL.NVKIVO.TI.Application")
KIVO_IMPLEMENT_CLASS(TNVKIVOToolInstAppScreenList, "VCL.NVKIVO.TI.Application")

// [SECTION] Transform and descriptors

TNVKIVOTxTApplication::TNVKIVOTxTApplication() : TNVKIVOPluginTransform(TApplication::ClassInfo()) {}

// Each tool goes to the front, so after the object transform's page the order reads App Info,
// Screen Info, App Comps, Object Plus.
void TNVKIVOTxTApplication::DoTransform() {
    // ToolAdd gives the index of the new tool, which ToolMove then takes to position 0. The try
    // covers one tool at a time, so when one fails with a standard exception it is logged and the
    // remaining tools are still added.
    auto front = [this](std::unique_ptr<TNVSInspectToolBase> ATool) {
        try {
            const int at = FRepoComponent->ToolAdd(std::move(ATool));
            FRepoComponent->ToolMove(at, 0);
        } catch (const std::exception& E) {
            Logger->Debug(E.what());
        }
    };
    front(std::make_unique<TNVKIVOInspAppCompList>(FRepoComponent));
    front(std::make_unique<TNVKIVOInspScreenInfo>(FRepoComponent));
    front(std::make_unique<TNVKIVOInspInfoList>(FRepoComponent));
}

std::unique_ptr<TNVKIVOPluginToolInstance> TNVKIVOInspAppCompList::InitToolUI(TNVKIVOPluginInspectorCVInfo* AInfo) {
    return TNVCVToolInstance::Create<TNVKIVOToolInstAppCompList>(this, AInfo);
}
std::unique_ptr<TNVKIVOPluginToolInstance> TNVKIVOInspInfoList::InitToolUI(TNVKIVOPluginInspectorCVInfo* AInfo) {
    return TNVCVToolInstance::Create<TNVKIVOToolInstAppInfoList>(this, AInfo);
}
std::unique_ptr<TNVKIVOPluginToolInstance> TNVKIVOInspScreenInfo::InitToolUI(TNVKIVOPluginInspectorCVInfo* AInfo) {
    return TNVCVToolInstance::Create<TNVKIVOToolInstAppScreenList>(this, AInfo);
}

// [SECTION] App Comps

void TNVKIVOToolInstAppCompList::InitToolInstance() {
    ToolBar()->NewButton("Reload")->OnClick.Bind(this, &TNVKIVOToolInstAppCompList::Reload, "Reload");
    TTMSFNCTreeView* tv = treerows::NewTree(Owner(), ToolArea());
    // The order matters: Reload and AddOwned write these cells by index, 0 to 3.
    const std::pair<const char*, int> columns[] = {{"Component name", 240}, {"Class Name", 180}, {"Hash Code", 110}, {"Parent Hash Code", 130}};
    for (const auto& [caption, width] : columns) {
        TTMSFNCTreeViewColumn* column = tv->Columns()->Add();
        column->SetText(caption);
        column->SetWidth(width);  // names and classes stay readable
    }
    // Must be set before the Reload call below, which returns at once while FTV is empty.
    FTV = tv;
    FAppObj = ToolInfo()->AppComponent();
    Reload();
}

void TNVKIVOToolInstAppCompList::Reload(TObject*) {
    TTMSFNCTreeView* tv = FTV.Get();
    if (!tv) return;
    TNVSProvider provider;
    // The roots are gathered before the old rows are cleared, so an exception here leaves the
    // previous tree in place.
    const std::vector<TComponent*> roots = provider.ListRootComps();
    tv->ClearNodes();
    tv->BeginUpdate();
    for (TComponent* root : roots) {
        TTMSFNCTreeViewNode* node = tv->AddNode();
        node->SetText(0, root->Name());
        node->SetText(1, root->ClassName());
        // Column 3 stays empty on a root row; only AddOwned fills it.
        node->SetText(2, std::to_string(root->GetHashCode()));
        AddOwned(root, node);
        node->SetExpanded(true);
    }
    tv->EndUpdate();
}

// Follows ownership, not visual parents: every component appears under its owner.
void TNVKIVOToolInstAppCompList::AddOwned(TComponent* AComponent, TTMSFNCTreeViewNode* ANode) {
    for (int i = 0; i < AComponent->ComponentCount(); ++i) {
        TTMSFNCTreeViewNode* node = FTV.Get()->AddNode(ANode);
        // The row is added before the try, so a component that throws still has a row, with the
        // message in place of its name, and the loop goes on to its siblings.
        try {
            TComponent* owned = AComponent->Components(i);
            node->SetText(0, owned->Name());
            node->SetText(1, owned->ClassName());
            node->SetText(2, std::to_string(owned->GetHashCode()));
            // The parent component wins over the owner. For a button on a panel, both owned by a
            // form, the row sits under the form while column 3 holds the panel's hash code;
            // without a parent it holds the form's.
            TComponent* parent = owned->HasParent() ? owned->GetParentComponent() : nullptr;
            TComponent* above = parent ? parent : owned->Owner();
            node->SetText(3, above ? std::to_string(above->GetHashCode()) : "");
            if (owned->ComponentCount() > 0) AddOwned(owned, node);
        } catch (const std::exception& E) {
            node->SetText(0, E.what());
        }
    }
}

// [SECTION] Unit

const TUnitInit VCL_NVKIVO_TI_Application_Unit = {
    "VCL.NVKIVO.TI.Application",
    [] { PluginRegistry()->AddTransform(std::make_unique<TNVKIVOTxTApplication>()); },
    nullptr,
};
