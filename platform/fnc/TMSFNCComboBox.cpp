/*
 * Shows a string list in a QComboBox. The list is the source of the items: a change to it refills
 * the combo box through ItemsChanged, which keeps the choice and the typed text where it can.
 * FSyncing marks the changes made by code, so that the Qt signals they cause do not raise
 * OnChange. An index read while loading waits in FLoadedIndex until Loaded.
 */
#include "fnc/TMSFNCComboBox.h"

#include <QComboBox>
#include <QLineEdit>

#include "vcl/QtBridge.h"

KIVO_BEGIN_CLASS(TTMSFNCComboBox, "VCL.TMSFNCComboBox")
    c.Default("TabStop", true);
    KIVO_PROP(ItemIndex).Default(-1);
    KIVO_PROP(Items);
    KIVO_PROP(Style).Default(csDropDown);
    // Without an edit field the text is that of the chosen item.
    KIVO_PROP(Text).StoredIf<TTMSFNCComboBox>([](const TTMSFNCComboBox& o) { return o.Style() == csDropDown; });
    KIVO_PROP_FIELD(OnChange);
KIVO_END_CLASS

TTMSFNCComboBox::TTMSFNCComboBox(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner, new QComboBox), FItems(std::make_unique<TStringList>()) {
    FControlStyle.Exclude(csSetCaption);
    Combo()->setEditable(true);
    // Typed text must not become an item of the combo box, which would then differ from FItems.
    Combo()->setInsertPolicy(QComboBox::NoInsert);
    FItems->OnChange.Bind([this](TObject*) { ItemsChanged(); });
    QObject::connect(Combo(), &QComboBox::currentIndexChanged, Widget(), [this](int) {
        if (!FSyncing) Dispatch([this] { OnChange(this); });
    });
    QObject::connect(Combo(), &QComboBox::editTextChanged, Widget(), [this](const QString&) {
        // Qt clears the modified flag when text is set by code or by choosing an item, so a choice
        // is reported once, by the index signal above.
        if (!FSyncing && FStyle == csDropDown && Combo()->lineEdit() && Combo()->lineEdit()->isModified())
            Dispatch([this] { OnChange(this); });
    });
    SetTabStop(true);
    SetBounds(0, 0, 145, 24);
}

// The handler refers to this object, so it is removed before the members are destroyed.
TTMSFNCComboBox::~TTMSFNCComboBox() { FItems->OnChange.Clear(); }

QComboBox* TTMSFNCComboBox::Combo() const { return static_cast<QComboBox*>(Widget()); }

void TTMSFNCComboBox::ItemsChanged() {
    // Both are read before clear, which wipes the choice and the edit field.
    const std::string text = Text();
    const int index = ItemIndex();
    FSyncing = true;
    Combo()->clear();
    for (int i = 0; i < FItems->Count(); ++i) Combo()->addItem(QStr(FItems->Get(i)));
    // An index beyond a shortened list means no choice: with index 4 and three items left it
    // becomes -1.
    Combo()->setCurrentIndex(index < FItems->Count() ? index : -1);
    if (FStyle == csDropDown) Combo()->setEditText(QStr(text));
    FSyncing = false;
}

void TTMSFNCComboBox::SetStyle(TTMSFNCComboBoxStyle AValue) {
    if (FStyle == AValue) return;
    FStyle = AValue;
    FSyncing = true;
    Combo()->setEditable(AValue == csDropDown);
    if (AValue == csDropDown) Combo()->setInsertPolicy(QComboBox::NoInsert);
    FSyncing = false;
}

int TTMSFNCComboBox::ItemIndex() const { return IsLoading() ? FLoadedIndex : Combo()->currentIndex(); }

void TTMSFNCComboBox::SetItemIndex(int AValue) {
    if (IsLoading()) {
        FLoadedIndex = AValue;  // the items may not be read yet
        return;
    }
    if (AValue < -1 || AValue >= FItems->Count()) throw EListError(Format("List index out of bounds (%d)", AValue));
    FSyncing = true;
    Combo()->setCurrentIndex(AValue);
    FSyncing = false;
}

std::string TTMSFNCComboBox::Text() const {
    if (FStyle == csDropDownList) return Combo()->currentIndex() >= 0 ? StdStr(Combo()->currentText()) : std::string();
    return StdStr(Combo()->currentText());
}

void TTMSFNCComboBox::SetText(const std::string& AValue) {
    FSyncing = true;
    if (FStyle == csDropDown) {
        Combo()->setEditText(QStr(AValue));
    } else {
        // Without an edit field only an item's text can be shown: it chooses that item.
        Combo()->setCurrentIndex(FItems->IndexOf(AValue));
    }
    FSyncing = false;
}

void TTMSFNCComboBox::Loaded() {
    TTMSFNCCustomControl::Loaded();
    // An index of -1 or one outside the list is skipped, which leaves the text that was read in
    // place.
    if (FLoadedIndex >= 0 && FLoadedIndex < FItems->Count()) {
        FSyncing = true;
        Combo()->setCurrentIndex(FLoadedIndex);
        FSyncing = false;
    }
    FLoadedIndex = -1;
}
