// The Plus tree, the TypInfo tree, the property path found in it, and "Inspect" on an owned
// component of the Plus tree.
// [SECTION] Plus tree
// [SECTION] TypInfo tree
// [SECTION] Inspect
#include <algorithm>
#include <unordered_set>

#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCTreeView.h"
#include "inspector/VCL.NV.PopupMenu.h"
#include "model/VCL.NV.Logger.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"
#include "vcl/Forms.h"

namespace {

// Fills two trees about the inspected component, Plus and TypInfo, and handles "Inspect" on a
// component listed in the Plus tree. The Build methods make the controls with a sample row; the
// Rebuild methods clear them and read the component again. The TypInfo tree also serves as an
// index: its third column holds hash codes, which PropertyPath searches to turn an object's hash
// into the path of property names leading to it. InspectClick works on the row last entered by the
// mouse, which RebuildPlusTree forgets because it clears the rows. New repository items reach the
// navigation tree through the Proxy methods.
TTMSFNCTreeViewNode* Row(TTMSFNCTreeView* ATV, TTMSFNCTreeViewNode* AParent, const std::string& AItem,
                         const std::string& ADetail) {
    TTMSFNCTreeViewNode* node = ATV->AddNode(AParent);
    node->SetText(0, AItem);
    node->SetText(1, ADetail);
    return node;
}

// A heading row without detail text. It starts without children, so callers expand it after adding
// their rows.
TTMSFNCTreeViewNode* Section(TTMSFNCTreeView* ATV, TTMSFNCTreeViewNode* AParent, const std::string& AText) {
    TTMSFNCTreeViewNode* node = ATV->AddNode(AParent);
    node->SetText(0, AText);
    node->SetExtended(true);
    return node;
}

std::string Bool(bool AValue) { return AValue ? "True" : "False"; }

TTMSFNCTreeView* NewTree(TComponent* AOwner, TTMSFNCPageControlPage* APage) {
    auto* tv = new TTMSFNCTreeView(AOwner);
    tv->SetParent(APage->Container());
    tv->SetAlign(alClient);
    tv->ClearColumns();
    tv->ClearNodes();
    return tv;
}

// This sample row stays until the first rebuild clears the tree. ShowComponent skips the rebuild
// when there is no component, and then the row remains.
void Placeholder(TTMSFNCTreeView* ATV) { Row(ATV, nullptr, "itemname", "detaildetail"); }

struct TFlagRow {
    TComponentStateFlag Flag;
    const char* Item;
    const char* Detail;
};
// Each entry pairs a flag with the two texts of its row. AddComponentData walks the table in this
// order and adds a row only for a flag that is set, so a new flag needs nothing but an entry here.
const TFlagRow StateRows[] = {
    {csLoading, "Loading", "csLoading"},          {csReading, "Reading", "csReading"},
    {csWriting, "Writing", "csWriting"},          {csDestroying, "Destroying", "csDestroying"},
    {csDesigning, "Designing", "csDesign"},       {csAncestor, "Ancestor", "csAncestor"},
    {csUpdating, "Updating", "csUpdating"},       {csFixups, "Fixups", "csFixups"},
    {csFreeNotification, "FreeNotification", "csFreeNotification"}, {csInline, "Inline", "csInline"},
    {csDesignInstance, "DesignInstance", "csDesignInstance"},
};
struct TStyleRow {
    TComponentStyleFlag Flag;
    const char* Item;
    const char* Detail;
};
const TStyleRow StyleRows[] = {
    {csInheritable, "Inheritable", "csInheritable"},
    {csCheckPropAvail, "CheckPropAvail", "csCheckPropAvail"},
    {csSubComponent, "SubComponent", "csSubComponent"},
    {csTransient, "Transient", "csTransient"},
};

// Adds the "Component Data" section: owned components, owner, state and style. Only the rows of
// owned components carry a data object, and InspectClick relies on that to tell them from plain
// text rows.
void AddComponentData(TTMSFNCTreeView* ATV, TComponent* AComponent) {
    TTMSFNCTreeViewNode* section = Section(ATV, nullptr, "Component Data");
    TTMSFNCTreeViewNode* count = Row(ATV, section, "Component Count", std::to_string(AComponent->ComponentCount()));
    for (int i = 0; i < AComponent->ComponentCount(); ++i) {
        TComponent* owned = AComponent->Components(i);
        // An unnamed component is told apart by its class and index: the third owned component, a
        // TTimer without a name, shows as "TTimer[2]", while a named one shows as "Timer1
        // (TTimer)".
        const std::string item = owned->Name().empty() ? owned->ClassName() + "[" + std::to_string(i) + "]"
                                                       : owned->Name() + " (" + owned->ClassName() + ")";
        TTMSFNCTreeViewNode* row = Row(ATV, count, item, std::to_string(owned->GetHashCode()));
        // The component is remembered with its identity, so a freed one is never touched.
        row->SetDataObject(owned);
        row->SetDataInteger(owned->ObjectId());
    }
    if (AComponent->ComponentCount() > 0) count->SetExpanded(true);
    Row(ATV, section, "Component Index", std::to_string(AComponent->ComponentIndex()));
    if (TComponent* owner = AComponent->Owner()) {
        Row(ATV, section, "Owner Hash Code", std::to_string(owner->GetHashCode()));
        Row(ATV, section, "Owner ClassName", owner->ClassName());
        TComponent* parent = AComponent->HasParent() ? AComponent->GetParentComponent() : nullptr;
        // The two are compared by hash code. Without a parent the result is false, so a component
        // that has an owner but no parent is listed as "Owner <> Parent".
        const bool same = parent && parent->GetHashCode() == owner->GetHashCode();
        Row(ATV, section, same ? "Owner = Parent" : "Owner <> Parent", "");
    } else {
        Row(ATV, section, "Owner = unowned", "UNOWNED!!");
    }
    TTMSFNCTreeViewNode* state = Section(ATV, section, "Component State");
    for (const TFlagRow& r : StateRows)
        if (AComponent->ComponentState().Contains(r.Flag)) Row(ATV, state, r.Item, r.Detail);
    state->SetExpanded(true);
    TTMSFNCTreeViewNode* style = Section(ATV, section, "Component Style");
    for (const TStyleRow& r : StyleRows)
        if (AComponent->ComponentStyle().Contains(r.Flag)) Row(ATV, style, r.Item, r.Detail);
    style->SetExpanded(true);
    section->SetExpanded(true);
}

}  // namespace

// [SECTION] Plus tree

void TNVKIVOToolInstTObjectInspector::BuildPlusTreeControl() {
    TTMSFNCTreeView* tv = NewTree(Owner(), FPgPlus);
    tv->Columns()->Add()->SetText("Item");
    tv->Columns()->Items(0)->SetWidth(220);
    tv->Columns()->Add()->SetText("Detail");
    tv->Interaction()->SetColumnSizing(true);
    Placeholder(tv);
    tv->OnNodeMouseEnter.Bind(this, &TNVKIVOToolInstTObjectInspector::PlusNodeMouseEnter, "PlusNodeMouseEnter");
    auto* menu = new TNVPopupMenu(Owner());
    TNVSInspectToolBase* info = ToolInfo();
    // A repository root gets a menu without "Inspect". InspectClick makes the same test again,
    // since the descriptor is looked up anew at each click.
    if (!(info && As<TNVSRepoRoot>(info->RefComp()))) {
        TNotifyEvent inspect;
        inspect.Bind(this, &TNVKIVOToolInstTObjectInspector::InspectClick, "InspectClick");
        menu->AddMenuItem("Inspect", inspect);
    }
    tv->SetPopupMenu(menu);
    FPlusTreePopMenu = menu;
    FTVPlus = tv;
}

void TNVKIVOToolInstTObjectInspector::RebuildPlusTree() {
    TTMSFNCTreeView* tv = FTVPlus.Get();
    if (!tv) return;
    TComponent* c = Component();
    // The remembered row is about to be cleared with the others, so the pointer is dropped first.
    // "Inspect" then does nothing until the mouse enters a row again.
    FPlusTreeNodeLast = nullptr;
    tv->ClearNodes();
    tv->BeginUpdate();
    if (c) {
        // Row returns the new "Tag" row, whose parent is the section just made; this expands the
        // section without a variable for it.
        Row(tv, Section(tv, nullptr, "Tag Data"), "Tag", std::to_string(c->Tag()))->Parent()->SetExpanded(true);
        if (auto* form = As<TForm>(c)) {
            TTMSFNCTreeViewNode* dpi = Section(tv, nullptr, "DPI Scale Info");
            Row(tv, dpi, "PPI", std::to_string(form->CurrentPPI()));
            Row(tv, dpi, "Scaled", Bool(form->Scaled()));
            dpi->SetExpanded(true);
        }
        TTMSFNCTreeViewNode* obj = Section(tv, nullptr, "TObject Data");
        Row(tv, obj, "Class Name", c->ClassName());
        Row(tv, obj, "Unit Name", c->UnitName());
        Row(tv, obj, "Qualified Class Name", c->UnitName() + "." + c->ClassName());
        Row(tv, obj, "Instance Size (bytes)", std::to_string(c->InstanceSize()));
        Row(tv, obj, "Hash Code", std::to_string(c->GetHashCode()));
        obj->SetExpanded(true);
        AddComponentData(tv, c);
    }
    if (c) {
        TTMSFNCTreeViewNode* ancestry = Section(tv, nullptr, c->ClassName() + " descends from ");
        // The walk starts at the parent because the heading already names the component's own
        // class. Ancestors follow nearest first and end at the class that has no parent.
        for (TClass k = c->ClassParent(); k; k = k->Parent) Row(tv, ancestry, k->Name, "");
        ancestry->SetExpanded(true);
    }
    tv->EndUpdate();
}

// [SECTION] TypInfo tree

void TNVKIVOToolInstTObjectInspector::BuildTypInfoTreeControl() {
    TTMSFNCTreeView* tv = NewTree(Owner(), FPgTypInfo);
    for (const char* caption : {"Property", "Classname", "HashCode"}) tv->Columns()->Add()->SetText(caption);
    tv->Columns()->Items(0)->SetWidth(200);  // long property names stay readable
    Placeholder(tv);
    FTVTypInfo = tv;
}

void TNVKIVOToolInstTObjectInspector::RebuildTypInfoTree() {
    TTMSFNCTreeView* tv = FTVTypInfo.Get();
    TNVKIVOFNCOIHelper* oi = FOIProperties.Get();
    // Both controls must exist: WalkTypInfo uses them without testing again.
    if (!tv || !oi) return;
    tv->ClearNodes();
    tv->BeginUpdate();
    TObject* object = oi->Object();
    // The top row is made even when the inspector has no object; it then stays blank and without
    // children.
    FTypInfoNode = tv->AddNode();
    if (object) {
        auto* component = dynamic_cast<TComponent*>(object);
        FTypInfoNode->SetText(0, component ? component->Name() : "??");
        FTypInfoNode->SetText(1, object->ClassName());
        FTypInfoNode->SetText(2, std::to_string(object->GetHashCode()));
        // This key marks the top row for two readers: WalkTypInfo lets the inspected object
        // through only on this row, and PropertyPath stops climbing here, so the component's own
        // name is not part of a path.
        FTypInfoNode->SetDBKey("ROOT");
        std::vector<const TObject*> visited;
        WalkTypInfo(object, FTypInfoNode, visited);
        FTypInfoNode->SetExpanded(true);
    }
    tv->EndUpdate();
}

// Each object is followed once, where it is first met: object properties may form cycles, and a
// component reachable from many places would otherwise be listed again under each.
void TNVKIVOToolInstTObjectInspector::WalkTypInfo(TObject* AObject, TTMSFNCTreeViewNode* ANode,
                                                  std::vector<const TObject*>& AVisited) {
    TNVKIVOFNCOIHelper* oi = FOIProperties.Get();
    // A property that leads back to the inspected object keeps its row but gets no children. The
    // first call passes because its node carries the ROOT key.
    if (AObject->Equals(oi->Object()) && ANode->DBKey() != "ROOT") return;
    // The caller has already written class name and hash code into the row, so an object met a
    // second time is still shown, only without its properties. With one font held by two
    // properties, the first met is filled and the second stays a single row.
    if (std::find(AVisited.begin(), AVisited.end(), AObject) != AVisited.end()) return;
    AVisited.push_back(AObject);
    for (PPropInfo p : GetPropList(AObject)) {
        TTMSFNCTreeViewNode* child = FTVTypInfo.Get()->AddNode(ANode);
        child->SetText(0, oi->FNCGetPropInfoName(p));
        // The row remembers the object that has the property, not the property's value, together
        // with the property's type information.
        child->SetDataObject(AObject);
        child->SetDataPointer(const_cast<TPropInfo*>(p));
        switch (oi->FNCGetPropInfoType(p)) {
            case tkMethod: child->SetText(1, "method"); break;
            case tkClass: {
                TObject* value = nullptr;
                // Reading a property may run a getter that raises. The value then stays null and
                // the row shows "nil", the same as for an empty property, and the walk goes on
                // with the next one.
                try {
                    value = GetObjectProp(AObject, p->Name);
                } catch (const std::exception&) {
                }
                if (value) {
                    child->SetText(1, value->ClassName());
                    child->SetText(2, std::to_string(value->GetHashCode()));
                    WalkTypInfo(value, child, AVisited);
                } else {
                    child->SetText(1, "nil");
                    child->SetText(2, "-");
                }
                break;
            }
            default: child->SetText(1, "val");
        }
    }
}

std::string TNVKIVOToolInstTObjectInspector::PropertyPath(const std::string& AHashCode) const {
    TTMSFNCTreeView* tv = FTVTypInfo.Get();
    if (!tv) return "??";
    TTMSFNCTreeViewNode* found = nullptr;
    tv->IterateNodes([&](TTMSFNCTreeViewNode* ANode) {
        if (SameText(ANode->Text(2), AHashCode)) found = ANode;
        // Turns false as soon as a row has matched, which tells the iteration to stop.
        return found == nullptr;
    });
    if (!found) return "??";
    if (found->DBKey() == "ROOT") return "";
    std::vector<std::string> names;
    for (TTMSFNCTreeViewNode* n = found; n && n->DBKey() != "ROOT"; n = n->Parent()) names.push_back(n->Text(0));
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += *it + " \\ ";
    return path;
}

// [SECTION] Inspect

void TNVKIVOToolInstTObjectInspector::InspectClick(TObject*) {
    TNVSInspectToolBase* info = ToolInfo();
    TNVSupportRepoCompRef* item = info ? info->RefComp() : nullptr;
    if (!item || As<TNVSRepoRoot>(item) || !FPlusTreeNodeLast) return;
    TTMSFNCTreeViewNode* node = FPlusTreeNodeLast;
    auto* remembered = dynamic_cast<TComponent*>(node->DataObject());
    if (!remembered || !ObjectRegistry::IsAlive(static_cast<int32_t>(node->DataInteger()), remembered)) return;
    try {
        TComponent* inspected = item->AppComponent();
        if (!inspected) return;
        TNVSRepoLabel* label = item->AddLabel("Components");
        auto ref = std::make_unique<TNVSupportRepoCompRef>(remembered);
        ref->ToolAdd(std::make_unique<TNVKIVOInspTObject>(ref.get()));
        // The plain pointer is kept because ref is empty after the move below, while the label
        // still has to be searched for this item.
        TNVSupportRepoCompRef* shown = ref.get();
        label->ItemList().push_back(shown);
        // The label refers to the item without owning it: it leaves the label unless the root keeps it.
        auto unlist = [&] {
            // Only the pointer value is compared and the item itself is not read, so this also
            // works after the root has freed it.
            auto& items = label->ItemList();
            items.erase(std::remove(items.begin(), items.end(), shown), items.end());
        };
        TNVSRepoRoot* root = nullptr;
        // Without a root the item is taken off the label, and ref frees it on return.
        if (!ProxyRepoRootByHash(inspected->GetHashCode(), root) || !root) return unlist();
        // Read before ownership moves to the root, while the item certainly exists.
        const int32_t hash = shown->AppCompHash();
        if (root->AddFolderChild(std::move(ref))) {
            // The node is reloaded before the switch, so that the new item can be found in the
            // navigation tree by its hash.
            ProxyReloadNodeByHash(inspected->GetHashCode());
            ProxySwitchToHash(hash);
            return;
        }
        unlist();  // the root knows the component already and freed the new item
    } catch (const std::exception&) {
        Logger->Debug("!@!@!!@");
    }
}
