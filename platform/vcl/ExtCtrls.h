// Panels, grid panels and splitters.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "vcl/Controls.h"

// -- Panels -----------------------------------------------------------------------------------------

// A container with raised or lowered bevels and a caption. Aligned children go inside the border
// and bevels.
class TCustomPanel : public TCustomControl {
    KIVO_CLASS(TCustomPanel, TCustomControl)
public:
    explicit TCustomPanel(TComponent* AOwner);

    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut AValue);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut AValue);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int AValue);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int AValue);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle AValue);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment AValue);
    TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TVerticalAlignment AValue);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool AValue);
    bool FullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool AValue) { FFullRepaint = AValue; }

    bool WidgetEvent(QEvent* AEvent) override;

protected:
    int BorderInset() const override { return FBorderStyle == bsSingle ? 1 : 0; }
    void AdjustClientRect(TRect& ARect) const override;
    void TextChanged() override;
    bool FillsBackground() const override { return !ParentBackground(); }
    virtual void Paint();

private:
    void Changed();
    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    TAlignment FAlignment = taCenter;
    TVerticalAlignment FVerticalAlignment = taVerticalCenter;
    bool FShowCaption = true;
    bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
    KIVO_CLASS(TPanel, TCustomPanel)
public:
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// -- Grid panels ------------------------------------------------------------------------------------

KIVO_ENUM(TSizeStyle, ssAbsolute, ssPercent, ssAuto)
KIVO_ENUM(TExpandStyle, emAddRows, emAddColumns, emFixedSize)

class TCustomGridPanel;

// The size of one column or row: pixels, a percentage of what absolute and automatic cells leave,
// or the size of its largest control.
class TCellItem : public TCollectionItem {
    KIVO_CLASS(TCellItem, TCollectionItem)
public:
    explicit TCellItem(TCollection* ACollection = nullptr) : TCollectionItem(ACollection) {}
    TSizeStyle SizeStyle() const { return FSizeStyle; }
    void SetSizeStyle(TSizeStyle AValue);
    double Value() const { return FValue; }
    void SetValue(double AValue);
    void Assign(TPersistent* ASource) override;

private:
    TSizeStyle FSizeStyle = ssPercent;
    double FValue = 0;
};

class TColumnItem : public TCellItem {
    KIVO_CLASS(TColumnItem, TCellItem)
public:
    explicit TColumnItem(TCollection* ACollection = nullptr) : TCellItem(ACollection) {}
};

class TRowItem : public TCellItem {
    KIVO_CLASS(TRowItem, TCellItem)
public:
    explicit TRowItem(TCollection* ACollection = nullptr) : TCellItem(ACollection) {}
};

class TCellCollection : public TCollection {
    KIVO_CLASS(TCellCollection, TCollection)
public:
    TCellCollection(TClass AItemClass, TCustomGridPanel* AGrid);
    TCellItem* Items(int AIndex) const { return static_cast<TCellItem*>(TCollection::Items(AIndex)); }
    TCellItem* Add() { return static_cast<TCellItem*>(TCollection::Add()); }

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TCustomGridPanel* FGrid;
};

class TColumnCollection : public TCellCollection {
    KIVO_CLASS(TColumnCollection, TCellCollection)
public:
    explicit TColumnCollection(TCustomGridPanel* AGrid = nullptr) : TCellCollection(TColumnItem::ClassInfo(), AGrid) {}
};

class TRowCollection : public TCellCollection {
    KIVO_CLASS(TRowCollection, TCellCollection)
public:
    explicit TRowCollection(TCustomGridPanel* AGrid = nullptr) : TCellCollection(TRowItem::ClassInfo(), AGrid) {}
};

// The cell of one control in a grid panel; a span reaches over further columns or rows.
class TControlItem : public TCollectionItem {
    KIVO_CLASS(TControlItem, TCollectionItem)
public:
    explicit TControlItem(TCollection* ACollection = nullptr) : TCollectionItem(ACollection) {}
    ~TControlItem() override;
    TControl* Control() const { return FControl; }
    void SetControl(TControl* AValue);
    int Column() const { return FColumn; }
    void SetColumn(int AValue);
    int Row() const { return FRow; }
    void SetRow(int AValue);
    int ColumnSpan() const { return FColumnSpan; }
    void SetColumnSpan(int AValue);
    int RowSpan() const { return FRowSpan; }
    void SetRowSpan(int AValue);
    TCustomGridPanel* GridPanel() const;
    void Assign(TPersistent* ASource) override;

private:
    void Changed();
    TControl* FControl = nullptr;
    int FColumn = 0;
    int FRow = 0;
    int FColumnSpan = 1;
    int FRowSpan = 1;
};

class TControlCollection : public TCollection {
    KIVO_CLASS(TControlCollection, TCollection)
public:
    explicit TControlCollection(TCustomGridPanel* AGrid = nullptr);
    TControlItem* Items(int AIndex) const { return static_cast<TControlItem*>(TCollection::Items(AIndex)); }
    TControlItem* Add() { return static_cast<TControlItem*>(TCollection::Add()); }
    TControlItem* ItemOf(const TControl* AControl) const;  // nullptr when the control has no cell
    TCustomGridPanel* Grid() const { return FGrid; }

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TCustomGridPanel* FGrid;
};

// A panel that lays its controls out in a grid of columns and rows. A control that joins the grid
// outside of form reading takes the first free cell, adding a row (or column) when all are taken.
// Inside its cell an aligned control aligns; one without alignment follows its anchors (none:
// centred; left and right: stretched; left or right: against that side).
class TCustomGridPanel : public TCustomPanel {
    KIVO_CLASS(TCustomGridPanel, TCustomPanel)
public:
    explicit TCustomGridPanel(TComponent* AOwner);
    ~TCustomGridPanel() override;

    TColumnCollection* ColumnCollection() const { return FColumns.get(); }
    void SetColumnCollection(TColumnCollection* AValue) { FColumns->Assign(AValue); }
    TRowCollection* RowCollection() const { return FRows.get(); }
    void SetRowCollection(TRowCollection* AValue) { FRows->Assign(AValue); }
    TControlCollection* ControlCollection() const { return FControlItems.get(); }
    void SetControlCollection(TControlCollection* AValue);
    TExpandStyle ExpandStyle() const { return FExpandStyle; }
    void SetExpandStyle(TExpandStyle AValue) { FExpandStyle = AValue; }

    // The rectangle of a cell (or of a span of cells) in client coordinates.
    TRect CellRect(int AColumn, int ARow, int AColumnSpan = 1, int ARowSpan = 1) const;
    TControl* ControlAt(int AColumn, int ARow) const;
    bool PositionsEveryChild() const override { return true; }
    void Notification(TComponent* AComponent, TOperation AOperation) override;
    void Loaded() override;

protected:
    void AlignControls(TRect& ARect) override;
    void ControlInserted(TControl* AControl) override;
    void ControlRemoved(TControl* AControl) override;

private:
    friend class TControlItem;
    std::vector<int> Sizes(const TCellCollection* ACells, int ATotal, bool AColumns) const;
    void PlaceInCell(TControl* AControl, const TRect& ACell);
    TRect GridRect() const;
    bool FindFreeCell(int& AColumn, int& ARow) const;
    std::unique_ptr<TColumnCollection> FColumns;
    std::unique_ptr<TRowCollection> FRows;
    std::unique_ptr<TControlCollection> FControlItems;
    TExpandStyle FExpandStyle = emAddRows;
};

class TGridPanel : public TCustomGridPanel {
    KIVO_CLASS(TGridPanel, TCustomGridPanel)
public:
    explicit TGridPanel(TComponent* AOwner) : TCustomGridPanel(AOwner) {}
};

// -- Splitter ---------------------------------------------------------------------------------------

KIVO_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern)

// A bar between aligned controls; dragging it resizes the control aligned before it on the same side.
class TSplitter : public TGraphicControl {
    KIVO_CLASS(TSplitter, TGraphicControl)
public:
    explicit TSplitter(TComponent* AOwner);

    int MinSize() const { return FMinSize; }
    void SetMinSize(int AValue) { FMinSize = std::max(1, AValue); }
    bool AutoSnap() const { return FAutoSnap; }
    void SetAutoSnap(bool AValue) { FAutoSnap = AValue; }
    TResizeStyle ResizeStyle() const { return FResizeStyle; }
    void SetResizeStyle(TResizeStyle AValue) { FResizeStyle = AValue; }
    // The control the splitter resizes: the nearest visible sibling aligned to the same side whose
    // edge touches the splitter.
    TControl* ResizeControl() const;
    // Moves the splitter by ADelta pixels (towards the right or bottom when positive), as a drag would.
    void MoveBy(int ADelta);
    void SetAlign(TAlign AValue) override;

    TNotifyEvent OnMoved;
    bool WidgetEvent(QEvent* AEvent) override;

private:
    void UpdateCursor();
    int FMinSize = 30;
    bool FAutoSnap = true;
    TResizeStyle FResizeStyle = rsPattern;
    int FDragStart = 0;
    bool FDragging = false;
};
