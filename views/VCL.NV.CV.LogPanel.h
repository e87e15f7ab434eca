// Unit VCL.NV.CV.LogPanel: the log panel of the inspector window. While shown it covers the window's
// main area with two pages, "Session" (the session viewer) and "Sentro Debug Log", a "Clear"
// button that empties the page showing and a "Save report" button that writes the session's HTML
// report. It starts hidden; the window's "Show Session" button
// toggles it.
#pragma once

#include <memory>
#include <vector>

#include "inspector/VCL.NVKIVO.CV.Types.h"

class TTMSFNCButton;
class TTMSFNCPageControl;

class TNVCVLogPanel : public TNVCVDisplayBase {
    KIVO_CLASS(TNVCVLogPanel, TNVCVDisplayBase)
public:
    // Builds the panel in ALayout with the form AOwner owning every control; hidden.
    TNVCVLogPanel(TNVLayout* ALayout, TComponent* AOwner);
    // Frees the page objects; the controls belong to the form.
    ~TNVCVLogPanel() override;

    bool Visible() const;
    // Click handler of the window's "Show Session" button (ASender): shows or hides the panel,
    // captions the button for the next click and starts or stops the page showing.
    void LogPanelShow(TObject* ASender);
    // Hands the repository's session to the session page, then stores the repository.
    void SetSR(TNVSRepository* AValue) override;

    TNVLayout* PanelLayout() const { return FpnlLog; }
    TTMSFNCButton* ClearButton() const { return FbtnClear; }
    TTMSFNCButton* SaveReportButton() const { return FbtnSaveReport; }
    TTMSFNCPageControl* PageControl() const { return FPageControl; }
    // The page object of a page (its container's data object), or nullptr.
    TNVCVLogToolBase* PageTool(int APageIndex) const;
    TNVCVLogToolBase* ActiveTool() const;

private:
    void CreatePanel();
    void PageChanged(TObject* ASender, int APreviousPage, int ACurrentPage);
    void PointClearAt(TNVCVLogToolBase* ATool);
    void SaveReportClick(TObject* ASender);

    TNVLayout* FpnlLog = nullptr;
    TNVLayout* FlytLogMenu = nullptr;
    TTMSFNCButton* FbtnClear = nullptr;
    TTMSFNCButton* FbtnSaveReport = nullptr;
    TTMSFNCPageControl* FPageControl = nullptr;
    std::vector<std::unique_ptr<TNVCVLogToolBase>> FTools;  // in page order
    // The controls that call back into the panel or its pages, for the destructor.
    TWeakRef<TTMSFNCButton> FClearRef;
    TWeakRef<TTMSFNCButton> FSaveReportRef;
    TWeakRef<TTMSFNCPageControl> FPageControlRef;
};
