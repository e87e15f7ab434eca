/*
 * Keeps trees of menu items, turns shortcuts into text and back, and shows a popup as a Qt menu.
 * An item holds raw pointers to its sub-items and frees them when it is destroyed, each one first
 * leaving its parent's list. Popup raises OnPopup, copies the visible items into a new QMenu and
 * returns; a chosen entry is dispatched back to its item's Click. IsShortCut reaches the same
 * Click from a key, without a QMenu. Later changes to the items show at the next Popup, not in the
 * menu already on screen.
 */
#include "vcl/Menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <algorithm>

#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/QtBridge.h"

// [SECTION] Shortcuts

const TTypeInfo* ShortCutTypeInfo() {
    static const TTypeInfo* info = [] {
        // A renamed copy of the 32-bit integer's type information, built once and never freed, so
        // the pointer can be kept for the life of the program.
        auto* t = new TTypeInfo(*TypeInfoOf(static_cast<int32_t*>(nullptr)));
        t->Name = "TShortCut";
        return t;
    }();
    return info;
}

// The key keeps its low byte and unknown shift bits are dropped, so the two parts cannot overlap:
// 'S' (0x53) with scCtrl gives 0x4053.
TShortCut ShortCut(int AKey, int AShiftBits) { return (AKey & 0xFF) | (AShiftBits & (scShift | scCtrl | scAlt)); }

namespace {
struct TKeyName {
    int Key;
    const char* Name;
};
// These names serve both directions: changing one also changes what TextToShortCut accepts.
constexpr TKeyName KeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},   {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},   {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"},     {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

// Digits and letters have key codes equal to their ASCII characters; the 24 function keys run on
// from VK_F1, so 0x7B gives "F12". A code without a name gives an empty string, which callers test
// for.
std::string KeyName(int AKey) {
    if ((AKey >= '0' && AKey <= '9') || (AKey >= 'A' && AKey <= 'Z')) return std::string(1, static_cast<char>(AKey));
    if (AKey >= VK_F1 && AKey < VK_F1 + 24) return "F" + std::to_string(AKey - VK_F1 + 1);
    for (const auto& k : KeyNames)
        if (k.Key == AKey) return k.Name;
    return {};
}
}  // namespace

std::string ShortCutToText(TShortCut AShortCut) {
    const std::string key = KeyName(AShortCut & 0xFF);
    // A key without a name makes the whole text empty, even with shift bits set, so a bare "Ctrl+"
    // is never produced.
    if (key.empty()) return {};
    std::string text;
    if (AShortCut & scShift) text += "Shift+";
    if (AShortCut & scCtrl) text += "Ctrl+";
    if (AShortCut & scAlt) text += "Alt+";
    return text + key;
}

TShortCut TextToShortCut(std::string_view AText) {
    int shift = 0;
    std::string rest(AText);
    // Passes repeat until one strips no prefix, so the modifiers may come in any order:
    // "Alt+Shift+F1" loses "Alt+" in the first pass and "Shift+" in the second.
    for (;;) {
        bool found = false;
        for (auto [prefix, bit] : {std::pair{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}}) {
            const size_t n = std::char_traits<char>::length(prefix);
            // Something must follow the prefix; "Ctrl+" alone stays whole, matches no key name and
            // ends as scNone.
            if (rest.size() > n && SameText(rest.substr(0, n), prefix)) {
                shift |= bit;
                rest = rest.substr(n);
                found = true;
            }
        }
        if (!found) break;
    }
    // Searching through KeyName itself keeps this the exact reverse of ShortCutToText, with no
    // second table to maintain.
    for (int key = 1; key < 256; ++key)
        if (const std::string name = KeyName(key); !name.empty() && SameText(name, rest)) return ShortCut(key, shift);
    return scNone;
}

// [SECTION] TMenuItem

KIVO_BEGIN_CLASS(TMenuItem, "Vcl.Menus")
    KIVO_PROP(Action);
    // The defaults here repeat the initial values of the fields in the class; change both
    // together.
    KIVO_PROP(AutoCheck).Default(false);
    KIVO_PROP(Caption);
    KIVO_PROP(Checked).Default(false);
    KIVO_PROP(Enabled).Default(true);
    KIVO_PROP(GroupIndex).Default(0);
    KIVO_PROP(Hint);
    KIVO_PROP(ImageIndex).Default(-1);
    KIVO_PROP(RadioItem).Default(false);
    KIVO_PROP(ShortCut).Default(0).Type(ShortCutTypeInfo());
    KIVO_PROP(Visible).Default(true);
    KIVO_PROP_FIELD(OnClick);
KIVO_END_CLASS

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    // Leaving the parent first keeps a dangling pointer out of its list. Clear also relies on it:
    // its loop ends because each deleted item takes itself out of FItems.
    if (FParent) FParent->Remove(this);
    Clear();
}

TMenuItem* TMenuItem::Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) throw EMenuError(Format("Menu index out of range (%d)", AIndex));
    return FItems[static_cast<size_t>(AIndex)];
}

void TMenuItem::Add(TMenuItem* AItem) { Insert(Count(), AItem); }

// A null item is ignored, and an item that has a parent must be removed from it first. The index
// is clamped: with 3 items, 10 appends and -1 inserts at the front.
void TMenuItem::Insert(int AIndex, TMenuItem* AItem) {
    if (!AItem) return;
    if (AItem->FParent) throw EMenuError("Menu inserted twice");
    // Refuses this item and its ancestors, since a cycle would make the walk in GetParentMenu
    // endless.
    for (const TMenuItem* p = this; p; p = p->FParent)
        if (p == AItem) throw EMenuError("Menu inserted into itself");
    AIndex = std::clamp(AIndex, 0, Count());
    FItems.insert(FItems.begin() + AIndex, AItem);
    AItem->FParent = this;
}

void TMenuItem::Remove(TMenuItem* AItem) {
    auto it = std::find(FItems.begin(), FItems.end(), AItem);
    if (it == FItems.end()) return;
    FItems.erase(it);
    AItem->FParent = nullptr;
}

void TMenuItem::Delete(int AIndex) { Remove(Items(AIndex)); }

void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();  // each removes itself
}

int TMenuItem::IndexOf(const TMenuItem* AItem) const {
    auto it = std::find(FItems.begin(), FItems.end(), AItem);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// FMenu is set on the root alone, so a tree not attached to a menu gives null.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* item = this;
    while (item->FParent) item = item->FParent;
    return item->FMenu;
}

// Looks at direct sub-items only and returns the first match, ignoring case: "file" finds "&File".
TMenuItem* TMenuItem::Find(std::string_view ACaption) const {
    auto plain = [](std::string s) {
        std::erase(s, '&');
        return s;
    };
    for (TMenuItem* item : FItems)
        if (SameText(plain(item->FCaption), plain(std::string(ACaption)))) return item;
    return nullptr;
}

void TMenuItem::SetAction(TBasicAction* AValue) {
    TBasicAction::Link(this, FAction, AValue, [this] { ActionChanged(); });
}

// Overwrites the item's own values with the action's. An action that is not a TCustomAction leaves
// the item as it is.
void TMenuItem::ActionChanged() {
    auto* a = dynamic_cast<TCustomAction*>(FAction);
    if (!a) return;
    FCaption = a->Caption();
    FEnabled = a->Enabled();
    FVisible = a->Visible();
    FChecked = a->Checked();
    FHint = a->Hint();
    FShortCut = a->ShortCut();
}

void TMenuItem::Click() {
    if (!FEnabled) return;
    // Toggled before the handler runs, so OnClick already sees the new state.
    if (FAutoCheck) FChecked = !FChecked;
    if (!OnClick && FAction) {
        FAction->Execute();
        return;
    }
    OnClick(this);
}

// A top-level item names the menu as its parent instead of the hidden root; SetParentComponent
// maps the menu back to that root.
TComponent* TMenuItem::GetParentComponent() const {
    if (FParent && FParent->FMenu) return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent* AParent) {
    if (FParent) FParent->Remove(this);
    if (auto* menu = dynamic_cast<TMenu*>(AParent))
        menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(AParent))
        item->Add(this);
}

void TMenuItem::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) {
    for (TMenuItem* item : FItems)
        if (item->Owner() == ARoot) AProc(item);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation AOperation) {
    TComponent::Notification(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == FAction) FAction = nullptr;
}

// [SECTION] TMenu and TPopupMenu

KIVO_IMPLEMENT_CLASS(TMenu, "Vcl.Menus")

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() { delete FItems; }

bool TMenu::IsShortCut(TShortCut AShortCut) {
    // Items without a shortcut hold scNone, so searching for it would click the first of them.
    if (AShortCut == scNone) return false;
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* AItem) -> TMenuItem* {
        for (int i = 0; i < AItem->Count(); ++i) {
            TMenuItem* item = AItem->Items(i);
            if (item->ShortCut() == AShortCut && item->Enabled() && item->Visible()) return item;
            if (TMenuItem* found = find(item)) return found;
        }
        return nullptr;
    };
    TMenuItem* item = find(FItems);
    if (!item) return false;
    item->Click();
    return true;
}

void TMenu::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) {
    FItems->GetChildren(AProc, ARoot);
}

KIVO_BEGIN_CLASS(TPopupMenu, "Vcl.Menus")
    KIVO_PROP(Alignment).Default(paLeft);
    KIVO_PROP(AutoPopup).Default(true);
    KIVO_PROP_FIELD(OnClose);
    KIVO_PROP_FIELD(OnPopup);
KIVO_END_CLASS

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() {
    // The aboutToHide handler uses this object, so it is cut off before FMenu is destroyed with
    // the other members.
    if (FMenu) QObject::disconnect(FMenu.get(), nullptr, nullptr, nullptr);
}

void TPopupMenu::SetPopupComponent(TComponent* AValue) {
    if (FPopupComponent == AValue) return;
    if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = AValue;
    // Asks to be told when the component is freed, so that Notification can clear the pointer.
    if (FPopupComponent) FPopupComponent->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation AOperation) {
    TMenu::Notification(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

namespace {
// Hidden items get no entry, so positions in the QMenu can differ from item indexes: with the
// second of four items hidden, the last is entry 2 but item 3. An item with sub-items becomes a
// submenu and gets no click connection.
void FillMenu(QMenu* AMenu, TMenuItem* AItem, TPopupMenu* AOwner) {
    for (int i = 0; i < AItem->Count(); ++i) {
        TMenuItem* item = AItem->Items(i);
        if (!item->Visible()) continue;
        if (item->IsLine()) {
            AMenu->addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            QMenu* sub = AMenu->addMenu(QStr(item->Caption()));
            sub->setEnabled(item->Enabled());
            FillMenu(sub, item, AOwner);
            continue;
        }
        QAction* action = AMenu->addAction(QStr(item->Caption()));
        action->setEnabled(item->Enabled());
        // Must come before setChecked, which Qt ignores on an action that is not checkable.
        action->setCheckable(item->Checked() || item->AutoCheck());
        action->setChecked(item->Checked());
        action->setToolTip(QStr(item->Hint()));
        if (item->ShortCut() != scNone) {
            // Shown beside the caption; the key itself is handled by the form, not by the menu.
            action->setShortcut(QKeySequence(QStr(ShortCutToText(item->ShortCut()))));
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        // The item may be freed while the menu is open, so the handler holds a weak reference and
        // looks it up at the moment of the click.
        TWeakRef<TMenuItem> ref(item);
        QObject::connect(action, &QAction::triggered, AMenu, [ref, AOwner] {
            SafeDispatch(AOwner, [ref] {
                if (TMenuItem* live = ref.Get()) live->Click();
            });
        });
    }
}
}  // namespace

void TPopupMenu::Popup(int X, int Y) {
    FPopupPoint = {X, Y};
    // Must run before FillMenu, which copies the items as the handler leaves them.
    OnPopup(this);
    FMenu = std::make_unique<QMenu>();
    FillMenu(FMenu.get(), Items(), this);
    QObject::connect(FMenu.get(), &QMenu::aboutToHide, FMenu.get(), [this] { SafeDispatch(this, [this] { OnClose(this); }); });
    FMenu->popup(QPoint(X, Y));
}

bool TPopupMenu::Showing() const { return FMenu && FMenu->isVisible(); }

std::vector<std::string> TPopupMenu::ShownCaptions() const {
    std::vector<std::string> captions;
    if (!Showing()) return captions;
    for (QAction* a : FMenu->actions()) captions.push_back(a->isSeparator() ? "-" : StdStr(a->text()));
    return captions;
}

// AIndex counts the entries as ShownCaptions lists them, separators included. The menu is hidden
// before the action is triggered; a disabled entry or a separator just closes it.
void TPopupMenu::ChooseShown(int AIndex) {
    if (!Showing()) throw EMenuError("The menu is not shown");
    const auto actions = FMenu->actions();
    if (AIndex < 0 || AIndex >= actions.size()) throw EMenuError(Format("Menu index out of range (%d)", AIndex));
    QAction* a = actions[AIndex];
    FMenu->hide();
    if (a->isEnabled() && !a->isSeparator()) a->trigger();
}

void TPopupMenu::CloseMenu() {
    if (FMenu) FMenu->hide();
}
