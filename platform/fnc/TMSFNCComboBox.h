// The pack's combo box: a list of strings (Items) to choose from, with an edit field (csDropDown)
// or without (csDropDownList, where only the items can be chosen). OnChange follows the user's
// choice or typing; setting ItemIndex or Text in code does not raise it.
#pragma once

#include <memory>

#include "fnc/TMSFNCCustomControl.h"
#include "rtl/StringList.h"

class QComboBox;

KIVO_ENUM(TTMSFNCComboBoxStyle, csDropDown, csDropDownList)

class TTMSFNCComboBox : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCComboBox, TTMSFNCCustomControl)
public:
    explicit TTMSFNCComboBox(TComponent* AOwner);
    ~TTMSFNCComboBox() override;

    TStringList* Items() const { return FItems.get(); }
    void SetItems(TStringList* AValue) { FItems->Assign(AValue); }
    TTMSFNCComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TTMSFNCComboBoxStyle AValue);
    // -1 when nothing is chosen.
    int ItemIndex() const;
    void SetItemIndex(int AValue);
    std::string Text() const override;
    void SetText(const std::string& AValue) override;

    TNotifyEvent OnChange;

    void Loaded() override;

private:
    QComboBox* Combo() const;
    void ItemsChanged();
    std::unique_ptr<TStringList> FItems;
    TTMSFNCComboBoxStyle FStyle = csDropDown;
    int FLoadedIndex = -1;
    bool FSyncing = false;
};
