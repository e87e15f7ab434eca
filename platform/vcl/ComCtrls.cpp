// Index: [SECTION] TTabSheet  [SECTION] TPageControl
#include "vcl/ComCtrls.h"

#include <QEvent>
#include <QPainter>
#include <QTabBar>
#include <QWidget>
#include <algorithm>

#include "vcl/QtBridge.h"

// [SECTION] TTabSheet

KIVO_BEGIN_CLASS(TTabSheet, "Vcl.ComCtrls")
    KIVO_PROP(Caption);
    KIVO_PROP(Highlighted).Default(false);
    KIVO_PROP(ImageIndex).Default(-1);
    KIVO_PROP(PageIndex).Stored(false);
    KIVO_PROP(TabVisible).Default(true);
    KIVO_PROP_FIELD(OnHide);
    KIVO_PROP_FIELD(OnShow);
KIVO_END_CLASS

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
    FControlStyle = FControlStyle + TControlStyle{csAcceptsControls};
    FControlStyle.Exclude(csSetCaption);
    SetParentBackground(false);
    SetColor(clBtnFace);
}

TTabSheet::~TTabSheet() {
    // Leave the page control while still a page, so it can choose the next active page.
    SetParent(nullptr);
}

// The parent is the only link to the page control, so this is null for a page that sits on
// anything else.
TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

void TTabSheet::SetPageControl(TPageControl* AValue) { SetParent(AValue); }

int TTabSheet::PageIndex() const {
    const TPageControl* pc = PageControl();
    if (!pc) return -1;
    auto it = std::find(pc->FPages.begin(), pc->FPages.end(), this);
    return it == pc->FPages.end() ? -1 : static_cast<int>(it - pc->FPages.begin());
}

void TTabSheet::SetPageIndex(int AValue) {
    if (TPageControl* pc = PageControl()) pc->MovePage(this, AValue);
}

// Counts the visible tabs before this page. With pages A, B (hidden) and C, C has PageIndex 2 but
// TabIndex 1, and B has -1.
int TTabSheet::TabIndex() const {
    const TPageControl* pc = PageControl();
    if (!pc || !FTabVisible) return -1;
    int index = 0;
    for (const TTabSheet* p : pc->FPages) {
        if (p == this) return index;
        if (p->FTabVisible) ++index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool AValue) {
    if (FTabVisible == AValue) return;
    FTabVisible = AValue;
    if (TPageControl* pc = PageControl()) pc->PageChanged(this);
}

void TTabSheet::TextChanged() {
    if (TPageControl* pc = PageControl()) pc->UpdateTabs();
    TWinControl::TextChanged();
}

void TTabSheet::ApplyVisibility() {
    const TPageControl* pc = PageControl();
    // Being the active page is the only thing that shows the widget; a page outside a page control
    // stays hidden.
    Widget()->setVisible(pc && pc->ActivePage() == this);
}

// [SECTION] TPageControl

KIVO_IMPLEMENT_CLASS(TCustomTabControl, "Vcl.ComCtrls")

KIVO_BEGIN_CLASS(TPageControl, "Vcl.ComCtrls")
    c.Default("TabStop", true);
    KIVO_PROP(ActivePage);
    KIVO_PROP(MultiLine).Default(false);
    KIVO_PROP(TabHeight).Default(0);
    KIVO_PROP(TabPosition).Default(tpTop);
    KIVO_PROP(TabWidth).Default(0);
    KIVO_PROP_FIELD(OnChange);
    KIVO_PROP_FIELD(OnChanging);
KIVO_END_CLASS

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner, new QWidget), FTabBar(new QTabBar(Widget())) {
    FControlStyle.Exclude(csSetCaption);
    SetTabStop(true);
    FTabBar->setExpanding(false);
    FTabBar->setDrawBase(false);
    QObject::connect(FTabBar, &QTabBar::currentChanged, Widget(), [this](int ATab) {
        // Rebuilding the row in UpdateTabs also emits currentChanged, which must not pass for a
        // user's choice.
        if (FUpdatingTabs) return;
        Dispatch([this, ATab] {
            // ATab counts visible tabs only, so the page is looked up by TabIndex rather than
            // taken from FPages by position.
            TTabSheet* page = nullptr;
            for (TTabSheet* p : FPages)
                if (p->TabIndex() == ATab) page = p;
            if (!page || page == FActivePage) return;
            bool allow = true;
            OnChanging(this, allow);
            if (!allow) {
                // Qt has already moved to the clicked tab when the signal arrives. The rebuild
                // selects the tab of FActivePage again.
                UpdateTabs();
                return;
            }
            // This raises OnHide and OnShow, so a click gives OnChanging, OnHide, OnShow and then
            // OnChange.
            SetActivePage(page);
            OnChange(this);
        });
    });
    SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
    // The tab bar outlives this body, and a late signal would run the lambda on a partly destroyed
    // object.
    QObject::disconnect(FTabBar, nullptr, nullptr, nullptr);
    FPages.clear();
    FActivePage = nullptr;
}

TTabSheet* TPageControl::Pages(int AIndex) const {
    if (AIndex < 0 || AIndex >= PageCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FPages[static_cast<size_t>(AIndex)];
}

int TPageControl::TabBarHeight() const {
    // A TabHeight of 20 gives a bar of 24 pixels. Zero means the natural height, at least the
    // font's height plus 8.
    if (FTabHeight > 0) return FTabHeight + 4;
    return std::max(FTabBar->sizeHint().height(), FTabBar->fontMetrics().height() + 8);
}

TRect TPageControl::DisplayRect() const {
    const TRect client = ClientRect();
    const int top = TabBarHeight() + 4;
    // With a 289 by 193 client area and TabHeight 20, top is 28 and the result is {4, 28, 285,
    // 189}. If the client is only 10 high, top and bottom both become 10, so the height never
    // turns negative.
    return {4, std::min(top, client.Bottom), std::max(4, client.Right - 4), std::max(std::min(top, client.Bottom), client.Bottom - 4)};
}

void TPageControl::SetActivePage(TTabSheet* AValue) {
    // A page must already sit on this control; a page of another one is ignored without an error.
    if (AValue && AValue->PageControl() != this) return;
    if (FActivePage == AValue) return;
    TTabSheet* previous = FActivePage;
    if (previous) previous->RemoveFreeNotification(this);
    FActivePage = AValue;
    // Only the active page carries the notification, which lets Notification clear the pointer
    // when that page is freed.
    if (FActivePage) FActivePage->FreeNotification(this);
    // Both calls read FActivePage, so it has to be set before them.
    UpdateTabs();
    ShowActivePage();
    if (!IsLoading()) {
        // A page being destroyed gets no OnHide, and during loading neither event is raised.
        if (previous && !previous->IsDestroying()) previous->OnHide(previous);
        if (FActivePage) FActivePage->OnShow(FActivePage);
    }
}

int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int AValue) {
    // Unlike Pages, an index out of range does not throw but leaves no page active.
    SetActivePage(AValue >= 0 && AValue < PageCount() ? FPages[static_cast<size_t>(AValue)] : nullptr);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* ACurrent, bool AGoForward, bool ACheckTabVisible) const {
    const int n = PageCount();
    if (n == 0) return nullptr;
    auto it = std::find(FPages.begin(), FPages.end(), ACurrent);
    // When ACurrent is not in the list, the start is chosen so that the first step lands on an
    // end. With three pages, forward goes from 2 to 0 and backward from 0 to 2.
    int start = it == FPages.end() ? (AGoForward ? n - 1 : 0) : static_cast<int>(it - FPages.begin());
    int i = start;
    // The last of the n steps returns to the start, so ACurrent itself is the result when no other
    // page qualifies. Callers have to check for that.
    for (int step = 0; step < n; ++step) {
        i = AGoForward ? (i + 1) % n : (i + n - 1) % n;
        TTabSheet* p = FPages[static_cast<size_t>(i)];
        if (!ACheckTabVisible || p->TabVisible()) return p;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool AGoForward, bool ACheckTabVisible) {
    TTabSheet* next = FindNextPage(FActivePage, AGoForward, ACheckTabVisible);
    if (!next || next == FActivePage) return;
    bool allow = true;
    // Nothing has changed yet at this point, so a refusal needs no UpdateTabs to restore the tab.
    OnChanging(this, allow);
    if (!allow) return;
    SetActivePage(next);
    OnChange(this);
}

std::vector<std::string> TPageControl::TabCaptions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < FTabBar->count(); ++i) captions.push_back(StdStr(FTabBar->tabText(i)));
    return captions;
}

void TPageControl::ClickTab(int ATabIndex) {
    if (ATabIndex < 0 || ATabIndex >= FTabBar->count()) throw EListError(Format("Tab index out of bounds (%d)", ATabIndex));
    // The handler connected in the constructor does the rest. Choosing the tab that is already
    // current emits no signal and so raises no events.
    FTabBar->setCurrentIndex(ATabIndex);
}

void TPageControl::SetTabHeight(int AValue) {
    // Negative values become 0, which selects the natural height.
    FTabHeight = std::max(0, AValue);
    Realign();
}

void TPageControl::UpdateTabs() {
    FUpdatingTabs = true;
    while (FTabBar->count() > 0) FTabBar->removeTab(0);
    for (TTabSheet* p : FPages)
        if (p->TabVisible()) FTabBar->addTab(QStr(p->Caption()));
    // Qt makes the first tab added current by itself, so the active page's tab must be selected
    // explicitly.
    if (FActivePage && FActivePage->TabIndex() >= 0) FTabBar->setCurrentIndex(FActivePage->TabIndex());
    // The natural height depends on the tabs, so the geometry is set after they are added. The
    // pages are then realigned below the bar.
    FTabBar->setGeometry(2, 2, std::max(0, Width() - 4), TabBarHeight() - 2);
    FUpdatingTabs = false;
    Realign();
}

void TPageControl::ShowActivePage() {
    for (TTabSheet* p : FPages) p->ApplyVisibility();
}

void TPageControl::PageChanged(TTabSheet* APage) {
    // A page that loses its tab is no longer shown: the next page with a tab takes its place.
    if (APage == FActivePage && !APage->TabVisible()) {
        TTabSheet* next = FindNextPage(APage, true, true);
        // With no other visible tab left, no page is shown.
        SetActivePage(next && next != APage ? next : nullptr);
    } else if (!FActivePage && APage->TabVisible() && !IsLoading()) {
        // The first page to gain a tab while none is active becomes active. During loading this is
        // left to Loaded.
        SetActivePage(APage);
    }
    // Needed even when the active page stays the same, because a tab has still appeared or gone.
    UpdateTabs();
}

void TPageControl::MovePage(TTabSheet* APage, int AIndex) {
    auto it = std::find(FPages.begin(), FPages.end(), APage);
    if (it == FPages.end()) return;
    FPages.erase(it);
    // AIndex is the position after the move, so it is limited by the count without APage. Moving A
    // to 2 in A, B, C leaves B, C, inserts at 2 and gives B, C, A.
    AIndex = std::clamp(AIndex, 0, PageCount());
    FPages.insert(FPages.begin() + AIndex, APage);
    UpdateTabs();
}

void TPageControl::ControlInserted(TControl* AControl) {
    auto* page = dynamic_cast<TTabSheet*>(AControl);
    if (!page) return;
    FPages.push_back(page);
    // While loading, no page is activated here; Loaded picks one if none has been set by then.
    if (!FActivePage && page->TabVisible() && !IsLoading() && !page->IsLoading())
        SetActivePage(page);
    else
        page->ApplyVisibility();
    UpdateTabs();
}

void TPageControl::ControlRemoved(TControl* AControl) {
    auto* page = dynamic_cast<TTabSheet*>(AControl);
    if (!page) return;
    // The successor must be found before the erase, while the page still has a position. When B
    // leaves A, B, C the result is C; searching afterwards would start over at A.
    TTabSheet* next = page == FActivePage ? FindNextPage(page, true, true) : FActivePage;
    std::erase(FPages, page);
    if (page == FActivePage) {
        FActivePage->RemoveFreeNotification(this);
        // With the pointer cleared first, SetActivePage sees no previous page and raises no OnHide
        // for the one leaving.
        FActivePage = nullptr;
        if (!IsDestroying()) SetActivePage(next != page ? next : nullptr);
    }
    if (!IsDestroying()) UpdateTabs();
}

void TPageControl::Notification(TComponent* AComponent, TOperation AOperation) {
    TCustomTabControl::Notification(AComponent, AOperation);
    if (AOperation != opRemove || AComponent != FActivePage) return;
    // The active page is being freed: the next page with a tab takes its place.
    TTabSheet* gone = FActivePage;
    TTabSheet* next = FindNextPage(gone, true, true);
    // Cleared before SetActivePage, which would otherwise call into the page being freed.
    FActivePage = nullptr;
    if (!IsDestroying() && next != gone) SetActivePage(next);
}

void TPageControl::AlignControls(TRect& ARect) {
    const TRect display = DisplayRect();
    // Hidden pages get the same bounds, so switching pages needs no new layout. The inherited call
    // then aligns within this area too.
    for (TTabSheet* p : FPages) p->SetBoundsRect(display);
    ARect = display;
    TCustomTabControl::AlignControls(ARect);
}

void TPageControl::BoundsChanged(bool ASized) {
    if (ASized) FTabBar->setGeometry(2, 2, std::max(0, Width() - 4), TabBarHeight() - 2);
    TCustomTabControl::BoundsChanged(ASized);
}

void TPageControl::FontChanged() {
    TCustomTabControl::FontChanged();
    // TabBarHeight reads the tab bar's font, so the font is copied before UpdateTabs measures the
    // row.
    FTabBar->setFont(Widget()->font());
    UpdateTabs();
}

void TPageControl::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) {
    // Pages go first and in FPages order, which is the order MovePage maintains. Components with
    // an owner other than ARoot are left out.
    for (TTabSheet* p : FPages)
        if (p->Owner() == ARoot) AProc(p);
    for (TControl* c : ControlList())
        if (!dynamic_cast<TTabSheet*>(c) && c->Owner() == ARoot) AProc(c);
}

void TPageControl::Loaded() {
    TCustomTabControl::Loaded();
    // An active page set during loading is kept; otherwise the first page with a tab is chosen.
    if (!FActivePage) {
        for (TTabSheet* p : FPages)
            if (p->TabVisible()) {
                SetActivePage(p);
                break;
            }
    }
    // Repeated here because SetActivePage is not called when a page was already active.
    UpdateTabs();
    ShowActivePage();
}

bool TPageControl::WidgetEvent(QEvent* AEvent) {
    if (AEvent->type() == QEvent::Paint) {
        QPainter p(Widget());
        const TRect d = DisplayRect();
        // QRect's right edge is x + width - 1. For a display area of {4, 28, 285, 189} the frame
        // runs from (2, 26) to (285, 189), just outside the pages. Light lines at the top and left
        // and grey ones at the bottom and right make it look raised.
        const QRect frame(d.Left - 2, d.Top - 2, d.Width() + 3, d.Height() + 3);
        p.setPen(QColor(255, 255, 255));
        p.drawLine(frame.topLeft(), frame.topRight());
        p.drawLine(frame.topLeft(), frame.bottomLeft());
        p.setPen(QColor(160, 160, 160));
        p.drawLine(frame.bottomLeft(), frame.bottomRight());
        p.drawLine(frame.topRight(), frame.bottomRight());
        return true;
    }
    return TCustomTabControl::WidgetEvent(AEvent);
}
