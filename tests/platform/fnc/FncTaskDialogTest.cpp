// The bookmark dialog as the inspector shows it: a custom input control inside a task dialog with
// OK and Cancel, answered through the seam; and the real dialog window on the offscreen platform.
#include <QTimer>

#include "FncTestSupport.h"
#include "TestSupport.h"
#include "fnc/TMSFNCButton.h"
#include "fnc/TMSFNCTaskDialog.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

// Replaces the dialog for one test.
struct TDialogAnswer {
    // SetExecuteHandler hands back the handler it replaces, which is kept for the destructor.
    explicit TDialogAnswer(TTMSFNCTaskDialogHandler AHandler) : Previous(TTMSFNCTaskDialog::SetExecuteHandler(std::move(AHandler))) {}
    // The handler is shared by all dialogs, so one left in place would also answer for later tests
    // that need the real window. Declare the object after the locals its lambda captures, so that
    // it is destroyed before them.
    ~TDialogAnswer() { TTMSFNCTaskDialog::SetExecuteHandler(Previous); }
    TTMSFNCTaskDialogHandler Previous;
};

class TaskDialogFixture : public FncFixture {
protected:
    void SetUp() override {
        // Has to come first, because it creates the Form that the panel and the dialog are given.
        FncFixture::SetUp();
        Panel = Make<TPanel>();
        Panel->SetCaption("bookmark panel");
        Dialog = new TTMSFNCTaskDialog(Form);
    }
    // The controller's bookmark dialog, set up as it does every time.
    void PrepareBookmarkDialog(int APPI) {
        // The width is read before ScaleForPPI is applied below, so on a first call it is the
        // unscaled 350.
        Panel->SetWidth(Dialog->MinDialogWidth());
        Panel->SetHeight(250);
        Dialog->SetInputType(titCustom);
        Dialog->SetInputControl(Panel);
        Dialog->ScaleForPPI(APPI);
        Dialog->SetInstruction("Enter bookmark description here");
        Dialog->SetCommonButtons({tcbOk, tcbCancel});
        Dialog->SetTitle("Add Session Bookmark");
        // The two handlers work as a pair: the result is stored in Tag here and read when the
        // dialog closes. This relies on the result being reported before the closing; otherwise
        // Saved would go by the previous answer.
        Dialog->OnDialogResult.Bind([this](TObject*, int AResult) { Dialog->SetTag(AResult); });
        Dialog->OnDialogClosed.Bind([this](TObject*) {
            // 1 is mrOk, so any other result leaves the count alone.
            if (Dialog->Tag() == 1) ++Saved;
        });
    }
    TPanel* Panel = nullptr;
    TTMSFNCTaskDialog* Dialog = nullptr;
    int Saved = 0;
};

// Finds an open dialog by its title, or gives null if no visible form carries it. Hidden forms are
// passed over, so a null also shows that the window has gone.
TForm* OpenDialogForm(const std::string& ACaption) {
    for (TCustomForm* f : Screen->FormList())
        if (f->Caption() == ACaption && f->Visible()) return static_cast<TForm*>(f);
    return nullptr;
}

}  // namespace

TEST_F(TaskDialogFixture, OkSavesTheBookmarkAndCancelDoesNot) {
    PrepareBookmarkDialog(96);
    EXPECT_FALSE(Panel->Visible());  // it belongs in the dialog
    std::vector<std::string> shown;
    int answer = mrOk;
    // Captures by reference, so changing answer between two calls of Execute changes the reply
    // without installing a new handler.
    TDialogAnswer seam([&](TTMSFNCTaskDialog* ADialog) {
        shown.push_back(ADialog->Title() + " | " + ADialog->Instruction());
        EXPECT_EQ(ADialog->InputControl(), Panel);
        EXPECT_EQ(ADialog->CommonButtons(), (TTMSFNCTaskDialogCommonButtons{tcbOk, tcbCancel}));
        return answer;
    });
    EXPECT_EQ(Dialog->Execute(), mrOk);
    EXPECT_EQ(Saved, 1);
    answer = mrCancel;
    EXPECT_EQ(Dialog->Execute(), mrCancel);
    EXPECT_EQ(Dialog->Tag(), mrCancel);
    EXPECT_EQ(Saved, 1);
    // The same line twice, one for each Execute: title and instruction are still set the second
    // time.
    EXPECT_EQ(shown, (std::vector<std::string>(2, "Add Session Bookmark | Enter bookmark description here")));
}

TEST_F(TaskDialogFixture, ScalingForTheOwnersDensityWidensTheDialog) {
    EXPECT_EQ(Dialog->MinDialogWidth(), 350);
    Dialog->ScaleForPPI(144);
    // 350 * 144 / 96 = 525. Going back to 96 must give exactly 350 again, so repeated scaling does
    // not add up.
    EXPECT_EQ(Dialog->MinDialogWidth(), 525);
    EXPECT_EQ(Dialog->PixelsPerInch(), 144);
    Dialog->ScaleForPPI(96);
    EXPECT_EQ(Dialog->MinDialogWidth(), 350);
}

TEST_F(TaskDialogFixture, TheDialogWindowHoldsTheInputControlAndGivesItBack) {
    PrepareBookmarkDialog(96);
    // A position other than the origin, so that giving the panel back with its old bounds can be
    // told from merely resetting it.
    Panel->SetBounds(5, 6, Dialog->MinDialogWidth(), 250);
    const TRect before = Panel->BoundsRect();
    // Builds the window without running it, so the layout can be examined with no modal loop. The
    // test owns the window.
    std::unique_ptr<TForm> window = Dialog->CreateDialogForm();
    EXPECT_EQ(window->Caption(), "Add Session Bookmark");
    auto* instruction = dynamic_cast<TLabel*>(window->FindComponent("InstructionLabel"));
    ASSERT_NE(instruction, nullptr);
    EXPECT_EQ(instruction->Caption(), "Enter bookmark description here");
    EXPECT_EQ(Panel->Parent(), window.get());
    EXPECT_TRUE(Panel->Visible());
    EXPECT_EQ(Panel->Width(), 350);
    // Greater than the bottom less one means that the panel may touch the label's lower edge but
    // not overlap it.
    EXPECT_GT(Panel->Top(), instruction->Top() + instruction->Height() - 1);
    auto* ok = dynamic_cast<TTMSFNCButton*>(window->FindComponent("OKButton"));
    auto* cancel = dynamic_cast<TTMSFNCButton*>(window->FindComponent("CancelButton"));
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(window->FindComponent("YesButton"), nullptr);
    EXPECT_LT(ok->Left(), cancel->Left());
    // The right edges line up: the buttons end where the panel ends.
    EXPECT_EQ(cancel->Left() + cancel->Width(), Panel->Left() + Panel->Width());
    EXPECT_GT(ok->Top(), Panel->Top() + Panel->Height() - 1);
    EXPECT_EQ(ok->ModalResult(), mrOk);
    window->GetFormImage()->SaveToFile(TestOutputDir() + "/fnc-task-dialog.png");
    // Done while the window still exists, because until then the panel is its child and not the
    // Form's.
    Dialog->RestoreInputControl();
    EXPECT_EQ(Panel->Parent(), Form);
    EXPECT_EQ(Panel->BoundsRect(), before);
    EXPECT_FALSE(Panel->Visible());
}

TEST_F(TaskDialogFixture, TheDesktopDialogEndsWithTheButtonPressedOrCancelsWhenClosed) {
    PrepareBookmarkDialog(96);
    // Queued before Execute, which blocks; the timer fires once the dialog's event loop runs and
    // the window is open.
    QTimer::singleShot(0, [] {
        if (TForm* window = OpenDialogForm("Add Session Bookmark"))
            static_cast<TTMSFNCButton*>(window->FindComponent("OKButton"))->Click();
    });
    EXPECT_EQ(Dialog->Execute(), mrOk);
    EXPECT_EQ(Saved, 1);
    EXPECT_EQ(Panel->Parent(), Form);
    EXPECT_EQ(OpenDialogForm("Add Session Bookmark"), nullptr);

    // Closes the window without pressing a button, which has to count as Cancel, so Saved stays at
    // 1.
    QTimer::singleShot(0, [] {
        if (TForm* window = OpenDialogForm("Add Session Bookmark")) window->Close();
    });
    EXPECT_EQ(Dialog->Execute(), mrCancel);
    EXPECT_EQ(Saved, 1);
}

TEST_F(TaskDialogFixture, AnEditInputReturnsItsText) {
    Dialog->SetInputType(titEdit);
    Dialog->SetTitle("Name");
    Dialog->SetInputText("first");
    Dialog->SetCommonButtons({tcbOk, tcbCancel});
    QTimer::singleShot(0, [] {
        if (TForm* window = OpenDialogForm("Name")) {
            // This edit is made by the dialog itself for titEdit and found by its name. Its text
            // is read back through InputText after the window has closed.
            static_cast<TEdit*>(window->FindComponent("InputEdit"))->SetText("second");
            static_cast<TTMSFNCButton*>(window->FindComponent("OKButton"))->Click();
        }
    });
    EXPECT_EQ(Dialog->Execute(), mrOk);
    EXPECT_EQ(Dialog->InputText(), "second");
}

TEST_F(TaskDialogFixture, AFreedInputControlIsForgotten) {
    PrepareBookmarkDialog(96);
    // The dialog still refers to the panel here and has to drop that pointer when the panel is
    // destroyed.
    delete Panel;
    Panel = nullptr;
    EXPECT_EQ(Dialog->InputControl(), nullptr);
    TDialogAnswer seam([](TTMSFNCTaskDialog*) { return mrOk; });
    // The input type is still titCustom but there is no control any more; the dialog must run all
    // the same.
    EXPECT_EQ(Dialog->Execute(), mrOk);
}
