/*
 * Creates trees and fills in rows for the tool pages; callers add their own columns after NewTree,
 * and Row needs two of them because it writes cells 0 and 1.
 */
#include "tools/Application/VCL.NVKIVO.TI.TreeRows.h"

#include "vcl/Controls.h"

namespace treerows {

TTMSFNCTreeView* NewTree(TComponent* AOwner, TWinControl* AParent) {
    auto* tv = new TTMSFNCTreeView(AOwner);
    tv->SetParent(AParent);
    tv->SetAlign(alClient);
    // Cleared here so that the first column a caller adds has index 0.
    tv->ClearColumns();
    tv->ClearNodes();
    return tv;
}

TTMSFNCTreeViewNode* Row(TTMSFNCTreeView* ATV, TTMSFNCTreeViewNode* AParent, const std::string& AName,
                         const std::string& AValue) {
    TTMSFNCTreeViewNode* node = ATV->AddNode(AParent);
    node->SetText(0, AName);
    node->SetText(1, AValue);
    return node;
}

TTMSFNCTreeViewNode* Header(TTMSFNCTreeView* ATV, TTMSFNCTreeViewNode* AParent, const std::string& AText, bool AExpanded) {
    TTMSFNCTreeViewNode* node = ATV->AddNode(AParent);
    node->SetText(0, AText);
    node->SetExtended(true);
    node->SetExpanded(AExpanded);
    return node;
}

}  // namespace treerows
