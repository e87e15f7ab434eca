// TNVSRepository of unit VCL.NVKIVO.Repository: building the model, applying the transforms,
// replacing one root, and the screenshots that go into the session.
#include "model/VCL.NVKIVO.Repository.h"

#include <chrono>

#include "fnc/TMSFNCBitmap.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NV.SupportProvider.h"
#include "rtl/StringList.h"
#include "session/VCL.NV.SupportSession.h"
#include "vcl/Application.h"

namespace {
// The steady clock is not moved by changes to the system time, so a duration can't turn negative.
// 1500 ms come back as 1.5.
double SecondsSince(std::chrono::steady_clock::time_point AStart) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

std::string MessageOf(const std::exception& AException) {
    if (auto* e = dynamic_cast<const Exception*>(&AException)) return e->Message;
    return AException.what();
}
}  // namespace

TNVSRepository::TNVSRepository() {
    try {
        // The order matters: the provider supplies the component and names used below, and
        // ReloadModel needs the transform classes and the session in place, because it applies the
        // first and records steps and images in the second.
        FSupportProvider = std::make_unique<TNVSProvider>();
        Logger->Debug("Provider Created successfully");
        FAppRef = std::make_unique<TNVSAppReference>(FSupportProvider->AppComp());
        FTransformClasses = std::make_unique<TNVKIVOTransformClasses>();
        Logger->Debug("Transforms Created successfully");
        FSession = std::make_unique<TNVSSession>(FSupportProvider->ApplicationName());
        FAppRef->SetAppName(FSession->ApplicationName());
        FSession->AppInfo()->AppPath = FSupportProvider->ExecutablePath();
        FSession->AppInfo()->WorkDir = FSupportProvider->WorkingDirectory();
        FSession->SaveAppInfo();
        Logger->Debug("Application Name set to " + FSession->ApplicationName());
        ReloadModel();
        Logger->Debug("Model loaded successfully");
    } catch (const std::exception& e) {
        Logger->Debug("Repository failed: " + MessageOf(e));
        // The destructor does not run when a constructor throws, so the ordered release has to be
        // started here. The cause survives only in the log line above; the caller gets the general
        // message.
        FreeAll();
        throw Exception("Could not create repository");
    }
}

TNVSRepository::~TNVSRepository() { FreeAll(); }

// The session goes first: finishing it writes the archive while the model it describes still exists.
void TNVSRepository::FreeAll() {
    // Resetting an empty pointer does nothing, so this also works on a repository whose
    // constructor failed halfway.
    FSession.reset();
    FAppRef.reset();
    FTransformClasses.reset();
    FSupportProvider.reset();
    FRoots.clear();
}

// The pointers are borrowed: ReloadModel invalidates all of them, ReloadRepoRoot the one it
// replaces.
std::vector<TNVSRepoRoot*> TNVSRepository::Roots() const {
    std::vector<TNVSRepoRoot*> roots;
    roots.reserve(FRoots.size());
    for (const auto& entry : FRoots) roots.push_back(entry.second.get());
    return roots;
}

TNVSRepoRoot* TNVSRepository::RootByName(const std::string& AName) const {
    auto it = FRoots.find(AName);
    return it == FRoots.end() ? nullptr : it->second.get();
}

void TNVSRepository::ReloadRepository() { ReloadModel(); }

// Forms and data modules share one set of names, so a form and a data module both called Main
// collide. On a duplicate the root already stored stays, and ARoot is freed as the exception
// leaves.
void TNVSRepository::AddRoot(std::unique_ptr<TNVSRepoRoot> ARoot) {
    const std::string name = ARoot->DisplayName();
    auto [it, inserted] = FRoots.try_emplace(name);
    if (!inserted) throw EListError("Duplicates not allowed");
    it->second = std::move(ARoot);
}

void TNVSRepository::ReloadModel() {
    FLoadTimings = {};
    // The old roots are freed before the new ones are listed; otherwise AddRoot would reject each
    // name that is still present. Pointers to earlier roots are invalid from here on.
    FRoots = TRoots();
    Logger->Debug("Repo::ReloadModel, Dictionary ready ");

    auto start = std::chrono::steady_clock::now();
    auto forms = FSupportProvider->ListForms();
    Logger->Debug("Repo::ReloadModel, Form list count = " + IntToStr(static_cast<int64_t>(forms.size())));
    for (auto& form : forms) AddRoot(std::move(form));
    forms.clear();
    Logger->Debug("Repo::ReloadModel, Dictionary ready ");

    auto modules = FSupportProvider->ListDataModules();
    for (auto& module : modules) AddRoot(std::move(module));
    modules.clear();

    // Lets the table choose a bucket count for its present size. This may change the iteration
    // order, so it comes before Roots() is read for the transforms; the roots themselves do not
    // move.
    FRoots.rehash(0);
    FLoadTimings.Model = SecondsSince(start);
    Logger->Debug("Repo::ReloadModel: Ready for transform ");
    start = std::chrono::steady_clock::now();
    TransformRepository();
    FLoadTimings.Transforms = SecondsSince(start);
    FSession->AddStep("Repository Loaded and Transformed", true);
    start = std::chrono::steady_clock::now();
    ScreenShotForms("Session Started");
    FLoadTimings.ScreenShots = SecondsSince(start);
}

void TNVSRepository::TransformRepository() {
    try {
        const std::vector<TNVSRepoRoot*> roots = Roots();
        // The application reference belongs to no root, so it is transformed with the first root
        // in dictionary order, or with nullptr when there are no roots.
        TransformItem(FAppRef.get(), roots.empty() ? nullptr : roots.front());
        for (TNVSRepoRoot* root : roots) TransformRoot(root);
    } catch (...) {
        // The exception stops here, so loading continues with the session step and the
        // screenshots.
        Logger->Debug("Transform Repo Failed");
    }
}

void TNVSRepository::TransformRoot(TNVSRepoRoot* ARepoRoot) { TransformItem(ARepoRoot, ARepoRoot); }

// Depth first over the tree children; folders that transforms added are not walked.
void TNVSRepository::TransformItem(TNVSupportRepoCompRef* AItem, TNVSRepoRoot* ARepoRoot) {
    try {
        // The item comes before its children, so a child's transforms can rely on those of its
        // parent having run. A failing transform is already handled inside ApplyTransforms; what
        // is caught here comes from around it, such as the class lookup.
        ApplyTransforms(AItem, ARepoRoot);
    } catch (...) {
        Logger->Debug("Transform Failed : general Exception");
        throw Exception("Transform Failed for Item");
    }
    // A copy of the child list, so a transform that changes the item's children further down does
    // not disturb this loop.
    const std::vector<TNVSupportRepoCompRef*> children = AItem->Items();
    for (TNVSupportRepoCompRef* child : children) {
        if (!child) continue;
        try {
            TransformItem(child, ARepoRoot);
        } catch (...) {
            // Each level replaces the exception, so a failure anywhere below the root reaches the
            // top with this text.
            throw Exception("Failed to Recurse Children");
        }
    }
}

void TNVSRepository::ApplyTransforms(TNVSupportRepoCompRef* AItem, TNVSRepoRoot* ARepoRoot) {
    TNVKIVOClassTransforms* transforms = nullptr;
    // The return value is always true; the null pointer tells that nothing applies.
    FTransformClasses->GetTransforms(AItem->AppComponent(), transforms);
    if (!transforms) return;
    for (TNVSTransformBase* transform : *transforms) {
        // The try sits inside the loop, so one failing transform is logged and the remaining ones
        // still run on the item.
        try {
            transform->Transform(AItem, ARepoRoot);
        } catch (...) {
            Logger->Debug("Transform for " + transform->TransClassName() + "Failed");
        }
    }
}

TNVSRepoRoot* TNVSRepository::ReloadRepoRoot(TNVSRepoRoot* ARepoRoot) {
    std::unique_ptr<TNVSRepoRoot> fresh;
    // The new root is built from the component of the old one, so this must happen before the old
    // root is erased. An unknown kind raises while the dictionary is still unchanged.
    if (As<TNVSRepoForm>(ARepoRoot))
        fresh = std::make_unique<TNVSRepoForm>(ARepoRoot->AppComponent());
    else if (As<TNVSRepoDataModule>(ARepoRoot))
        fresh = std::make_unique<TNVSRepoDataModule>(ARepoRoot->AppComponent());
    else
        throw Exception("Unknown repo root on reload");

    // Found by identity: the component may have been renamed since the root was keyed.
    for (auto it = FRoots.begin(); it != FRoots.end(); ++it) {
        if (it->second.get() == ARepoRoot) {
            // Frees ARepoRoot, which must not be used afterwards. It also has to precede AddRoot,
            // where an unchanged name would count as a duplicate. The break is needed because the
            // iterator is no longer valid.
            FRoots.erase(it);
            break;
        }
    }
    FRoots.rehash(0);
    // Taken before the move empties fresh. The dictionary owns the root; the caller gets a
    // borrowed pointer.
    TNVSRepoRoot* root = fresh.get();
    AddRoot(std::move(fresh));
    TransformRoot(root);
    return root;
}

std::unique_ptr<TStringList> TNVSRepository::ScreenList() const {
    auto list = std::make_unique<TStringList>();
    for (const auto& entry : FRoots)
        if (As<TNVSRepoForm>(entry.second.get())) list->Add(entry.second->AppCompDisplayName());
    return list;
}

TGUID TNVSRepository::ScreenShot(const std::string& AFormName) {
    auto* form = As<TNVSRepoForm>(RootByName(AFormName));
    // A data module with that name counts as not found too, since only form roots have an image.
    if (!form) throw Exception("Form not found");
    const TGUID guid = TGUID::NewGuid();
    FSession->AddBitmap(form->ScreenShot(), guid);
    return guid;
}

void TNVSRepository::ScreenShotForms(const std::string& AMessage) {
    for (const auto& entry : FRoots) {
        auto* form = As<TNVSRepoForm>(entry.second.get());
        if (!form) continue;
        auto step = std::make_unique<TNVSSessionScreenShot>(form->DisplayName(), AMessage, true);
        // The image is stored under the GUID the step carries, which links the two. The GUID is
        // read before the step is moved into the session.
        FSession->AddBitmap(form->ScreenShot(), step->BitmapGuid());
        FSession->StepAdd(std::move(step));
    }
}

KIVO_IMPLEMENT_CLASS(TNVSRepository, "VCL.NVKIVO.Repository")
