/*
 * Implements the ownership rules of components and collections and a registry that finds classes
 * by name. Deleting a component first marks its owned tree as going, then tells the components
 * linked to it, frees what it owns and leaves its owner, and only then runs destructors. A
 * collection owns its items through unique_ptr, and item and collection call each other so that
 * the list and the item's back pointer agree. Collection changes reach OnChange through Update,
 * held back while an update count is open.
 */
#include "rtl/Classes.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <unordered_map>

// [SECTION] TPersistent

KIVO_IMPLEMENT_CLASS(TPersistent, "System.Classes")

void TPersistent::Assign(TPersistent* ASource) {
    // The source is asked to copy itself into this object. A class that handles neither side ends
    // in the base AssignTo, which raises the conversion error. A null source cannot be asked, so
    // this object's own AssignTo is called with null and the message says "nil".
    if (ASource) {
        ASource->AssignTo(this);
        return;
    }
    AssignTo(nullptr);
}

void TPersistent::AssignTo(TPersistent* ADest) {
    const std::string src = ClassName();
    const std::string dst = ADest ? ADest->ClassName() : std::string("nil");
    throw EConvertError("Cannot assign a " + src + " to a " + dst);
}

void TPersistent::DefineProperties(TFiler*) {}

// [SECTION] TComponent

KIVO_BEGIN_CLASS(TComponent, "System.Classes")
    KIVO_PROP(Name).Stored(false);  // written in the object header
    KIVO_PROP(Tag).Default(0);
KIVO_END_CLASS

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

// A destroying delete: the language leaves running the destructor to this operator. That lets
// PrepareDestruction run while the object is still complete, so virtual calls made from it reach
// the overrides of derived classes.
void TComponent::operator delete(TComponent* AComponent, std::destroying_delete_t) {
    // Gives the start of the most derived object, which is the address to free. It must be taken
    // before the destructor runs, because the cast needs a live object.
    void* memory = dynamic_cast<void*>(AComponent);
    AComponent->BeforeDestruction();
    AComponent->PrepareDestruction();
    AComponent->~TComponent();
    ::operator delete(memory);
}

void TComponent::PrepareDestruction() {
    Destroying();
    // Takes the last link afresh each round instead of iterating, because Notification may change
    // the list. Both sides of the link are cut before the call, so neither component keeps a
    // pointer to the other.
    while (!FFreeNotifies.empty()) {
        TComponent* c = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        std::erase(c->FFreeNotifies, this);
        c->Notification(this, opRemove);
    }
    DestroyComponents();
    // The owner is notified while this object is still whole. When the owner itself is freeing its
    // components, FOwner is already null and this step is skipped.
    if (FOwner) FOwner->RemoveComponent(this);
}

TComponent::~TComponent() {
    // Reached directly only for components not created with new; the usual path ran PrepareDestruction.
    FComponentState.Include(csDestroying);
    // Only unlinks, without notifying: the derived parts of this object are gone by now.
    for (TComponent* c : FFreeNotifies) std::erase(c->FFreeNotifies, this);
    FFreeNotifies.clear();
    DestroyComponents();
    if (FOwner) FOwner->Remove(this);
}

TComponent* TComponent::Components(int AIndex) const {
    if (AIndex < 0 || AIndex >= ComponentCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FComponents[static_cast<size_t>(AIndex)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    // Gives -1 for a component without an owner, the value SetComponentIndex tests before it moves
    // anything.
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentIndex(int AIndex) {
    if (!FOwner) return;
    auto& list = FOwner->FComponents;
    const int cur = ComponentIndex();
    if (cur < 0) return;
    AIndex = std::clamp(AIndex, 0, static_cast<int>(list.size()) - 1);
    // AIndex is the position after the move. In [A, B, C], moving A to 2 first leaves [B, C] and
    // then gives [B, C, A].
    list.erase(list.begin() + cur);
    list.insert(list.begin() + AIndex, this);
}

void TComponent::SetName(const std::string& ANewName) {
    if (FName == ANewName) return;
    if (!ANewName.empty() && !IsValidIdent(ANewName))
        throw EComponentError("'" + ANewName + "' is not a valid component name");
    // Names must be unique among the components of one owner, so the owner does the checking. A
    // throw here leaves the old name in place.
    if (FOwner)
        FOwner->ValidateRename(this, FName, ANewName);
    else
        ValidateRename(nullptr, FName, ANewName);
    FName = ANewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& ACurName, const std::string& ANewName) {
    // A change of case alone passes: "Edit1" may become "EDIT1". Clearing the name is accepted
    // too, so several components may be unnamed.
    if (!AComponent || ANewName.empty() || SameText(ACurName, ANewName)) return;
    TComponent* other = FindComponent(ANewName);
    if (other && other != AComponent) throw EComponentError("A component named " + ANewName + " already exists");
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

TComponent* TComponent::FindComponent(std::string_view AName) const {
    // Unnamed components are not findable; without this test an empty name would match the first
    // of them.
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, AName)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent) return;
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    // The current name is passed as empty on purpose. Passing FName twice would count as an
    // unchanged name and skip the search for a duplicate in the new owner.
    ValidateRename(AComponent, std::string(), AComponent->FName);
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    // Told before the removal, so a handler still finds the component in the list with its owner
    // set.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    // Searched from the back: owners free their components newest first, so freeing a big owner
    // stays linear instead of scanning the whole list for every component.
    auto it = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
    // A reverse iterator's base() lies one place past its element, so the next one's base() is the
    // element itself.
    if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
    AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
    // Most recently inserted first.
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        // Detached before the delete, so the dying component does not call back into
        // RemoveComponent. The loop reads the list again each time and so copes with components
        // that disappear along with another.
        Remove(c);
        delete c;
    }
}

void TComponent::Destroying() {
    // Stops a second walk through a tree that is already marked. The whole tree carries the flag
    // before the first component in it is freed.
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        // The link is stored on both sides, so whichever component goes first can tell the other.
        // One duplicate test is enough, because the two lists are changed together.
        AComponent->FFreeNotifies.push_back(this);
    }
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    std::erase(FFreeNotifies, AComponent);
    if (AComponent) std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation AOperation) {
    // A component that leaves also loses its free-notification link with this one.
    if (AOperation == opRemove && AComponent) RemoveFreeNotification(AComponent);
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) {
    if (!ARoot) return;
    // Copied: a callback may change the list.
    const std::vector<TComponent*> owned = ARoot->FComponents;
    for (TComponent* c : owned) {
        if (c == this) continue;
        // A component with a parent is reported by that parent, and one without a parent only by
        // the root. A walk over the tree thus meets it in one place, although the root may own
        // them all.
        if (c->HasParent() ? c->GetParentComponent() == this : ARoot == this) AProc(c);
    }
}

void TComponent::SetStateFlag(TComponentStateFlag AFlag, bool AOn) {
    if (AOn)
        FComponentState.Include(AFlag);
    else
        FComponentState.Exclude(AFlag);
}

void TComponent::SetStyleFlag(TComponentStyleFlag AFlag, bool AOn) {
    if (AOn)
        FComponentStyle.Include(AFlag);
    else
        FComponentStyle.Exclude(AFlag);
}

void TComponent::SetDesigning(bool AValue, bool ASetChildren) {
    SetStateFlag(csDesigning, AValue);
    if (ASetChildren)
        for (TComponent* c : FComponents) c->SetDesigning(AValue, true);
}

// [SECTION] Collections

KIVO_BEGIN_CLASS(TCollectionItem, "System.Classes")
KIVO_END_CLASS

TCollectionItem::TCollectionItem(TCollection* ACollection) { SetCollection(ACollection); }

// Deleted by its holder while still in a collection: the collection lets go of it without freeing.
TCollectionItem::~TCollectionItem() {
    // The delete is already running, so the pointer is released; letting the unique_ptr free it
    // would destroy the item twice.
    if (FCollection) (void)FCollection->RemoveItem(this).release();
}

void TCollectionItem::SetCollection(TCollection* AValue) {
    if (FCollection == AValue) return;
    // Ownership travels in self from the old collection to the new one. An item without a
    // collection is wrapped directly, so it must have been created with new: from then on the
    // collection frees it.
    std::unique_ptr<TCollectionItem> self = FCollection ? FCollection->RemoveItem(this) : std::unique_ptr<TCollectionItem>(this);
    if (AValue)
        AValue->InsertItem(std::move(self));
    else
        (void)self.release();  // out of any collection: the caller holds it now
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    auto& items = FCollection->FItems;
    auto it = std::find_if(items.begin(), items.end(), [this](const auto& p) { return p.get() == this; });
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int AValue) {
    const int cur = Index();
    if (cur < 0 || cur == AValue) return;
    auto& items = FCollection->FItems;
    AValue = std::clamp(AValue, 0, static_cast<int>(items.size()) - 1);
    // Moved out first, so the erase removes an empty slot and does not free the item. As with
    // components, AValue is the position after the move.
    std::unique_ptr<TCollectionItem> self = std::move(items[static_cast<size_t>(cur)]);
    items.erase(items.begin() + cur);
    items.insert(items.begin() + AValue, std::move(self));
    Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

void TCollectionItem::Changed(bool AAllItems) {
    // Update gets null when the whole list is affected and the item when only it changed. While an
    // update is open nothing is sent; the outermost EndUpdate reports it.
    if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AAllItems ? nullptr : this);
}

KIVO_IMPLEMENT_CLASS(TCollection, "System.Classes")

TCollection::TCollection(TClass AItemClass, TPersistent* AOwner) : FItemClass(AItemClass), FOwner(AOwner) {}

TCollection::~TCollection() {
    // Clear raises the count to 2 and brings it back to 1, so it does not reach the 0 at which
    // EndUpdate would call Update.
    FUpdateCount = 1;  // no change notifications while going away
    Clear();
}

TCollectionItem* TCollection::Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FItems[static_cast<size_t>(AIndex)].get();
}

TCollectionItem* TCollection::Add() {
    std::unique_ptr<TObject> obj(FItemClass->Create(nullptr));
    // The static_cast below relies on this test. On failure obj still owns the new object and
    // frees it.
    if (!dynamic_cast<TCollectionItem*>(obj.get())) throw EInvalidOperation(FItemClass->Name + " is not a collection item class");
    return AddItem(std::unique_ptr<TCollectionItem>(static_cast<TCollectionItem*>(obj.release())));
}

TCollectionItem* TCollection::AddItem(std::unique_ptr<TCollectionItem> AItem) {
    if (!AItem) throw EArgumentException("No collection item to add");
    // Two collections holding one item would both free it. SetCollection is the way to move an
    // item across.
    if (AItem->FCollection) throw EInvalidOperation("The item belongs to a collection already");
    TCollectionItem* item = AItem.get();
    InsertItem(std::move(AItem));
    return item;
}

TCollectionItem* TCollection::Insert(int AIndex) {
    TCollectionItem* item = Add();
    // The item is appended and then moved, so outside an update this can notify twice. An index
    // out of range is clamped here instead of raising an error.
    item->SetIndex(AIndex);
    return item;
}

void TCollection::MoveLastToTop(int ACount) {
    const auto count = static_cast<std::ptrdiff_t>(std::clamp(ACount, 0, Count()));
    if (count == 0) return;
    // Puts the last ACount items at the front, newest first, as if each had been inserted at 0 in
    // turn. With [A, B, C, D] and 2, the reverse gives [A, B, D, C] and the rotate [D, C, A, B].
    std::reverse(FItems.end() - count, FItems.end());
    std::rotate(FItems.begin(), FItems.end() - count, FItems.end());
    if (FUpdateCount == 0) Update(nullptr);
}

// An item is freed while it is still in the list and still knows its collection: its class's own
// destructor can tell its owner it is going before the owner is told the list changed, and
// ~TCollectionItem takes it out of the list. No notification ever sees a freed item.
void TCollection::Delete(int AIndex) {
    // A bad index raises here, before BeginUpdate, so the update count is not left open.
    TCollectionItem* item = Items(AIndex);
    BeginUpdate();  // the change is told once the item is gone, outside its destructor
    delete item;
    EndUpdate();
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    BeginUpdate();
    while (!FItems.empty()) delete FItems.back().get();  // leaves the list in ~TCollectionItem
    EndUpdate();
}

void TCollection::EndUpdate() {
    // Updates nest, and only the outermost end notifies, with null for the whole list. A surplus
    // call is ignored and cannot push the count below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Update(nullptr);
}

void TCollection::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TCollection*>(ASource);
    // A source that is no collection goes to the base method, which lets the source try its own
    // AssignTo.
    if (!src) {
        TPersistent::Assign(ASource);
        return;
    }
    BeginUpdate();
    Clear();
    // New items are of this collection's item class, whatever the source holds, and each copies
    // its counterpart's content. The surrounding update turns the clearing and all the additions
    // into one notification.
    for (const auto& item : src->FItems) Add()->Assign(item.get());
    EndUpdate();
}

void TCollection::Update(TCollectionItem* AItem) {
    if (OnChange) OnChange(AItem);
}

void TCollection::InsertItem(std::unique_ptr<TCollectionItem> AItem) {
    AItem->FCollection = this;
    // An id is given on each insertion, so an item that changes collection gets a new one, while
    // SetIndex and MoveLastToTop leave it alone.
    AItem->FID = FNextID++;
    FItems.push_back(std::move(AItem));
    if (FUpdateCount == 0) Update(nullptr);
}

std::unique_ptr<TCollectionItem> TCollection::RemoveItem(TCollectionItem* AItem) {
    std::unique_ptr<TCollectionItem> owned;
    // Searched from the end: Clear and the destructor remove the last item first.
    auto it = std::find_if(FItems.rbegin(), FItems.rend(), [AItem](const auto& p) { return p.get() == AItem; });
    if (it != FItems.rend()) {
        // Ownership goes back to the caller: SetCollection passes it on, and the item's destructor
        // releases it.
        owned = std::move(*it);
        FItems.erase(std::next(it).base());
    }
    // Cleared before Update, so a handler finds the item out of the list and without a collection.
    AItem->FCollection = nullptr;
    if (FUpdateCount == 0) Update(nullptr);
    return owned;
}

// [SECTION] Class registry

namespace {
struct ClassRegistry {
    std::mutex Lock;
    std::unordered_map<std::string, TClass> ByName;  // upper-cased names
};
ClassRegistry& Classes() {
    // Created on first use and deliberately left allocated, so that static destructors running at
    // exit can still reach the registry.
    static ClassRegistry* r = new ClassRegistry;
    return *r;
}
}  // namespace

void RegisterClass(TClass AClass) {
    if (!AClass) return;
    auto& r = Classes();
    std::lock_guard g(r.Lock);
    // A later class with the same name, compared without case, replaces the earlier one.
    r.ByName[UpperCase(AClass->Name)] = AClass;
}

void RegisterClasses(std::initializer_list<TClass> AClasses) {
    for (TClass c : AClasses) RegisterClass(c);
}

void RegisterClasses(const std::vector<TClass>& AClasses) {
    for (TClass c : AClasses) RegisterClass(c);
}

void UnRegisterClass(TClass AClass) {
    if (!AClass) return;
    auto& r = Classes();
    std::lock_guard g(r.Lock);
    auto it = r.ByName.find(UpperCase(AClass->Name));
    // Removes the entry only if it still holds this class; another class registered since under
    // the same name stays.
    if (it != r.ByName.end() && it->second == AClass) r.ByName.erase(it);
}

TClass GetClass(std::string_view AClassName) {
    auto& r = Classes();
    std::lock_guard g(r.Lock);
    auto it = r.ByName.find(UpperCase(AClassName));
    // An unknown name gives null here; FindClass turns that into an exception for callers that
    // cannot go on without the class.
    return it == r.ByName.end() ? nullptr : it->second;
}

TClass FindClass(std::string_view AClassName) {
    TClass c = GetClass(AClassName);
    if (!c) throw EClassNotFound("Class " + std::string(AClassName) + " not found");
    return c;
}
