// Tool bar, status bar and splitter as the inspector window builds them: buttons added by caption
// with a width of 80, images from the application's resources (or text only when there are
// none), the options-menu button hidden, the bar's fill colour; a status panel's text; a splitter
// between aligned regions.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QToolButton>

#include "FncTestSupport.h"
#include "fnc/TMSFNCSplitter.h"
#include "fnc/TMSFNCStatusBar.h"
#include "fnc/TMSFNCToolBar.h"
#include "fnc/TMSFNCUtils.h"
#include "vcl/ExtCtrls.h"

namespace {

// Sends a press and then a release straight to the control's Qt widget. sendEvent delivers at
// once, so a click handler has run by the time this returns, without an event loop. The point is
// in the widget's own coordinates: a control of 80 by 30 is hit at (40, 15). The release names the
// left button as the one that changed and NoButton as those still held.
void ClickAtCentre(TControl* AControl) {
    const QPointF at(AControl->Width() / 2.0, AControl->Height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(AControl->Widget(), &press);
    QCoreApplication::sendEvent(AControl->Widget(), &release);
}

// Resources registered for one test, removed afterwards.
struct TResources {
    // Registers the data under each name and keeps the names, because the destructor has nothing
    // else to tell it what to take away again.
    explicit TResources(std::initializer_list<std::pair<const char*, TBytes>> AResources) {
        for (auto& [name, data] : AResources) {
            TTMSFNCUtils::RegisterResource(name, data);
            Names.push_back(name);
        }
    }
    ~TResources() {
        // Also runs for names a test has already unregistered itself, as the text-only test below
        // does.
        for (const std::string& n : Names) TTMSFNCUtils::UnregisterResource(n);
    }
    std::vector<std::string> Names;
};

// NewButton of the inspector's tool bar: caption, width 80, both resource images in all three lists.
TTMSFNCToolBarButton* NewButton(TTMSFNCToolBar* ABar, const std::string& AName) {
    TTMSFNCToolBarButton* b = ABar->AddButton(AName, 80);
    // All three lists get the same pair, tagged 1.0 and 1.5. With no resource registered under a
    // name nothing is added, so the lists stay empty and the button falls back to its caption.
    for (TTMSFNCScaledBitmaps* list : {b->Bitmaps(), b->DisabledBitmaps(), b->HoverBitmaps()}) {
        list->AddBitmapFromResource("resString", 1.0);
        list->AddBitmapFromResource("resStringLarge", 1.5);
    }
    return b;
}

// Paints the whole form into a bitmap and scans the rectangle, with right and bottom excluded,
// until one pixel matches exactly. A blended edge pixel does not count, and an empty rectangle
// gives false.
bool AreaHasColour(TForm* AForm, const TRect& AArea, TColor AColor) {
    std::unique_ptr<TBitmap> image = AForm->GetFormImage();
    for (int y = AArea.Top; y < AArea.Bottom; ++y)
        for (int x = AArea.Left; x < AArea.Right; ++x)
            if (image->Pixel(x, y) == AColor) return true;
    return false;
}

// Starts from the control's place in its parent and adds the offset of each ancestor up to, but
// not including, the one without a parent, the form itself. A control at (10, 5) in a panel at (0,
// 40) gives (10, 45), the coordinates GetFormImage is searched in.
TRect OnForm(const TControl* AControl) {
    TPoint p = AControl->TopLeft();
    for (const TControl* c = AControl->Parent(); c && c->Parent(); c = c->Parent()) p = {p.X + c->Left(), p.Y + c->Top()};
    return Bounds(p.X, p.Y, AControl->Width(), AControl->Height());
}

}  // namespace

TEST_F(FncFixture, ToolBarLinesUpButtonsAddedByCaption) {
    auto* bar = Make<TTMSFNCToolBar>();
    bar->SetAlign(alTop);
    bar->SetHeight(40);
    bar->OptionsMenu()->SetShowButton(false);
    TTMSFNCToolBarButton* session = NewButton(bar, "Show Session");
    TTMSFNCToolBarButton* bookmark = NewButton(bar, "Bookmark");
    EXPECT_EQ(session->Text(), "Show Session");
    EXPECT_EQ(session->Owner(), Form);
    EXPECT_EQ(session->Parent(), bar);
    EXPECT_EQ(session->Width(), 80);
    EXPECT_EQ(bookmark->Width(), 80);
    EXPECT_LT(session->Left(), bookmark->Left());
    EXPECT_GE(bookmark->Left(), session->Left() + 80);
    // Equal space above and below makes twice the top plus the height equal the bar's height. The
    // tolerance of 1 covers an odd remainder: a height of 31 in a bar of 40 with a top of 4 gives
    // 39.
    EXPECT_NEAR(session->Top() * 2 + session->Height(), bar->Height(), 1);  // centred
    EXPECT_EQ(bar->Buttons(), (std::vector<TTMSFNCToolBarButton*>{session, bookmark}));

    // Equal captions are the caller's business: the bar adds both.
    TTMSFNCToolBarButton* again = bar->AddButton("Bookmark", 80);
    EXPECT_NE(again, bookmark);
    EXPECT_EQ(bar->Buttons().size(), 3u);
}

TEST_F(FncFixture, ToolBarButtonsClickCarryDataAndCanBeDisabled) {
    auto* bar = Make<TTMSFNCToolBar>();
    bar->SetAlign(alTop);
    TTMSFNCToolBarButton* help = bar->AddButton("Help", 80);
    help->SetDataString("https://example.org/sentro/inspectors/object-plus.html");
    std::vector<std::string> opened;
    // The handler reads the address from the sender, not from the captured button, so the cast
    // relies on being bound to a tool bar button.
    help->OnClick.Bind([&](TObject* ASender) { opened.push_back(static_cast<TTMSFNCToolBarButton*>(ASender)->DataString()); });
    Form->Show();
    ClickAtCentre(help);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/sentro/inspectors/object-plus.html"});
    help->SetEnabled(false);
    // The same click again must not reach the handler: the list stays at the one entry from
    // before.
    ClickAtCentre(help);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(FncFixture, ToolBarButtonImagesComeFromResourcesOrTheButtonShowsTextOnly) {
    // The two images differ in size and colour, so a width or a colour is enough to tell which one
    // is in use.
    TResources resources({{"resString", SolidPng(16, 16, clRed)}, {"resStringLarge", SolidPng(24, 24, clBlue)}});
    auto* bar = Make<TTMSFNCToolBar>();
    bar->SetAlign(alTop);
    TTMSFNCToolBarButton* withImages = NewButton(bar, "Reload");
    EXPECT_EQ(withImages->Bitmaps()->Count(), 2);
    EXPECT_EQ(withImages->DisabledBitmaps()->Count(), 2);
    EXPECT_EQ(withImages->HoverBitmaps()->Count(), 2);
    ASSERT_NE(withImages->CurrentBitmap(), nullptr);
    EXPECT_EQ(withImages->CurrentBitmap()->Width(), 16);  // 96 pixels per inch: the 1.0 image
    EXPECT_TRUE(AreaHasColour(Form, OnForm(withImages), clRed));

    TTMSFNCUtils::UnregisterResource("resString");
    TTMSFNCUtils::UnregisterResource("resStringLarge");
    // Made after both names are gone, so its lists are empty and CurrentBitmap gives null. The
    // colour search below is confined to this button's rectangle because the first button on the
    // same bar was found to paint red.
    TTMSFNCToolBarButton* textOnly = NewButton(bar, "Export");
    EXPECT_EQ(textOnly->Bitmaps()->Count(), 0);
    EXPECT_EQ(textOnly->CurrentBitmap(), nullptr);
    EXPECT_FALSE(AreaHasColour(Form, OnForm(textOnly), clRed));
}

TEST_F(FncFixture, ToolBarButtonPicksTheImageForTheDisplayDensity) {
    TResources resources({{"resString", SolidPng(16, 16, clRed)}, {"resStringLarge", SolidPng(24, 24, clBlue)}});
    // One display with 144 pixels per inch, in place before the button is made. 144 / 96 = 1.5,
    // which matches the large image, 24 pixels wide.
    TMonitorSource previous = SetMonitorSource([] {
        return std::vector<TMonitorInfo>{{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), 144, true}};
    });
    auto* bar = Make<TTMSFNCToolBar>();
    TTMSFNCToolBarButton* b = NewButton(bar, "Reload");
    ASSERT_NE(b->CurrentBitmap(), nullptr);
    EXPECT_EQ(b->CurrentBitmap()->Width(), 24);
    SetMonitorSource(previous);
}

TEST_F(FncFixture, OptionsMenuButtonOffersWhatDoesNotFitUnlessHidden) {
    auto* bar = Make<TTMSFNCToolBar>();
    // Three buttons of 80 need at least 240 pixels, so in 200 the first two fit and the third
    // overflows.
    bar->SetBounds(0, 0, 200, 40);
    std::vector<TTMSFNCToolBarButton*> buttons;
    for (const char* name : {"One", "Two", "Three"}) buttons.push_back(bar->AddButton(name, 80));
    // findChild returns one QToolButton from below the bar's widget, so the visibility check
    // further down depends on the menu button being the one found.
    auto* menuButton = bar->Widget()->findChild<QToolButton*>();
    ASSERT_NE(menuButton, nullptr);
    EXPECT_TRUE(bar->OptionsMenuButtonVisible());
    EXPECT_EQ(bar->OverflowButtons(), std::vector<TTMSFNCToolBarButton*>{buttons[2]});
    EXPECT_GE(buttons[2]->Left(), bar->Width());  // out of sight
    bar->OptionsMenu()->SetShowButton(false);
    // isVisibleTo asks whether the button would show if the bar did. isVisible would also be false
    // for a bar whose form is not shown and would prove nothing.
    EXPECT_FALSE(menuButton->isVisibleTo(bar->Widget()));
    EXPECT_TRUE(bar->OverflowButtons().empty());
    // With the menu button hidden nothing is moved out of sight: the third button starts inside
    // the bar even if its right end is cut off.
    EXPECT_LT(buttons[2]->Left(), bar->Width());
}

TEST_F(FncFixture, ToolBarFillColourAndRightAlignedButtons) {
    auto* bar = Make<TTMSFNCToolBar>();
    bar->SetBounds(0, 0, 300, 32);
    bar->OptionsMenu()->SetShowButton(false);
    bar->Appearance()->Fill()->SetColor(RGB(250, 235, 215));
    bar->Appearance()->Fill()->SetKind(gfkSolid);
    // The middle of the 300 by 32 bar, read before a button is added that could cover it.
    EXPECT_EQ(PixelAt(150, 16), RGB(250, 235, 215));
    TTMSFNCToolBarButton* left = bar->AddButton("Reload", 80);
    TTMSFNCToolBarButton* right = bar->AddButton("Help", 60);
    right->SetAlign(alRight);
    // A right-aligned button keeps 2 pixels to the bar's edge: 300 - 60 - 2 puts it at 238.
    EXPECT_EQ(right->Left() + right->Width() + 2, bar->Width());
    EXPECT_LT(left->Left() + left->Width(), right->Left());
}

TEST_F(FncFixture, StatusBarSitsAtTheBottomAndShowsItsPanelText) {
    auto* bar = Make<TTMSFNCStatusBar>();
    EXPECT_EQ(bar->Align(), alBottom);
    EXPECT_EQ(bar->Height(), 20);
    EXPECT_EQ(bar->Top() + bar->Height(), Form->ClientHeight());
    EXPECT_EQ(bar->Width(), Form->ClientWidth());
    TTMSFNCStatusBarPanel* panel = bar->Panels()->Add();
    EXPECT_EQ(bar->PanelRect(0), Bounds(0, 0, bar->Width(), 20));  // the last panel takes the rest
    std::unique_ptr<TBitmap> before = Form->GetFormImage();
    panel->SetText("status bar text");
    std::unique_ptr<TBitmap> after = Form->GetFormImage();
    // Compares whole images instead of certain pixels, so the result does not depend on the font.
    EXPECT_FALSE(before->SamePixels(*after));
    EXPECT_EQ(bar->Panels()->Items(0)->Text(), "status bar text");
    bar->Panels()->Add()->SetText("second");
    // Once a second panel follows, the first drops from the full width to its own 100, and the new
    // last one starts there and takes the rest.
    EXPECT_EQ(bar->PanelRect(0).Width(), 100);
    EXPECT_EQ(bar->PanelRect(1), Bounds(100, 0, bar->Width() - 100, 20));
}

TEST_F(FncFixture, SplitterResizesTheRegionBeforeIt) {
    auto* left = Make<TPanel>();
    // The order of creation matters: the splitter lines up after this panel at 200 and takes it as
    // the control to resize, though nothing assigns it.
    left->SetAlign(alLeft);
    left->SetWidth(200);
    auto* splitter = Make<TTMSFNCSplitter>();
    splitter->SetWidth(6);
    auto* client = Make<TPanel>();
    client->SetAlign(alClient);
    EXPECT_EQ(splitter->Align(), alLeft);
    EXPECT_EQ(splitter->Left(), 200);
    EXPECT_EQ(splitter->ResizeControl(), left);
    EXPECT_EQ(splitter->EffectiveCursor(), crHSplit);
    int moved = 0;
    splitter->OnMoved.Bind([&](TObject*) { ++moved; });
    // The panel grows from 200 to 240, the splitter follows, and the client area starts after its
    // 6 pixels, at 246.
    splitter->MoveBy(40);
    EXPECT_EQ(left->Width(), 240);
    EXPECT_EQ(splitter->Left(), 240);
    EXPECT_EQ(client->Left(), 246);
    splitter->MoveBy(-1000);  // never below the minimum size
    EXPECT_EQ(left->Width(), splitter->MinSize());
    splitter->MoveBy(10000);  // the client area keeps the minimum size too
    EXPECT_EQ(client->Width(), splitter->MinSize());
    // The two moves cut short by the minimum size count as well: OnMoved fires once for each of
    // the three calls.
    EXPECT_EQ(moved, 3);

    // Between an editor on top and a grid below, with the vertical-split cursor.
    auto* top = Make<TPanel>();
    top->SetAlign(alTop);
    top->SetHeight(250);
    auto* hsplit = Make<TTMSFNCSplitter>();
    hsplit->SetAlign(alTop);
    hsplit->SetHeight(6);
    // The cursor follows the alignment before one is set: a splitter aligned to the top moves up
    // and down. Setting it explicitly afterwards must reach the Qt widget too.
    EXPECT_EQ(hsplit->EffectiveCursor(), crVSplit);
    hsplit->SetCursor(crVSplit);
    EXPECT_EQ(hsplit->Widget()->cursor().shape(), Qt::SplitVCursor);
    EXPECT_EQ(hsplit->ResizeControl(), top);
}
