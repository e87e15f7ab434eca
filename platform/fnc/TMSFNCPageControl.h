// The pack's page control: a row of tabs over pages, one page shown at a time. A page is an item
// of Pages (caption, visibility, close button, free data) whose controls live in its container, a
// child control of the page control. Tabs may carry close buttons; closing asks the before-close
// handler, which may refuse, and then hides or frees the page as the close action says.
// When the active page goes (hidden, closed or removed) no page is active until one is chosen:
// the page-change handler then receives -1 as the current index and decides what comes next.
#pragma once

#include <memory>
#include <vector>

#include "fnc/TMSFNCCustomControl.h"

class QTabBar;
class TTMSFNCPageControl;
class TTMSFNCPageControlPage;

KIVO_ENUM(TTMSFNCPageControlCloseAction, ttcaNone, ttcaHide, ttcaFree)
KIVO_EVENT_TYPE(TTMSFNCPageControlBeforeCloseEvent, TObject*, int, TTMSFNCPageControlCloseAction&);
KIVO_EVENT_TYPE(TTMSFNCPageControlCloseEvent, TObject*, int);
KIVO_EVENT_TYPE(TTMSFNCPageControlChangeEvent, TObject*, int, int);
KIVO_EVENT_TYPE(TTMSFNCPageControlBeforeChangeEvent, TObject*, int, int, bool&);

// The client area of one page: the parent of the page's controls.
class TTMSFNCPageControlContainer : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCPageControlContainer, TTMSFNCCustomControl)
public:
    explicit TTMSFNCPageControlContainer(TComponent* AOwner);
    TTMSFNCPageControl* PageControl() const;
    // The page this container belongs to (nullptr while it belongs to none).
    TTMSFNCPageControlPage* Page() const;

protected:
    friend class TTMSFNCPageControl;
    void ApplyVisibility() override;
};

class TTMSFNCPageControlPage : public TCollectionItem {
    KIVO_CLASS(TTMSFNCPageControlPage, TCollectionItem)
public:
    explicit TTMSFNCPageControlPage(TCollection* ACollection = nullptr) : TCollectionItem(ACollection) {}
    ~TTMSFNCPageControlPage() override;
    void Assign(TPersistent* ASource) override;

    TTMSFNCPageControl* PageControl() const;
    int PageIndex() const { return Index(); }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    // A hidden page has no tab and is never shown.
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    // Whether this page's tab offers a close button (when the page control shows them).
    bool CloseButton() const { return FCloseButton; }
    void SetCloseButton(bool AValue);
    TTMSFNCPageControlContainer* Container() const { return FContainer; }
    void SetContainer(TTMSFNCPageControlContainer* AValue);
    // Free data of the program; DataObject is not owned.
    TObject* DataObject() const { return FDataObject; }
    void SetDataObject(TObject* AValue) { FDataObject = AValue; }
    const std::string& DataString() const { return FDataString; }
    void SetDataString(const std::string& AValue) { FDataString = AValue; }
    int64_t DataInteger() const { return FDataInteger; }
    void SetDataInteger(int64_t AValue) { FDataInteger = AValue; }
    std::string GetDisplayName() const override { return FText; }

private:
    friend class TTMSFNCPageControl;
    std::string FText;
    bool FVisible = true;
    bool FCloseButton = true;
    TTMSFNCPageControlContainer* FContainer = nullptr;
    TObject* FDataObject = nullptr;
    std::string FDataString;
    int64_t FDataInteger = 0;
};

class TTMSFNCPageControlPages : public TOwnedCollection<TTMSFNCPageControlPage> {
    KIVO_CLASS(TTMSFNCPageControlPages, TCollection)
public:
    explicit TTMSFNCPageControlPages(TTMSFNCPageControl* APageControl = nullptr);
    TTMSFNCPageControl* PageControl() const { return FPageControl; }

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TTMSFNCPageControl* FPageControl;
};

class TTMSFNCPageControl : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCPageControl, TTMSFNCCustomControl)
public:
    explicit TTMSFNCPageControl(TComponent* AOwner);
    ~TTMSFNCPageControl() override;

    TTMSFNCPageControlPages* Pages() const { return FPages.get(); }
    void SetPages(TTMSFNCPageControlPages* AValue);
    int PageCount() const { return FPages->Count(); }
    TTMSFNCPageControlPage* Page(int AIndex) const { return FPages->Items(AIndex); }
    // A new page at the end (or at AIndex) with its container, owned by the page control's owner.
    TTMSFNCPageControlPage* AddPage(const std::string& AText = {});
    TTMSFNCPageControlPage* InsertPage(int AIndex, const std::string& AText = {});
    // Frees the page and its container with everything on it.
    void RemovePage(int AIndex);
    // -1 when no page is shown. Setting a hidden page or an index out of range is refused.
    int ActivePageIndex() const;
    void SetActivePageIndex(int AValue);
    TTMSFNCPageControlPage* ActivePage() const { return FActive; }
    void SetActivePage(TTMSFNCPageControlPage* AValue);
    // Closes a page as its tab's close button does: asks OnBeforeClosePage, then hides or frees it
    // and raises OnClosePage. Returns whether the page was closed.
    bool ClosePage(int AIndex);
    // Selects the page of a tab as a click would (OnBeforeChangePage may refuse).
    void ClickTab(int ATabIndex);

    // Tabs show close buttons (each page may still refuse one with its CloseButton).
    bool CloseButtons() const { return FCloseButtons; }
    void SetCloseButtons(bool AValue);
    // What closing a page does unless the before-close handler says otherwise.
    TTMSFNCPageControlCloseAction CloseAction() const { return FCloseAction; }
    void SetCloseAction(TTMSFNCPageControlCloseAction AValue) { FCloseAction = AValue; }

    // The tab row as shown: captions of the visible pages, and which of them have a close button.
    std::vector<std::string> TabCaptions() const;
    bool TabHasCloseButton(int ATabIndex) const;
    // The page of a tab, and the tab of a page (-1 for a hidden page).
    int TabToPage(int ATabIndex) const;
    int PageToTab(int APageIndex) const;
    // The area the pages fill, in client coordinates.
    TRect DisplayRect() const;

    TTMSFNCPageControlBeforeCloseEvent OnBeforeClosePage;
    TTMSFNCPageControlCloseEvent OnClosePage;
    TTMSFNCPageControlChangeEvent OnChangePage;
    TTMSFNCPageControlBeforeChangeEvent OnBeforeChangePage;

    void Loaded() override;
    bool WidgetEvent(QEvent* AEvent) override;
    bool IsAppearanceProperty(std::string_view APropName) const override;

    // Called by the pages and their collection.
    void PagesChanged();
    void PageVisibilityChanged(TTMSFNCPageControlPage* APage);
    void PageRemoving(TTMSFNCPageControlPage* APage);

protected:
    void AlignControls(TRect& ARect) override;
    void BoundsChanged(bool ASized) override;
    void ControlRemoved(TControl* AControl) override;
    void UpdateControl() override;
    void FontChanged() override;

private:
    void ChangeActive(TTMSFNCPageControlPage* APage);
    void UpdateTabs();
    void ShowActiveContainer();
    void AttachContainers();
    TTMSFNCPageControlContainer* NewContainer();
    int TabBarHeight() const;
    std::unique_ptr<TTMSFNCPageControlPages> FPages;
    QTabBar* FTabBar;
    TTMSFNCPageControlPage* FActive = nullptr;
    bool FCloseButtons = false;
    TTMSFNCPageControlCloseAction FCloseAction = ttcaFree;
    int FLoadedActiveIndex = -1;
    bool FUpdatingTabs = false;
    bool FKeepContainers = false;
};
