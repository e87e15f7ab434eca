/*
 * Wraps components in nodes and arranges them as one tree per root. A node works out its path and
 * level when built and holds its component weakly, so later reads go to the live object or find it
 * gone. A root enters items in its dictionary, which owns them, and TreeChildObjects then links
 * them through plain pointers in the child lists; items must be entered before that pass, since
 * parents are looked up in the dictionary. Transforms work on a single node and can add folders
 * and tool descriptors, which the node owns.
 */
#include "model/VCL.NV.SupportTypes.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "model/VCL.NV.Logger.h"

namespace {

const char* const NamelessMarkOpen = "<FONT color=\"#800000\">";
const char* const NamelessMarkClose = "</FONT>";
const char* const PathSeparatorMark = " <FONT color=\"#FF0000\">\\</FONT> ";

bool HasBothBraces(const std::string& AText) {
    return AText.find('}') != std::string::npos && AText.find('{') != std::string::npos;
}

// A nameless component shows its class name in dark red.
std::string MarkNameless(const std::string& AText) {
    if (!HasBothBraces(AText)) return AText;
    // "}TLabel{" comes out as the opening mark, TLabel and the closing mark. The marks hold no
    // braces, so the second replacement leaves the result of the first alone.
    return StringReplaceAll(StringReplaceAll(AText, "}", NamelessMarkOpen), "{", NamelessMarkClose);
}

// The component's visual parent, or nullptr when it has none.
TComponent* VisualParent(const TComponent* AComponent) {
    return AComponent->HasParent() ? AComponent->GetParentComponent() : nullptr;
}

}  // namespace

namespace {
// What Trim would leave empty.
bool IsBlankName(std::string_view AName) {
    // An empty name counts as blank too. The cast keeps bytes from 0x80 up, as in UTF-8 letters,
    // from turning negative where char is signed and passing for blanks.
    return std::all_of(AName.begin(), AName.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}
}  // namespace

std::string CompPathName(const TComponent* AComponent) {
    if (!AComponent) throw EAccessViolation("Access violation: no component");
    const std::string& name = AComponent->Name();
    if (IsBlankName(name)) return "}" + AComponent->ClassName() + "{";
    return name;
}

std::string CompPathName(const std::string& AName, const std::string& AClassName) {
    if (IsBlankName(AName)) return "}" + AClassName + "{";
    return AName;
}

std::string CompRestorePath(const std::string& AAppCompPath) {
    std::string path = StringReplaceAll(AAppCompPath, "|", "\\");
    // Dropping the braces loses which parts were class names: "frmMain|TLabel" and
    // "frmMain|}TLabel{" both give "frmMain\TLabel".
    if (HasBothBraces(path)) path = StringReplaceAll(StringReplaceAll(path, "}", ""), "{", "");
    return path;
}

// -- TNVSRepoBase ------------------------------------------------------------------------------

TNVSRepoBase::TNVSRepoBase() = default;
// Defined here, where TNVSRepoLabel is complete, because freeing FLabels needs the full type.
TNVSRepoBase::~TNVSRepoBase() = default;

std::string TNVSRepoBase::GetText1() const { return FText1; }
std::string TNVSRepoBase::GetText2() const { return FText2 + "RepoText2"; }

// Stores the bare pointer without looking for it first, so an item added twice is listed twice.
void TNVSRepoBase::AddChild(TNVSupportRepoCompRef* ASupportBase) { FItems.push_back(ASupportBase); }

TNVSRepoLabel* TNVSRepoBase::AddLabel(const std::string& ALabel) {
    // The comparison is exact, including case. A returned pointer stays good when FLabels grows,
    // as the vector moves the owning pointers and not the labels.
    for (const auto& label : FLabels)
        if (label->Text1() == ALabel) return label.get();
    FLabels.push_back(std::make_unique<TNVSRepoLabel>(ALabel));
    Logger->Debug("Label Added: " + ALabel);
    return FLabels.back().get();
}

std::vector<TNVSRepoLabel*> TNVSRepoBase::Labels() const {
    std::vector<TNVSRepoLabel*> result;
    result.reserve(FLabels.size());
    for (const auto& label : FLabels) result.push_back(label.get());
    return result;
}

TNVSRepoLabel::TNVSRepoLabel(const std::string& ALabel) { FText1 = ALabel; }

// -- TNVSupportRepoCompRef ---------------------------------------------------------------------

TNVSupportRepoCompRef::TNVSupportRepoCompRef(TComponent* AComponent) : FAppComponent(AComponent) {
    BuildCompPath(AComponent);
}

TNVSupportRepoCompRef::~TNVSupportRepoCompRef() {
    // The descriptors point back at this item, so they are freed first, while its other fields are
    // still in place.
    FToolInfos.clear();
    FAppComponent = nullptr;
    FLabels.clear();
    FItems.clear();
}

TComponent* TNVSupportRepoCompRef::LiveComponent() const {
    TComponent* component = FAppComponent.Get();
    if (!component) {
        throw EAccessViolation(FAppComponent.Assigned() ? "Access violation: the component has been destroyed"
                                                        : "Access violation: no component");
    }
    return component;
}

// The level starts at 1 for a visual parent or 0 for an owner, and PrependParentPath adds 1 per
// link. A button on a panel on a form gets "frmMain|pnlTop|btnOk" and 1 + 2 = 3; a timer owned by
// the form gets 0 + 1 = 1. With neither parent nor owner, or with a null component, the level is
// -1.
void TNVSupportRepoCompRef::BuildCompPath(TComponent* AComponent) {
    try {
        FAppCompPath = CompPathName(AComponent);
        Logger->Debug(" path set to " + FAppCompPath);
        if (TComponent* parent = VisualParent(AComponent)) {
            FCompLevel = 1;
            PrependParentPath(parent);
        } else if (AComponent->Owner()) {
            FCompLevel = 0;
            PrependParentPath(AComponent->Owner());
        } else {
            FCompLevel = -1;
        }
    } catch (const EAccessViolation&) {
        FCompLevel = -1;
    }
}

// After the first link (parent or owner) the climb follows visual parents only.
void TNVSupportRepoCompRef::PrependParentPath(TComponent* AComponent) {
    try {
        for (TComponent* link = AComponent; link; link = VisualParent(link)) {
            FAppCompPath = CompPathName(link) + "|" + FAppCompPath;
            ++FCompLevel;
            Logger->Debug("append path set to " + FAppCompPath);
        }
    } catch (const EAccessViolation&) {
        // The part of the path joined so far stays; the level alone tells that the climb broke
        // off.
        FCompLevel = -1;
    }
}

// Reads the name now, so it follows a rename, while FAppCompPath keeps the names from when the
// item was built.
std::string TNVSupportRepoCompRef::GetText1() const { return CompPathName(LiveComponent()); }
std::string TNVSupportRepoCompRef::GetText2() const { return LiveComponent()->ClassName(); }

// Does not raise: -1 means no component was set, -2 that it can no longer be asked. These values
// serve as dictionary keys as well, so a root can take one item without a component and refuses
// the next.
int32_t TNVSupportRepoCompRef::AppCompHash() const {
    if (!FAppComponent.Assigned()) return NoComponentHash;
    try {
        return LiveComponent()->GetHashCode();
    } catch (...) {
        return LostComponentHash;
    }
}

// Prefers the visual parent to the owner, the same choice as in BuildCompPath, so level and parent
// hash agree on where an item belongs. Raises EAccessViolation when the component is gone.
int32_t TNVSupportRepoCompRef::AppCompParentHash() const {
    TComponent* component = LiveComponent();
    if (TComponent* parent = VisualParent(component)) return parent->GetHashCode();
    if (TComponent* owner = component->Owner()) return owner->GetHashCode();
    return NoComponentHash;
}

// An owner does not count here: a timer that a form owns but that has no visual parent gives
// false, and AppCompParentName then raises.
bool TNVSupportRepoCompRef::ParentAccessible() const {
    try {
        TComponent* parent = VisualParent(LiveComponent());
        if (!parent) return false;
        CompPathName(parent);
        return true;
    } catch (const EAccessViolation&) {
        return false;
    }
}

std::string TNVSupportRepoCompRef::AppCompParentName() const {
    if (!ParentAccessible()) throw Exception("Parent Not accessible");
    return CompPathName(VisualParent(LiveComponent()));
}

std::string TNVSupportRepoCompRef::AppCompClassName() const { return LiveComponent()->ClassName(); }

std::string TNVSupportRepoCompRef::AppCompDisplayName() const { return MarkNameless(CompPathName(LiveComponent())); }

std::string TNVSupportRepoCompRef::AppCompDisplayPath() const {
    // The separators go in first; their mark holds no braces, so MarkNameless still finds just
    // those around class names.
    return MarkNameless(StringReplaceAll(FAppCompPath, "|", PathSeparatorMark));
}

std::string TNVSupportRepoCompRef::AppCompRestorePath() const { return CompRestorePath(FAppCompPath); }

int TNVSupportRepoCompRef::ToolAdd(std::unique_ptr<TNVSInspectToolBase> ATool) {
    if (!ATool) throw EArgumentException("A tool must be given");
    FToolInfos.push_back(std::move(ATool));
    return static_cast<int>(FToolInfos.size()) - 1;
}

void TNVSupportRepoCompRef::ToolMove(int ACurIndex, int ANewIndex) {
    const int count = ToolCount();
    // Both indexes are checked before anything moves, so a refused call leaves the list as it was.
    for (int index : {ACurIndex, ANewIndex})
        if (index < 0 || index >= count) throw EListError(Format("List index out of bounds (%d)", index));
    auto tool = std::move(FToolInfos[ACurIndex]);
    FToolInfos.erase(FToolInfos.begin() + ACurIndex);
    // ANewIndex is the place in the finished list: moving 2 to 0 turns A, B, C into C, A, B, and
    // moving 0 to 2 gives B, C, A. In the second case the shortened list has 2 entries, so the
    // insertion is at its end.
    FToolInfos.insert(FToolInfos.begin() + ANewIndex, std::move(tool));
}

std::vector<TNVSInspectToolBase*> TNVSupportRepoCompRef::Tools() const {
    std::vector<TNVSInspectToolBase*> result;
    result.reserve(FToolInfos.size());
    for (const auto& tool : FToolInfos) result.push_back(tool.get());
    return result;
}

// -- TNVSRepoRoot ------------------------------------------------------------------------------

TNVSRepoRoot::TNVSRepoRoot(TComponent* AComponent) : TNVSupportRepoCompRef(AComponent) {}

TNVSRepoRoot::~TNVSRepoRoot() {
    // The child list and FEntries hold bare pointers to items that FHashes owns, so they are
    // emptied before the items are freed.
    FItems.clear();
    FEntries.clear();
    FHashes.clear();
}

void TNVSRepoRoot::CreateTree() {
    if (FTreed) return;
    // Set before the walk, so a call made from within TreeComps returns at once.
    FTreed = true;
    Logger->Debug("RepoRoot::Create: starting to Tree the components");
    TreeComps();
}

bool TNVSRepoRoot::Enter(int32_t AHash, std::unique_ptr<TNVSupportRepoCompRef>& AItem) {
    // Room first, so that the dictionary and its list of entries change together or not at all.
    if (FEntries.size() == FEntries.capacity()) FEntries.reserve(std::max<size_t>(16, FEntries.size() * 2));
    TNVSupportRepoCompRef* item = AItem.get();
    // When the key is taken, try_emplace does not move from its argument, so AItem still owns the
    // item and the caller decides what becomes of it.
    if (!FHashes.try_emplace(AHash, std::move(AItem)).second) return false;
    FEntries.emplace_back(AHash, item);
    return true;
}

void TNVSRepoRoot::AddHash(std::unique_ptr<TNVSupportRepoCompRef> AItem) {
    const int32_t hash = AItem->AppCompHash();
    try {
        // Read now, while the component is in the cache; TreeChildObjects uses the value up in its
        // first pass.
        AItem->FCollectedParentHash = AItem->AppCompParentHash();
    } catch (...) {
        // The tree pass asks again and logs the failure in its own words.
    }
    if (!Enter(hash, AItem)) throw EListError("Duplicates not allowed");
}

bool TNVSRepoRoot::AddFolderChild(std::unique_ptr<TNVSupportRepoCompRef> AChildComp) {
    try {
        if (!AChildComp) throw EArgumentException("No item to add");
        // This enters the item in the dictionary but puts it in no child list; placing it under a
        // node is a separate AddChild.
        return Enter(AChildComp->AppCompHash(), AChildComp);
    } catch (const std::exception& e) {
        Logger->Debug(std::string("Failed trying to add folder child ") + e.what());
        return false;
    }
}

TNVSupportRepoCompRef* TNVSRepoRoot::FindItem(int32_t AHash) const {
    auto it = FHashes.find(AHash);
    return it == FHashes.end() ? nullptr : it->second.get();
}

// The first pass fills the root's own children, by level or parent hash; the second hangs the
// others under their parents. With start level 1, a timer on a form (level 1) joins by level, a
// panel (level 2) by its parent's hash, and a button on the panel (level 3) waits for the second
// pass.
void TNVSRepoRoot::TreeChildObjects(int AStartLevel) {
    // In key order: components made together are visited together, which keeps a big form's walk
    // in the cache.
    std::vector<std::pair<int32_t, TNVSupportRepoCompRef*>> snapshot = FEntries;
    std::sort(snapshot.begin(), snapshot.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    Logger->Debug("RepoRoot::TreeChildObjects: starting the hash list");

    // Each item's parent is asked once; the second pass reuses the answer (and asks again only
    // where the first pass failed, to log that failure in its own words).
    const int32_t rootHash = AppCompHash();
    // Runs parallel to snapshot; an entry stays empty when the item was placed by level or its
    // parent could not be read.
    std::vector<std::optional<int32_t>> parents(snapshot.size());
    // The items of a big form are out of the cache by now: each pass asks for the fields it reads a
    // few items ahead.
    constexpr size_t ahead = 8;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        if (i + ahead < snapshot.size()) __builtin_prefetch(&snapshot[i + ahead].second->FCollectedParentHash);
        TNVSupportRepoCompRef* item = snapshot[i].second;
        // Later passes ask the component itself: it may have moved since.
        const std::optional<int32_t> collected = std::exchange(item->FCollectedParentHash, std::nullopt);
        try {
            if (item->AppCompLevel() == AStartLevel) {
                AddChild(item);
                continue;
            }
            // The collected hash counts only while the component lives; for a destroyed one
            // AppCompParentHash raises, and the item is logged instead of linked by an outdated
            // answer.
            parents[i] = collected && item->AppComponent() ? *collected : item->AppCompParentHash();
            if (*parents[i] == rootHash) AddChild(item);
        } catch (...) {
            Logger->Debug("RepoRoot::TreeChildObjects: Failed processing branch loop " + item->ClassName());
        }
    }
    for (size_t i = 0; i < snapshot.size(); ++i) {
        if (i + ahead < snapshot.size()) __builtin_prefetch(&snapshot[i + ahead].second->FCompLevel);
        TNVSupportRepoCompRef* item = snapshot[i].second;
        try {
            // These were put under the root by level in the first pass; going on would list them a
            // second time under their parent.
            if (item->AppCompLevel() == AStartLevel) continue;
            const int32_t parentHash = parents[i] ? *parents[i] : item->AppCompParentHash();
            if (parentHash != rootHash) AddChildDiscovery(item, parentHash);
        } catch (...) {
            Logger->Debug("RepoRoot::TreeChildObjects: Failed processing child hash for " + item->ClassName());
        }
    }
}

void TNVSRepoRoot::AddChildDiscovery(TNVSupportRepoCompRef* AItem, int32_t AParentHash) {
    // A parent is missing when it was not collected, for instance a control owned by neither the
    // form nor one of its frames. The item then stays in the dictionary, and FindItem still
    // returns it, but it is in no child list.
    if (TNVSupportRepoCompRef* parent = FindItem(AParentHash))
        parent->AddChild(AItem);
    else
        Logger->Debug("RepoRoot::AddChildDiscovery: Parent not found for child ");
}

// -- TNVSTransformBase -------------------------------------------------------------------------

std::string TNVSTransformBase::TransClassName() const { return ClassNameOf(FTransformClass); }

void TNVSTransformBase::Transform(TNVSupportRepoCompRef* ARepoComponent, TNVSRepoRoot* ARepoRoot) {
    // Set before the checks and kept after the call, so one transform object can serve one item at
    // a time.
    FRepoComponent = ARepoComponent;
    FRepoRoot = ARepoRoot;
    TComponent* component = ARepoComponent ? ARepoComponent->AppComponent() : nullptr;
    // A component that is gone or of another class is skipped without an error, so a transform may
    // be tried on items it does not fit.
    if (!component || !FTransformClass || !component->InheritsFrom(FTransformClass)) return;
    try {
        DoTransform();
    } catch (...) {
        // The first exception is replaced and its text is not kept; the message names just the
        // transform's class.
        throw ETransformIndividualFailed("Could not execute transform for " + TransClassName());
    }
}

// For use inside DoTransform, since FRepoComponent is null until Transform sets it. Asking again
// for the same text returns the folder already there.
TNVSRepoLabel* TNVSTransformBase::AddRepoLabel(const std::string& ALabel) { return FRepoComponent->AddLabel(ALabel); }

// -- Class descriptors -------------------------------------------------------------------------

KIVO_BEGIN_CLASS(TNVSRepoBase, "VCL.NV.SupportTypes")
    KIVO_PROP_RO(Text1);
    KIVO_PROP_RO(Text2);
    KIVO_PROP_RO(ItemCount);
KIVO_END_CLASS
KIVO_IMPLEMENT_CLASS(TNVSRepoLabel, "VCL.NV.SupportTypes")
KIVO_BEGIN_CLASS(TNVSupportRepoCompRef, "VCL.NV.SupportTypes")
    KIVO_PROP_RO(AppCompPath);
    KIVO_PROP_RO(AppCompLevel);
    KIVO_PROP_RO(AppCompHash);
    KIVO_PROP_RO(AppCompRestorePath);
KIVO_END_CLASS
KIVO_IMPLEMENT_CLASS(TNVSupportRepoItem, "VCL.NV.SupportTypes")
KIVO_BEGIN_CLASS(TNVSAppReference, "VCL.NV.SupportTypes")
    KIVO_PROP(AppName);
    KIVO_PROP(AppAlias);
KIVO_END_CLASS
KIVO_BEGIN_CLASS(TNVSRepoRoot, "VCL.NV.SupportTypes")
    KIVO_PROP_RO(DisplayName);
KIVO_END_CLASS
KIVO_IMPLEMENT_CLASS(TNVSInspectToolBase, "VCL.NV.SupportTypes")
KIVO_BEGIN_CLASS(TNVSTransformBase, "VCL.NV.SupportTypes")
    KIVO_PROP_RO(TransClassName);
KIVO_END_CLASS
