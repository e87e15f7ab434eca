/*
 * Builds small forms, frames and pages in code and checks how they are listed, closed, placed,
 * scaled, painted and activated. Most steps go through the global Screen and Application, so the
 * state a test changes there must be undone before it ends: forms are freed, and the display
 * source and exception handler are put back. Window events such as freeing after a close or
 * activation arrive through the message loop, so the tests pump messages before they look at the
 * result. TwoMonitors and TLoggingForm are the helpers that supply fixed displays and a record of
 * creation and destruction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "rtl/Streams.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// Simulated displays for one test; the desktop's list comes back afterwards.
class TwoMonitors {
public:
    // The second display starts at x = 1920, where the first one ends. Each work area is 40 pixels
    // shorter than its display, so a test can tell the two rectangles apart. SetMonitorSource
    // returns the source it replaces, which is kept for the destructor.
    TwoMonitors() {
        FPrevious = SetMonitorSource([] {
            return std::vector<TMonitorInfo>{{Bounds(0, 0, 1920, 1080), Bounds(0, 0, 1920, 1040), 96, true},
                                             {Bounds(1920, 0, 2560, 1440), Bounds(1920, 0, 2560, 1400), 144, false}};
        });
    }
    // Runs at the end of the scope, also when a failed ASSERT returns from the test early, so
    // later tests don't see the simulated displays.
    ~TwoMonitors() { SetMonitorSource(FPrevious); }

private:
    TMonitorSource FPrevious;
};

// The creation entry goes into the form's own Log, but the destruction entry needs a vector
// outside the form, because Log dies with it.
class TLoggingForm : public TForm {
public:
    // Binding in the constructor is early enough for OnCreate, which fires only after construction
    // when the form comes from Application->CreateForm.
    explicit TLoggingForm(TComponent* AOwner) : TForm(AOwner) {
        Button = new TButton(this);
        Button->SetParent(this);
        OnCreate.Bind([this](TObject*) { Log.push_back("create"); });
        OnDestroy.Bind([this](TObject*) {
            // Components are still there while OnDestroy runs.
            if (Destroyed) Destroyed->push_back("destroy with " + std::to_string(ComponentCount()) + " components");
        });
    }
    TButton* Button;
    std::vector<std::string> Log;
    // Borrowed, and null until a test sets it; with null nothing is recorded. The vector it points
    // to must outlive the form.
    std::vector<std::string>* Destroyed = nullptr;
};

}  // namespace

// Counts from the number of forms already present, so the test doesn't need an empty screen.
// Freeing b closes the gap: c moves from index before + 2 to before + 1, and the old last index
// raises EListError.
TEST(Screen, ListsFormsInCreationOrderAndForgetsDestroyedOnes) {
    const int before = Screen->FormCount();
    TForm* a = TForm::CreateNew(nullptr);
    TForm* b = TForm::CreateNew(nullptr);
    TForm* c = TForm::CreateNew(nullptr);
    ASSERT_EQ(Screen->FormCount(), before + 3);
    EXPECT_EQ(Screen->Forms(before), a);
    EXPECT_EQ(Screen->Forms(before + 2), c);
    delete b;
    ASSERT_EQ(Screen->FormCount(), before + 2);
    EXPECT_EQ(Screen->Forms(before + 1), c);
    EXPECT_THROW(Screen->Forms(before + 2), EListError);
    delete a;
    delete c;
    EXPECT_EQ(Screen->FormCount(), before);
}

// Needs a start without a main form, hence the ASSERT. When the first form is freed the second one
// still lives, yet MainForm becomes null: no other form is promoted.
TEST(Application, MainFormIsTheFirstFormCreatedAndIsForgottenWhenFreed) {
    ASSERT_EQ(Application->MainForm(), nullptr);
    TDataModule* dm = nullptr;
    Application->CreateForm(dm);  // a data module cannot be the main form
    EXPECT_EQ(Application->MainForm(), nullptr);
    TLoggingForm* first = nullptr;
    TLoggingForm* second = nullptr;
    Application->CreateForm(first);
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm(), first);
    EXPECT_EQ(first->Log, std::vector<std::string>{"create"});
    std::vector<std::string> destroyed;
    // Set just before the delete, so the entry is written while the form's single component, its
    // button, still exists.
    first->Destroyed = &destroyed;
    delete first;
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(destroyed, std::vector<std::string>{"destroy with 1 components"});
    delete second;
    delete dm;
}

// Runs one form per row through Close. OnCloseQuery can refuse, and then the form stays visible
// although the row's action is caHide. Otherwise OnClose receives caHide as the proposal and may
// replace it, and the final value decides what happens to the form.
TEST(Forms, CloseFollowsTheCloseAction) {
    struct TCase {
        const char* Name;
        bool CanClose;
        TCloseAction Action;
        bool VisibleAfter;
        bool AliveAfter;
        TWindowState State;
    };
    const TCase cases[] = {
        {"hide by default", true, caHide, false, true, wsNormal},
        {"refused by OnCloseQuery", false, caHide, true, true, wsNormal},
        {"kept by caNone", true, caNone, true, true, wsNormal},
        {"minimized", true, caMinimize, true, true, wsMinimized},
        {"freed from the message loop", true, caFree, false, false, wsNormal},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.Name);
        TForm* form = TForm::CreateNew(Application);
        form->OnCloseQuery.Bind([&](TObject*, bool& CanClose) { CanClose = tc.CanClose; });
        form->OnClose.Bind([&](TObject*, TCloseAction& Action) {
            EXPECT_EQ(Action, caHide);
            Action = tc.Action;
        });
        form->Show();
        // The raw pointer dangles once caFree has done its work, so the weak reference is what
        // tells whether the form may still be touched.
        TWeakRef<TForm> ref(form);
        form->Close();
        // caFree frees the form from the message loop, not inside Close, so the messages must run
        // before Alive is checked.
        Application->ProcessMessages();
        ASSERT_EQ(ref.Alive(), tc.AliveAfter);
        if (!tc.AliveAfter) continue;
        EXPECT_EQ(form->Visible(), tc.VisibleAfter);
        EXPECT_EQ(form->WindowState(), tc.State);
        delete form;
    }
}

TEST(Forms, MonitorsComeFromTheReplaceableSource) {
    TwoMonitors monitors;
    ASSERT_EQ(Screen->MonitorCount(), 2);
    const TMonitor* second = Screen->Monitors(1);
    EXPECT_EQ(second->MonitorNum(), 1);
    EXPECT_FALSE(second->Primary());
    EXPECT_EQ(second->Width(), 2560);
    EXPECT_EQ(second->Height(), 1440);
    EXPECT_EQ(second->WorkareaRect(), Bounds(1920, 0, 2560, 1400));
    EXPECT_EQ(Screen->PixelsPerInch(), 96);
    EXPECT_EQ(Screen->Monitors(1), second) << "unchanged displays keep their objects";

    TForm* left = TForm::CreateNew(nullptr);
    TForm* right = TForm::CreateNew(nullptr);
    left->SetBounds(100, 100, 400, 300);
    right->SetBounds(2000, 100, 400, 300);
    EXPECT_EQ(left->Monitor()->MonitorNum(), 0);
    EXPECT_EQ(right->Monitor()->MonitorNum(), 1);
    EXPECT_EQ(right->CurrentPPI(), 144);
    // A form mostly on the second display counts as on the second display.
    left->SetBounds(1800, 100, 400, 300);
    // The form now spans x = 1800 to 2200: 120 pixels lie on the first display and 280 on the
    // second.
    EXPECT_EQ(Screen->MonitorFromWindow(left)->MonitorNum(), 1);
    // The point lies left of both displays. By default a display is still returned, here number 0;
    // mdNull asks for null instead.
    EXPECT_EQ(Screen->MonitorFromPoint({-500, 50})->MonitorNum(), 0);
    EXPECT_EQ(Screen->MonitorFromPoint({-500, 50}, mdNull), nullptr);
    // The desktop is the union of both displays: 1920 + 2560 = 4480 wide and as high as the taller
    // one.
    EXPECT_EQ(Screen->DesktopRect(), Rect(0, 0, 4480, 1440));
    delete left;
    delete right;
}

TEST(Forms, ScreenCentredFormsCentreOnThePrimaryWorkArea) {
    TwoMonitors monitors;
    TForm* form = TForm::CreateNew(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->SetPosition(poScreenCenter);
    form->Show();
    // (1920 - 400) / 2 = 760 across and (1040 - 300) / 2 = 370 down. Centring on the whole display
    // height of 1080 would give 390.
    EXPECT_EQ(form->Left(), 760);
    EXPECT_EQ(form->Top(), 370);
    delete form;
}

// Each frame owns its components and so forms a name scope of its own: two labels called "Label1"
// can coexist, and FindComponent on a frame returns that frame's label.
TEST(Forms, FramesNestInFramesAndOwnTheirComponents) {
    TForm* form = TForm::CreateNew(Application);
    form->SetBounds(0, 0, 400, 300);
    auto* outer = new TFrame(form);
    outer->SetName("Outer");
    outer->SetParent(form);
    outer->SetAlign(alClient);
    auto* label = new TLabel(outer);
    label->SetName("Label1");
    label->SetParent(outer);
    label->SetAlign(alTop);
    auto* inner = new TFrame(outer);
    inner->SetName("Inner");
    inner->SetParent(outer);
    inner->SetAlign(alClient);
    auto* sameName = new TLabel(inner);
    sameName->SetName("Label1");  // the same name one frame down
    sameName->SetParent(inner);
    form->Show();
    // The top-aligned label takes its height first, and the client-aligned inner frame gets what
    // remains.
    EXPECT_EQ(inner->BoundsRect(), Bounds(0, label->Height(), 400, 300 - label->Height()));
    EXPECT_EQ(outer->FindComponent("Label1"), label);
    EXPECT_EQ(inner->FindComponent("Label1"), sameName);
    EXPECT_EQ(sameName->GetParentComponent(), inner);
    EXPECT_EQ(GetParentForm(sameName), form);
    std::vector<TComponent*> children;
    // With the form as root only the outer frame is reported; the label and the inner frame are
    // children of that frame, not of the form.
    form->GetChildren([&](TComponent* C) { children.push_back(C); }, form);
    EXPECT_EQ(children, std::vector<TComponent*>{outer});
    delete form;
}

TEST(Forms, ScaleByScalesBoundsMarginsAndOwnFonts) {
    TForm* form = TForm::CreateNew(nullptr);
    form->SetBounds(10, 20, 200, 100);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 50, 40);
    panel->Font()->SetHeight(-12);
    auto* label = new TLabel(form);
    label->SetParent(panel);
    // Multiplies by 3/2: width 200 becomes 300, and the panel's 10, 10, 50, 40 becomes 15, 15, 75,
    // 60.
    form->ScaleBy(3, 2);
    EXPECT_EQ(form->Left(), 10) << "a window keeps its place";
    EXPECT_EQ(form->Width(), 300);
    EXPECT_EQ(panel->BoundsRect(), Bounds(15, 15, 75, 60));
    EXPECT_EQ(panel->Margins()->Left(), 5);
    EXPECT_EQ(panel->Font()->Height(), -18);
    // A height of -18, not -27, also shows that the inherited font isn't scaled a second time.
    EXPECT_EQ(label->Font()->Height(), -18) << "a child that follows its parent's font follows the scaled one";
    delete form;
}

TEST(Forms, ImageIsTheFormPaintedIntoABitmap) {
    TForm* form = TForm::CreateNew(nullptr);
    form->SetBounds(0, 0, 160, 120);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    // Parent background and bevel are switched off so that the sampled pixel has the panel's plain
    // colour. The panel covers x 100 to 139 and y 80 to 109, so (120, 90) is inside it and (5, 5)
    // is bare form.
    panel->SetParentBackground(false);
    panel->SetColor(clRed);
    panel->SetBevelOuter(bvNone);
    panel->SetBounds(100, 80, 40, 30);
    std::unique_ptr<TBitmap> image = form->GetFormImage();  // hidden forms paint too
    ASSERT_EQ(image->Width(), 160);
    ASSERT_EQ(image->Height(), 120);
    EXPECT_EQ(image->Pixel(5, 5), MakeColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(image->Pixel(120, 90), clRed);
    TMemoryStream png;
    image->SaveToStream(&png);
    const auto* bytes = static_cast<const uint8_t*>(png.Memory());
    ASSERT_GT(png.Size(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 1, 3), "PNG");
    delete form;
}

TEST(Forms, ShortcutsRunTheActionsOfTheFormAndItsFrames) {
    TForm* form = TForm::CreateNew(nullptr);
    auto* frame = new TFrame(form);
    frame->SetParent(form);
    auto* list = new TActionList(frame);
    auto* action = new TAction(frame);
    action->SetActionList(list);
    action->SetShortCut(32880);
    int runs = 0;
    action->OnExecute.Bind([&](TObject*) { ++runs; });
    // IsShortCut doesn't only ask: a match executes the action, which is why runs is 1 at the end.
    // Ctrl+F1 matches nothing, and the disabled action neither matches nor runs.
    EXPECT_TRUE(form->IsShortCut(ShortCut(VK_F1, scAlt)));
    EXPECT_FALSE(form->IsShortCut(ShortCut(VK_F1, scCtrl)));
    action->SetEnabled(false);
    EXPECT_FALSE(form->IsShortCut(32880));
    EXPECT_EQ(runs, 1);
    delete form;
}

TEST(Forms, ExceptionsFromQtEventsReachTheApplicationHandler) {
    TForm* form = TForm::CreateNew(nullptr);
    auto* pages = new TPageControl(form);
    pages->SetParent(form);
    for (const char* caption : {"One", "Two"}) {
        auto* sheet = new TTabSheet(form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
    }
    // An exception must not travel through Qt's event code, so it has to be caught at the signal
    // and passed to Application->OnException. The page change that preceded OnChange stays in
    // effect.
    pages->OnChange.Bind([](TObject*) { throw EConvertError("bad number"); });
    std::string seen;
    Application->OnException.Bind([&](TObject*, const Exception& E) { seen = E.ClassName() + std::string(": ") + E.Message; });
    pages->ClickTab(1);  // the tab bar's signal runs the handler
    // The handler refers to the local string, while Application outlives this test, so it must be
    // unbound here.
    Application->OnException.Clear();
    EXPECT_EQ(seen, "EConvertError: bad number");
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    delete form;
}

TEST(Forms, AHandlerMayFreeTheControlWhoseQtSignalCalledIt) {
    TForm* form = TForm::CreateNew(nullptr);
    auto* pages = new TPageControl(form);
    pages->SetParent(form);
    for (const char* caption : {"One", "Two"}) {
        auto* sheet = new TTabSheet(form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
    }
    // After the click the pages pointer dangles; only the weak reference may be asked.
    TWeakRef<TPageControl> ref(pages);
    pages->OnChange.Bind([&](TObject* Sender) { delete static_cast<TPageControl*>(Sender); });
    pages->ClickTab(1);  // the tab bar is still inside its signal when the handler frees it
    EXPECT_FALSE(ref.Alive());
    Application->ProcessMessages();  // the widget goes once Qt has left it
    EXPECT_EQ(form->ControlCount(), 0);
    delete form;
}

TEST(Forms, ShowingAFormActivatesIt) {
    TForm* form = TForm::CreateNew(nullptr);
    int activations = 0;
    form->OnActivate.Bind([&](TObject*) { ++activations; });
    form->Show();
    Application->ProcessMessagesFor(50);
    EXPECT_EQ(Screen->ActiveForm(), form);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(form->Active());
    delete form;
    // Compares the address only; the freed form isn't dereferenced.
    EXPECT_NE(Screen->ActiveForm(), form);
}
