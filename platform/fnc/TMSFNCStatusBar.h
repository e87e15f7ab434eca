// The pack's status bar: a row of text panels along the bottom of its parent (20 pixels high by
// default). Panels take their Width from the left; the last one takes what is left.
#pragma once

#include <memory>

#include "fnc/TMSFNCCustomControl.h"
#include "fnc/TMSFNCGraphicsTypes.h"

class TTMSFNCStatusBar;

class TTMSFNCStatusBarPanel : public TCollectionItem {
    KIVO_CLASS(TTMSFNCStatusBarPanel, TCollectionItem)
public:
    explicit TTMSFNCStatusBarPanel(TCollection* ACollection = nullptr) : TCollectionItem(ACollection) {}
    void Assign(TPersistent* ASource) override;
    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    int Width() const { return FWidth; }
    void SetWidth(int AValue);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment AValue);
    std::string GetDisplayName() const override { return FText; }

private:
    std::string FText;
    int FWidth = 100;
    TAlignment FAlignment = taLeftJustify;
};

class TTMSFNCStatusBarPanels : public TOwnedCollection<TTMSFNCStatusBarPanel> {
    KIVO_CLASS(TTMSFNCStatusBarPanels, TCollection)
public:
    explicit TTMSFNCStatusBarPanels(TTMSFNCStatusBar* AStatusBar = nullptr);

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TTMSFNCStatusBar* FStatusBar;
};

class TTMSFNCStatusBar : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCStatusBar, TTMSFNCCustomControl)
public:
    explicit TTMSFNCStatusBar(TComponent* AOwner);
    ~TTMSFNCStatusBar() override;

    TTMSFNCStatusBarPanels* Panels() const { return FPanels.get(); }
    void SetPanels(TTMSFNCStatusBarPanels* AValue) { FPanels->Assign(AValue); }
    TTMSFNCGraphicsFill* Fill() const { return FFill.get(); }
    void SetFill(TTMSFNCGraphicsFill* AValue) { FFill->Assign(AValue); }
    TTMSFNCGraphicsStroke* Stroke() const { return FStroke.get(); }
    void SetStroke(TTMSFNCGraphicsStroke* AValue) { FStroke->Assign(AValue); }
    // Where panel AIndex is drawn, in the bar's coordinates.
    TRect PanelRect(int AIndex) const;

    bool WidgetEvent(QEvent* AEvent) override;

private:
    void Paint();
    std::unique_ptr<TTMSFNCStatusBarPanels> FPanels;
    std::unique_ptr<TTMSFNCGraphicsFill> FFill;
    std::unique_ptr<TTMSFNCGraphicsStroke> FStroke;
};
