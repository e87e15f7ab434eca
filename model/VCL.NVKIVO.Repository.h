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

    // Takes ownership; appends to the list of the transform's class.
    void AddTransform(TNVSTransformBase* ATransform);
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
