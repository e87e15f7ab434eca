// Persistent objects, the component model, collections and the class registry.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "rtl/TypInfo.h"

class TComponent;
class TFiler;

KIVO_EVENT_TYPE(TNotifyEvent, TObject*);

KIVO_ENUM(TComponentStateFlag, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
          csFixups, csFreeNotification, csInline, csDesignInstance)
using TComponentState = TSet<TComponentStateFlag>;
KIVO_ENUM(TComponentStyleFlag, csInheritable, csCheckPropAvail, csSubComponent, csTransient)
using TComponentStyle = TSet<TComponentStyleFlag>;
KIVO_ENUM(TOperation, opInsert, opRemove)

// An object that can be copied by Assign and written by streaming.
class TPersistent : public TObject {
    KIVO_CLASS(TPersistent, TObject)
public:
    virtual void Assign(TPersistent* ASource);
    // Extra, unpublished data written by component streaming; the filer lets it read and write them.
    virtual void DefineProperties(TFiler* AFiler);
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* ADest);
};

// The component model: an owner frees the components it owns, most recently inserted first.
// `delete` on a component first marks it (and everything it owns) csDestroying, tells the components
// that asked for free notification, and destroys its owned components while it is still whole;
// only then do the destructors run. So a child may reach back into its owner while it goes.
class TComponent : public TPersistent {
    KIVO_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    void operator delete(TComponent* AComponent, std::destroying_delete_t);

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int AIndex) const;
    const std::vector<TComponent*>& ComponentList() const { return FComponents; }
    int ComponentIndex() const;
    void SetComponentIndex(int AIndex);

    const std::string& Name() const { return FName; }
    // Raises EComponentError for a name that is not an identifier or already used under the same owner.
    virtual void SetName(const std::string& ANewName);
    int Tag() const { return FTag; }
    void SetTag(int ATag) { FTag = ATag; }

    TComponentState ComponentState() const { return FComponentState; }
    TComponentStyle ComponentStyle() const { return FComponentStyle; }
    bool IsDestroying() const { return FComponentState.Contains(csDestroying); }
    bool IsLoading() const { return FComponentState.Contains(csLoading); }
    bool IsDesigning() const { return FComponentState.Contains(csDesigning); }

    // A control answers with its visual parent, a field with its data set.
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    // Called once for every component read from a form-file text, after the whole text was read.
    virtual void Loaded();

    TComponent* FindComponent(std::string_view AName) const;  // case-insensitive; nullptr if absent
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();
    // Sets csDestroying on this component and everything it owns.
    void Destroying();

    // AComponent is told (Notification opRemove) when this component goes, and vice versa.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);
    virtual void Notification(TComponent* AComponent, TOperation AOperation);

    // The children that streaming writes for this component, in order. Default: of the components
    // that ARoot owns, those whose parent component is this one, and, when this is ARoot, those
    // without a parent.
    virtual void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot);
    virtual TComponent* GetChildOwner() { return nullptr; }
    virtual TComponent* GetChildParent() { return this; }
    virtual void SetParentComponent(TComponent*) {}

    TPersistent* GetOwner() const override { return FOwner; }

    // Component state is the platform's business: streaming, designers and destruction set it.
    void SetStateFlag(TComponentStateFlag AFlag, bool AOn);
    void SetStyleFlag(TComponentStyleFlag AFlag, bool AOn);
    void SetDesigning(bool AValue, bool ASetChildren = true);

    // Runs first when the component is deleted, while it and everything it owns are still whole and
    // before csDestroying is set (forms and data modules raise OnDestroy here).
    virtual void BeforeDestruction() {}

protected:
    virtual void ValidateRename(TComponent* AComponent, const std::string& ACurName, const std::string& ANewName);

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);
    void PrepareDestruction();

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::string FName;
    int FTag = 0;
    TComponentState FComponentState;
    TComponentStyle FComponentStyle{csInheritable};
};

// -- Collections ------------------------------------------------------------------------------

class TCollection;

// An item of a collection. The collection owns its items (std::unique_ptr); an item made with a
// collection, or moved into one by SetCollection, is adopted by it, and deleting an item takes it
// out of its collection first.
class TCollectionItem : public TPersistent {
    KIVO_CLASS(TCollectionItem, TPersistent)
public:
    explicit TCollectionItem(TCollection* ACollection = nullptr);
    ~TCollectionItem() override;
    TCollection* Collection() const { return FCollection; }
    // Moves the item into AValue (which then owns it), or out of its collection when AValue is
    // nullptr (the caller then owns it).
    void SetCollection(TCollection* AValue);
    int Index() const;
    void SetIndex(int AValue);
    int ID() const { return FID; }
    virtual std::string GetDisplayName() const { return ClassName(); }
    TPersistent* GetOwner() const override;

protected:
    void Changed(bool AAllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

// An owning, ordered list of items of one class.
class TCollection : public TPersistent {
    KIVO_CLASS(TCollection, TPersistent)
public:
    explicit TCollection(TClass AItemClass = TCollectionItem::ClassInfo(), TPersistent* AOwner = nullptr);
    ~TCollection() override;
    TClass ItemClass() const { return FItemClass; }
    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* Items(int AIndex) const;
    TCollectionItem* Add();
    // Appends an item made elsewhere (of ItemClass or derived); the collection owns it from then on.
    TCollectionItem* AddItem(std::unique_ptr<TCollectionItem> AItem);
    TCollectionItem* Insert(int AIndex);
    // Moves the last ACount items to the top, the last one first: the order that moving each new
    // item to index 0 in turn gives, in one pass over the list instead of one pass per item.
    void MoveLastToTop(int ACount);
    void Delete(int AIndex);
    void Clear();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override { return FOwner; }
    std::function<void(TCollectionItem*)> OnChange;  // platform hook: an item (or all, nullptr) changed

protected:
    virtual void Update(TCollectionItem* AItem);
    // Numbers the next items (their ID) from 0 again; only while the collection is empty.
    void ResetNextID() {
        if (FItems.empty()) FNextID = 0;
    }

private:
    friend class TCollectionItem;
    void InsertItem(std::unique_ptr<TCollectionItem> AItem);
    std::unique_ptr<TCollectionItem> RemoveItem(TCollectionItem* AItem);
    TClass FItemClass;
    TPersistent* FOwner;
    std::vector<std::unique_ptr<TCollectionItem>> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
};

// Typed access to a collection of T.
template <class T>
class TOwnedCollection : public TCollection {
public:
    explicit TOwnedCollection(TPersistent* AOwner) : TCollection(T::ClassInfo(), AOwner) {}
    T* Items(int AIndex) const { return static_cast<T*>(TCollection::Items(AIndex)); }
    T* Add() { return static_cast<T*>(TCollection::Add()); }
};

// -- Class registry ---------------------------------------------------------------------------

void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> AClasses);
void RegisterClasses(const std::vector<TClass>& AClasses);
void UnRegisterClass(TClass AClass);
TClass GetClass(std::string_view AClassName);   // nullptr when not registered
TClass FindClass(std::string_view AClassName);  // raises EClassNotFound "Class %s not found"

// The classes of this library that form texts and the record JSON form name (components, string
// lists, collections); RegisterRtlClasses registers them. Each platform library has such a pair.
std::vector<TClass> RtlClasses();
void RegisterRtlClasses();
