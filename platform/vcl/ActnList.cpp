/*
 * Implements commands that run a handler and push their property changes to the clients that
 * follow them. Execution passes down the class chain: the enabled check and automatic toggle come
 * first, then the owning list's handler, then the action's own handler. Property setters end in a
 * shared change notification that calls each registered client. Membership is held on both sides,
 * as a pointer in the action and an entry in the list, so adding, removing and either destructor
 * must keep the two in step.
 */
#include "vcl/ActnList.h"

#include <algorithm>

// [SECTION] TBasicAction

KIVO_BEGIN_CLASS(TBasicAction, "System.Classes")
    KIVO_PROP_FIELD(OnExecute);
    KIVO_PROP_FIELD(OnUpdate);
KIVO_END_CLASS

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() = default;

bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

void TBasicAction::RegisterChanges(TComponent* AClient, std::function<void()> AOnChange) {
    // Dropping an earlier registration first keeps one callback per client, so registering twice
    // replaces the callback instead of running both.
    UnRegisterChanges(AClient);
    FClients.emplace_back(AClient, std::move(AOnChange));
    // Asks to be told when the client is destroyed; Notification then removes its entry, so Change
    // does not call back into a freed client.
    FreeNotification(AClient);
}

void TBasicAction::UnRegisterChanges(TComponent* AClient) {
    std::erase_if(FClients, [&](const auto& c) { return c.first == AClient; });
}

void TBasicAction::Notification(TComponent* AComponent, TOperation AOperation) {
    TComponent::Notification(AComponent, AOperation);
    if (AOperation == opRemove) UnRegisterChanges(AComponent);
}

void TBasicAction::Change() {
    const auto clients = FClients;  // a client may unregister while it follows
    for (const auto& c : clients) c.second();
}

// [SECTION] TContainedAction

KIVO_BEGIN_CLASS(TContainedAction, "System.Actions")
    KIVO_PROP(Category);
KIVO_END_CLASS

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}

TContainedAction::~TContainedAction() {
    // Takes the action out of the list's raw pointer vector, which would otherwise keep a dangling
    // entry.
    if (FActionList) FActionList->RemoveAction(this);
}

void TContainedAction::SetActionList(TCustomActionList* AValue) {
    if (FActionList == AValue) return;
    if (FActionList) FActionList->RemoveAction(this);
    if (AValue) AValue->AddAction(this);
}

int TContainedAction::Index() const { return FActionList ? FActionList->IndexOf(this) : -1; }

bool TContainedAction::Execute() {
    // The list's handler sees the action first. Leaving handled false lets the action's own
    // OnExecute run as well.
    if (FActionList && FActionList->OnExecute) {
        bool handled = false;
        FActionList->OnExecute(this, handled);
        if (handled) return true;
    }
    return TBasicAction::Execute();
}

TComponent* TContainedAction::GetParentComponent() const { return FActionList; }

void TContainedAction::SetParentComponent(TComponent* AParent) {
    // A parent that is not an action list is ignored and the current membership stays.
    if (auto* list = dynamic_cast<TCustomActionList*>(AParent)) SetActionList(list);
}

// [SECTION] TCustomAction, TAction, TControlAction

KIVO_BEGIN_CLASS(TCustomAction, "Vcl.ActnList")
    KIVO_PROP(AutoCheck).Default(false);
    KIVO_PROP(Caption);
    // The defaults declared here equal the field initialisers in the class, such as true for
    // Enabled and -1 for ImageIndex; change both together.
    KIVO_PROP(Checked).Default(false);
    KIVO_PROP(Enabled).Default(true);
    KIVO_PROP(GroupIndex).Default(0);
    KIVO_PROP(Hint);
    KIVO_PROP(ImageIndex).Default(-1);
    KIVO_PROP(ShortCut).Default(0).Type(ShortCutTypeInfo());
    KIVO_PROP(Visible).Default(true);
KIVO_END_CLASS

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

// Each generated setter returns early on an equal value, so clients are called only for a real
// change and a callback that writes the same value back does not recurse.
#define KIVO_ACTION_SETTER(Prop, Type, Field) \
    void TCustomAction::Set##Prop(Type AValue) { \
        if (Field == AValue) return;            \
        Field = AValue;                         \
        Change();                               \
    }
KIVO_ACTION_SETTER(Caption, const std::string&, FCaption)
KIVO_ACTION_SETTER(Checked, bool, FChecked)
KIVO_ACTION_SETTER(Enabled, bool, FEnabled)
KIVO_ACTION_SETTER(Visible, bool, FVisible)
KIVO_ACTION_SETTER(Hint, const std::string&, FHint)
KIVO_ACTION_SETTER(ShortCut, TShortCut, FShortCut)
KIVO_ACTION_SETTER(ImageIndex, int, FImageIndex)
#undef KIVO_ACTION_SETTER

bool TCustomAction::Execute() {
    if (!FEnabled) return false;
    // Toggling before the handlers run means that they, and the clients notified by SetChecked,
    // already see the new state. The toggle stays even when no handler is set and the result is
    // false.
    if (FAutoCheck) SetChecked(!FChecked);
    return TContainedAction::Execute();
}

KIVO_IMPLEMENT_CLASS(TAction, "Vcl.ActnList")

KIVO_BEGIN_CLASS(TControlAction, "Vcl.ActnList")
    KIVO_PROP(DropdownMenu);
    KIVO_PROP(EnableDropdown).Default(false);
    KIVO_PROP(PopupMenu);
KIVO_END_CLASS

void TControlAction::SetDropdownMenu(TPopupMenu* AValue) {
    if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
    FDropdownMenu = AValue;
    if (AValue) AValue->FreeNotification(this);
}

void TControlAction::SetPopupMenu(TPopupMenu* AValue) {
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = AValue;
    if (AValue) AValue->FreeNotification(this);
}

void TControlAction::Notification(TComponent* AComponent, TOperation AOperation) {
    TCustomAction::Notification(AComponent, AOperation);
    if (AOperation != opRemove) return;
    if (AComponent == FDropdownMenu) FDropdownMenu = nullptr;
    if (AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// [SECTION] TCustomActionList

KIVO_BEGIN_CLASS(TCustomActionList, "System.Actions")
    KIVO_PROP_FIELD(OnExecute);
    KIVO_PROP_FIELD(OnUpdate);
KIVO_END_CLASS

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomActionList::~TCustomActionList() {
    // The list does not delete its actions; it clears their back pointers so that an action
    // outliving it does not reach into a freed list.
    for (TContainedAction* a : FActions) a->FActionList = nullptr;
}

TContainedAction* TCustomActionList::Actions(int AIndex) const {
    // With three actions, indexes 0 to 2 pass, while -1 and 3 raise EListError.
    if (AIndex < 0 || AIndex >= ActionCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FActions[static_cast<size_t>(AIndex)];
}

void TCustomActionList::AddAction(TContainedAction* AAction) {
    if (!AAction || AAction->FActionList == this) return;
    // An action sits in one list at a time, so joining this one leaves the previous one and
    // appends at the end.
    if (AAction->FActionList) AAction->FActionList->RemoveAction(AAction);
    FActions.push_back(AAction);
    AAction->FActionList = this;
}

void TCustomActionList::RemoveAction(TContainedAction* AAction) {
    auto it = std::find(FActions.begin(), FActions.end(), AAction);
    if (it == FActions.end()) return;
    FActions.erase(it);
    AAction->FActionList = nullptr;
}

int TCustomActionList::IndexOf(const TContainedAction* AAction) const {
    auto it = std::find(FActions.begin(), FActions.end(), AAction);
    return it == FActions.end() ? -1 : static_cast<int>(it - FActions.begin());
}

bool TCustomActionList::IsShortCut(TShortCut AShortCut) {
    if (AShortCut == scNone) return false;
    for (TContainedAction* a : FActions) {
        auto* action = dynamic_cast<TCustomAction*>(a);
        if (action && action->ShortCut() == AShortCut) {
            // The first action with the shortcut decides: if it is disabled the search ends, and
            // later actions with the same shortcut are not tried.
            if (!action->Enabled()) return false;
            action->Execute();
            return true;
        }
    }
    return false;
}

void TCustomActionList::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) {
    // Reports only actions owned by ARoot, in list order.
    for (TContainedAction* a : FActions)
        if (a->Owner() == ARoot) AProc(a);
}
KIVO_IMPLEMENT_CLASS(TActionList, "Vcl.ActnList")

void TBasicAction::Link(TComponent* AClient, TBasicAction*& AField, TBasicAction* ANew, const std::function<void()>& AOnChange) {
    if (AField == ANew) return;
    if (AField) {
        AField->UnRegisterChanges(AClient);
        AField->RemoveFreeNotification(AClient);
    }
    // The field is set before AOnChange runs, so a callback that reads it finds the new action.
    // Linking to null only unlinks, without calling AOnChange.
    AField = ANew;
    if (AField) {
        AField->FreeNotification(AClient);
        AField->RegisterChanges(AClient, AOnChange);
        AOnChange();
    }
}
