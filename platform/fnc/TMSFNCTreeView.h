// The pack's tree view: columns with captions, widths and a value filter; nodes with a text per
// column (in the display mark-up), check boxes, a key, free data and child nodes; expanding,
// scrolling to and selecting nodes; sorting; copying to the clipboard; node events. Nodes and
// columns are collections, so form texts and the record JSON form carry them with their nesting.
//
// Fill large trees inside BeginUpdate/EndUpdate: the display list is rebuilt once, at the outermost
// EndUpdate. Outside a bracket every change of the node structure rebuilds it at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fnc/TMSFNCCustomControl.h"

class TTMSFNCTreeView;
class TTMSFNCTreeViewNode;
class TTMSFNCMarkupRender;
class TTMSFNCTreeViewWidget;

KIVO_ENUM(TTMSFNCTreeViewNodeCheckType, tvntNone, tvntCheckBox, tvntRadioButton)
KIVO_ENUM(TTMSFNCTreeViewClipboardMode, tcmNone, tcmTextOnly)
// Where the selection highlight of a node starts: across the whole cell, or at the node's text.
KIVO_ENUM(TTMSFNCTreeViewSelectionArea, tsaFull, tsaFromText)
KIVO_ENUM(TTMSFNCTreeViewNodeScrollPosition, tvnspTop, tvnspBottom, tvnspMiddle)
KIVO_ENUM(TTMSFNCTreeViewNodesSortMode, nsmAscending, nsmDescending)

KIVO_EVENT_TYPE(TTMSFNCTreeViewNodeEvent, TObject*, TTMSFNCTreeViewNode*);
KIVO_EVENT_TYPE(TTMSFNCTreeViewNodeColumnEvent, TObject*, TTMSFNCTreeViewNode*, int);
// After the user picked a value in a column's filter drop-down (empty condition: "(All)").
KIVO_EVENT_TYPE(TTMSFNCTreeViewFilterSelectEvent, TObject*, int, const std::string&);

// -- Columns ----------------------------------------------------------------------------------------

class TTMSFNCTreeViewColumn;

// The value filter of a column: a button in the column header opens a drop-down of the column's
// values.
class TTMSFNCTreeViewColumnFiltering : public TPersistent {
    KIVO_CLASS(TTMSFNCTreeViewColumnFiltering, TPersistent)
public:
    explicit TTMSFNCTreeViewColumnFiltering(TTMSFNCTreeViewColumn* AColumn = nullptr) : FColumn(AColumn) {}
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int AValue);
    int DropDownHeight() const { return FDropDownHeight; }
    void SetDropDownHeight(int AValue);
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override;

private:
    void Changed();
    TTMSFNCTreeViewColumn* FColumn;
    bool FEnabled = false;
    int FDropDownWidth = 150;
    int FDropDownHeight = 200;
};

class TTMSFNCTreeViewColumn : public TCollectionItem {
    KIVO_CLASS(TTMSFNCTreeViewColumn, TCollectionItem)
public:
    explicit TTMSFNCTreeViewColumn(TCollection* ACollection = nullptr);
    ~TTMSFNCTreeViewColumn() override;

    // The caption shown in the header (mark-up allowed).
    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& AValue) { SetText(AValue); }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& AValue) { FName = AValue; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    int Width() const { return FWidth; }
    void SetWidth(int AValue);
    TTMSFNCTreeViewColumnFiltering* Filtering() const { return FFiltering.get(); }
    void SetFiltering(TTMSFNCTreeViewColumnFiltering* AValue) { FFiltering->Assign(AValue); }
    void Assign(TPersistent* ASource) override;
    std::string GetDisplayName() const override { return FText.empty() ? ClassName() : FText; }
    TTMSFNCTreeView* TreeView() const;

private:
    friend class TTMSFNCTreeViewColumnFiltering;
    friend class TTMSFNCTreeView;
    void ColumnChanged();
    std::string FText;
    std::string FName;
    bool FVisible = true;
    int FWidth = 100;
    std::unique_ptr<TTMSFNCTreeViewColumnFiltering> FFiltering;
};

class TTMSFNCTreeViewColumns : public TCollection {
    KIVO_CLASS(TTMSFNCTreeViewColumns, TCollection)
public:
    explicit TTMSFNCTreeViewColumns(TTMSFNCTreeView* ATreeView = nullptr);
    TTMSFNCTreeViewColumn* Items(int AIndex) const { return static_cast<TTMSFNCTreeViewColumn*>(TCollection::Items(AIndex)); }
    TTMSFNCTreeViewColumn* Add() { return static_cast<TTMSFNCTreeViewColumn*>(TCollection::Add()); }
    TTMSFNCTreeView* TreeView() const { return FTreeView; }

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TTMSFNCTreeView* FTreeView;
};

// -- Nodes ------------------------------------------------------------------------------------------

class TTMSFNCTreeViewNodeValues;

// A node's cell in one column: its text (mark-up) and check box.
class TTMSFNCTreeViewNodeValue : public TCollectionItem {
    KIVO_CLASS(TTMSFNCTreeViewNodeValue, TCollectionItem)
public:
    explicit TTMSFNCTreeViewNodeValue(TCollection* ACollection = nullptr);
    ~TTMSFNCTreeViewNodeValue() override;

    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    bool Checked() const { return FChecked; }
    void SetChecked(bool AValue);
    TTMSFNCTreeViewNodeCheckType CheckType() const { return FCheckType; }
    void SetCheckType(TTMSFNCTreeViewNodeCheckType AValue);
    void Assign(TPersistent* ASource) override;

    // The text without mark-up, computed once per text.
    const std::string& PlainText() const;
    // Platform: the parsed mark-up, built when the cell is first measured or painted.
    const TTMSFNCMarkupRender& Render() const;

private:
    void ValueChanged(bool ALayout);
    std::string FText;
    bool FChecked = false;
    TTMSFNCTreeViewNodeCheckType FCheckType = tvntNone;
    mutable std::unique_ptr<TTMSFNCMarkupRender> FRender;
    mutable std::string FPlain;
    mutable bool FPlainValid = false;
};

class TTMSFNCTreeViewNodeValues : public TCollection {
    KIVO_CLASS(TTMSFNCTreeViewNodeValues, TCollection)
public:
    explicit TTMSFNCTreeViewNodeValues(TTMSFNCTreeViewNode* ANode = nullptr);
    TTMSFNCTreeViewNodeValue* Items(int AIndex) const { return static_cast<TTMSFNCTreeViewNodeValue*>(TCollection::Items(AIndex)); }
    TTMSFNCTreeViewNodeValue* Add() { return static_cast<TTMSFNCTreeViewNodeValue*>(TCollection::Add()); }
    TTMSFNCTreeViewNode* Node() const { return FNode; }

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TTMSFNCTreeViewNode* FNode;
};

// The child nodes of a node, or the top-level nodes of a tree.
class TTMSFNCTreeViewNodes : public TCollection {
    KIVO_CLASS(TTMSFNCTreeViewNodes, TCollection)
public:
    explicit TTMSFNCTreeViewNodes(TTMSFNCTreeView* ATreeView = nullptr);
    explicit TTMSFNCTreeViewNodes(TTMSFNCTreeViewNode* AParentNode);
    TTMSFNCTreeViewNode* Items(int AIndex) const;
    TTMSFNCTreeViewNode* Add();
    // The tree the nodes belong to, nullptr while they are not in one.
    TTMSFNCTreeView* TreeView() const;
    TTMSFNCTreeViewNode* ParentNode() const { return FParentNode; }

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TTMSFNCTreeView* FTreeView = nullptr;
    TTMSFNCTreeViewNode* FParentNode = nullptr;
};

class TTMSFNCTreeViewNode : public TCollectionItem {
    KIVO_CLASS(TTMSFNCTreeViewNode, TCollectionItem)
public:
    explicit TTMSFNCTreeViewNode(TCollection* ACollection = nullptr);
    ~TTMSFNCTreeViewNode() override;

    // Per column; reading a column the node has no value for gives the empty text / unchecked.
    std::string Text(int AColumn) const;
    void SetText(int AColumn, const std::string& AValue);
    bool Checked(int AColumn) const;
    void SetChecked(int AColumn, bool AValue);
    TTMSFNCTreeViewNodeCheckType CheckType(int AColumn) const;
    void SetCheckType(int AColumn, TTMSFNCTreeViewNodeCheckType AValue);
    // The text of a column without mark-up.
    std::string PlainText(int AColumn) const;
    // The value of a column, created (with the columns before it) when absent.
    TTMSFNCTreeViewNodeValue* Value(int AColumn);
    TTMSFNCTreeViewNodeValues* Values() const { return FValues.get(); }
    void SetValues(TTMSFNCTreeViewNodeValues* AValue) { FValues->Assign(AValue); }

    // Child nodes; the collection is created on first use.
    TTMSFNCTreeViewNodes* Nodes() const;
    void SetNodes(TTMSFNCTreeViewNodes* AValue) { Nodes()->Assign(AValue); }
    int GetChildCount() const { return FNodes ? FNodes->Count() : 0; }
    bool HasChildren() const { return GetChildCount() > 0; }

    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool AValue);
    // Expands or collapses this node, with ARecurse all of its descendants as well.
    void Expand(bool ARecurse = false);
    void Collapse(bool ARecurse = false);
    // A group row: column 0's text spans the whole row.
    bool Extended() const { return FExtended; }
    void SetExtended(bool AValue);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);

    const std::string& DBKey() const { return FDBKey; }
    void SetDBKey(const std::string& AValue) { FDBKey = AValue; }
    const std::string& DataString() const { return FDataString; }
    void SetDataString(const std::string& AValue) { FDataString = AValue; }
    int64_t DataInteger() const { return FDataInteger; }
    void SetDataInteger(int64_t AValue) { FDataInteger = AValue; }
    bool DataBoolean() const { return FDataBoolean; }
    void SetDataBoolean(bool AValue) { FDataBoolean = AValue; }
    // Not owned.
    TObject* DataObject() const { return FDataObject; }
    void SetDataObject(TObject* AValue) { FDataObject = AValue; }
    void* DataPointer() const { return FDataPointer; }
    void SetDataPointer(void* AValue) { FDataPointer = AValue; }

    // The parent node, nullptr for a top-level node.
    TTMSFNCTreeViewNode* Parent() const;
    // 0 for a top-level node.
    int Level() const;
    // Position among its siblings; constant time while the siblings do not change.
    int Index() const;
    TTMSFNCTreeView* TreeView() const;
    // True when ANode is this node's parent, grandparent ...
    bool IsDescendantOf(const TTMSFNCTreeViewNode* ANode) const;

    void Assign(TPersistent* ASource) override;
    std::string GetDisplayName() const override { return Text(0); }

private:
    friend class TTMSFNCTreeView;
    friend class TTMSFNCTreeViewNodes;
    friend class TTMSFNCTreeViewNodeValues;
    friend class TTMSFNCTreeViewWidget;
    std::unique_ptr<TTMSFNCTreeViewNodeValues> FValues;
    mutable std::unique_ptr<TTMSFNCTreeViewNodes> FNodes;
    bool FExpanded = false;
    bool FExtended = false;
    bool FEnabled = true;
    std::string FDBKey;
    std::string FDataString;
    int64_t FDataInteger = 0;
    bool FDataBoolean = false;
    TObject* FDataObject = nullptr;
    void* FDataPointer = nullptr;
    mutable int FIndex = 0;  // cached position among the siblings, checked before use
    // while a filter is applied: whether the node is shown, its row among the shown siblings, and
    // its shown children
    bool FShown = true;
    int FShownRow = 0;
    std::vector<TTMSFNCTreeViewNode*> FShownChildren;
};

// -- Options ----------------------------------------------------------------------------------------

class TTMSFNCTreeViewInteraction : public TPersistent {
    KIVO_CLASS(TTMSFNCTreeViewInteraction, TPersistent)
public:
    explicit TTMSFNCTreeViewInteraction(TTMSFNCTreeView* ATreeView = nullptr) : FTreeView(ATreeView) {}
    // What copying (Ctrl+C or CopyToClipboard) puts on the clipboard.
    TTMSFNCTreeViewClipboardMode ClipboardMode() const { return FClipboardMode; }
    void SetClipboardMode(TTMSFNCTreeViewClipboardMode AValue) { FClipboardMode = AValue; }
    // The user may drag the column borders in the header.
    bool ColumnSizing() const { return FColumnSizing; }
    void SetColumnSizing(bool AValue);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool AValue);
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override;

private:
    TTMSFNCTreeView* FTreeView;
    TTMSFNCTreeViewClipboardMode FClipboardMode = tcmNone;
    bool FColumnSizing = false;
    bool FMultiSelect = false;
};

class TTMSFNCTreeViewNodesAppearance : public TPersistent {
    KIVO_CLASS(TTMSFNCTreeViewNodesAppearance, TPersistent)
public:
    explicit TTMSFNCTreeViewNodesAppearance(TTMSFNCTreeView* ATreeView = nullptr) : FTreeView(ATreeView) {}
    TTMSFNCTreeViewSelectionArea SelectionArea() const { return FSelectionArea; }
    void SetSelectionArea(TTMSFNCTreeViewSelectionArea AValue);
    // Row height in pixels; 0: from the font (rows with larger or several lines grow).
    int FixedHeight() const { return FFixedHeight; }
    void SetFixedHeight(int AValue);
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override;

private:
    TTMSFNCTreeView* FTreeView;
    TTMSFNCTreeViewSelectionArea FSelectionArea = tsaFull;
    int FFixedHeight = 0;
};

// One condition of the tree's filter: a column's plain text equals the condition, or matches it as
// a pattern when it holds "*" (any run of characters) or "?" (one character).
struct TTMSFNCTreeViewFilterData {
    int Column = 0;
    std::string Condition;
    bool CaseSensitive = false;
};

// -- The tree view ----------------------------------------------------------------------------------

class TTMSFNCTreeView : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCTreeView, TTMSFNCCustomControl)
public:
    explicit TTMSFNCTreeView(TComponent* AOwner);
    ~TTMSFNCTreeView() override;

    TTMSFNCTreeViewColumns* Columns() const { return FColumns.get(); }
    void SetColumns(TTMSFNCTreeViewColumns* AValue) { FColumns->Assign(AValue); }
    TTMSFNCTreeViewNodes* Nodes() const { return FNodes.get(); }
    void SetNodes(TTMSFNCTreeViewNodes* AValue) { FNodes->Assign(AValue); }
    TTMSFNCTreeViewInteraction* Interaction() const { return FInteraction.get(); }
    void SetInteraction(TTMSFNCTreeViewInteraction* AValue) { FInteraction->Assign(AValue); }
    TTMSFNCTreeViewNodesAppearance* NodesAppearance() const { return FNodesAppearance.get(); }
    void SetNodesAppearance(TTMSFNCTreeViewNodesAppearance* AValue) { FNodesAppearance->Assign(AValue); }

    // -- structure
    // A new last child of AParent (a new top-level node when nullptr).
    TTMSFNCTreeViewNode* AddNode(TTMSFNCTreeViewNode* AParent = nullptr);
    // Frees the node with all its descendants.
    void RemoveNode(TTMSFNCTreeViewNode* ANode);
    void ClearNodes();
    void ClearColumns();
    // Rebuilds the display list from the nodes (selection, expansion and filter are kept).
    void ClearNodeList();
    // Orders the nodes by the plain text of AColumn, with ARecurse at every level; stable.
    void Sort(int AColumn = 0, bool ARecurse = true, bool ACaseSensitive = false,
              TTMSFNCTreeViewNodesSortMode AMode = nsmAscending);
    // The same for the children of one node (with ARecurse their descendants too); the node itself
    // keeps its place.
    void SortNode(TTMSFNCTreeViewNode* ANode, int AColumn = 0, bool ARecurse = true, bool ACaseSensitive = false,
                  TTMSFNCTreeViewNodesSortMode AMode = nsmAscending);

    // -- traversal, in display order (parents before children, siblings in order)
    TTMSFNCTreeViewNode* GetFirstNode() const;
    TTMSFNCTreeViewNode* GetNextNode(const TTMSFNCTreeViewNode* ANode) const;
    // Calls AProc for every node in display order until it returns false.
    void IterateNodes(const std::function<bool(TTMSFNCTreeViewNode*)>& AProc) const;
    int TotalNodeCount() const;
    // The first node in display order whose DBKey equals AKey exactly, or nullptr.
    TTMSFNCTreeViewNode* FindNodeByDBKey(const std::string& AKey) const;
    // The first node in display order whose text in AColumn equals AText (case-insensitive unless
    // ACaseSensitive), or nullptr.
    TTMSFNCTreeViewNode* FindNodeByText(int AColumn, const std::string& AText, bool ACaseSensitive = false) const;

    // -- expanding
    void ExpandAll();
    void CollapseAll();
    void ExpandNode(TTMSFNCTreeViewNode* ANode, bool ARecurse = false);
    void CollapseNode(TTMSFNCTreeViewNode* ANode, bool ARecurse = false);

    // -- selection and scrolling. Selecting in code raises no events.
    void SelectNode(TTMSFNCTreeViewNode* ANode);
    void SelectNodes(const std::vector<TTMSFNCTreeViewNode*>& ANodes);
    void UnSelectAllNodes();
    TTMSFNCTreeViewNode* SelectedNode() const;
    int SelectedNodeCount() const;
    std::vector<TTMSFNCTreeViewNode*> SelectedNodes() const;
    // The node with the keyboard focus.
    TTMSFNCTreeViewNode* FocusedNode() const;
    void SetFocusedNode(TTMSFNCTreeViewNode* ANode);
    // Scrolls ANode into view at APosition; with AScrollIfNotVisible only when it is not already
    // fully in view. A node hidden by a collapsed ancestor or the filter is not scrolled to.
    void ScrollToNode(TTMSFNCTreeViewNode* ANode, bool AScrollIfNotVisible = false,
                      TTMSFNCTreeViewNodeScrollPosition APosition = tvnspTop);
    // True when the node is shown (every ancestor expanded, not filtered out).
    bool IsNodeVisible(const TTMSFNCTreeViewNode* ANode) const;
    // The node's row in the control's client coordinates; empty when the node is not shown.
    TRect NodeRect(const TTMSFNCTreeViewNode* ANode) const;
    // The shown node at a point of the client area, or nullptr.
    TTMSFNCTreeViewNode* NodeAt(int X, int Y) const;
    // The rectangle that the display rows occupy (the client area below the column header).
    TRect NodesRect() const;

    // -- filter
    const std::vector<TTMSFNCTreeViewFilterData>& Filter() const { return FFilter; }
    // Adds a condition (replacing the column's previous one); ApplyFilter shows the result.
    void AddFilter(int AColumn, const std::string& ACondition, bool ACaseSensitive = false);
    // Shows the nodes that meet every condition, with their ancestors.
    void ApplyFilter();
    void RemoveFilter(int AColumn);
    // Removes every column condition (the node filter stays) and shows the nodes again.
    void RemoveFilters();
    bool IsFiltered() const { return FFilterApplied; }
    // A condition of the program's own beside the columns' (a search box): a node is shown when it
    // meets both, or when one of its descendants is shown. Set applies at once; empty removes it.
    using TNodeFilter = std::function<bool(const TTMSFNCTreeViewNode*)>;
    void SetNodeFilter(TNodeFilter AFilter);
    bool HasNodeFilter() const { return static_cast<bool>(FNodeFilter); }
    // The distinct plain texts of a column, sorted without regard to case: what its drop-down offers.
    std::vector<std::string> FilterValues(int AColumn) const;
    // Does what picking a value in the column's filter drop-down does: replaces the column's
    // condition by the value (an empty value removes it), applies the filter and raises OnFilterSelect.
    void SelectFilterValue(int AColumn, const std::string& AValue);
    // Opens the column's filter drop-down, as the header's filter button does.
    void ShowFilterDropDown(int AColumn);

    // -- what the user does, for callers that drive the control
    // A mouse click on the node: selects it (raising OnAfterSelectNode) and raises OnNodeClick.
    void ClickNode(TTMSFNCTreeViewNode* ANode);
    // The pointer moving onto the node's row (nullptr: off the rows): OnNodeMouseLeave for the node
    // it leaves, then OnNodeMouseEnter; nothing when it stays on the same node.
    void HoverNode(TTMSFNCTreeViewNode* ANode);
    // The node under the pointer, or nullptr.
    TTMSFNCTreeViewNode* HoveredNode() const { return FHoverNode; }
    // Checks / unchecks the node's check box in AColumn and raises OnAfterCheckNode / OnAfterUnCheckNode;
    // setting Checked on a node raises nothing.
    void CheckNode(TTMSFNCTreeViewNode* ANode, int AColumn);
    void UnCheckNode(TTMSFNCTreeViewNode* ANode, int AColumn);
    void ToggleCheckNode(TTMSFNCTreeViewNode* ANode, int AColumn);
    // Copies the selected nodes as text (visible columns separated by tabs, one line per node)
    // when ClipboardMode allows it; returns whether something was copied.
    bool CopyToClipboard();

    TTMSFNCTreeViewNodeEvent OnNodeClick;
    TTMSFNCTreeViewNodeEvent OnNodeDblClick;
    TTMSFNCTreeViewNodeEvent OnAfterSelectNode;
    TTMSFNCTreeViewNodeEvent OnNodeMouseEnter;
    TTMSFNCTreeViewNodeEvent OnNodeMouseLeave;
    TTMSFNCTreeViewNodeEvent OnAfterExpandNode;
    TTMSFNCTreeViewNodeEvent OnAfterCollapseNode;
    TTMSFNCTreeViewNodeColumnEvent OnAfterCheckNode;
    TTMSFNCTreeViewNodeColumnEvent OnAfterUnCheckNode;
    TTMSFNCTreeViewFilterSelectEvent OnFilterSelect;

    // Copies another tree's columns, nodes (with their subtrees), options and data properties;
    // name, place and events stay this tree's.
    void Assign(TPersistent* ASource) override;
    // Loads the settings saved by a tree view (this one or another): the JSON is read into a new,
    // unowned tree first and copied over only when it was read completely, so a failure leaves this
    // tree as it was and a saved Name never clashes with the components around this one.
    void LoadSettingsFromStream(TStream* AStream) override;
    void Loaded() override;

protected:
    void UpdateControl() override;

private:
    friend class TTMSFNCTreeViewNode;
    friend class TTMSFNCTreeViewNodes;
    friend class TTMSFNCTreeViewNodeValue;
    friend class TTMSFNCTreeViewNodeValues;
    friend class TTMSFNCTreeViewColumn;
    friend class TTMSFNCTreeViewColumns;
    friend class TTMSFNCTreeViewInteraction;
    friend class TTMSFNCTreeViewNodesAppearance;
    friend class TTMSFNCTreeViewWidget;
    friend class TTMSFNCTreeViewModel;
    friend class TTMSFNCTreeViewDelegate;
    friend class TTMSFNCTreeViewHeader;
    friend class TTMSFNCTreeViewFilterPopup;

    TTMSFNCTreeViewWidget* View() const;
    // Structure changes: the display list is dropped before the first change and rebuilt once the
    // outermost update bracket closes.
    void BeginStructureChange();
    void EndStructureChange();
    bool StructureFrozen() const { return IsUpdating() || IsLoading() || IsDestroying(); }
    void NodesChanged();
    void NodeDestroying(TTMSFNCTreeViewNode* ANode);
    void NodeChanged(TTMSFNCTreeViewNode* ANode, bool ALayout);
    void NodeExpandedChanged(TTMSFNCTreeViewNode* ANode);
    void ColumnsChanged();
    void OptionsChanged();
    void RestoreViewState();
    // Rows of the display model: the shown children of a node (nullptr: the top level).
    int ShownChildCount(const TTMSFNCTreeViewNode* AParent) const;
    TTMSFNCTreeViewNode* ShownChild(const TTMSFNCTreeViewNode* AParent, int ARow) const;
    int ShownRow(const TTMSFNCTreeViewNode* ANode) const;
    bool IsShown(const TTMSFNCTreeViewNode* ANode) const { return !FFilterApplied || ANode->FShown; }
    int DisplayColumnCount() const;
    void ComputeFilter();
    // User actions reported by the widget.
    void UserNodeClick(TTMSFNCTreeViewNode* ANode);
    void UserNodeDblClick(TTMSFNCTreeViewNode* ANode);
    void UserSelectionChanged();
    void UserHover(TTMSFNCTreeViewNode* ANode);
    void UserExpanded(TTMSFNCTreeViewNode* ANode, bool AExpanded);
    void UserColumnResized(int AColumn, int AWidth);

    std::unique_ptr<TTMSFNCTreeViewColumns> FColumns;
    std::unique_ptr<TTMSFNCTreeViewNodes> FNodes;
    std::unique_ptr<TTMSFNCTreeViewInteraction> FInteraction;
    std::unique_ptr<TTMSFNCTreeViewNodesAppearance> FNodesAppearance;
    bool FResetOpen = false;
    bool FInsertingRow = false;
    bool FSilent = false;  // changes made in code: the widget's signals raise no events
    std::vector<TWeakRef<TTMSFNCTreeViewNode>> FKeptSelection;
    TWeakRef<TTMSFNCTreeViewNode> FKeptFocus;
    // A scroll asked for while the display list was being rebuilt, done once it is back.
    struct TPendingScroll {
        TWeakRef<TTMSFNCTreeViewNode> Node;
        bool IfNotVisible = false;
        TTMSFNCTreeViewNodeScrollPosition Position = tvnspTop;
    } FPendingScroll;
    std::vector<TTMSFNCTreeViewFilterData> FFilter;
    TNodeFilter FNodeFilter;
    bool FFilterApplied = false;
    std::vector<TTMSFNCTreeViewNode*> FShownRoots;
    TTMSFNCTreeViewNode* FHoverNode = nullptr;
};
