// The pack's tool bar and its buttons. The bar lines its buttons up from the left in the order they
// were added (right-aligned ones from the right), centred vertically. Buttons that do not fit are
// offered by the options-menu button at the bar's right end, unless that button is hidden.
// A button shows an image from its bitmap lists (normal, disabled, hover; the one whose scale is
// nearest the display's), or its caption alone when it has none.
#pragma once

#include <memory>
#include <vector>

#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCCustomControl.h"
#include "fnc/TMSFNCGraphicsTypes.h"

class QToolButton;
class TTMSFNCToolBar;

// A bitmap for one display scale (1.0 at 96 pixels per inch, 1.5 at 144 ...).
class TTMSFNCScaledBitmap : public TCollectionItem {
    KIVO_CLASS(TTMSFNCScaledBitmap, TCollectionItem)
public:
    explicit TTMSFNCScaledBitmap(TCollection* ACollection = nullptr);
    ~TTMSFNCScaledBitmap() override;
    void Assign(TPersistent* ASource) override;
    TTMSFNCBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(TTMSFNCBitmap* AValue);
    double Scale() const { return FScale; }
    void SetScale(double AValue);

private:
    std::unique_ptr<TTMSFNCBitmap> FBitmap;
    double FScale = 1.0;
};

class TTMSFNCScaledBitmaps : public TOwnedCollection<TTMSFNCScaledBitmap> {
    KIVO_CLASS(TTMSFNCScaledBitmaps, TCollection)
public:
    explicit TTMSFNCScaledBitmaps(TPersistent* AOwner = nullptr) : TOwnedCollection<TTMSFNCScaledBitmap>(AOwner) {}
    TTMSFNCScaledBitmap* AddBitmap(const TTMSFNCBitmap* ABitmap, double AScale = 1.0);
    // Adds the application's resource AName for AScale; a name the application does not carry adds
    // nothing and answers nullptr (the button then shows its caption only).
    TTMSFNCScaledBitmap* AddBitmapFromResource(const std::string& AName, double AScale = 1.0);
    // The non-empty bitmap whose scale is nearest AScale; nullptr when there is none.
    TTMSFNCBitmap* BitmapForScale(double AScale) const;
    TTMSFNCScaledBitmap* ItemForScale(double AScale) const;
    std::function<void()> OnChanged;

protected:
    void Update(TCollectionItem* AItem) override;
};

class TTMSFNCToolBarButtonAppearance : public TPersistent {
    KIVO_CLASS(TTMSFNCToolBarButtonAppearance, TPersistent)
public:
    TTMSFNCToolBarButtonAppearance();
    void Assign(TPersistent* ASource) override;
    TTMSFNCGraphicsFill* NormalFill() const { return FNormalFill.get(); }
    void SetNormalFill(TTMSFNCGraphicsFill* AValue) { FNormalFill->Assign(AValue); }
    TTMSFNCGraphicsFill* HoverFill() const { return FHoverFill.get(); }
    void SetHoverFill(TTMSFNCGraphicsFill* AValue) { FHoverFill->Assign(AValue); }
    TTMSFNCGraphicsFill* DownFill() const { return FDownFill.get(); }
    void SetDownFill(TTMSFNCGraphicsFill* AValue) { FDownFill->Assign(AValue); }
    TTMSFNCGraphicsStroke* NormalStroke() const { return FNormalStroke.get(); }
    void SetNormalStroke(TTMSFNCGraphicsStroke* AValue) { FNormalStroke->Assign(AValue); }
    TTMSFNCGraphicsStroke* HoverStroke() const { return FHoverStroke.get(); }
    void SetHoverStroke(TTMSFNCGraphicsStroke* AValue) { FHoverStroke->Assign(AValue); }
    TNotifyEvent OnChanged;

private:
    std::unique_ptr<TTMSFNCGraphicsFill> FNormalFill, FHoverFill, FDownFill;
    std::unique_ptr<TTMSFNCGraphicsStroke> FNormalStroke, FHoverStroke;
};

class TTMSFNCToolBarButton : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCToolBarButton, TTMSFNCCustomControl)
public:
    explicit TTMSFNCToolBarButton(TComponent* AOwner);
    ~TTMSFNCToolBarButton() override;

    TTMSFNCScaledBitmaps* Bitmaps() const { return FBitmaps.get(); }
    void SetBitmaps(TTMSFNCScaledBitmaps* AValue) { FBitmaps->Assign(AValue); }
    TTMSFNCScaledBitmaps* DisabledBitmaps() const { return FDisabledBitmaps.get(); }
    void SetDisabledBitmaps(TTMSFNCScaledBitmaps* AValue) { FDisabledBitmaps->Assign(AValue); }
    TTMSFNCScaledBitmaps* HoverBitmaps() const { return FHoverBitmaps.get(); }
    void SetHoverBitmaps(TTMSFNCScaledBitmaps* AValue) { FHoverBitmaps->Assign(AValue); }
    TTMSFNCToolBarButtonAppearance* Appearance() const { return FAppearance.get(); }
    void SetAppearance(TTMSFNCToolBarButtonAppearance* AValue) { FAppearance->Assign(AValue); }

    // The bitmap drawn in the button's present state, or nullptr when it shows its caption only.
    const TTMSFNCBitmap* CurrentBitmap() const;
    const TTMSFNCScaledBitmap* CurrentItem() const;
    bool Hovered() const { return FHovered; }

    bool WidgetEvent(QEvent* AEvent) override;
    bool IsAppearanceProperty(std::string_view APropName) const override;

protected:
    void TextChanged() override;
    void EnabledChanged() override;

private:
    void Paint();
    std::unique_ptr<TTMSFNCScaledBitmaps> FBitmaps, FDisabledBitmaps, FHoverBitmaps;
    std::unique_ptr<TTMSFNCToolBarButtonAppearance> FAppearance;
    bool FHovered = false;
    bool FDown = false;
};

class TTMSFNCToolBarOptionsMenu : public TPersistent {
    KIVO_CLASS(TTMSFNCToolBarOptionsMenu, TPersistent)
public:
    explicit TTMSFNCToolBarOptionsMenu(TTMSFNCToolBar* AToolBar = nullptr) : FToolBar(AToolBar) {}
    void Assign(TPersistent* ASource) override;
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool AValue);

private:
    TTMSFNCToolBar* FToolBar;
    bool FShowButton = true;
};

class TTMSFNCToolBarAppearance : public TPersistent {
    KIVO_CLASS(TTMSFNCToolBarAppearance, TPersistent)
public:
    TTMSFNCToolBarAppearance();
    void Assign(TPersistent* ASource) override;
    TTMSFNCGraphicsFill* Fill() const { return FFill.get(); }
    void SetFill(TTMSFNCGraphicsFill* AValue) { FFill->Assign(AValue); }
    TTMSFNCGraphicsStroke* Stroke() const { return FStroke.get(); }
    void SetStroke(TTMSFNCGraphicsStroke* AValue) { FStroke->Assign(AValue); }
    TNotifyEvent OnChanged;

private:
    std::unique_ptr<TTMSFNCGraphicsFill> FFill;
    std::unique_ptr<TTMSFNCGraphicsStroke> FStroke;
};

class TTMSFNCToolBar : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCToolBar, TTMSFNCCustomControl)
public:
    explicit TTMSFNCToolBar(TComponent* AOwner);
    ~TTMSFNCToolBar() override;

    TTMSFNCToolBarAppearance* Appearance() const { return FAppearance.get(); }
    void SetAppearance(TTMSFNCToolBarAppearance* AValue) { FAppearance->Assign(AValue); }
    TTMSFNCToolBarOptionsMenu* OptionsMenu() const { return FOptionsMenu.get(); }
    void SetOptionsMenu(TTMSFNCToolBarOptionsMenu* AValue) { FOptionsMenu->Assign(AValue); }

    // A new button at the end of the bar, owned by the bar's owner, with caption AText; a width or
    // height below 0 keeps the button's default.
    TTMSFNCToolBarButton* AddButton(const std::string& AText, int AWidth = -1, int AHeight = -1);
    // The bar's buttons, in bar order.
    std::vector<TTMSFNCToolBarButton*> Buttons() const;
    // Buttons that did not fit and are offered by the options menu instead.
    std::vector<TTMSFNCToolBarButton*> OverflowButtons() const { return FOverflow; }
    bool OptionsMenuButtonVisible() const;
    bool PositionsEveryChild() const override { return true; }
    bool WidgetEvent(QEvent* AEvent) override;
    bool IsAppearanceProperty(std::string_view APropName) const override;

    void OptionsMenuChanged();

protected:
    void AlignControls(TRect& ARect) override;
    void BoundsChanged(bool ASized) override;
    void ControlRemoved(TControl* AControl) override;

private:
    void ShowOptionsMenu();
    std::unique_ptr<TTMSFNCToolBarAppearance> FAppearance;
    std::unique_ptr<TTMSFNCToolBarOptionsMenu> FOptionsMenu;
    QToolButton* FMenuButton;
    std::vector<TTMSFNCToolBarButton*> FOverflow;
};
