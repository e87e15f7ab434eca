// The pack's checked list box: a list box whose items carry a tick box (the item's Checked).
#pragma once

#include "fnc/TMSFNCListBox.h"

KIVO_EVENT_TYPE(TTMSFNCListBoxItemEvent, TObject*, TTMSFNCListBoxItem*);

class TTMSFNCCheckedListBox : public TTMSFNCListBox {
    KIVO_CLASS(TTMSFNCCheckedListBox, TTMSFNCListBox)
public:
    explicit TTMSFNCCheckedListBox(TComponent* AOwner) : TTMSFNCListBox(AOwner) {}

    // The user ticked or cleared an item's box.
    TTMSFNCListBoxItemEvent OnItemCheckChanged;
    int CheckedCount() const;

protected:
    bool ShowsChecks() const override { return true; }
    void ItemCheckChanged(TTMSFNCListBoxItem* AItem) override { OnItemCheckChanged(this, AItem); }
};
