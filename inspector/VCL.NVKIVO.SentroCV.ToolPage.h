// The tool contract: what the framework hands a tool for one page (TNVKIVOInspectorCVInfo), the
// standard page layout every tool page gets (tool bar row with help button, client area, status
// bar), and TNVCVToolInstance, the base of every tool's instance class.
//
// A tool instance is made with TNVCVToolInstance::Create<T>(...), which constructs it and then runs
// its InitToolInstance once (a constructor cannot reach the subclass's override):
//     return TNVCVToolInstance::Create<TMyToolInstance>(this, AInspectorCVInfo);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "fnc/TMSFNCStatusBar.h"
#include "inspector/VCL.NVKIVO.CV.Types.h"

class TNVSentroCVProxy;
class TNVSInspectToolBase;
class TNVSupportRepoCompRef;

// A status-message sink that tools hand to their grids; shared ownership, as a closure.
using TNVCVToolPageStatusMessage = std::function<void(const std::string& AMsg)>;

// What the framework hands a tool for one page; owned by the detail tab.
class TNVKIVOInspectorCVInfo : public TObject {
    KIVO_CLASS(TNVKIVOInspectorCVInfo, TObject)
public:
    explicit TNVKIVOInspectorCVInfo(TNVSentroCVProxy* ACVSentroProxy) : FCVSentroProxy(ACVSentroProxy) {}
    // The controller's narrow interface (not owned).
    TNVSentroCVProxy* CVSentroProxy() const { return FCVSentroProxy; }

    TTMSFNCPageControlPage* ToolPage = nullptr;  // the page the tool is to fill
    TNVSRepository* Repository = nullptr;

private:
    TNVSentroCVProxy* FCVSentroProxy;
};

// The standard layout of a tool page: a tool bar row on top, the tool's client area, a status bar
// with one panel. The controls belong to the page's owner; the accessors answer nullptr once a
// control is gone (its page was removed), so late calls never touch freed controls.
class TNVCVToolPageLayout : public TNVCVToolPage {
    KIVO_CLASS(TNVCVToolPageLayout, TNVCVToolPage)
public:
    // On the info's page, with the info's repository (and so its session).
    explicit TNVCVToolPageLayout(TNVKIVOInspectorCVInfo* AInspectorCVInfo);
    // Without a repository; a failure while building raises ECVToolPageLayoutCreateException
    // "Error Creating tool page layout".
    TNVCVToolPageLayout(TTMSFNCPageControlPage* AToolPage, TNVSSession* ASupportSession);

    // Where the tool puts its user interface.
    TNVLayout* ToolArea() const { return FlytToolClient.Get(); }
    // The tool bar row of the page.
    TNVCVToolArea* ToolBar() const { return FToolBarArea.Get(); }
    TTMSFNCStatusBar* StatusBar() const { return FToolStatusBar.Get(); }
    // The text of the status bar's panel; nothing once the page is gone.
    void StatusMessageSet(const std::string& AMsg);
    std::string StatusMessage() const;
    // StatusMessageSet as a sink that stays safe to call after the page or this object is gone.
    TNVCVToolPageStatusMessage StatusMessageProc() const;

private:
    void BuildLayout();

    TWeakRef<TNVLayout> FlytToolPage;
    TWeakRef<TNVLayout> FlytToolClient;
    TWeakRef<TTMSFNCStatusBar> FToolStatusBar;
    TWeakRef<TNVCVToolArea> FToolBarArea;
};

// The base of every tool's instance class: builds its user interface into ToolArea and ToolBar in
// InitToolInstance, and names its page with DisplayName.
class TNVCVToolInstance : public TNVCVToolPageLayout {
    KIVO_CLASS(TNVCVToolInstance, TNVCVToolPageLayout)
public:
    // The one every tool uses: the descriptor that creates the instance and the page's info.
    TNVCVToolInstance(TNVSInspectToolBase* AToolInfo, TNVKIVOInspectorCVInfo* AInspectorCVInfo);
    // Without a repository (for plugins); InitToolInstance failures pass unchanged.
    TNVCVToolInstance(TTMSFNCPageControlPage* AToolPage, TNVSSession* ASupportSession);

    // Constructs T with AArgs and runs its InitToolInstance. Made with the first constructor, a
    // failure of InitToolInstance raises ECVToolInstanceCreateException "Error in Tool
    // Initilization = " + DisplayName (the instance is freed; its layout stays on the page).
    template <class T, class... A>
    static std::unique_ptr<T> Create(A&&... AArgs) {
        std::unique_ptr<T> instance(new T(std::forward<A>(AArgs)...));
        instance->Initialize();
        return instance;
    }
    // Runs InitToolInstance unless it ran already (Create does this).
    void Initialize();
    bool Initialized() const { return FInitialized; }

    // Builds the tool's user interface into ToolArea and ToolBar.
    virtual void InitToolInstance() = 0;
    // The caption of the tool's page; must not depend on InitToolInstance having succeeded.
    virtual std::string DisplayName() const = 0;

    // The descriptor that created the instance (ToolInfo()->AppComponent() is the component to
    // inspect); nullptr when it is gone and no fresh one took its place.
    TNVSInspectToolBase* ToolInfo() const { return FToolInfo.Get(); }
    TNVKIVOInspectorCVInfo* InspectorCVInfo() const { return FInspectorCVInfo; }
    // After a reload the tab moves to a fresh item of the same component: take that item's
    // descriptor of the same class (at the same place in Tools when there are several).
    void ToolInfoRebind(TNVSupportRepoCompRef* ARepoComp);

private:
    TWeakRef<TNVSInspectToolBase> FToolInfo;
    TNVKIVOInspectorCVInfo* FInspectorCVInfo = nullptr;  // owned by the detail tab
    TClass FToolClass = nullptr;
    int FToolIndex = -1;
    bool FWrapInitFailure = false;
    bool FInitialized = false;
};
