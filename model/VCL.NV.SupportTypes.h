// The inspector's model of the running application: tree nodes wrapping live components, the roots
// (one per form or data module) with their hash dictionaries, folders, and the two bases that plugins
// build on (the transform and the inspect-tool descriptor).
//
// Items keep their component as a weak reference: a component destroyed after its item was built is
// reported as gone (hash -2, parent not accessible, EAccessViolation from the readers) and its memory
// is never touched.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtl/Classes.h"

KIVO_EXCEPTION(ENVKIVOBaseException, Exception);
KIVO_EXCEPTION(ETransformException, Exception);
KIVO_EXCEPTION(ETransformIndividualFailed, ETransformException);

// Hash codes that stand for "no component" and "a component that can no longer be asked".
constexpr int32_t NoComponentHash = -1;
constexpr int32_t LostComponentHash = -2;

// The component's name, or "}" + class name + "{" when the name is blank. Raises EAccessViolation
// for nil.
std::string CompPathName(const TComponent* AComponent);
// The same rule on a name and a class name.
std::string CompPathName(const std::string& AName, const std::string& AClassName);
// A component path as stored ("frmMain|pnlTop|}TLabel{") in the form that restores it and that
// users read: "frmMain\pnlTop\TLabel".
std::string CompRestorePath(const std::string& AAppCompPath);

class TNVSRepoLabel;
class TNVSupportRepoCompRef;
class TNVSInspectToolBase;

// Base of every tree node: folders it owns and children it refers to.
class TNVSRepoBase : public TObject {
    KIVO_CLASS(TNVSRepoBase, TObject)
public:
    TNVSRepoBase();
    ~TNVSRepoBase() override;

    virtual std::string GetText1() const;
    virtual std::string GetText2() const;
    std::string Text1() const { return GetText1(); }
    std::string Text2() const { return GetText2(); }

    void AddChild(TNVSupportRepoCompRef* ASupportBase);
    // The folder with exactly this text, created on first use.
    TNVSRepoLabel* AddLabel(const std::string& ALabel);

    std::vector<TNVSRepoLabel*> Labels() const;
    std::vector<TNVSupportRepoCompRef*> Items() const { return FItems; }
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    std::vector<TNVSupportRepoCompRef*>& ItemList() { return FItems; }
    const std::vector<TNVSupportRepoCompRef*>& ItemList() const { return FItems; }

protected:
    std::vector<std::unique_ptr<TNVSRepoLabel>> FLabels;
    std::vector<TNVSupportRepoCompRef*> FItems;  // tree children, not owned
    std::string FText1;
    std::string FText2;
};

// A folder that a transform puts under an item.
class TNVSRepoLabel : public TNVSRepoBase {
    KIVO_CLASS(TNVSRepoLabel, TNVSRepoBase)
public:
    explicit TNVSRepoLabel(const std::string& ALabel);
};

// A node for one component.
class TNVSupportRepoCompRef : public TNVSRepoBase {
    KIVO_CLASS(TNVSupportRepoCompRef, TNVSRepoBase)
public:
    explicit TNVSupportRepoCompRef(TComponent* AComponent);
    ~TNVSupportRepoCompRef() override;

    std::string GetText1() const override;  // CompPathName of the component
    std::string GetText2() const override;  // its class name

    // The component while it lives; nullptr when it was never set or has been destroyed.
    TComponent* AppComponent() const { return FAppComponent.Get(); }
    // Whether the item was built for a component that has been destroyed since.
    bool AppComponentLost() const { return FAppComponent.Assigned() && !FAppComponent.Alive(); }
    const std::string& AppCompPath() const { return FAppCompPath; }
    int AppCompLevel() const { return FCompLevel; }

    int32_t AppCompHash() const;
    int32_t AppCompParentHash() const;
    bool ParentAccessible() const;
    std::string AppCompParentName() const;
    std::string AppCompClassName() const;
    std::string AppCompDisplayName() const;
    std::string AppCompDisplayPath() const;
    std::string AppCompRestorePath() const;

    // Appends the descriptor (the item owns it); returns its index in Tools.
    int ToolAdd(std::unique_ptr<TNVSInspectToolBase> ATool);
    // Moves a descriptor to another index (transforms put their tools in front this way); raises
    // EListError for an index out of range.
    void ToolMove(int ACurIndex, int ANewIndex);
    std::vector<TNVSInspectToolBase*> Tools() const;
    int ToolCount() const { return static_cast<int>(FToolInfos.size()); }

protected:
    // The component, or EAccessViolation when it is nil or has been destroyed.
    TComponent* LiveComponent() const;

private:
    friend class TNVSRepoRoot;

    void BuildCompPath(TComponent* AComponent);
    void PrependParentPath(TComponent* AComponent);

    TWeakRef<TComponent> FAppComponent;
    // The parent's hash as read while the root collected the item, for its tree pass only: a big
    // form's components have left the cache by the time the tree is built.
    std::optional<int32_t> FCollectedParentHash;
    std::string FAppCompPath;
    int FCompLevel = -1;
    std::vector<std::unique_ptr<TNVSInspectToolBase>> FToolInfos;
};

// The class of the items that fill a root's hash dictionary.
class TNVSupportRepoItem : public TNVSupportRepoCompRef {
    KIVO_CLASS(TNVSupportRepoItem, TNVSupportRepoCompRef)
public:
    using TNVSupportRepoCompRef::TNVSupportRepoCompRef;
};

// The node for the application object.
class TNVSAppReference : public TNVSupportRepoCompRef {
    KIVO_CLASS(TNVSAppReference, TNVSupportRepoCompRef)
public:
    using TNVSupportRepoCompRef::TNVSupportRepoCompRef;
    const std::string& AppName() const { return FAppName; }
    void SetAppName(const std::string& AValue) { FAppName = AValue; }
    const std::string& AppAlias() const { return FAppAlias; }
    void SetAppAlias(const std::string& AValue) { FAppAlias = AValue; }

private:
    std::string FAppName;
    std::string FAppAlias;
};

// The root for one form or data module, with the dictionary (hash code to item) that owns every item
// of its tree. A concrete root calls CreateTree at the end of its constructor, because virtual calls
// do not reach a subclass while the base is being constructed.
class TNVSRepoRoot : public TNVSupportRepoCompRef {
    KIVO_CLASS(TNVSRepoRoot, TNVSupportRepoCompRef)
public:
    using THashes = std::unordered_map<int32_t, std::unique_ptr<TNVSupportRepoCompRef>>;

    explicit TNVSRepoRoot(TComponent* AComponent);
    ~TNVSRepoRoot() override;

    virtual std::string GetDisplayName() const = 0;
    std::string DisplayName() const { return GetDisplayName(); }
    virtual void TreeComps() = 0;

    // Adds an item made outside the root's own discovery; the dictionary owns it from then on. False
    // when its hash is already present or adding failed: the refused item is freed then, so take its
    // address before handing it over and use it only after true.
    bool AddFolderChild(std::unique_ptr<TNVSupportRepoCompRef> AChildComp);
    void TreeChildObjects(int AStartLevel);

    const THashes& Hashes() const { return FHashes; }
    int HashCount() const { return static_cast<int>(FHashes.size()); }
    // The item under the hash code, or nullptr.
    TNVSupportRepoCompRef* FindItem(int32_t AHash) const;

protected:
    // Logs the start and runs TreeComps; once per root.
    void CreateTree();
    // Adds under the item's hash code; raises EListError "Duplicates not allowed" (the item is then
    // freed) when the key is taken.
    void AddHash(std::unique_ptr<TNVSupportRepoCompRef> AItem);
    void ReserveHashes(size_t ACount) {
        FHashes.reserve(ACount);
        FEntries.reserve(ACount);
    }

private:
    // Enters the item under AHash; false, with AItem left as it was, when the key is taken.
    bool Enter(int32_t AHash, std::unique_ptr<TNVSupportRepoCompRef>& AItem);
    void AddChildDiscovery(TNVSupportRepoCompRef* AItem, int32_t AParentHash);

    THashes FHashes;
    // The dictionary's entries in the order they came: the tree pass reads them from here, as a
    // walk over the dictionary's nodes would wait on the memory of every node of a big form.
    std::vector<std::pair<int32_t, TNVSupportRepoCompRef*>> FEntries;
    bool FTreed = false;
};

// Descriptor of one inspect tool attached to an item.
class TNVSInspectToolBase : public TObject {
    KIVO_CLASS(TNVSInspectToolBase, TObject)
public:
    explicit TNVSInspectToolBase(TNVSupportRepoCompRef* ARefComp) : FRefComponent(ARefComp) {}
    TNVSupportRepoCompRef* RefComp() const { return FRefComponent; }
    TComponent* AppComponent() const { return FRefComponent ? FRefComponent->AppComponent() : nullptr; }

protected:
    TNVSupportRepoCompRef* FRefComponent;  // not owned: the item owns the descriptor
};

// Base of transforms: applied to an item whose component is of TransformClass (or derived), it
// attaches tool descriptors and folders to it.
class TNVSTransformBase : public TObject {
    KIVO_CLASS(TNVSTransformBase, TObject)
public:
    explicit TNVSTransformBase(TClass ATransformClass) : FTransformClass(ATransformClass) {}

    // Runs DoTransform when the item's component is of TransformClass; any failure of it becomes
    // ETransformIndividualFailed "Could not execute transform for " + TransClassName.
    virtual void Transform(TNVSupportRepoCompRef* ARepoComponent, TNVSRepoRoot* ARepoRoot);
    TClass TransformClass() const { return FTransformClass; }
    std::string TransClassName() const;

protected:
    virtual void DoTransform() = 0;
    TNVSRepoLabel* AddRepoLabel(const std::string& ALabel);

    TNVSupportRepoCompRef* FRepoComponent = nullptr;  // the call in progress; not owned
    TNVSRepoRoot* FRepoRoot = nullptr;
    TClass FTransformClass;
};
