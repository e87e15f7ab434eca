/*
 * Builds the log panel: a strip with the "Clear" and "Save report" buttons above a page control
 * with a session page and a debug log page. FTools owns the page tools, and each page's container
 * carries a plain pointer to its tool, through which PageTool finds it. Showing or hiding the
 * panel and changing pages activate and deactivate the tools, so the session is polled only while
 * its page can be seen. A repository set with SetSR supplies the session.
 */
#include "views/VCL.NV.CV.LogPanel.h"

#include "fnc/TMSFNCButton.h"
#include "fnc/TMSFNCPageControl.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "views/VCL.NV.CV.DebugLog.h"
#include "views/VCL.NV.CV.InspectLog.h"

KIVO_IMPLEMENT_CLASS(TNVCVLogPanel, "VCL.NV.CV.LogPanel")

TNVCVLogPanel::TNVCVLogPanel(TNVLayout* ALayout, TComponent* AOwner) : TNVCVDisplayBase(ALayout, AOwner) {
    CreatePanel();
}

TNVCVLogPanel::~TNVCVLogPanel() {
    // The form may outlive the panel: its controls must not call into the panel or its pages.
    if (TTMSFNCButton* button = FClearRef.Get()) button->OnClick.Clear();
    if (TTMSFNCButton* button = FSaveReportRef.Get()) button->OnClick.Clear();
    if (TTMSFNCPageControl* pages = FPageControlRef.Get()) {
        // The containers are cleared too, since the tools they point to are destroyed with FTools
        // right after this body.
        pages->OnChangePage.Clear();
        for (int i = 0; i < pages->PageCount(); ++i)
            if (TTMSFNCPageControlContainer* container = pages->Page(i)->Container()) container->SetDataObject(nullptr);
    }
}

void TNVCVLogPanel::CreatePanel() {
    FpnlLog = new TNVLayout(FOwner);
    FpnlLog->SetParent(FLayout);
    FpnlLog->SetAlignment(TNVControlAlignment::caClient);

    FlytLogMenu = new TNVLayout(FOwner);
    FlytLogMenu->SetParent(FpnlLog);
    FlytLogMenu->SetAlignment(TNVControlAlignment::caTop);
    FlytLogMenu->SetHeight(32);

    FbtnClear = new TTMSFNCButton(FOwner);
    FbtnClear->SetParent(FlytLogMenu);
    FbtnClear->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caRight));
    FbtnClear->SetText("Clear");

    FbtnSaveReport = new TTMSFNCButton(FOwner);
    FbtnSaveReport->SetParent(FlytLogMenu);
    FbtnSaveReport->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caRight));
    FbtnSaveReport->SetWidth(100);
    FbtnSaveReport->SetText("Save report");
    FbtnSaveReport->OnClick.Bind(this, &TNVCVLogPanel::SaveReportClick, "SaveReportClick");

    FPageControl = new TTMSFNCPageControl(FOwner);
    FPageControl->SetParent(FpnlLog);
    FPageControl->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caClient));

    TTMSFNCPageControlPage* session = FPageControl->AddPage("Session");
    // The session page must stay the first one: SaveReportClick looks for it at index 0.
    FTools.push_back(TNVCVLogToolBase::Create<TNVCVInspectLog>(session->Container(), FOwner));
    session->Container()->SetDataObject(FTools.back().get());
    TTMSFNCPageControlPage* debug = FPageControl->AddPage("Sentro Debug Log");
    FTools.push_back(TNVCVLogToolBase::Create<TNVCVDebugLog>(debug->Container(), FOwner));
    debug->Container()->SetDataObject(FTools.back().get());

    // Bound after both pages exist, so a page change while they are being added cannot reach
    // PageChanged with the panel half built.
    FPageControl->OnChangePage.Bind(this, &TNVCVLogPanel::PageChanged, "PageChanged");
    FClearRef = FbtnClear;
    FSaveReportRef = FbtnSaveReport;
    FPageControlRef = FPageControl;
    // No page change has been handled yet, so "Clear" is connected to the starting page by hand.
    PointClearAt(ActiveTool());
    FpnlLog->Hide();
}

bool TNVCVLogPanel::Visible() const { return FpnlLog->Visible(); }

// Gives null for an index out of range, such as -1 when no page is active, and for a container
// without a tool; callers test for null instead of checking the index.
TNVCVLogToolBase* TNVCVLogPanel::PageTool(int APageIndex) const {
    if (APageIndex < 0 || APageIndex >= FPageControl->PageCount()) return nullptr;
    TTMSFNCPageControlContainer* container = FPageControl->Page(APageIndex)->Container();
    return container ? dynamic_cast<TNVCVLogToolBase*>(container->DataObject()) : nullptr;
}

TNVCVLogToolBase* TNVCVLogPanel::ActiveTool() const { return PageTool(FPageControl->ActivePageIndex()); }

// Binds the button straight to the tool's virtual ClearLog, so this must run again whenever the
// active page changes.
void TNVCVLogPanel::PointClearAt(TNVCVLogToolBase* ATool) {
    if (ATool)
        FbtnClear->OnClick.Bind(ATool, &TNVCVLogToolBase::ClearLog, "ClearLog");
    else
        FbtnClear->OnClick.Clear();
}

void TNVCVLogPanel::PageChanged(TObject*, int APreviousPage, int ACurrentPage) {
    PointClearAt(PageTool(ACurrentPage));
    if (Logger) Logger->Debug("log page changed");
    // The page being left is stopped before the new one starts. PageTool makes a missing previous
    // page harmless.
    if (TNVCVLogToolBase* previous = PageTool(APreviousPage)) previous->DeActivate();
    if (TNVCVLogToolBase* current = PageTool(ACurrentPage)) current->Activate();
}

void TNVCVLogPanel::LogPanelShow(TObject* ASender) {
    // A sender that is not a control, or null, still toggles the panel; only the caption change is
    // skipped.
    auto* button = dynamic_cast<TControl*>(ASender);
    if (FpnlLog->Visible()) {
        if (button) button->SetCaption("Show Session");
        FpnlLog->Hide();
        // Stops the active tool along with the panel: hiding the panel is not a page change, so
        // PageChanged does not do it.
        if (TNVCVLogToolBase* tool = ActiveTool()) tool->DeActivate();
    } else {
        if (button) button->SetCaption("Hide Session");
        FpnlLog->Show();
        if (TNVCVLogToolBase* tool = ActiveTool()) tool->Activate();
    }
}

void TNVCVLogPanel::SaveReportClick(TObject*) {
    if (auto* sessionPage = dynamic_cast<TNVCVInspectLog*>(PageTool(0))) sessionPage->SaveReport();
}

void TNVCVLogPanel::SetSR(TNVSRepository* AValue) {
    // A null repository assigns a null session, so the session page stops referring to the old
    // one. This works while the panel is hidden too.
    for (const std::unique_ptr<TNVCVLogToolBase>& tool : FTools)
        if (auto* sessionPage = dynamic_cast<TNVCVInspectLog*>(tool.get())) sessionPage->AssignSession(AValue ? AValue->Session() : nullptr);
    TNVCVDisplayBase::SetSR(AValue);
}
