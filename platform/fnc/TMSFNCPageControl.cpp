// Index: [SECTION] Container  [SECTION] Pages  [SECTION] TTMSFNCPageControl: pages, activation,
// closing  [SECTION] Tabs and layout  [SECTION] Loading
#include "fnc/TMSFNCPageControl.h"

#include <QEvent>
#include <QPainter>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "vcl/QtBridge.h"

// [SECTION] Container

namespace {
// Frees a container with every control placed on it, however deep, as a page that goes takes its
// contents along. Controls are owned elsewhere (the form), so each is checked before it is freed:
// freeing a frame may already have freed what it owns.
void FreeWithContents(TWinControl* AControl) {
    // Each id is read while its control is certainly alive, because a pointer in this list may
    // dangle by the time the loop below reaches it. For a container holding a panel with a button
    // the order is button, panel, container.
    std::vector<std::pair<int32_t, TControl*>> order;  // children before their parents
    std::function<void(TControl*)> collect = [&](TControl* AChild) {
        if (auto* w = dynamic_cast<TWinControl*>(AChild))
            for (TControl* c : std::vector<TControl*>(w->ControlList())) collect(c);
        order.emplace_back(AChild->ObjectId(), AChild);
    };
    collect(AControl);
    // The registry check must come first: it short-circuits, so IsDestroying is not called on a
    // control that an earlier delete already took along.
    for (auto& [id, control] : order)
        if (ObjectRegistry::IsAlive(id, control) && !control->IsDestroying()) delete control;
}
}  // namespace

KIVO_IMPLEMENT_CLASS(TTMSFNCPageControlContainer, "VCL.TMSFNCPageControl")

TTMSFNCPageControlContainer::TTMSFNCPageControlContainer(TComponent* AOwner) : TTMSFNCCustomControl(AOwner) {
    FControlStyle = FControlStyle + TControlStyle{csAcceptsControls};
    FControlStyle.Exclude(csSetCaption);
    SetParentBackground(false);
    SetColor(clWindow);
}

TTMSFNCPageControl* TTMSFNCPageControlContainer::PageControl() const { return dynamic_cast<TTMSFNCPageControl*>(Parent()); }

// There is no back pointer, so the owning page is searched for. Null means that no page claims
// this container, which is how AttachContainers recognises a spare one.
TTMSFNCPageControlPage* TTMSFNCPageControlContainer::Page() const {
    if (TTMSFNCPageControl* pc = PageControl())
        for (int i = 0; i < pc->PageCount(); ++i)
            if (pc->Page(i)->Container() == this) return pc->Page(i);
    return nullptr;
}

// Shows the Qt widget only if the container's own Visible is set and it belongs to the active
// page. Only the widget is touched, so Visible keeps its value while another page is in front.
// Outside a page control, Visible alone decides.
void TTMSFNCPageControlContainer::ApplyVisibility() {
    const TTMSFNCPageControl* pc = PageControl();
    const TTMSFNCPageControlPage* active = pc ? pc->ActivePage() : nullptr;
    Widget()->setVisible(Visible() && (!pc || (active && active->Container() == this)));
}

// [SECTION] Pages

KIVO_BEGIN_CLASS(TTMSFNCPageControlPage, "VCL.TMSFNCPageControl")
    KIVO_PROP(CloseButton).Default(true);
    KIVO_PROP(Container);
    KIVO_PROP(DataInteger).Default(0);
    KIVO_PROP(DataString);
    KIVO_PROP(Text);
    KIVO_PROP(Visible).Default(true);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TTMSFNCPageControlPages, "VCL.TMSFNCPageControl")

TTMSFNCPageControlPage::~TTMSFNCPageControlPage() {
    // The page control is told while the page's fields are still intact, as PageRemoving reads the
    // container and the index from them.
    if (TTMSFNCPageControl* pc = PageControl()) pc->PageRemoving(this);
}

TTMSFNCPageControl* TTMSFNCPageControlPage::PageControl() const {
    auto* pages = dynamic_cast<TTMSFNCPageControlPages*>(Collection());
    return pages ? pages->PageControl() : nullptr;
}

// The container is not copied, since two pages must not share one. A page filled this way keeps
// its own or waits for AttachContainers.
void TTMSFNCPageControlPage::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCPageControlPage*>(ASource)) {
        FText = other->FText;
        FCloseButton = other->FCloseButton;
        FDataObject = other->FDataObject;
        FDataString = other->FDataString;
        FDataInteger = other->FDataInteger;
        // Visibility goes through the setter, unlike the plain fields above, so that hiding the
        // active page also deactivates it.
        SetVisible(other->FVisible);
        Changed(false);
        return;
    }
    TCollectionItem::Assign(ASource);
}

void TTMSFNCPageControlPage::SetText(const std::string& AValue) {
    if (FText == AValue) return;
    FText = AValue;
    Changed(false);
}

void TTMSFNCPageControlPage::SetVisible(bool AValue) {
    if (FVisible == AValue) return;
    FVisible = AValue;
    // This takes its own route instead of Changed, because a change of visibility can also change
    // the active page.
    if (TTMSFNCPageControl* pc = PageControl()) pc->PageVisibilityChanged(this);
}

void TTMSFNCPageControlPage::SetCloseButton(bool AValue) {
    if (FCloseButton == AValue) return;
    FCloseButton = AValue;
    Changed(false);
}

void TTMSFNCPageControlPage::SetContainer(TTMSFNCPageControlContainer* AValue) {
    if (FContainer == AValue) return;
    FContainer = AValue;
    Changed(false);
}

TTMSFNCPageControlPages::TTMSFNCPageControlPages(TTMSFNCPageControl* APageControl)
    : TOwnedCollection<TTMSFNCPageControlPage>(APageControl), FPageControl(APageControl) {}

void TTMSFNCPageControlPages::Update(TCollectionItem* AItem) {
    TOwnedCollection<TTMSFNCPageControlPage>::Update(AItem);
    if (FPageControl) FPageControl->PagesChanged();
}

// [SECTION] TTMSFNCPageControl: pages, activation, closing

KIVO_BEGIN_CLASS(TTMSFNCPageControl, "VCL.TMSFNCPageControl")
    c.Default("TabStop", true);
    KIVO_PROP(ActivePageIndex).Default(-1);
    KIVO_PROP(CloseAction).Default(ttcaFree);
    KIVO_PROP(CloseButtons).Default(false);
    KIVO_PROP(Pages);
    KIVO_PROP_FIELD(OnBeforeChangePage);
    KIVO_PROP_FIELD(OnBeforeClosePage);
    KIVO_PROP_FIELD(OnChangePage);
    KIVO_PROP_FIELD(OnClosePage);
KIVO_END_CLASS

TTMSFNCPageControl::TTMSFNCPageControl(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner), FPages(std::make_unique<TTMSFNCPageControlPages>(this)), FTabBar(new QTabBar(Widget())) {
    FControlStyle = FControlStyle + TControlStyle{csAcceptsControls};
    FControlStyle.Exclude(csSetCaption);
    FTabBar->setExpanding(false);
    FTabBar->setDrawBase(false);
    FTabBar->setUsesScrollButtons(true);
    // Runs for clicks by the user and for ClickTab. Tab numbers count only visible pages, so with
    // the second of three pages hidden, tab 1 is page 2. Changes that UpdateTabs causes while
    // rebuilding are filtered out by FUpdatingTabs.
    QObject::connect(FTabBar, &QTabBar::currentChanged, Widget(), [this](int ATab) {
        if (FUpdatingTabs) return;
        Dispatch([this, ATab] {
            const int page = TabToPage(ATab);
            const int current = ActivePageIndex();
            if (page < 0 || page == current) return;
            bool allow = true;
            OnBeforeChangePage(this, current, page, allow);
            // Qt has already moved to the new tab when this signal arrives, so a refusal has to
            // rebuild the tabs to bring back the one of the active page.
            if (allow)
                SetActivePageIndex(page);
            else
                UpdateTabs();
        });
    });
    SetTabStop(true);
    SetBounds(0, 0, 400, 300);
}

TTMSFNCPageControl::~TTMSFNCPageControl() {
    // The tab bar must not call back into the handlers above while the pages are torn down.
    QObject::disconnect(FTabBar, nullptr, nullptr, nullptr);
    FActive = nullptr;
    // Freed on its own, the page control takes its pages' contents along; when its owner is going,
    // the owner frees them.
    std::vector<TTMSFNCPageControlContainer*> containers;
    // Containers are noted and unlinked before the pages go, so that PageRemoving finds nothing
    // left to free.
    for (int i = 0; i < FPages->Count(); ++i) {
        if (TTMSFNCPageControlContainer* c = FPages->Items(i)->FContainer; c && !c->IsDestroying()) containers.push_back(c);
        FPages->Items(i)->FContainer = nullptr;
    }
    // From here on FPages is null, which makes ControlRemoved return early while the containers
    // are freed below.
    FPages.reset();
    for (TTMSFNCPageControlContainer* c : containers) FreeWithContents(c);
}

void TTMSFNCPageControl::SetPages(TTMSFNCPageControlPages* AValue) {
    // The pages are replaced, their containers stay: the new pages take them over in order.
    FKeepContainers = true;
    try {
        FPages->Assign(AValue);
    } catch (...) {
        // If the flag stayed set after a failure, pages removed later would leave their containers
        // behind.
        FKeepContainers = false;
        throw;
    }
    FKeepContainers = false;
    // While loading, this step is left to Loaded, when the pages have been read.
    if (!IsLoading()) AttachContainers();
}

// The container is owned by the page control's owner but parented to the page control, so its
// lifetime and its place come from different objects. If naming or parenting throws, it is deleted
// here and the caller gets nothing to clean up.
TTMSFNCPageControlContainer* TTMSFNCPageControl::NewContainer() {
    auto* container = new TTMSFNCPageControlContainer(Owner());
    try {
        // A named page control names its containers, so that form texts can refer to them.
        if (!Name().empty() && Owner()) {
            std::string name;
            int n = 1;
            // Takes the first free number: for a page control named Tabs that is TabsContainer1,
            // or TabsContainer2 if the owner already has a component of that name.
            do name = Name() + "Container" + std::to_string(n++);
            while (Owner()->FindComponent(name));
            container->SetName(name);
        }
        container->SetParent(this);
    } catch (...) {
        delete container;
        throw;
    }
    return container;
}

TTMSFNCPageControlPage* TTMSFNCPageControl::AddPage(const std::string& AText) { return InsertPage(PageCount(), AText); }

// AIndex may equal PageCount, which appends. The container is created before the page, so a
// failure there leaves the page list unchanged.
TTMSFNCPageControlPage* TTMSFNCPageControl::InsertPage(int AIndex, const std::string& AText) {
    if (AIndex < 0 || AIndex > PageCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    TTMSFNCPageControlContainer* container = NewContainer();
    // The fields are set directly and the page is moved inside one update block, so the tabs are
    // not rebuilt for a half-filled page.
    FPages->BeginUpdate();
    TTMSFNCPageControlPage* page = FPages->Add();
    page->FContainer = container;
    page->FText = AText;
    page->SetIndex(AIndex);
    FPages->EndUpdate();
    // The new page is activated only when none is active, which also fires OnChangePage. Otherwise
    // the current page stays in front.
    if (!FActive && !IsLoading()) SetActivePage(page);
    return page;
}

// Deleting the page is enough: its destructor calls PageRemoving, which deactivates it and frees
// its container.
void TTMSFNCPageControl::RemovePage(int AIndex) { delete Page(AIndex); }

void TTMSFNCPageControl::PageRemoving(TTMSFNCPageControlPage* APage) {
    if (IsDestroying()) return;
    TTMSFNCPageControlContainer* container = APage->FContainer;
    // The link is cut before the container is freed. Otherwise ControlRemoved would find this page
    // by its container and delete it a second time.
    APage->FContainer = nullptr;
    // Handlers of the change below still find the page in the list: it counts as hidden already.
    APage->FVisible = false;
    // No neighbour is chosen in its place: the active index becomes -1 until a page is activated.
    if (APage == FActive) ChangeActive(nullptr);
    // A form text being read replaces the pages but names the same containers again.
    if (container && !container->IsDestroying() && !FKeepContainers && !IsLoading()) FreeWithContents(container);
}

void TTMSFNCPageControl::ControlRemoved(TControl* AControl) {
    TTMSFNCCustomControl::ControlRemoved(AControl);
    // The list is already gone when the destructor frees the containers.
    if (!FPages) return;
    // A container freed on its own takes its page with it; while the owner frees everything, the
    // page only forgets it.
    for (int i = 0; i < FPages->Count(); ++i) {
        TTMSFNCPageControlPage* page = FPages->Items(i);
        if (static_cast<TControl*>(page->FContainer) != AControl) continue;
        // Cleared before the delete, so that PageRemoving does not free a container that is
        // already on its way out.
        page->FContainer = nullptr;
        if (!IsDestroying()) delete page;
        // Leaving at once matters, since the delete has shortened the list being walked.
        return;
    }
}

// While loading, this returns the index read so far, as no page has been made active from it yet.
int TTMSFNCPageControl::ActivePageIndex() const {
    if (IsLoading()) return FLoadedActiveIndex;
    return FActive ? FActive->Index() : -1;
}

void TTMSFNCPageControl::SetActivePageIndex(int AValue) {
    if (IsLoading()) {
        FLoadedActiveIndex = AValue;  // the pages are not all read yet
        return;
    }
    // -1 is allowed and means no active page. An index in range that names a hidden page raises no
    // error, but SetActivePage ignores it.
    if (AValue < -1 || AValue >= PageCount()) throw EListError(Format("List index out of bounds (%d)", AValue));
    SetActivePage(AValue < 0 ? nullptr : Page(AValue));
}

void TTMSFNCPageControl::SetActivePage(TTMSFNCPageControlPage* AValue) {
    if (AValue == FActive) return;
    if (AValue && (AValue->PageControl() != this || !AValue->Visible())) return;
    ChangeActive(AValue);
}

// Carries out the change without checks, so callers must pass null or a visible page of this
// control. The old index is taken first, and tabs and containers are updated before OnChangePage,
// so handlers see the finished state.
void TTMSFNCPageControl::ChangeActive(TTMSFNCPageControlPage* APage) {
    const int previous = FActive ? FActive->Index() : -1;
    FActive = APage;
    // Settings read later start from the page shown now.
    if (!IsLoading()) FLoadedActiveIndex = FActive ? FActive->Index() : -1;
    UpdateTabs();
    ShowActiveContainer();
    if (!IsLoading()) OnChangePage(this, previous, FActive ? FActive->Index() : -1);
}

// Hiding the active page leaves none active, and showing a page while none is active activates it.
// In other cases only the tabs change. While loading nothing happens, as Loaded picks the page
// afterwards.
void TTMSFNCPageControl::PageVisibilityChanged(TTMSFNCPageControlPage* APage) {
    if (IsLoading()) return;
    if (!APage->Visible() && APage == FActive)
        ChangeActive(nullptr);
    else if (APage->Visible() && !FActive)
        ChangeActive(APage);
    else
        UpdateTabs();
}

bool TTMSFNCPageControl::ClosePage(int AIndex) {
    TTMSFNCPageControlPage* page = Page(AIndex);
    TTMSFNCPageControlCloseAction action = FCloseAction;
    OnBeforeClosePage(this, AIndex, action);
    // The handler may have rearranged the pages.
    AIndex = -1;
    // The page is only compared by address, as the handler may have deleted it. If page 2 is being
    // closed and the handler removed page 0, it is now found at 1; if it is gone, the close is
    // abandoned.
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i) == page) AIndex = i;
    if (action == ttcaNone || AIndex < 0) return false;
    if (action == ttcaHide) {
        page->SetVisible(false);
        OnClosePage(this, AIndex);
    } else {
        // When freeing, the event comes before the removal, so a handler can still read the page
        // at this index. When hiding, it comes afterwards.
        OnClosePage(this, AIndex);
        // Searched once more, because the OnClosePage handler may also have moved or removed the
        // page.
        for (int i = 0; i < PageCount(); ++i)
            if (Page(i) == page) RemovePage(i);
    }
    return true;
}

// [SECTION] Tabs and layout

void TTMSFNCPageControl::SetCloseButtons(bool AValue) {
    if (FCloseButtons == AValue) return;
    FCloseButtons = AValue;
    UpdateTabs();
}

// Skips hidden pages while counting. With pages A, B (hidden) and C, tab 1 gives page 2, and tab 2
// gives -1.
int TTMSFNCPageControl::TabToPage(int ATabIndex) const {
    if (ATabIndex < 0) return -1;
    int tab = 0;
    for (int i = 0; i < PageCount(); ++i) {
        if (!Page(i)->Visible()) continue;
        if (tab++ == ATabIndex) return i;
    }
    return -1;
}

// The reverse of TabToPage: the tab number is the count of visible pages before this one. A hidden
// page or an index out of range gives -1.
int TTMSFNCPageControl::PageToTab(int APageIndex) const {
    if (APageIndex < 0 || APageIndex >= PageCount() || !Page(APageIndex)->Visible()) return -1;
    int tab = 0;
    for (int i = 0; i < APageIndex; ++i) tab += Page(i)->Visible() ? 1 : 0;
    return tab;
}

std::vector<std::string> TTMSFNCPageControl::TabCaptions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < FTabBar->count(); ++i) captions.push_back(StdStr(FTabBar->tabText(i)));
    return captions;
}

bool TTMSFNCPageControl::TabHasCloseButton(int ATabIndex) const {
    return FTabBar->tabButton(ATabIndex, QTabBar::RightSide) != nullptr;
}

// Goes through the tab bar's own signal, so OnBeforeChangePage can refuse as with a real click.
// Choosing the tab that is already current emits nothing.
void TTMSFNCPageControl::ClickTab(int ATabIndex) {
    if (ATabIndex < 0 || ATabIndex >= FTabBar->count()) throw EListError(Format("Tab index out of bounds (%d)", ATabIndex));
    FTabBar->setCurrentIndex(ATabIndex);
}

void TTMSFNCPageControl::PagesChanged() {
    if (IsDestroying()) return;
    UpdateTabs();
    ShowActiveContainer();
}

void TTMSFNCPageControl::UpdateTabs() {
    if (IsUpdating() || IsLoading() || IsDestroying()) return;
    // Adding and removing tabs makes Qt emit currentChanged, which would otherwise be taken for
    // the user switching pages.
    FUpdatingTabs = true;
    while (FTabBar->count() > 0) {
        const int last = FTabBar->count() - 1;
        // The close button may be the one whose click got us here: it goes once that click is over.
        if (QWidget* close = FTabBar->tabButton(last, QTabBar::RightSide)) {
            FTabBar->setTabButton(last, QTabBar::RightSide, nullptr);
            close->hide();
            close->deleteLater();
        }
        FTabBar->removeTab(last);
    }
    for (int i = 0; i < PageCount(); ++i) {
        TTMSFNCPageControlPage* page = Page(i);
        if (!page->Visible()) continue;
        const int tab = FTabBar->addTab(QStr(page->Text()));
        if (!FCloseButtons || !page->CloseButton()) continue;
        auto* close = new QToolButton;
        close->setText(QString::fromUtf8("\u00D7"));
        close->setAutoRaise(true);
        close->setFixedSize(16, 16);
        close->setToolTip("Close");
        // The tab is looked up by its button at the time of the click. If a rebuild has replaced
        // the button meanwhile, no tab matches and nothing is closed.
        QObject::connect(close, &QToolButton::clicked, Widget(), [this, close] {
            Dispatch([this, close] {
                for (int t = 0; t < FTabBar->count(); ++t)
                    if (FTabBar->tabButton(t, QTabBar::RightSide) == close) {
                        ClosePage(TabToPage(t));
                        // ClosePage may have rebuilt the tabs, so the loop must not go on.
                        return;
                    }
            });
        });
        FTabBar->setTabButton(tab, QTabBar::RightSide, close);
    }
    FTabBar->setCurrentIndex(FActive ? PageToTab(FActive->Index()) : -1);
    FTabBar->setGeometry(2, 2, std::max(0, Width() - 4), TabBarHeight() - 2);
    FUpdatingTabs = false;
    // The height of the tab bar may have changed, so the containers are laid out again.
    Realign();
}

void TTMSFNCPageControl::ShowActiveContainer() {
    for (int i = 0; i < PageCount(); ++i)
        if (TTMSFNCPageControlContainer* c = Page(i)->Container()) c->ApplyVisibility();
}

int TTMSFNCPageControl::TabBarHeight() const {
    // The font sets a lower limit, so the strip keeps its height without tabs. A font 16 pixels
    // high gives at least 26.
    return std::max(FTabBar->sizeHint().height(), FTabBar->fontMetrics().height() + 10);
}

TRect TTMSFNCPageControl::DisplayRect() const {
    const TRect client = ClientRect();
    const int top = std::min(TabBarHeight() + 1, client.Bottom);
    // Leaves one pixel at the sides and bottom for the frame. A 400 by 300 client area with a tab
    // bar of 26 gives 1, 27, 399, 299. In a very low control, top is capped at the client's bottom
    // and the height becomes 0 instead of negative.
    return Rect(1, top, std::max(1, client.Right - 1), std::max(top, client.Bottom - 1));
}

void TTMSFNCPageControl::AlignControls(TRect& ARect) {
    ARect = DisplayRect();
    // Hidden pages' containers get the same bounds too, so switching pages only has to change
    // visibility.
    for (int i = 0; i < PageCount(); ++i)
        if (TTMSFNCPageControlContainer* c = Page(i)->Container()) c->SetBoundsRect(ARect);
    TTMSFNCCustomControl::AlignControls(ARect);
}

void TTMSFNCPageControl::BoundsChanged(bool ASized) {
    if (ASized) FTabBar->setGeometry(2, 2, std::max(0, Width() - 4), TabBarHeight() - 2);
    TTMSFNCCustomControl::BoundsChanged(ASized);
}

void TTMSFNCPageControl::FontChanged() {
    TTMSFNCCustomControl::FontChanged();
    // The tab height depends on the font, so it is set before UpdateTabs measures and realigns.
    FTabBar->setFont(Widget()->font());
    UpdateTabs();
}

void TTMSFNCPageControl::UpdateControl() {
    UpdateTabs();
    ShowActiveContainer();
    TTMSFNCCustomControl::UpdateControl();
}

bool TTMSFNCPageControl::WidgetEvent(QEvent* AEvent) {
    if (AEvent->type() == QEvent::Paint) {
        QPainter p(Widget());
        const TRect d = DisplayRect();
        p.setPen(QColor(0xB4, 0xB4, 0xB4));
        // Qt's drawRect covers one pixel more than the width and height given, so the line lies
        // just outside the display area. For 1, 27, 399, 299 it runs from 0 to 399 across and from
        // 26 to 299 down.
        p.drawRect(d.Left - 1, d.Top - 1, d.Width() + 1, d.Height() + 1);
        return true;
    }
    return TTMSFNCCustomControl::WidgetEvent(AEvent);
}

bool TTMSFNCPageControl::IsAppearanceProperty(std::string_view APropName) const {
    return SameText(APropName, "CloseButtons") || TTMSFNCCustomControl::IsAppearanceProperty(APropName);
}

// [SECTION] Loading

void TTMSFNCPageControl::AttachContainers() {
    // Pages read from a form text name their containers; any left without one take the unclaimed
    // containers in order, or get a new one.
    std::vector<TTMSFNCPageControlContainer*> unclaimed;
    // Containers already linked to a page are left out, so none is handed out twice.
    for (TControl* c : ControlList())
        if (auto* container = dynamic_cast<TTMSFNCPageControlContainer*>(c); container && !container->Page())
            unclaimed.push_back(container);
    for (int i = 0; i < PageCount(); ++i) {
        TTMSFNCPageControlPage* page = Page(i);
        // With three pages lacking containers and two unclaimed ones, the first two pages take
        // those in order and the third gets a new one.
        if (page->FContainer) continue;
        if (!unclaimed.empty()) {
            page->FContainer = unclaimed.front();
            unclaimed.erase(unclaimed.begin());
        } else {
            page->FContainer = NewContainer();
        }
    }
}

void TTMSFNCPageControl::Loaded() {
    TTMSFNCCustomControl::Loaded();
    AttachContainers();
    // The stored page, or the first visible one when the text names none.
    TTMSFNCPageControlPage* active = nullptr;
    // A stored index that is out of range or names a hidden page falls through to the search
    // below, so 5 with three pages selects the first visible one.
    if (FLoadedActiveIndex >= 0 && FLoadedActiveIndex < PageCount() && Page(FLoadedActiveIndex)->Visible())
        active = Page(FLoadedActiveIndex);
    for (int i = 0; !active && i < PageCount(); ++i)
        if (Page(i)->Visible()) active = Page(i);
    // Set directly and not through ChangeActive, so loading does not fire OnChangePage. If no page
    // is visible, it stays null and the index becomes -1.
    FActive = active;
    FLoadedActiveIndex = FActive ? FActive->Index() : -1;
    UpdateTabs();
    ShowActiveContainer();
}
