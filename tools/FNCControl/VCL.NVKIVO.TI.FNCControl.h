// Unit VCL.NVKIVO.TI.FNCControl: the "FNC Control" page of every control of the UI pack. A
// two-column tree of what the pack keeps for such a control beyond its ordinary properties: its
// free data properties, its settings persistence (check boxes that save the settings to a JSON
// file or load them from one), its undo manager and its product information.
#pragma once

#include <memory>
#include <string>

#include "fnc/TMSFNCCustomControl.h"
#include "fnc/TMSFNCTreeView.h"
#include "inspector/VCL.NVKIVO.PluginTypes.h"
#include "rtl/UnitInit.h"

class TNVKIVOTxTTMSFNCCustomControl : public TNVKIVOPluginTransform {
    KIVO_CLASS(TNVKIVOTxTTMSFNCCustomControl, TNVKIVOPluginTransform)
public:
    TNVKIVOTxTTMSFNCCustomControl();

protected:
    void DoTransform() override;
};

class TNVKIVOInspTMSFNCCustomControl : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TNVKIVOInspTMSFNCCustomControl, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) override;
};

KIVO_ENUM(TNVKIVOFncPersistOperation, optKivoFNCPersistSave, optKivoFNCPersistLoad)

// One persistence action offered in the tree: save the control's settings, or load them.
class TNVKIVOFncPersistOption : public TObject {
    KIVO_CLASS(TNVKIVOFncPersistOption, TObject)
public:
    TNVKIVOFncPersistOption(TTMSFNCCustomControl* AControl, TNVKIVOFncPersistOperation AOperation);

    TNVKIVOFncPersistOperation Operation() const { return FOperation; }
    // The checked state of AppearanceNode's check box in column 0.
    bool AppearanceOnly() const;
    // The temporary folder joined with the control's class name, followed by ".json".
    std::string ExportPath() const;
    void ExportComponent(const std::string& AFile, bool AResult);
    void LoadComponent(const std::string& AFile, bool AResult);

    TTMSFNCTreeViewNode* AppearanceNode = nullptr;

private:
    TWeakRef<TTMSFNCCustomControl> FControl;
    TNVKIVOFncPersistOperation FOperation;
};

class TNVKIVOToolInstTMSFNCCustomControl : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TNVKIVOToolInstTMSFNCCustomControl, TNVKIVOPluginToolInstance)
public:
    using TNVKIVOPluginToolInstance::TNVKIVOPluginToolInstance;
    ~TNVKIVOToolInstTMSFNCCustomControl() override;
    void InitToolInstance() override;
    std::string DisplayName() const override { return "FNC Control"; }

    TTMSFNCTreeView* TV() const { return FTV.Get(); }
    TNVKIVOFncPersistOption* PersistSave() const { return FPersistSave.get(); }
    TNVKIVOFncPersistOption* PersistLoad() const { return FPersistLoad.get(); }
    void BuildTree(TObject* Sender = nullptr);
    void Export(TObject* Sender = nullptr);

private:
    void AddDataProperties(TTMSFNCCustomControl* AControl);
    void AddPersistence(TTMSFNCCustomControl* AControl);
    void AddUndoManager(TTMSFNCCustomControl* AControl);
    void AddProductInfo(TTMSFNCCustomControl* AControl);
    void AfterCheckNode(TObject* Sender, TTMSFNCTreeViewNode* ANode, int AColumn);

    std::unique_ptr<TNVKIVOFncPersistOption> FPersistSave;
    std::unique_ptr<TNVKIVOFncPersistOption> FPersistLoad;
    TWeakRef<TTMSFNCCustomControl> FControl;
    TWeakRef<TTMSFNCTreeView> FTV;
};

// Registers the FNC control transform with the plugin registry.
extern const TUnitInit VCL_NVKIVO_TI_FNCControl_Unit;
