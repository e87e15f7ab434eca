// Small helpers shared by the tools that show facts as two-column trees: a tree filling its area,
// rows (name in column 0, value in column 1) and headers (extended full-width group rows).
#pragma once

#include <string>

#include "fnc/TMSFNCTreeView.h"

class TWinControl;

namespace treerows {

// Client-aligned in AParent, without columns or nodes.
TTMSFNCTreeView* NewTree(TComponent* AOwner, TWinControl* AParent);
TTMSFNCTreeViewNode* Row(TTMSFNCTreeView* ATV, TTMSFNCTreeViewNode* AParent, const std::string& AName,
                         const std::string& AValue);
TTMSFNCTreeViewNode* Header(TTMSFNCTreeView* ATV, TTMSFNCTreeViewNode* AParent, const std::string& AText, bool AExpanded = true);
inline std::string BoolText(bool AValue) { return AValue ? "True" : "False"; }

}  // namespace treerows
