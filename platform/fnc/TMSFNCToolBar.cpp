// Index: [SECTION] Scaled bitmaps  [SECTION] Appearances and options  [SECTION] TTMSFNCToolBarButton
// [SECTION] TTMSFNCToolBar
#include "fnc/TMSFNCToolBar.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "fnc/TMSFNCDraw.h"
#include "fnc/TMSFNCUtils.h"
#include "vcl/QtBridge.h"

// [SECTION] Scaled bitmaps

KIVO_BEGIN_CLASS(TTMSFNCScaledBitmap, "VCL.TMSFNCToolBar")
    KIVO_PROP(Bitmap);
    KIVO_PROP(Scale);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TTMSFNCScaledBitmaps, "VCL.TMSFNCToolBar")

TTMSFNCScaledBitmap::TTMSFNCScaledBitmap(TCollection* ACollection)
    : TCollectionItem(ACollection), FBitmap(std::make_unique<TTMSFNCBitmap>()) {}

TTMSFNCScaledBitmap::~TTMSFNCScaledBitmap() = default;

// Copies into the bitmap object this item already owns, so a pointer taken earlier from Bitmap()
// stays valid. The scale can be taken over unchecked because SetScale has already kept it above 0
// in the source.
void TTMSFNCScaledBitmap::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCScaledBitmap*>(ASource)) {
        FBitmap->Assign(other->FBitmap.get());
        FScale = other->FScale;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(ASource);
}

// The contents are assigned and the caller keeps AValue. Changed then reports to the list, whose
// Update raises OnChanged so that the button repaints.
void TTMSFNCScaledBitmap::SetBitmap(TTMSFNCBitmap* AValue) {
    FBitmap->Assign(AValue);
    Changed(false);
}

// Zero, negative and NaN scales fail the comparison and become 1.0. Paint divides the image size
// by this value, so it has to stay positive.
void TTMSFNCScaledBitmap::SetScale(double AValue) {
    FScale = AValue > 0 ? AValue : 1.0;
    Changed(false);
}

// The update bracket folds the new item, its data and its scale into one notification. With a null
// ABitmap the item stays empty, and ItemForScale passes over it until it is filled.
TTMSFNCScaledBitmap* TTMSFNCScaledBitmaps::AddBitmap(const TTMSFNCBitmap* ABitmap, double AScale) {
    BeginUpdate();
    TTMSFNCScaledBitmap* item = Add();
    if (ABitmap) item->Bitmap()->SetData(ABitmap->Data());
    item->SetScale(AScale);
    EndUpdate();
    return item;
}

// Loads into a local bitmap before touching the list, so a name that cannot be loaded leaves the
// list as it was.
TTMSFNCScaledBitmap* TTMSFNCScaledBitmaps::AddBitmapFromResource(const std::string& AName, double AScale) {
    TTMSFNCBitmap bitmap;
    if (!TTMSFNCUtils::LoadBitmapFromResource(AName, &bitmap)) return nullptr;
    return AddBitmap(&bitmap, AScale);
}

// Linear search for the smallest distance between scales. The strict comparison lets the earlier
// item win a tie: with items at 1.0 and 2.0, a request for 1.5 is 0.5 away from both and answers
// the 1.0 item.
TTMSFNCScaledBitmap* TTMSFNCScaledBitmaps::ItemForScale(double AScale) const {
    TTMSFNCScaledBitmap* best = nullptr;
    double bestDistance = 0;
    for (int i = 0; i < Count(); ++i) {
        TTMSFNCScaledBitmap* item = Items(i);
        // An item without a picture must not win on scale, or the button would draw nothing
        // although another item has an image.
        if (item->Bitmap()->IsEmpty()) continue;
        const double distance = std::abs(item->Scale() - AScale);
        if (!best || distance < bestDistance) {
            best = item;
            bestDistance = distance;
        }
    }
    return best;
}

TTMSFNCBitmap* TTMSFNCScaledBitmaps::BitmapForScale(double AScale) const {
    TTMSFNCScaledBitmap* item = ItemForScale(AScale);
    return item ? item->Bitmap() : nullptr;
}

// The hook is empty until a button sets it, and again once the button's destructor has cleared it.
// Calling an empty std::function throws, hence the test.
void TTMSFNCScaledBitmaps::Update(TCollectionItem* AItem) {
    TOwnedCollection<TTMSFNCScaledBitmap>::Update(AItem);
    if (OnChanged) OnChanged();
}

// [SECTION] Appearances and options

KIVO_BEGIN_CLASS(TTMSFNCToolBarButtonAppearance, "VCL.TMSFNCToolBar")
    KIVO_PROP(DownFill);
    KIVO_PROP(HoverFill);
    KIVO_PROP(HoverStroke);
    KIVO_PROP(NormalFill);
    KIVO_PROP(NormalStroke);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TTMSFNCToolBarOptionsMenu, "VCL.TMSFNCToolBar")
    KIVO_PROP(ShowButton).Default(true);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TTMSFNCToolBarAppearance, "VCL.TMSFNCToolBar")
    KIVO_PROP(Fill);
    KIVO_PROP(Stroke);
KIVO_END_CLASS

TTMSFNCToolBarButtonAppearance::TTMSFNCToolBarButtonAppearance()
    : FNormalFill(std::make_unique<TTMSFNCGraphicsFill>(gfkNone, clWhite)),
      FHoverFill(std::make_unique<TTMSFNCGraphicsFill>(gfkSolid, MakeColor(0xD8, 0xE6, 0xF5))),
      FDownFill(std::make_unique<TTMSFNCGraphicsFill>(gfkSolid, MakeColor(0xB8, 0xD0, 0xEC))),
      FNormalStroke(std::make_unique<TTMSFNCGraphicsStroke>(gskNone, clGray)),
      FHoverStroke(std::make_unique<TTMSFNCGraphicsStroke>(gskSolid, MakeColor(0x7A, 0xA0, 0xD0))) {
    // The parts' change events are passed on as a single OnChanged, which the button binds to
    // Invalidate. Capturing this is sound because the appearance owns the parts.
    for (TTMSFNCGraphicsFill* f : {FNormalFill.get(), FHoverFill.get(), FDownFill.get()})
        f->OnChanged.Bind([this](TObject*) { OnChanged(this); });
    for (TTMSFNCGraphicsStroke* s : {FNormalStroke.get(), FHoverStroke.get()}) s->OnChanged.Bind([this](TObject*) { OnChanged(this); });
}

// Copies part by part into the existing objects, so the handlers bound in the constructor stay
// attached. No event is raised here directly; a repaint depends on the parts' own change events.
void TTMSFNCToolBarButtonAppearance::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCToolBarButtonAppearance*>(ASource)) {
        FNormalFill->Assign(other->FNormalFill.get());
        FHoverFill->Assign(other->FHoverFill.get());
        FDownFill->Assign(other->FDownFill.get());
        FNormalStroke->Assign(other->FNormalStroke.get());
        FHoverStroke->Assign(other->FHoverStroke.get());
        return;
    }
    TPersistent::Assign(ASource);
}

// Goes through SetShowButton so that the bar lays itself out again. FToolBar is not copied: the
// target goes on reporting to its own bar.
void TTMSFNCToolBarOptionsMenu::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCToolBarOptionsMenu*>(ASource)) {
        SetShowButton(other->FShowButton);
        return;
    }
    TPersistent::Assign(ASource);
}

void TTMSFNCToolBarOptionsMenu::SetShowButton(bool AValue) {
    if (FShowButton == AValue) return;
    // The flag has to be stored before the bar is told, since OptionsMenuChanged reads it back
    // through ShowButton. FToolBar is null for options created without a bar.
    FShowButton = AValue;
    if (FToolBar) FToolBar->OptionsMenuChanged();
}

TTMSFNCToolBarAppearance::TTMSFNCToolBarAppearance()
    : FFill(std::make_unique<TTMSFNCGraphicsFill>(gfkSolid, MakeColor(0xF3, 0xF3, 0xF3))),
      FStroke(std::make_unique<TTMSFNCGraphicsStroke>(gskSolid, MakeColor(0xC8, 0xC8, 0xC8))) {
    // Same forwarding as in the button's appearance; here the bar's Invalidate is at the other
    // end.
    FFill->OnChanged.Bind([this](TObject*) { OnChanged(this); });
    FStroke->OnChanged.Bind([this](TObject*) { OnChanged(this); });
}

void TTMSFNCToolBarAppearance::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCToolBarAppearance*>(ASource)) {
        FFill->Assign(other->FFill.get());
        FStroke->Assign(other->FStroke.get());
        return;
    }
    TPersistent::Assign(ASource);
}

// [SECTION] TTMSFNCToolBarButton

KIVO_BEGIN_CLASS(TTMSFNCToolBarButton, "VCL.TMSFNCToolBar")
    KIVO_PROP(Appearance);
    KIVO_PROP(Bitmaps);
    KIVO_PROP(DisabledBitmaps);
    KIVO_PROP(HoverBitmaps);
    KIVO_PROP(Text);
KIVO_END_CLASS

TTMSFNCToolBarButton::TTMSFNCToolBarButton(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner), FBitmaps(std::make_unique<TTMSFNCScaledBitmaps>(this)),
      FDisabledBitmaps(std::make_unique<TTMSFNCScaledBitmaps>(this)), FHoverBitmaps(std::make_unique<TTMSFNCScaledBitmaps>(this)),
      FAppearance(std::make_unique<TTMSFNCToolBarButtonAppearance>()) {
    for (TTMSFNCScaledBitmaps* list : {FBitmaps.get(), FDisabledBitmaps.get(), FHoverBitmaps.get()})
        list->OnChanged = [this] { Invalidate(); };
    FAppearance->OnChanged.Bind([this](TObject*) { Invalidate(); });
    // The default size, which AddButton keeps for a negative width or height.
    SetBounds(0, 0, 75, 25);
}

// The lists are destroyed after this body has run. Clearing their hooks first keeps a late
// notification from calling Invalidate on a button that is already being torn down.
TTMSFNCToolBarButton::~TTMSFNCToolBarButton() {
    for (TTMSFNCScaledBitmaps* list : {FBitmaps.get(), FDisabledBitmaps.get(), FHoverBitmaps.get()}) list->OnChanged = nullptr;
}

// Tries the list for the present state first and falls back to the normal one when that list has
// no usable bitmap. Paint needs the item rather than just its bitmap, because it reads the scale
// and checks which list the item came from.
const TTMSFNCScaledBitmap* TTMSFNCToolBarButton::CurrentItem() const {
    const double scale = TTMSFNCUtils::GetDPIScale(this);
    if (!Enabled())
        if (const TTMSFNCScaledBitmap* b = FDisabledBitmaps->ItemForScale(scale)) return b;
    if (FHovered && Enabled())
        if (const TTMSFNCScaledBitmap* b = FHoverBitmaps->ItemForScale(scale)) return b;
    return FBitmaps->ItemForScale(scale);
}

const TTMSFNCBitmap* TTMSFNCToolBarButton::CurrentBitmap() const {
    const TTMSFNCScaledBitmap* item = CurrentItem();
    return item ? item->Bitmap() : nullptr;
}

void TTMSFNCToolBarButton::TextChanged() {
    Invalidate();
    TTMSFNCCustomControl::TextChanged();
}

// Forgets hover and press, so a button disabled while held down does not look pressed when it is
// enabled again. The hover look returns with the next Enter event.
void TTMSFNCToolBarButton::EnabledChanged() {
    FHovered = FDown = false;
    Invalidate();
}

void TTMSFNCToolBarButton::Paint() {
    QPainter p(Widget());
    const QRect r = Widget()->rect();
    // The pressed fill needs hover as well as FDown, so a disabled button is painted with the
    // normal fill and stroke.
    const bool hot = FHovered && Enabled();
    fncdraw::DrawFill(p, r, FDown && hot ? *FAppearance->DownFill() : hot ? *FAppearance->HoverFill() : *FAppearance->NormalFill());
    fncdraw::DrawStroke(p, r, hot ? *FAppearance->HoverStroke() : *FAppearance->NormalStroke());
    QRect textRect = r.adjusted(3, 0, -3, 0);
    int flags = Qt::AlignCenter;
    if (const TTMSFNCScaledBitmap* item = CurrentItem()) {
        const QImage image = fncdraw::BitmapImage(*item->Bitmap());
        if (!image.isNull()) {
            // A bitmap made for a denser display is drawn at the size it stands for, and never
            // taller than the button.
            QSizeF size(image.width() / item->Scale(), image.height() / item->Scale());
            // Leaves 2 pixels above and below, and at least 1 for a very low button. For example,
            // a 48 by 48 image at scale 1.5 stands for 32 by 32; in a button 25 high the room is
            // 21, so it is drawn 21 by 21 with its top at 2.
            const double room = std::max(1, r.height() - 4);
            if (size.height() > room) size *= room / size.height();
            const QRect imageRect(r.left() + 4, r.top() + (r.height() - int(size.height())) / 2, int(size.width()), int(size.height()));
            // Only an image borrowed from another list is faded. One from the disabled list
            // already has its disabled look and is drawn as it is.
            if (!Enabled() && item->Collection() != FDisabledBitmaps.get()) p.setOpacity(0.4);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(imageRect, image);
            // Full opacity again, or the caption would be faded along with the image.
            p.setOpacity(1.0);
            // QRect::right() is the last column inside the rectangle, so adding 5 leaves a gap of
            // 4 pixels. An image 21 wide starting at 4 ends at 24, and the text begins at 29.
            textRect.setLeft(imageRect.right() + 5);
            flags = Qt::AlignLeft | Qt::AlignVCenter;
        }
    }
    // A caption a little too wide for its fixed-width button is drawn a little smaller, not cut.
    QFont font = Widget()->font();
    const QString caption = QStr(Text());
    const int needed = QFontMetrics(font).horizontalAdvance(caption);
    // The second test matters in a very narrow button: textRect can have a negative width, and an
    // empty caption would then lead to a division by zero.
    if (needed > textRect.width() && needed > 0) {
        // Shrinks by at most a fifth. A caption of 80 pixels in 72 gets the factor 0.9; one of 120
        // would need 0.6, gets 0.8, and is shortened with an ellipsis below.
        const double shrink = std::max(0.8, double(textRect.width()) / needed);
        // A QFont sized in points answers -1 for pixelSize, so the factor must go to whichever
        // unit the font uses.
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * shrink)));
        else
            font.setPointSizeF(font.pointSizeF() * shrink);
    }
    p.setFont(font);
    p.setPen(Enabled() ? ToQColor(Font()->Color()) : QColor(150, 150, 150));
    // Measured again with the possibly smaller font, so the ellipsis appears only if the shrunken
    // caption is still too wide.
    p.drawText(textRect, flags | Qt::TextSingleLine, QFontMetrics(font).elidedText(caption, Qt::ElideRight, textRect.width()));
}

// Answering true ends the handling here: that holds for painting and for clicks on a disabled
// button. The hover and press cases just update the two flags and break, so the base class still
// receives those events.
bool TTMSFNCToolBarButton::WidgetEvent(QEvent* AEvent) {
    const QEvent::Type type = AEvent->type();
    // A disabled button takes no clicks, however the mouse event reached it.
    if (!Enabled() && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick))
        return true;
    switch (type) {
        case QEvent::Paint: Paint(); return true;
        case QEvent::Enter: FHovered = true; Invalidate(); break;
        case QEvent::Leave: FHovered = FDown = false; Invalidate(); break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) FDown = true, Invalidate();
            break;
        // Releasing whichever mouse button ends the pressed look, although only the left one
        // starts it.
        case QEvent::MouseButtonRelease: FDown = false; Invalidate(); break;
        default: break;
    }
    return TTMSFNCCustomControl::WidgetEvent(AEvent);
}

// Adds the three bitmap lists to the names the base class already counts as appearance. SameText
// ignores case.
bool TTMSFNCToolBarButton::IsAppearanceProperty(std::string_view APropName) const {
    for (std::string_view name : {"Bitmaps", "DisabledBitmaps", "HoverBitmaps"})
        if (SameText(APropName, name)) return true;
    return TTMSFNCCustomControl::IsAppearanceProperty(APropName);
}

// [SECTION] TTMSFNCToolBar

KIVO_BEGIN_CLASS(TTMSFNCToolBar, "VCL.TMSFNCToolBar")
    KIVO_PROP(Appearance);
    KIVO_PROP(OptionsMenu);
KIVO_END_CLASS

namespace {
// The gap between neighbouring controls and at both ends of the bar.
constexpr int kSpacing = 2;
// Used twice in AlignControls, to reserve the room and to place the button; both have to agree or
// controls would run under it.
constexpr int kMenuButtonWidth = 20;
}  // namespace

TTMSFNCToolBar::TTMSFNCToolBar(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner), FAppearance(std::make_unique<TTMSFNCToolBarAppearance>()),
      FOptionsMenu(std::make_unique<TTMSFNCToolBarOptionsMenu>(this)), FMenuButton(new QToolButton(Widget())) {
    FControlStyle = FControlStyle + TControlStyle{csAcceptsControls};
    FControlStyle.Exclude(csSetCaption);
    FAppearance->OnChanged.Bind([this](TObject*) { Invalidate(); });
    FMenuButton->setText(QString::fromUtf8("\u00BB"));
    FMenuButton->setAutoRaise(true);
    QObject::connect(FMenuButton, &QToolButton::clicked, Widget(), [this] { Dispatch([this] { ShowOptionsMenu(); }); });
    // A resize leads through BoundsChanged to AlignControls, which uses the options and the menu
    // button. That is why both are already created in the initializer list.
    SetBounds(0, 0, 400, 40);
    OptionsMenuChanged();
}

// The click handler captures this, so it is cut off before the members go. The button itself is a
// child of Widget() and is left to Qt to delete.
TTMSFNCToolBar::~TTMSFNCToolBar() { QObject::disconnect(FMenuButton, nullptr, nullptr, nullptr); }

TTMSFNCToolBarButton* TTMSFNCToolBar::AddButton(const std::string& AText, int AWidth, int AHeight) {
    auto* button = new TTMSFNCToolBarButton(Owner());
    try {
        button->SetText(AText);
        button->SetBounds(0, 0, AWidth >= 0 ? AWidth : button->Width(), AHeight >= 0 ? AHeight : button->Height());
        // Parenting comes last, so the bar lays the button out with its final caption and size.
        button->SetParent(this);
    } catch (...) {
        // The button already has an owner at this point; deleting it keeps a half-made button from
        // staying behind there.
        delete button;
        throw;
    }
    return button;
}

std::vector<TTMSFNCToolBarButton*> TTMSFNCToolBar::Buttons() const {
    std::vector<TTMSFNCToolBarButton*> buttons;
    for (TControl* c : ControlList())
        if (auto* b = dynamic_cast<TTMSFNCToolBarButton*>(c)) buttons.push_back(b);
    return buttons;
}

bool TTMSFNCToolBar::OptionsMenuButtonVisible() const { return FOptionsMenu->ShowButton(); }

// Showing or hiding the menu button changes the room left for the controls, so a new layout has to
// follow.
void TTMSFNCToolBar::OptionsMenuChanged() {
    FMenuButton->setVisible(FOptionsMenu->ShowButton());
    Realign();
}

// Works in three passes: right-aligned controls fix the right limit, the others fill up from the
// left, and client-aligned ones take what remains. In a bar 400 wide with the menu button, left
// starts at 2 and right at 376. A right-aligned button 75 wide goes to 301 and moves the limit to
// 299. Further buttons of 75 go to 2, 79 and 156; a fourth at 233 would end at 308 and overflows.
void TTMSFNCToolBar::AlignControls(TRect& ARect) {
    FOverflow.clear();
    const bool menu = FOptionsMenu->ShowButton();
    int left = ARect.Left + kSpacing;
    int right = ARect.Right - kSpacing - (menu ? kMenuButtonWidth + kSpacing : 0);
    std::vector<TControl*> clientAligned;
    auto centred = [&](TControl* c, int x) {
        const int h = std::min(c->Height(), std::max(0, ARect.Height()));
        c->SetBounds(x, ARect.Top + (ARect.Height() - h) / 2, c->Width(), h);
    };
    // The first right-aligned control in the list ends up outermost, and later ones go to its
    // left.
    for (TControl* c : ControlList())
        if (c->Visible() && c->Align() == alRight) {
            right -= c->Width();
            centred(c, right);
            right -= kSpacing;
        }
    for (TControl* c : ControlList()) {
        if (!c->Visible() || c->Align() == alRight) continue;
        if (c->Align() == alClient) {
            clientAligned.push_back(c);
            continue;
        }
        // A button that does not fit goes past the bar's end, out of sight, and into the menu.
        if (menu && left + c->Width() > right) {
            if (auto* b = dynamic_cast<TTMSFNCToolBarButton*>(c)) FOverflow.push_back(b);
            centred(c, ARect.Right + kSpacing);
            // left is not advanced, so a narrower control later in the list can still use the free
            // room.
            continue;
        }
        centred(c, left);
        left += c->Width() + kSpacing;
    }
    // The width is held at 0 when the other controls have used up the room.
    for (TControl* c : clientAligned) c->SetBounds(left, ARect.Top, std::max(0, right - left), ARect.Height());
    FMenuButton->setGeometry(Width() - kMenuButtonWidth - kSpacing, (Height() - 22) / 2, kMenuButtonWidth, 22);
    // Enabled only while there is something to list; ShowOptionsMenu returns at once for an empty
    // overflow.
    FMenuButton->setEnabled(!FOverflow.empty());
    FMenuButton->raise();
    // Hands back the strip between the left and right groups as the area still free.
    ARect = Rect(left, ARect.Top, right, ARect.Bottom);
}

// FOverflow holds plain pointers, so a removed button has to leave it here; otherwise
// ShowOptionsMenu would read a button that no longer exists.
void TTMSFNCToolBar::ControlRemoved(TControl* AControl) {
    // The control may be half destroyed already: compare addresses only.
    std::erase_if(FOverflow, [AControl](TTMSFNCToolBarButton* AButton) { return static_cast<TControl*>(AButton) == AControl; });
    TTMSFNCCustomControl::ControlRemoved(AControl);
}

void TTMSFNCToolBar::BoundsChanged(bool ASized) {
    TTMSFNCCustomControl::BoundsChanged(ASized);
    if (ASized) Realign();
}

void TTMSFNCToolBar::ShowOptionsMenu() {
    if (FOverflow.empty()) return;
    QMenu menu;
    for (TTMSFNCToolBarButton* b : FOverflow) {
        QAction* action = menu.addAction(QStr(b->Text()));
        action->setEnabled(b->Enabled());
        // The button may be destroyed between opening the menu and handling the choice. The id is
        // taken now, so that the handler can check that the same object is still alive before it
        // clicks it.
        const int32_t id = b->ObjectId();
        QObject::connect(action, &QAction::triggered, Widget(), [this, b, id] {
            Dispatch([b, id] {
                if (ObjectRegistry::IsAlive(id, b)) b->Click();
            });
        });
    }
    // exec returns when the menu closes, so the local menu and its actions outlive the user's
    // choice. It opens at the lower left corner of the menu button.
    menu.exec(FMenuButton->mapToGlobal(QPoint(0, FMenuButton->height())));
}

bool TTMSFNCToolBar::WidgetEvent(QEvent* AEvent) {
    if (AEvent->type() == QEvent::Paint) {
        QPainter p(Widget());
        fncdraw::DrawFill(p, Widget()->rect(), *FAppearance->Fill());
        fncdraw::DrawStroke(p, Widget()->rect(), *FAppearance->Stroke());
        return true;
    }
    return TTMSFNCCustomControl::WidgetEvent(AEvent);
}

bool TTMSFNCToolBar::IsAppearanceProperty(std::string_view APropName) const {
    return SameText(APropName, "OptionsMenu") || TTMSFNCCustomControl::IsAppearanceProperty(APropName);
}
