/*
 * Builds the standard layout of a tool page and runs the life cycle of the tool instance on top of
 * it. The constructors set the repository or session first and then create the controls inside the
 * page's container; the tool's own set-up follows later through Initialize, once the object is
 * fully constructed. Controls are kept as weak references, so status messages that arrive after
 * the page has gone are dropped. After a reload, ToolInfoRebind connects the instance to the
 * matching descriptor of the fresh item.
 */
#include "inspector/VCL.NVKIVO.SentroCV.ToolPage.h"

#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCStatusBar.h"
#include "model/VCL.NV.SupportTypes.h"
#include "vcl/Graphics.h"

KIVO_IMPLEMENT_CLASS(TNVKIVOInspectorCVInfo, "VCL.NVKIVO.SentroCV")
KIVO_IMPLEMENT_CLASS(TNVCVToolPageLayout, "VCL.NVKIVO.SentroCV")
KIVO_IMPLEMENT_CLASS(TNVCVToolInstance, "VCL.NVKIVO.SentroCV")

// [SECTION] Page layout
// [SECTION] Tool instance

// [SECTION] Page layout

namespace {
constexpr TColor PageColor = RGB(255, 222, 173);
constexpr TColor ToolBarColor = RGB(250, 235, 215);
constexpr TColor ClientColor = RGB(233, 150, 122);
constexpr int LayoutMargin = 2;

void SetMargins(TControl* AControl, int AMargin) {
    AControl->Margins()->SetBounds(AMargin, AMargin, AMargin, AMargin);
    // In the VCL, margins have an effect on an aligned control only with this switched on.
    AControl->SetAlignWithMargins(true);
}

// Gives nullptr for a bar that is gone or has no panel, which lets the status methods share one
// test.
TTMSFNCStatusBarPanel* MessagePanel(TTMSFNCStatusBar* ABar) {
    return ABar && ABar->Panels()->Count() > 0 ? ABar->Panels()->Items(0) : nullptr;
}
}  // namespace

TNVCVToolPageLayout::TNVCVToolPageLayout(TNVKIVOInspectorCVInfo* AInspectorCVInfo)
    : TNVCVToolPage(AInspectorCVInfo->ToolPage) {
    // Set before the layout is built. Failures of BuildLayout leave this constructor unchanged,
    // while the other one replaces them with its own exception type.
    SetSR(AInspectorCVInfo->Repository);
    BuildLayout();
}

TNVCVToolPageLayout::TNVCVToolPageLayout(TTMSFNCPageControlPage* AToolPage, TNVSSession* ASupportSession)
    : TNVCVToolPage(AToolPage) {
    SetSession(ASupportSession);
    try {
        BuildLayout();
    } catch (const std::exception&) {
        throw ECVToolPageLayoutCreateException("Error Creating tool page layout");
    }
}

void TNVCVToolPageLayout::BuildLayout() {
    // Checked before the first control is created, so a page without container is left untouched.
    if (!FToolPage || !FToolPage->Container()) throw Exception("Tool page has no container");
    auto* page = new TNVLayout(FOwner);
    FlytToolPage = page;
    page->SetParent(FToolPage->Container());
    page->SetAlignment(TNVControlAlignment::caClient);
    page->SetParentBackground(false);
    page->SetColor(PageColor);
    SetMargins(page, LayoutMargin);

    auto* area = new TNVCVToolArea(page);
    FToolBarArea = area;
    area->SetParent(page);
    area->SetAlignment(TNVControlAlignment::caTop);
    area->ColorSet(ToolBarColor);

    // Takes the space that the tool bar row above and the status bar below leave free.
    auto* client = new TNVLayout(FOwner);
    FlytToolClient = client;
    client->SetParent(page);
    client->SetAlignment(TNVControlAlignment::caClient);
    client->SetParentBackground(false);
    client->SetColor(ClientColor);
    client->SetCaption("Client");
    SetMargins(client, LayoutMargin);

    auto* status = new TTMSFNCStatusBar(FOwner);  // bottom, 20 pixels high by default
    FToolStatusBar = status;
    status->SetParent(page);
    // This is the panel at index 0 that MessagePanel looks up; without it messages would be
    // dropped.
    status->Panels()->Add()->SetText("");
}

void TNVCVToolPageLayout::StatusMessageSet(const std::string& AMsg) {
    if (TTMSFNCStatusBarPanel* panel = MessagePanel(FToolStatusBar.Get())) panel->SetText(AMsg);
}

std::string TNVCVToolPageLayout::StatusMessage() const {
    TTMSFNCStatusBarPanel* panel = MessagePanel(FToolStatusBar.Get());
    return panel ? panel->Text() : std::string();
}

TNVCVToolPageStatusMessage TNVCVToolPageLayout::StatusMessageProc() const {
    // The closure copies the weak reference and does not capture this object, so it may outlive
    // both the bar and the layout.
    TWeakRef<TTMSFNCStatusBar> bar = FToolStatusBar;
    return [bar](const std::string& AMsg) {
        if (TTMSFNCStatusBarPanel* panel = MessagePanel(bar.Get())) panel->SetText(AMsg);
    };
}

// [SECTION] Tool instance

TNVCVToolInstance::TNVCVToolInstance(TNVSInspectToolBase* AToolInfo, TNVKIVOInspectorCVInfo* AInspectorCVInfo)
    : TNVCVToolPageLayout(AInspectorCVInfo), FToolInfo(AToolInfo), FInspectorCVInfo(AInspectorCVInfo),
      FWrapInitFailure(true) {
    if (!AToolInfo) return;
    // Class and position are noted now, because the descriptor may already be freed when
    // ToolInfoRebind needs them. Without a descriptor the class stays null and rebinding does
    // nothing.
    FToolClass = AToolInfo->ClassType();
    if (TNVSupportRepoCompRef* item = AToolInfo->RefComp()) {
        const auto tools = item->Tools();
        for (size_t i = 0; i < tools.size(); ++i)
            if (tools[i] == AToolInfo) FToolIndex = static_cast<int>(i);
    }
}

TNVCVToolInstance::TNVCVToolInstance(TTMSFNCPageControlPage* AToolPage, TNVSSession* ASupportSession)
    : TNVCVToolPageLayout(AToolPage, ASupportSession) {}

void TNVCVToolInstance::Initialize() {
    if (FInitialized) return;
    // Set before the call, so a failed or re-entered initialization is not run a second time.
    FInitialized = true;
    if (!FWrapInitFailure) {
        InitToolInstance();
        return;
    }
    try {
        InitToolInstance();
    } catch (const std::exception&) {
        // The tool's own message is not kept: the page names the tool that failed.
        throw ECVToolInstanceCreateException("Error in Tool Initilization = " + DisplayName());
    }
}

void TNVCVToolInstance::ToolInfoRebind(TNVSupportRepoCompRef* ARepoComp) {
    if (!ARepoComp || !FToolClass) return;
    const auto tools = ARepoComp->Tools();
    TNVSInspectToolBase* found = nullptr;
    // The old position is tried first, which keeps apart several descriptors of one class. With
    // classes A, B, B and position 2 the second B is taken again. If the fresh list is only B, A,
    // position 2 is out of range and the search below settles on the B at 0.
    if (FToolIndex >= 0 && FToolIndex < static_cast<int>(tools.size()) && tools[FToolIndex]->ClassType() == FToolClass)
        found = tools[FToolIndex];
    for (size_t i = 0; !found && i < tools.size(); ++i)
        if (tools[i]->ClassType() == FToolClass) {
            found = tools[i];
            FToolIndex = static_cast<int>(i);
        }
    // Becomes nullptr when the class is not in the list. Class and position are kept, so a later
    // call can still find a match.
    FToolInfo = found;
}
