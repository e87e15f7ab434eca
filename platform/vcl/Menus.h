// Menus: TMenuItem trees under a TMenu; TPopupMenu shows them at a point. Shortcuts in the classic
// number form: a virtual-key code plus scShift, scCtrl and scAlt (Alt+F1 is 32880).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/Types.h"

class QMenu;
class TMenu;
class TBasicAction;

using TShortCut = int;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
// Type information of ShortCut properties (an integer).
const TTypeInfo* ShortCutTypeInfo();

// Virtual-key codes used with shortcuts.
constexpr int VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
              VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
              VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70;

KIVO_EXCEPTION(EMenuError, Exception);
TShortCut ShortCut(int AKey, int AShiftBits);  // ShortCut(VK_F1, scAlt) == 32880
// "Alt+F1", "Ctrl+S", "Shift+Ctrl+Del"; "" for scNone.
std::string ShortCutToText(TShortCut AShortCut);
// The reverse of ShortCutToText, case-insensitive; scNone for text it does not understand.
TShortCut TextToShortCut(std::string_view AText);

// One entry of a menu; its sub-items are its children (freed with it).
class TMenuItem : public TComponent {
    KIVO_CLASS(TMenuItem, TComponent)
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int AIndex) const;
    void Add(TMenuItem* AItem);
    void Insert(int AIndex, TMenuItem* AItem);
    void Remove(TMenuItem* AItem);
    void Delete(int AIndex);  // removes without freeing, like the classic Delete
    void Clear();             // frees every sub-item
    int IndexOf(const TMenuItem* AItem) const;
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
    TMenu* GetParentMenu() const;
    TMenuItem* Find(std::string_view ACaption) const;  // by caption, ignoring "&"

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& AValue) { FCaption = AValue; }
    bool IsLine() const { return FCaption == "-"; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool AValue) { FChecked = AValue; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue) { FEnabled = AValue; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue) { FVisible = AValue; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& AValue) { FHint = AValue; }
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut AValue) { FShortCut = AValue; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AValue) { FImageIndex = AValue; }
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool AValue) { FAutoCheck = AValue; }
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool AValue) { FRadioItem = AValue; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int AValue) { FGroupIndex = AValue; }
    TBasicAction* Action() const { return FAction; }
    void SetAction(TBasicAction* AValue);

    // AutoCheck toggles Checked; then OnClick, or the action when OnClick is not set.
    virtual void Click();
    TNotifyEvent OnClick;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* AParent) override;
    void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
    friend class TMenu;
    void ActionChanged();
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;  // set on a menu's root item
    std::string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    std::string FHint;
    TShortCut FShortCut = scNone;
    int FImageIndex = -1;
    bool FAutoCheck = false;
    bool FRadioItem = false;
    int FGroupIndex = 0;
    TBasicAction* FAction = nullptr;
};

// A tree of menu items under an unnamed root item.
class TMenu : public TComponent {
    KIVO_CLASS(TMenu, TComponent)
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    TMenuItem* Items() const { return FItems; }
    // The item (at any depth) whose ShortCut matches; clicks it and answers true.
    bool IsShortCut(TShortCut AShortCut);
    void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) override;

private:
    TMenuItem* FItems;
};

KIVO_ENUM(TPopupAlignment, paLeft, paRight, paCenter)

// A menu shown at a screen point, usually by a right click on the control that names it.
class TPopupMenu : public TMenu {
    KIVO_CLASS(TPopupMenu, TMenu)
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    // Raises OnPopup (handlers may change the items), then shows the visible items at X,Y
    // (screen coordinates) and returns; a chosen item's Click runs from the message loop.
    virtual void Popup(int X, int Y);
    // The control that was clicked to open the menu (cleared when that component goes).
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* AValue);
    TPoint PopupPoint() const { return FPopupPoint; }
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool AValue) { FAutoPopup = AValue; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment AValue) { FAlignment = AValue; }
    TNotifyEvent OnPopup;
    TNotifyEvent OnClose;

    // The menu on screen, for automation and tests: its entries' captions (separators as "-") and
    // choosing one of them as a user would.
    bool Showing() const;
    std::vector<std::string> ShownCaptions() const;
    void ChooseShown(int AIndex);
    void CloseMenu();

    void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
    std::unique_ptr<QMenu> FMenu;
    TComponent* FPopupComponent = nullptr;
    TPoint FPopupPoint;
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = paLeft;
};
