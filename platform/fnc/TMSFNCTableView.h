// The pack's table view: a header, one row per item (text in the display mark-up) and a footer.
// An item may carry a detail control; showing it (by the row's detail button or in code) opens the
// control inline below the row, across the list, and scrolls the row to the top. One detail is
// open at a time. The header's filter button narrows the rows to those containing a text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fnc/TMSFNCCustomControl.h"

class TTMSFNCTableView;
class TTMSFNCTableViewItem;
class TTMSFNCMarkupRender;
class TTMSFNCTableViewWidget;

KIVO_EVENT_TYPE(TTMSFNCTableViewItemEvent, TObject*, TTMSFNCTableViewItem*);
// Raised before a detail control is shown or hidden; a handler may set AAllow to false.
KIVO_EVENT_TYPE(TTMSFNCTableViewItemAllowEvent, TObject*, TTMSFNCTableViewItem*, bool&);

class TTMSFNCTableViewItem : public TCollectionItem {
    KIVO_CLASS(TTMSFNCTableViewItem, TCollectionItem)
public:
    explicit TTMSFNCTableViewItem(TCollection* ACollection = nullptr);
    ~TTMSFNCTableViewItem() override;

    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    // Shown below the row on request; not owned.
    TControl* DetailControl() const { return FDetailControl; }
    void SetDetailControl(TControl* AValue);
    const std::string& DataString() const { return FDataString; }
    void SetDataString(const std::string& AValue) { FDataString = AValue; }
    int64_t DataInteger() const { return FDataInteger; }
    void SetDataInteger(int64_t AValue) { FDataInteger = AValue; }
    // Not owned.
    TObject* DataObject() const { return FDataObject; }
    void SetDataObject(TObject* AValue) { FDataObject = AValue; }
    void* DataPointer() const { return FDataPointer; }
    void SetDataPointer(void* AValue) { FDataPointer = AValue; }

    std::string PlainText() const;
    TTMSFNCTableView* TableView() const;
    void Assign(TPersistent* ASource) override;
    std::string GetDisplayName() const override { return FText; }
    // Platform: the parsed mark-up, built when the row is first painted.
    const TTMSFNCMarkupRender& Render() const;

private:
    friend class TTMSFNCTableView;
    std::string FText;
    TControl* FDetailControl = nullptr;
    std::string FDataString;
    int64_t FDataInteger = 0;
    TObject* FDataObject = nullptr;
    void* FDataPointer = nullptr;
    mutable std::unique_ptr<TTMSFNCMarkupRender> FRender;
};

class TTMSFNCTableViewItems : public TCollection {
    KIVO_CLASS(TTMSFNCTableViewItems, TCollection)
public:
    explicit TTMSFNCTableViewItems(TTMSFNCTableView* ATableView = nullptr);
    TTMSFNCTableViewItem* Items(int AIndex) const { return static_cast<TTMSFNCTableViewItem*>(TCollection::Items(AIndex)); }
    TTMSFNCTableViewItem* Add() { return static_cast<TTMSFNCTableViewItem*>(TCollection::Add()); }
    // Removes every item and numbers the next items (their ID) from 0 again.
    void ClearAndResetID();
    TTMSFNCTableView* TableView() const { return FTableView; }

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TTMSFNCTableView* FTableView;
};

// The bar above or below the rows; its text is mark-up.
class TTMSFNCTableViewBar : public TPersistent {
    KIVO_CLASS(TTMSFNCTableViewBar, TPersistent)
public:
    explicit TTMSFNCTableViewBar(TTMSFNCTableView* ATableView = nullptr, bool AVisible = true)
        : FTableView(ATableView), FVisible(AVisible) {}
    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    int Height() const { return FHeight; }
    void SetHeight(int AValue);
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override;

private:
    TTMSFNCTableView* FTableView;
    std::string FText;
    bool FVisible;
    int FHeight = 32;
};

// The header; shown by default.
class TTMSFNCTableViewHeader : public TTMSFNCTableViewBar {
    KIVO_CLASS(TTMSFNCTableViewHeader, TTMSFNCTableViewBar)
public:
    explicit TTMSFNCTableViewHeader(TTMSFNCTableView* ATableView = nullptr) : TTMSFNCTableViewBar(ATableView, true) {}
};

// The footer: a bar below the rows, shown while Visible and its text is not empty.
class TTMSFNCTableViewFooter : public TTMSFNCTableViewBar {
    KIVO_CLASS(TTMSFNCTableViewFooter, TTMSFNCTableViewBar)
public:
    explicit TTMSFNCTableViewFooter(TTMSFNCTableView* ATableView = nullptr) : TTMSFNCTableViewBar(ATableView, true) {}
};

class TTMSFNCTableViewInteraction : public TPersistent {
    KIVO_CLASS(TTMSFNCTableViewInteraction, TPersistent)
public:
    explicit TTMSFNCTableViewInteraction(TTMSFNCTableView* ATableView = nullptr) : FTableView(ATableView) {}
    // A filter button in the header that opens a search line narrowing the rows.
    bool ShowFilterButton() const { return FShowFilterButton; }
    void SetShowFilterButton(bool AValue);
    // The pace of the detail's opening; details open at once, the value is kept for form texts.
    double AnimationFactor() const { return FAnimationFactor; }
    void SetAnimationFactor(double AValue) { FAnimationFactor = AValue; }
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override;

private:
    TTMSFNCTableView* FTableView;
    bool FShowFilterButton = false;
    double FAnimationFactor = 4;
};

class TTMSFNCTableView : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCTableView, TTMSFNCCustomControl)
public:
    explicit TTMSFNCTableView(TComponent* AOwner);
    ~TTMSFNCTableView() override;

    TTMSFNCTableViewItems* Items() const { return FItems.get(); }
    void SetItems(TTMSFNCTableViewItems* AValue) { FItems->Assign(AValue); }
    TTMSFNCTableViewHeader* Header() const { return FHeader.get(); }
    void SetHeader(TTMSFNCTableViewHeader* AValue) { FHeader->Assign(AValue); }
    TTMSFNCTableViewFooter* Footer() const { return FFooter.get(); }
    void SetFooter(TTMSFNCTableViewFooter* AValue) { FFooter->Assign(AValue); }
    TTMSFNCTableViewInteraction* Interaction() const { return FInteraction.get(); }
    void SetInteraction(TTMSFNCTableViewInteraction* AValue) { FInteraction->Assign(AValue); }
    bool VerticalScrollBarAlwaysVisible() const { return FVerticalScrollBarAlwaysVisible; }
    void SetVerticalScrollBarAlwaysVisible(bool AValue);

    TTMSFNCTableViewItem* AddItem(const std::string& AText = {});

    // -- selection and scrolling (in code: no events)
    int SelectedItemIndex() const { return FSelectedIndex; }
    TTMSFNCTableViewItem* SelectedItem() const;
    void SelectItem(int AIndex);
    // Scrolls as little as needed to show the item's row.
    void ScrollToItem(int AIndex);
    // The item's row in client coordinates; empty when the row is filtered out.
    TRect ItemRect(int AIndex) const;
    // The detail button at the right end of a row whose item has a detail control.
    TRect ItemDetailButtonRect(int AIndex) const;
    int ItemAt(int X, int Y) const;

    // -- detail controls
    // Shows the item's detail control (the selected item's when AIndex < 0), hiding the one open
    // before; raises OnBeforeItemHideDetailControl / OnBeforeItemShowDetailControl, either of which
    // may refuse. Returns whether the item's detail is open afterwards.
    bool ShowDetailControl(int AIndex = -1);
    // Returns whether no detail is open afterwards.
    bool HideDetailControl();
    // The item whose detail is open, or -1.
    int DetailItemIndex() const { return FDetailIndex; }
    // What the detail button of the row does: hides the row's open detail, or shows it.
    void ToggleDetailControl(int AIndex);

    // -- filter
    const std::string& FilterText() const { return FFilterText; }
    // Shows only the items whose plain text contains AText (case-insensitive); empty: all.
    void SetFilterText(const std::string& AText);
    bool IsItemVisible(int AIndex) const;
    int VisibleItemCount() const;

    // A mouse click on the item's row: selects it and raises OnItemClick.
    void ClickItem(int AIndex);

    TTMSFNCTableViewItemAllowEvent OnBeforeItemShowDetailControl;
    TTMSFNCTableViewItemAllowEvent OnBeforeItemHideDetailControl;
    TTMSFNCTableViewItemEvent OnItemClick;
    TTMSFNCTableViewItemEvent OnItemSelected;

    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    void UpdateControl() override;
    void AlignControls(TRect& ARect) override;
    void ControlInserted(TControl* AControl) override;

private:
    friend class TTMSFNCTableViewItem;
    friend class TTMSFNCTableViewItems;
    friend class TTMSFNCTableViewBar;
    friend class TTMSFNCTableViewInteraction;
    friend class TTMSFNCTableViewWidget;

    TTMSFNCTableViewWidget* View() const;
    void ItemsChanged();
    void ItemDestroying(TTMSFNCTableViewItem* AItem);
    void ItemChanged();
    void BarsChanged();
    // Visible rows (item indexes), rebuilt when items or the filter change.
    const std::vector<int>& Rows() const;
    int RowOf(int AIndex) const;
    int RowHeight() const;
    int DetailHeight() const;
    int RowTop(int ARow) const;
    int ContentHeight() const;
    // Places the open detail control over its area (or hides it).
    void PlaceDetail();
    void WatchDetailControl(TControl* AControl);
    void UserSelect(int AIndex);
    void ApplyFilterText(const std::string& AText);

    std::unique_ptr<TTMSFNCTableViewItems> FItems;
    std::unique_ptr<TTMSFNCTableViewHeader> FHeader;
    std::unique_ptr<TTMSFNCTableViewFooter> FFooter;
    std::unique_ptr<TTMSFNCTableViewInteraction> FInteraction;
    bool FVerticalScrollBarAlwaysVisible = false;
    int FSelectedIndex = -1;
    int FDetailIndex = -1;
    TControl* FOpenDetail = nullptr;
    std::string FFilterText;
    mutable std::vector<int> FRows;
    mutable bool FRowsValid = false;
};
