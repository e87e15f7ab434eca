// The transform registry and the per-class transform cache of unit VCL.NVKIVO.Repository.
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Repository.h"

// -- TNVKIVOTransformRegistry ------------------------------------------------------------------

TNVKIVOTransformRegistry::TNVKIVOTransformRegistry() = default;
TNVKIVOTransformRegistry::~TNVKIVOTransformRegistry() = default;

void TNVKIVOTransformRegistry::AddTransform(std::unique_ptr<TNVSTransformBase> ATransform) {
    if (!ATransform) throw EArgumentException("A transform must be given");
    // The class is read before the next line moves ATransform away. The first transform of a class
    // creates its list here, which is why TransformCount counts classes: three transforms for two
    // classes give 2.
    TNVSTransformList& list = FRegistry[ATransform->TransformClass()];
    list.push_back(std::move(ATransform));
}

bool TNVKIVOTransformRegistry::GetTransforms(TClass AClass,
                                             std::unique_ptr<TNVKIVOClassTransforms>& AClassTransforms) const {
    auto it = FRegistry.find(AClass);
    if (it == FRegistry.end()) return false;
    if (!AClassTransforms) AClassTransforms = std::make_unique<TNVKIVOClassTransforms>();
    // Only raw pointers are copied, so a collected list is valid no longer than this registry.
    // Appending lets one list gather several classes over repeated calls.
    for (const auto& transform : it->second) AClassTransforms->Add(transform.get());
    return true;
}

// -- TNVKIVOTransformClasses -------------------------------------------------------------------

TNVKIVOTransformClasses::TNVKIVOTransformClasses() : FRegistry(std::make_unique<TNVKIVOTransformRegistry>()) {
    DiscoverTransforms();
}

TNVKIVOTransformClasses::~TNVKIVOTransformClasses() {
    // The cached lists point at transforms the registry owns, so they go first. Left to member
    // destruction, the registry, declared last, would be freed before them.
    FCache.clear();
    FRegistry.reset();
}

void TNVKIVOTransformClasses::DiscoverTransforms() {
    try {
        Logger->Debug("Repo Registry transform count = " + IntToStr(FRegistry->TransformCount()));
        LoadPluginTransforms();
        Logger->Debug("Repo Registry transform count = " + IntToStr(FRegistry->TransformCount()));
    } catch (...) {
        // Replaces whatever was raised, including the missing-registry error of
        // LoadPluginTransforms, so callers see one exception type but not the cause.
        throw ENVKIVOTransformException("Failed to Discover Transforms");
    }
}

// Takes the transforms out from the last to the first, so transforms of one class end up in reverse
// registration order.
void TNVKIVOTransformClasses::LoadPluginTransforms() {
    std::shared_ptr<ISentroPlugins> plugins = PluginRegistry();
    if (!plugins) throw EInvalidOperation("The plugin registry does not exist");
    TNVSTransformList& list = plugins->Transforms();
    Logger->Debug("Plugin Registry transform count = " + IntToStr(static_cast<int64_t>(list.size())));
    // The signed index ends the loop at -1, and an empty list starts there. Each erase removes the
    // last element, so nothing shifts: A, B, C are handed over as C, B, A. The plugin list ends up
    // empty, so an instance created later finds only what was added since.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        std::unique_ptr<TNVSTransformBase> transform = std::move(list[i]);
        list.erase(list.begin() + i);
        FRegistry->AddTransform(std::move(transform));
        Logger->Debug("Plugin transform count = " + IntToStr(static_cast<int64_t>(list.size())));
        Logger->Debug("Registry transform count = " + IntToStr(FRegistry->TransformCount()));
    }
}

bool TNVKIVOTransformClasses::GetTransforms(const TObject* AObject, TNVKIVOClassTransforms*& AClassTransforms) {
    AClassTransforms = nullptr;
    if (!AObject) return true;
    const TClass cls = AObject->ClassType();
    auto it = FCache.find(cls);
    if (it == FCache.end()) {
        // Stays null when no class in the ancestry has a list. The null is cached too, so such a
        // class is not collected again for its next object.
        std::unique_ptr<TNVKIVOClassTransforms> collected;
        CollectClassTransforms(cls, collected);
        it = FCache.emplace(cls, std::move(collected)).first;
    }
    AClassTransforms = it->second.get();
    return true;
}

void TNVKIVOTransformClasses::CollectClassTransforms(TClass AClass,
                                                     std::unique_ptr<TNVKIVOClassTransforms>& AClassTransforms) {
    std::vector<TClass> ancestry;
    // Inserting at the front turns the walk from child to parent around: for C derived from B
    // derived from A the result is A, B, C, so transforms of the base run before those of the
    // derived class.
    for (TClass c = AClass; c; c = c->Parent) ancestry.insert(ancestry.begin(), c);
    for (TClass c : ancestry) FRegistry->GetTransforms(c, AClassTransforms);
}

KIVO_IMPLEMENT_CLASS(TNVKIVOClassTransforms, "VCL.NVKIVO.Repository")
KIVO_IMPLEMENT_CLASS(TNVKIVOTransformRegistry, "VCL.NVKIVO.Repository")
KIVO_IMPLEMENT_CLASS(TNVKIVOTransformClasses, "VCL.NVKIVO.Repository")
