// The pack's list box: items (text, data) in a scrolling list, with an optional header row above
// them. Changes to the items show at once, or once at EndUpdate inside an update bracket (the
// painting waits for it).
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "fnc/TMSFNCCustomControl.h"
#include "fnc/TMSFNCGraphicsTypes.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class TTMSFNCListBox;

class TTMSFNCListBoxItem : public TCollectionItem {
    KIVO_CLASS(TTMSFNCListBoxItem, TCollectionItem)
public:
    explicit TTMSFNCListBoxItem(TCollection* ACollection = nullptr) : TCollectionItem(ACollection) {}
    ~TTMSFNCListBoxItem() override;
    void Assign(TPersistent* ASource) override;

    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    // Shown with a tick box in a checked list box.
    bool Checked() const { return FChecked; }
    void SetChecked(bool AValue);
    const std::string& DataString() const { return FDataString; }
    void SetDataString(const std::string& AValue) { FDataString = AValue; }
    int64_t DataInteger() const { return FDataInteger; }
    void SetDataInteger(int64_t AValue) { FDataInteger = AValue; }
    // Not owned.
    TObject* DataObject() const { return FDataObject; }
    void SetDataObject(TObject* AValue) { FDataObject = AValue; }
    std::string GetDisplayName() const override { return FText; }

private:
    TTMSFNCListBox* ListBox() const;
    void Edited();  // text or tick changed
    std::string FText;
    bool FChecked = false;
    std::string FDataString;
    int64_t FDataInteger = 0;
    TObject* FDataObject = nullptr;
};

class TTMSFNCListBoxItems : public TOwnedCollection<TTMSFNCListBoxItem> {
    KIVO_CLASS(TTMSFNCListBoxItems, TCollection)
public:
    explicit TTMSFNCListBoxItems(TTMSFNCListBox* AListBox = nullptr);
    // Moves the item at AFrom to AIndex (0 is the top).
    void Move(int AFrom, int ATo) { Items(AFrom)->SetIndex(ATo); }
    TTMSFNCListBox* ListBox() const { return FListBox; }

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TTMSFNCListBox* FListBox;
};

// The text row above the items.
class TTMSFNCListBoxHeader : public TPersistent {
    KIVO_CLASS(TTMSFNCListBoxHeader, TPersistent)
public:
    explicit TTMSFNCListBoxHeader(TTMSFNCListBox* AListBox = nullptr);
    void Assign(TPersistent* ASource) override;
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    int Height() const { return FHeight; }
    void SetHeight(int AValue);
    TTMSFNCGraphicsFill* Fill() const { return FFill.get(); }
    void SetFill(TTMSFNCGraphicsFill* AValue) { FFill->Assign(AValue); }

private:
    void Changed();
    TTMSFNCListBox* FListBox;
    bool FVisible = false;
    std::string FText;
    int FHeight = 25;
    std::unique_ptr<TTMSFNCGraphicsFill> FFill;
};

class TTMSFNCListBox : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCListBox, TTMSFNCCustomControl)
public:
    explicit TTMSFNCListBox(TComponent* AOwner);
    ~TTMSFNCListBox() override;

    TTMSFNCListBoxItems* Items() const { return FItems.get(); }
    void SetItems(TTMSFNCListBoxItems* AValue) { FItems->Assign(AValue); }
    TTMSFNCListBoxHeader* Header() const { return FHeader.get(); }
    void SetHeader(TTMSFNCListBoxHeader* AValue) { FHeader->Assign(AValue); }
    // The selected item's index, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int AValue);
    TTMSFNCListBoxItem* SelectedItem() const;
    // The texts shown, top first (what the user sees; for tests and tools).
    std::vector<std::string> DisplayedTexts() const;

    // The user selected another item.
    TNotifyEvent OnItemSelected;

    void Loaded() override;
    bool IsAppearanceProperty(std::string_view APropName) const override;

    // Called by the items and the header.
    void ItemsChanged(TTMSFNCListBoxItem* AItem);
    void ItemEdited(const TTMSFNCListBoxItem* AItem);
    void ItemGone(const TTMSFNCListBoxItem* AItem);
    void HeaderChanged();

protected:
    void UpdateControl() override;
    void BoundsChanged(bool ASized) override;
    virtual bool ShowsChecks() const { return false; }
    virtual void ItemCheckChanged(TTMSFNCListBoxItem* AItem) { (void)AItem; }
    QListWidget* List() const { return FList; }

private:
    void SyncItems();
    bool SyncNewItems();
    void SyncItem(int AIndex);
    QListWidgetItem* MakeRow(const TTMSFNCListBoxItem* AItem) const;
    void LayOut();
    std::unique_ptr<TTMSFNCListBoxItems> FItems;
    std::unique_ptr<TTMSFNCListBoxHeader> FHeader;
    QLabel* FHeaderLabel;
    QListWidget* FList;
    bool FSyncing = false;
    // What the rows show, so that new items at the top or the bottom get rows of their own without
    // the others being made again: the item of each row, top first; the shown items edited since
    // their row was written; and whether every shown item still exists.
    std::vector<const TTMSFNCListBoxItem*> FShown;
    std::unordered_set<const TTMSFNCListBoxItem*> FShownSet;
    std::unordered_set<const TTMSFNCListBoxItem*> FStale;
    bool FShownValid = false;
};
