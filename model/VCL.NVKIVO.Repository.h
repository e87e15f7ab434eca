// The inspection model as the inspector window sees it: the transform registry and its per-class
// cache, and the repository (one root per form and data module, the application reference, the
// support session).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/VCL.NV.SupportTypes.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "rtl/GUID.h"

class TNVSProvider;
class TNVSSession;
class TStringList;

KIVO_EXCEPTION(ENVKIVOTransformException, ENVKIVOBaseException);

// The transforms that apply to one class, in the order in which they run; does not own them.
class TNVKIVOClassTransforms : public TObject {
    KIVO_CLASS(TNVKIVOClassTransforms, TObject)
public:
    void Add(TNVSTransformBase* ATransform) { FList.push_back(ATransform); }
    int Count() const { return static_cast<int>(FList.size()); }
    TNVSTransformBase* operator[](int AIndex) const { return FList[AIndex]; }
    auto begin() const { return FList.begin(); }
    auto end() const { return FList.end(); }
    const std::vector<TNVSTransformBase*>& List() const { return FList; }

private:
    std::vector<TNVSTransformBase*> FList;
};

// Transforms grouped by their TransformClass; owns the lists and, through them, the transforms.
class TNVKIVOTransformRegistry : public TObject {
    KIVO_CLASS(TNVKIVOTransformRegistry, TObject)
public:
    TNVKIVOTransformRegistry();
    ~TNVKIVOTransformRegistry() override;

    // Appends to the list of the transform's class, which owns it from then on.
    void AddTransform(std::unique_ptr<TNVSTransformBase> ATransform);
    // False when AClass has no list. Otherwise appends the class's transforms to AClassTransforms,
    // creating it when empty (the caller owns it); true.
    bool GetTransforms(TClass AClass, std::unique_ptr<TNVKIVOClassTransforms>& AClassTransforms) const;
    // Number of classes that have a list.
    int TransformCount() const { return static_cast<int>(FRegistry.size()); }

private:
    std::unordered_map<TClass, TNVSTransformList> FRegistry;
};

// Takes every transform out of the plugin registry when created, and answers, per object, which
// transforms apply to its class: the class's ancestry once per class, most general first.
class TNVKIVOTransformClasses : public TObject {
    KIVO_CLASS(TNVKIVOTransformClasses, TObject)
public:
    // Raises ENVKIVOTransformException "Failed to Discover Transforms".
    TNVKIVOTransformClasses();
    ~TNVKIVOTransformClasses() override;

    // Sets AClassTransforms to the cached list for AObject's class: nullptr (or an empty list) when no
    // transform applies. The list belongs to the cache. Always true; nothing applies to nullptr.
    bool GetTransforms(const TObject* AObject, TNVKIVOClassTransforms*& AClassTransforms);
    int TransformCount() const { return FRegistry->TransformCount(); }
    int CachedClassCount() const { return static_cast<int>(FCache.size()); }

private:
    void DiscoverTransforms();
    void LoadPluginTransforms();
    void CollectClassTransforms(TClass AClass, std::unique_ptr<TNVKIVOClassTransforms>& AClassTransforms);

    std::unordered_map<TClass, std::unique_ptr<TNVKIVOClassTransforms>> FCache;
    std::unique_ptr<TNVKIVOTransformRegistry> FRegistry;
};

// Where the last ReloadModel spent its time, in seconds (for measurements).
struct TNVSRepoLoadTimings {
    double Model = 0;        // listing the forms and data modules and building their trees
    double Transforms = 0;   // applying every transform to every item
    double ScreenShots = 0;  // the forms' images, added to the session
};

// The model of the running application: one root per form and data module (keyed by name), the
// application reference, every transform applied, and the support session. Built in the
// constructor; user-interface thread only.
class TNVSRepository : public TObject {
    KIVO_CLASS(TNVSRepository, TObject)
public:
    using TRoots = std::unordered_map<std::string, std::unique_ptr<TNVSRepoRoot>>;

    // Raises Exception "Could not create repository" on any failure.
    TNVSRepository();
    // Frees the session, the application reference, the transforms, the provider, then the roots.
    ~TNVSRepository() override;

    TNVSSession* Session() const { return FSession.get(); }
    TNVSAppReference* AppRef() const { return FAppRef.get(); }
    // The roots in the dictionary's own order.
    std::vector<TNVSRepoRoot*> Roots() const;
    int RootCount() const { return static_cast<int>(FRoots.size()); }
    // The root of that form or data module, or nullptr.
    TNVSRepoRoot* RootByName(const std::string& AName) const;

    void ReloadRepository();
    const TNVSRepoLoadTimings& LoadTimings() const { return FLoadTimings; }
    // Replaces the root by a fresh one of the same kind; ARepoRoot is freed.
    TNVSRepoRoot* ReloadRepoRoot(TNVSRepoRoot* ARepoRoot);
    // The display names of the form roots; the caller owns the list.
    std::unique_ptr<TStringList> ScreenList() const;
    // Adds an image of the form to the session under a new GUID and returns it. Raises Exception
    // "Form not found" when no form root has that name.
    TGUID ScreenShot(const std::string& AFormName);

private:
    void FreeAll();
    void ReloadModel();
    void TransformRepository();
    void TransformRoot(TNVSRepoRoot* ARepoRoot);
    void TransformItem(TNVSupportRepoCompRef* AItem, TNVSRepoRoot* ARepoRoot);
    void ApplyTransforms(TNVSupportRepoCompRef* AItem, TNVSRepoRoot* ARepoRoot);
    void AddRoot(std::unique_ptr<TNVSRepoRoot> ARoot);
    void ScreenShotForms(const std::string& AMessage);

    std::unique_ptr<TNVSSession> FSession;
    TRoots FRoots;
    std::unique_ptr<TNVSProvider> FSupportProvider;
    std::unique_ptr<TNVKIVOTransformClasses> FTransformClasses;
    std::unique_ptr<TNVSAppReference> FAppRef;
    TNVSRepoLoadTimings FLoadTimings;
};
