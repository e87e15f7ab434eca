// Unit VCL.NVKIVO.TI.Application: three tools about the application as a whole, attached to the
// application object's item by one transform: "App Comps" (the ownership tree of every data module
// and form), "App Info" (the process, build, path, OS and time-zone facts the session collected)
// and "Screen Info" (forms and displays, exportable into the session).
#pragma once

#include <memory>
#include <string>

#include "fnc/TMSFNCTreeView.h"
#include "inspector/VCL.NVKIVO.PluginTypes.h"
#include "rtl/UnitInit.h"

class TApplication;

class TNVKIVOTxTApplication : public TNVKIVOPluginTransform {
    KIVO_CLASS(TNVKIVOTxTApplication, TNVKIVOPluginTransform)
public:
    TNVKIVOTxTApplication();

protected:
    void DoTransform() override;
};

class TNVKIVOInspAppCompList : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TNVKIVOInspAppCompList, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) override;
};

class TNVKIVOInspInfoList : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TNVKIVOInspInfoList, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) override;
};

class TNVKIVOInspScreenInfo : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TNVKIVOInspScreenInfo, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) override;
};

// "App Comps": data modules, then forms (not the inspector's), each with what it owns.
class TNVKIVOToolInstAppCompList : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TNVKIVOToolInstAppCompList, TNVKIVOPluginToolInstance)
public:
    using TNVKIVOPluginToolInstance::TNVKIVOPluginToolInstance;
    void InitToolInstance() override;
    std::string DisplayName() const override { return "App Comps"; }
    TTMSFNCTreeView* TV() const { return FTV.Get(); }
    void Reload(TObject* Sender = nullptr);

private:
    void AddOwned(TComponent* AComponent, TTMSFNCTreeViewNode* ANode);
    TWeakRef<TComponent> FAppObj;
    TWeakRef<TTMSFNCTreeView> FTV;
};

// "App Info": the session's records, as they were when the page was built.
class TNVKIVOToolInstAppInfoList : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TNVKIVOToolInstAppInfoList, TNVKIVOPluginToolInstance)
public:
    using TNVKIVOPluginToolInstance::TNVKIVOPluginToolInstance;
    void InitToolInstance() override;
    std::string DisplayName() const override { return "App Info"; }
    TTMSFNCTreeView* TV() const { return FTV.Get(); }

private:
    TWeakRef<TTMSFNCTreeView> FTV;
};

// "Screen Info": the forms with their sizes and scaling, the displays, which form is on which.
class TNVKIVOToolInstAppScreenList : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TNVKIVOToolInstAppScreenList, TNVKIVOPluginToolInstance)
public:
    using TNVKIVOPluginToolInstance::TNVKIVOPluginToolInstance;
    void InitToolInstance() override;
    std::string DisplayName() const override { return "Screen Info"; }
    TTMSFNCTreeView* TV() const { return FTV.Get(); }
    void Reload(TObject* Sender = nullptr);
    void Export(TObject* Sender = nullptr);

private:
    TWeakRef<TTMSFNCTreeView> FTV;
};

// Registers the application transform with the plugin registry.
extern const TUnitInit VCL_NVKIVO_TI_Application_Unit;
