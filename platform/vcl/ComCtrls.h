// Page controls: a row of tabs over pages (TTabSheet), one page shown at a time.
#pragma once

#include <vector>

#include "vcl/Controls.h"

class QTabBar;
class TPageControl;

KIVO_ENUM(TTabPosition, tpTop, tpBottom, tpLeft, tpRight)
KIVO_EVENT_TYPE(TTabChangingEvent, TObject*, bool&);

// One page of a page control. A page whose TabVisible is off has no tab and is never shown.
class TTabSheet : public TWinControl {
    KIVO_CLASS(TTabSheet, TWinControl)
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;

    TPageControl* PageControl() const;
    void SetPageControl(TPageControl* AValue);
    int PageIndex() const;
    void SetPageIndex(int AValue);
    // Index among the visible tabs; -1 when the tab is hidden.
    int TabIndex() const;
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool AValue);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AValue) { FImageIndex = AValue; }
    bool Highlighted() const { return FHighlighted; }
    void SetHighlighted(bool AValue) { FHighlighted = AValue; }

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void TextChanged() override;
    void ApplyVisibility() override;

private:
    friend class TPageControl;
    bool FTabVisible = true;
    int FImageIndex = -1;
    bool FHighlighted = false;
};

class TCustomTabControl : public TWinControl {
    KIVO_CLASS(TCustomTabControl, TWinControl)
protected:
    TCustomTabControl(TComponent* AOwner, QWidget* AWidget) : TWinControl(AOwner, AWidget) {}
};

class TPageControl : public TCustomTabControl {
    KIVO_CLASS(TPageControl, TCustomTabControl)
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* Pages(int AIndex) const;
    TTabSheet* ActivePage() const { return FActivePage; }
    // Shows the page (nullptr shows none); raises OnChanging and OnChange only for the user's clicks.
    void SetActivePage(TTabSheet* AValue);
    int ActivePageIndex() const;
    void SetActivePageIndex(int AValue);
    TTabSheet* FindNextPage(TTabSheet* ACurrent, bool AGoForward, bool ACheckTabVisible) const;
    void SelectNextPage(bool AGoForward, bool ACheckTabVisible = true);
    // The area the pages fill, in client coordinates.
    TRect DisplayRect() const;
    // The captions of the tabs shown, in order.
    std::vector<std::string> TabCaptions() const;
    // Selects a tab as a click would (OnChanging may refuse; OnChange follows).
    void ClickTab(int ATabIndex);

    TTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TTabPosition AValue) { FTabPosition = AValue; }
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool AValue) { FMultiLine = AValue; }
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int AValue);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int AValue) { FTabWidth = AValue; }

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

    void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) override;
    void Loaded() override;
    bool WidgetEvent(QEvent* AEvent) override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    void AlignControls(TRect& ARect) override;
    void ControlInserted(TControl* AControl) override;
    void ControlRemoved(TControl* AControl) override;
    void BoundsChanged(bool ASized) override;
    void FontChanged() override;

private:
    friend class TTabSheet;
    void UpdateTabs();
    void ShowActivePage();
    void PageChanged(TTabSheet* APage);
    void MovePage(TTabSheet* APage, int AIndex);
    int TabBarHeight() const;
    QTabBar* FTabBar;
    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
    TTabPosition FTabPosition = tpTop;
    bool FMultiLine = false;
    int FTabHeight = 0;
    int FTabWidth = 0;
    bool FUpdatingTabs = false;
};
