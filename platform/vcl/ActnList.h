// Actions: a command with a caption, a shortcut and an OnExecute handler, kept in an action list
// and followed by the controls and menu items that name it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Classes.h"
#include "vcl/Menus.h"

class TCustomActionList;

// Base of actions: executes and tells its clients when it changes.
class TBasicAction : public TComponent {
    KIVO_CLASS(TBasicAction, TComponent)
public:
    explicit TBasicAction(TComponent* AOwner);
    ~TBasicAction() override;

    // Raises OnExecute; false when nothing handled the action.
    virtual bool Execute();
    // Raises OnUpdate; false when it is not set.
    virtual bool Update();
    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

    // A client follows the action's properties: AOnChange runs after each change.
    void RegisterChanges(TComponent* AClient, std::function<void()> AOnChange);
    void UnRegisterChanges(TComponent* AClient);
    // Points AClient's action field at ANew: unlinks the old action, links the new one (free
    // notification and change callback) and runs AOnChange once. Controls and menu items share it.
    static void Link(TComponent* AClient, TBasicAction*& AField, TBasicAction* ANew, const std::function<void()>& AOnChange);
    int ClientCount() const { return static_cast<int>(FClients.size()); }
    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    void Change();

private:
    std::vector<std::pair<TComponent*, std::function<void()>>> FClients;
};

// An action that belongs to an action list (its parent in form texts).
class TContainedAction : public TBasicAction {
    KIVO_CLASS(TContainedAction, TBasicAction)
public:
    explicit TContainedAction(TComponent* AOwner);
    ~TContainedAction() override;

    TCustomActionList* ActionList() const { return FActionList; }
    void SetActionList(TCustomActionList* AValue);
    const std::string& Category() const { return FCategory; }
    void SetCategory(const std::string& AValue) { FCategory = AValue; }
    int Index() const;

    bool Execute() override;  // the list's OnExecute may handle it first
    bool HasParent() const override { return FActionList != nullptr; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* AParent) override;

private:
    friend class TCustomActionList;
    TCustomActionList* FActionList = nullptr;
    std::string FCategory;
};

// An action with the properties that clients show.
class TCustomAction : public TContainedAction {
    KIVO_CLASS(TCustomAction, TContainedAction)
public:
    explicit TCustomAction(TComponent* AOwner);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& AValue);
    bool Checked() const { return FChecked; }
    void SetChecked(bool AValue);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& AValue);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut AValue);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AValue);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool AValue) { FAutoCheck = AValue; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int AValue) { FGroupIndex = AValue; }

    // Nothing happens while disabled; AutoCheck toggles Checked first.
    bool Execute() override;

private:
    std::string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    std::string FHint;
    TShortCut FShortCut = scNone;
    int FImageIndex = -1;
    bool FAutoCheck = false;
    int FGroupIndex = 0;
};

class TAction : public TCustomAction {
    KIVO_CLASS(TAction, TCustomAction)
public:
    explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

class TPopupMenu;

// An action for controls that can drop a menu down.
class TControlAction : public TCustomAction {
    KIVO_CLASS(TControlAction, TCustomAction)
public:
    explicit TControlAction(TComponent* AOwner) : TCustomAction(AOwner) {}
    TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* AValue);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* AValue);
    bool EnableDropdown() const { return FEnableDropdown; }
    void SetEnableDropdown(bool AValue) { FEnableDropdown = AValue; }
    void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
    TPopupMenu* FDropdownMenu = nullptr;
    TPopupMenu* FPopupMenu = nullptr;
    bool FEnableDropdown = false;
};

KIVO_EVENT_TYPE(TActionEvent, TBasicAction*, bool&);

// The actions of a form or frame, in order.
class TCustomActionList : public TComponent {
    KIVO_CLASS(TCustomActionList, TComponent)
public:
    explicit TCustomActionList(TComponent* AOwner);
    ~TCustomActionList() override;

    int ActionCount() const { return static_cast<int>(FActions.size()); }
    TContainedAction* Actions(int AIndex) const;
    void AddAction(TContainedAction* AAction);
    void RemoveAction(TContainedAction* AAction);
    int IndexOf(const TContainedAction* AAction) const;
    // Executes the enabled action with this shortcut; true when one did.
    bool IsShortCut(TShortCut AShortCut);

    // Runs before an action's own OnExecute; setting Handled stops it there.
    TActionEvent OnExecute;
    TActionEvent OnUpdate;
    void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) override;

private:
    std::vector<TContainedAction*> FActions;
};

class TActionList : public TCustomActionList {
    KIVO_CLASS(TActionList, TCustomActionList)
public:
    explicit TActionList(TComponent* AOwner) : TCustomActionList(AOwner) {}
};
