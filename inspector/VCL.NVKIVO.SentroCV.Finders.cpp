// The window's ways of finding a component: picking its control with the mouse, seeing the control
// of the hovered or selected node outlined on its form, and searching the tree.
#include "inspector/VCL.NVKIVO.SentroCV.h"

#include "model/VCL.NV.Logger.h"
#include "vcl/ControlPicker.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

// [SECTION] Pick
// [SECTION] Highlight
// [SECTION] Search

namespace {
// TColor holds blue, green and red from the high byte down, so this is blue 240, green 200, red
// 144: a light blue.
const TColor PickDownColor = static_cast<TColor>(0xF0C890);  // the button's fill while picking

void Log(const std::string& AMsg) {
    if (Logger) Logger->Debug(AMsg);
}

// Gives nullptr for a node whose data is no repository item, for an item whose component has gone
// and for a component that is not a control.
TControl* ControlOfNode(TTMSFNCTreeViewNode* ANode) {
    auto* item = dynamic_cast<TNVSupportRepoCompRef*>(TNVCVNavTree::NodeData(ANode));
    return item ? dynamic_cast<TControl*>(item->AppComponent()) : nullptr;
}
}  // namespace

// [SECTION] Pick

bool TNVCVSentro::Picking() const { return FPicker && FPicker->Active(); }

void TNVCVSentro::PickClick(TObject*) { PickSet(!Picking()); }

// Starting and stopping both go through here, which keeps the button's fill and the picker in
// step. Without a tool bar or button picking still works, and switching off before a picker was
// ever made only resets the fill.
void TNVCVSentro::PickSet(bool AOn) {
    TTMSFNCToolBarButton* button = FToolBar.Get() ? FToolBar.Get()->ButtonByName("Pick") : nullptr;
    if (button) {
        button->Appearance()->NormalFill()->SetColor(AOn ? PickDownColor : clWhite);
        button->Appearance()->NormalFill()->SetKind(AOn ? gfkSolid : gfkNone);
    }
    if (!AOn) {
        if (FPicker) FPicker->Cancel();
        return;
    }
    // The picker is made on first use and kept for later picks. Its second callback restores the
    // button when a pick is cancelled.
    if (!FPicker) FPicker = std::make_unique<TControlPicker>();
    FPicker->Start(FOwner, [this](TControl* AControl) { Picked(AControl); }, [this] { PickSet(false); });
    Show("Click a control of the program to inspect it (Esc cancels)");
}

void TNVCVSentro::Picked(TControl* AControl) {
    // Pick mode ends first, so the button is restored whether or not a node is found.
    PickSet(false);
    // The nearest component the tree knows: a control's inner parts are not in the model.
    for (TControl* c = AControl; c; c = c->Parent()) {
        TTMSFNCTreeViewNode* node = nullptr;
        // The tree's keys are hash codes in decimal. If the click lands on an edit inside a panel
        // and only the panel is in the tree, the edit's key fails, the loop moves to its Parent
        // and the panel's node is inspected.
        if (!FTreeDisp->NodeByDBKey(IntToStr(c->GetHashCode()), node)) continue;
        FTreeDisp->ExpandToNode(node, true, true);
        InspectNode(node);
        return;
    }
    Log("Picked control not in tree");
    Show("Picked control is not in the tree; Refresh its form");
}

// [SECTION] Highlight

void TNVCVSentro::HighlightClick(TObject*) { HighlightSet(!FHighlightOn); }

void TNVCVSentro::HighlightSet(bool AOn) {
    FHighlightOn = AOn;
    // The lookup goes by the registered name, which stays "Highlight" while the caption switches
    // between the two texts.
    if (TTMSFNCToolBarButton* button = FToolBar.Get() ? FToolBar.Get()->ButtonByName("Highlight") : nullptr)
        button->SetCaption(AOn ? "Highlight" : "No Highlight");
    if (!AOn) {
        if (FHighlight) FHighlight->Hide();
        return;
    }
    // Outlines the selected node at once, without waiting for a hover. The flag has to be set by
    // now, because HighlightNode returns early without it.
    TTMSFNCTreeView* tv = FTreeDisp->TV();
    HighlightNode(tv ? tv->SelectedNode() : nullptr);
}

void TNVCVSentro::NodeHovered(TObject*, TTMSFNCTreeViewNode* ANode) {
    TTMSFNCTreeView* tv = FTreeDisp->TV();
    // Off the rows, the selected node's control is outlined again.
    HighlightNode(ANode ? ANode : tv ? tv->SelectedNode() : nullptr);
}

void TNVCVSentro::HighlightNode(TTMSFNCTreeViewNode* ANode) {
    if (!FHighlightOn || !FOwner->Visible()) return;
    TControl* control = ControlOfNode(ANode);
    // A node without a control hides the previous outline, which would otherwise stay on a control
    // that is no longer meant.
    if (!control) {
        if (FHighlight) FHighlight->Hide();
        return;
    }
    if (!FHighlight) FHighlight = std::make_unique<TControlHighlight>();
    FHighlight->ShowOn(control);
}

// FHighlightOn keeps its value, so outlining resumes with the next hover once the window is
// visible again.
void TNVCVSentro::WindowHidden() {
    if (FHighlight) FHighlight->Hide();
    if (Picking()) PickSet(false);
}

// [SECTION] Search

TEdit* TNVCVSentro::SearchBox() const { return FSearchBox.Get(); }

void TNVCVSentro::BuildSearchBox() {
    auto* box = new TEdit(FOwner);
    FSearchBox = box;
    box->SetName("SearchBox");
    box->SetParent(FlytLeft.Get());
    box->SetAlign(alTop);
    box->SetTextHint("Search name, class or path");
    box->OnChange.Bind(this, &TNVCVSentro::SearchChange, "SearchChange");
    FSearchKeys = std::make_unique<TKeyWatch>(box, [this](int AKey) { return SearchKey(AKey); });
}

void TNVCVSentro::SearchClick(TObject*) {
    // When the box has gone or cannot take the focus, the click does nothing.
    if (TEdit* box = FSearchBox.Get(); box && box->CanFocus()) {
        box->SetFocus();
        box->SelectAll();
    }
}

void TNVCVSentro::SearchChange(TObject*) {
    if (TEdit* box = FSearchBox.Get()) FTreeDisp->SearchSet(box->Text());
}

// Goes through the box when there is one, so the text shown and the filter agree; only without a
// box is the tree filtered directly.
void TNVCVSentro::SearchSet(const std::string& AText) {
    if (TEdit* box = FSearchBox.Get())
        box->SetText(AText);  // its change filters the tree
    else
        FTreeDisp->SearchSet(AText);
}

// Escape clears the search and Return inspects the first match. The result is true for both keys,
// even when Return finds no match, and false for every other key.
bool TNVCVSentro::SearchKey(int AKey) {
    if (AKey == VK_ESCAPE) {
        SearchSet("");
        return true;
    }
    if (AKey != VK_RETURN) return false;
    TTMSFNCTreeViewNode* node = FTreeDisp->FirstSearchMatch();
    if (!node) return true;
    FTreeDisp->ExpandToNode(node, true, true);
    InspectNode(node);
    return true;
}
