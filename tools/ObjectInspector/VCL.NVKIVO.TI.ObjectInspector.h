// Unit VCL.NVKIVO.TI.ObjectInspector: the "Object Plus" tool that every component gets. Four
// sub-pages: an editable property inspector whose edits are written into the live component and
// recorded in the support session (before and after screenshots of every form, and their
// difference analysis), an event inspector, the "Plus" tree of facts the inspector does not show,
// and the "TypInfo" tree of object-valued properties. Its tool bar also opens the session's list of
// property changes ("Changes").
#pragma once

#include <memory>
#include <string>

#include "fnc/TMSFNCObjectInspector.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCTreeView.h"
#include "inspector/VCL.NV.PopupMenu.h"
#include "inspector/VCL.NVKIVO.PluginTypes.h"
#include "rtl/UnitInit.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.PropertyRecorder.h"

class TNVKIVOChangesList;

// Offers the Object Plus tool to every item with a component.
class TNVKIVOTxTObject : public TNVKIVOPluginTransform {
    KIVO_CLASS(TNVKIVOTxTObject, TNVKIVOPluginTransform)
public:
    TNVKIVOTxTObject();

protected:
    void DoTransform() override;
};

class TNVKIVOInspTObject : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TNVKIVOInspTObject, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) override;
};

// The pack's object inspector with its property-information readers made callable.
class TNVKIVOFNCOIHelper : public TTMSFNCObjectInspector {
    KIVO_CLASS(TNVKIVOFNCOIHelper, TTMSFNCObjectInspector)
public:
    using TTMSFNCObjectInspector::TTMSFNCObjectInspector;
    std::string FNCGetPropInfoName(PPropInfo APropInfo) const { return GetPropInfoName(APropInfo); }
    TTypeKind FNCGetPropInfoType(PPropInfo APropInfo) const { return GetPropInfoType(APropInfo); }
};

class TNVKIVOToolInstTObjectInspector : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TNVKIVOToolInstTObjectInspector, TNVKIVOPluginToolInstance)
public:
    using TNVKIVOPluginToolInstance::TNVKIVOPluginToolInstance;
    ~TNVKIVOToolInstTObjectInspector() override;
    void InitToolInstance() override;
    std::string DisplayName() const override { return "Object Plus"; }

    // For tests and the changes list.
    TTMSFNCPageControl* PageControl() const { return FPC.Get(); }
    TNVKIVOFNCOIHelper* OIProperties() const { return FOIProperties.Get(); }
    TTMSFNCObjectInspector* OIEvents() const { return FOIEvents.Get(); }
    TTMSFNCTreeView* TVPlus() const { return FTVPlus.Get(); }
    TTMSFNCTreeView* TVTypInfo() const { return FTVTypInfo.Get(); }
    TNVPopupMenu* PlusTreePopMenu() const { return FPlusTreePopMenu.Get(); }
    TNVKIVOPropertyRecorder* Recorder() const { return FRecorder.get(); }
    TNVKIVOChangesList* ChangesList() const { return FChanges.get(); }

    // The path from the component to the object with this hash code: "" for the component itself,
    // the property names joined by " \ " (each followed by it), "??" when the TypInfo tree has none.
    std::string PropertyPath(const std::string& AHashCode) const;

    void ReloadClick(TObject* Sender);
    void ExportClick(TObject* Sender);
    void ChangesClick(TObject* Sender);
    void InspectClick(TObject* Sender);
    void RebuildPlusTree();
    void RebuildTypInfoTree();

private:
    TComponent* Component() const;
    void BuildToolBar();
    void BuildPages();
    void SetupColumns(TTMSFNCObjectInspector* AInspector);
    void BuildPlusTreeControl();
    void BuildTypInfoTreeControl();
    void ShowComponent();
    void WalkTypInfo(TObject* AObject, TTMSFNCTreeViewNode* ANode, std::vector<const TObject*>& APath);

    // Inspector events
    void OIReadProperty(TObject* Sender, TObject* AObject, PPropInfo AProp, const std::string& AName, TTypeKind AKind, bool& ACanRead);
    void OIReadPropertyValue(TObject* Sender, TObject* AObject, PPropInfo AProp, const std::string& AName, TTypeKind AKind,
                             std::string& AValue, bool& ACanRead);
    void OIEventValue(TObject* Sender, TObject* AObject, PPropInfo AProp, const std::string& AName, TTypeKind AKind,
                      std::string& AValue, bool& ACanRead);
    void OIBeforeOpenObjectEditor(TObject* Sender, TObject* AObject, PPropInfo AProp, const std::string& AName, bool& ACanOpen);
    void OINodeMouseEnter(TObject* Sender, TTMSFNCObjectInspectorNode* ANode);
    // The controller, reached through the proxy of the inspector info, with hash codes as text.
    bool ProxyHashInTree(int32_t AHash) const;
    void ProxySwitchToHash(int32_t AHash) const;
    bool ProxyRepoRootByHash(int32_t AHash, TNVSRepoRoot*& ARepoRoot) const;
    void ProxyReloadNodeByHash(int32_t AHash) const;
    void PlusNodeMouseEnter(TObject* Sender, TTMSFNCTreeViewNode* ANode);

    TWeakRef<TTMSFNCPageControl> FPC;
    TWeakRef<TTMSFNCTreeView> FTVPlus;
    TWeakRef<TTMSFNCTreeView> FTVTypInfo;
    TTMSFNCPageControlPage* FPgProperties = nullptr;
    TTMSFNCPageControlPage* FPgEvents = nullptr;
    TTMSFNCPageControlPage* FPgPlus = nullptr;
    TTMSFNCPageControlPage* FPgTypInfo = nullptr;
    TWeakRef<TNVKIVOFNCOIHelper> FOIProperties;
    TWeakRef<TTMSFNCObjectInspector> FOIEvents;
    TTMSFNCTreeViewNode* FTypInfoNode = nullptr;
    TTMSFNCTreeViewNode* FPlusTreeNodeLast = nullptr;
    TWeakRef<TNVPopupMenu> FPlusTreePopMenu;
    TTMSFNCObjectInspectorNode* FPropNode = nullptr;
    std::unique_ptr<TNVKIVOPropertyRecorder> FRecorder;
    std::unique_ptr<TNVKIVOChangesList> FChanges;
};

// Registers the object transform with the plugin registry.
extern const TUnitInit VCL_NVKIVO_TI_ObjectInspector_Unit;
