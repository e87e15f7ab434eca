// The pack's small controls: button, check box, combo box, edit (with its undo history), list
// boxes and image, driven through their Qt widgets as a user would.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>

#include "FncTestSupport.h"
#include "fnc/TMSFNCButton.h"
#include "fnc/TMSFNCCheckBox.h"
#include "fnc/TMSFNCCheckedListBox.h"
#include "fnc/TMSFNCComboBox.h"
#include "fnc/TMSFNCEdit.h"
#include "fnc/TMSFNCImage.h"
#include "fnc/TMSFNCUndo.h"

namespace {

// Works the controls from two sides, through their own setters and through the Qt widgets beneath
// them, and checks that both sides agree afterwards. Which side a change comes from matters: some
// events are raised only for the user's changes, others for code as well. Key events are delivered
// with sendEvent, which returns after the widget has handled them, so results can be checked on
// the next line. The list and image tests build up state step by step, so their steps depend on
// the order they are in.
void Type(QWidget* AWidget, const std::string& AText) {
    for (char ch : AText) {
        // The key code is 0 because a line edit inserts the event's text, not its key. The text is
        // walked byte by byte, so this suits single-byte characters only.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
        QCoreApplication::sendEvent(AWidget, &press);
    }
}

// Sends a key without any text, so it can act as a shortcut but inserts nothing.
void Press(QWidget* AWidget, int AKey, Qt::KeyboardModifiers AModifiers) {
    QKeyEvent press(QEvent::KeyPress, AKey, AModifiers);
    QCoreApplication::sendEvent(AWidget, &press);
}

}  // namespace

TEST_F(FncFixture, ButtonClickRaisesOnClickAndSetsTheModalResult) {
    auto* button = Make<TTMSFNCButton>();
    button->SetText("Clear");
    int clicks = 0;
    button->OnClick.Bind([&](TObject*) { ++clicks; });
    auto* widget = static_cast<QPushButton*>(button->Widget());
    EXPECT_EQ(widget->text().toStdString(), "Clear");
    widget->click();
    EXPECT_EQ(clicks, 1);
    // Set after the first click, so it is the second click that carries the 2 over to the Form.
    button->SetModalResult(2);
    widget->click();
    EXPECT_EQ(Form->ModalResult(), 2);
}

TEST_F(FncFixture, CheckBoxFollowsTheUserAndCode) {
    auto* box = Make<TTMSFNCCheckBox>();
    box->SetText("Diffs?");
    std::vector<bool> changes;
    // Reads the state inside the handler, which shows that Checked is already up to date when the
    // event is raised.
    box->OnChange.Bind([&](TObject*) { changes.push_back(box->Checked()); });
    auto* widget = static_cast<QCheckBox*>(box->Widget());
    EXPECT_EQ(widget->text().toStdString(), "Diffs?");
    widget->click();
    EXPECT_TRUE(box->Checked());
    box->SetChecked(false);
    EXPECT_FALSE(widget->isChecked());
    box->SetChecked(false);  // no change, no event
    // The click gives true and the first SetChecked(false) gives false, so here code raises the
    // event too. The repeated call adds no third entry.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(FncFixture, DropDownListComboChoosesItemsOnly) {
    auto* combo = Make<TTMSFNCComboBox>();
    combo->SetStyle(csDropDownList);
    int changes = 0;
    combo->OnChange.Bind([&](TObject*) { ++changes; });
    combo->Items()->Add("Main");
    combo->Items()->Add("Second");
    auto* widget = static_cast<QComboBox*>(combo->Widget());
    EXPECT_FALSE(widget->isEditable());
    EXPECT_EQ(widget->count(), 2);
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "Second");
    EXPECT_EQ(changes, 0);  // code does not raise it
    widget->setCurrentIndex(0);  // as the user's choice from the list
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(changes, 1);
    // A drop-down list holds no free text: a string that is not an item clears the choice, giving
    // index -1 and an empty text.
    combo->SetText("Not an item");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
    // With two items the valid positions are 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(combo->SetItemIndex(2), EListError);
}

TEST_F(FncFixture, NumericEditTakesNumbersOnly) {
    auto* edit = Make<TTMSFNCEdit>();
    edit->SetEditType(etNumeric);
    edit->SetText("8");
    EXPECT_EQ(edit->IntValue(), 8);
    // The conversion fails before the text is replaced, so the edit still holds "8".
    EXPECT_THROW(edit->SetText("eight"), EConvertError);
    EXPECT_EQ(edit->Text(), "8");
    auto* widget = static_cast<QLineEdit*>(edit->Widget());
    // Behind the "8", so that the accepted digit gives "85"; at position 0 it would give "58". The
    // "x" is dropped and does not stop the "5" after it.
    widget->setCursorPosition(1);
    Type(widget, "x5");
    EXPECT_EQ(edit->Text(), "85");
    EXPECT_EQ(edit->IntValue(), 85);
}

TEST_F(FncFixture, EditRecordsEachChangeAndEachRunOfTyping) {
    auto* edit = Make<TTMSFNCEdit>();
    TTMSFNCUndoManager* undo = edit->UndoManager();
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->CanUndo());
    EXPECT_FALSE(undo->CanRedo());
    edit->SetText("one");
    edit->SetText("two");
    auto* widget = static_cast<QLineEdit*>(edit->Widget());
    // Moves the cursor to the end without selecting, so the typing is added to "two" and does not
    // replace it.
    widget->end(false);
    Type(widget, "!!");
    EXPECT_EQ(edit->Text(), "two!!");
    // Two calls of SetText make two steps, and the two keystrokes together make one. Stack(0) is
    // the oldest.
    ASSERT_EQ(undo->StackCount(), 3);
    EXPECT_EQ(undo->Stack(0)->ActionName(), "Set Text");
    EXPECT_EQ(undo->Stack(2)->ActionName(), "Typing");
    EXPECT_EQ(undo->NextUndoAction(), "Typing");

    // One Ctrl+Z takes back the whole run of typing, and the control's own undo manager records it
    // as something to redo.
    Press(widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "two");
    EXPECT_TRUE(undo->CanRedo());
    EXPECT_EQ(undo->NextRedoAction(), "Typing");
    edit->Undo();
    EXPECT_EQ(edit->Text(), "one");
    edit->Redo();
    EXPECT_EQ(edit->Text(), "two");
    // Only steps that can be undone are counted: "one" and "two" are on the stack, while the
    // typing still waits to be redone.
    EXPECT_EQ(undo->StackCount(), 2);
    // A new change forgets what could be redone.
    edit->SetText("three");
    EXPECT_FALSE(undo->CanRedo());

    // The steps so far are "one", "two" and "three". With room for two, "three" and "four" remain
    // after the next change, so two undos lead from "four" over "three" to "two".
    undo->SetCapacity(2);
    edit->SetText("four");
    ASSERT_EQ(undo->StackCount(), 2);
    EXPECT_EQ(undo->Capacity(), 2);
    edit->Undo();
    edit->Undo();
    EXPECT_EQ(edit->Text(), "two");
    edit->Undo();  // the oldest step went with the capacity
    EXPECT_EQ(edit->Text(), "two");
}

TEST_F(FncFixture, ListBoxShowsItsItemsOnlyWhenTheUpdateEnds) {
    auto* list = Make<TTMSFNCListBox>();
    list->SetAlign(alClient);
    list->BeginUpdate();
    for (const char* line : {"A", "B", "C"}) {
        TTMSFNCListBoxItem* item = list->Items()->Add();
        item->SetText(line);
        // Each item goes in front of the earlier ones: A, then B A, then C B A.
        item->SetIndex(0);  // newest on top
    }
    EXPECT_TRUE(list->DisplayedTexts().empty());
    list->EndUpdate();
    EXPECT_EQ(list->DisplayedTexts(), (std::vector<std::string>{"C", "B", "A"}));
    // Outside an update a change shows at once, without a call to refresh the list.
    list->Items()->Items(1)->SetText("B2");
    // Takes the last item to the front: C, B2, A becomes A, C, B2.
    list->Items()->Move(2, 0);
    EXPECT_EQ(list->DisplayedTexts(), (std::vector<std::string>{"A", "C", "B2"}));
    list->Items()->Clear();
    EXPECT_TRUE(list->DisplayedTexts().empty());
}

// New lines at the top or the bottom get rows of their own and the other rows stay; whatever else
// happened (an edit, a removal, a move, an edit the list was not told of) makes every row again.
// After each step the rows show the items.
TEST_F(FncFixture, ListBoxRowsFollowTheItemsAndKeepThoseThatStay) {
    // The checked variant is used so that the tick of each row can be compared as well as its
    // text.
    auto* list = Make<TTMSFNCCheckedListBox>();
    list->SetAlign(alClient);
    auto* widget = list->Widget()->findChild<QListWidget*>();
    ASSERT_NE(widget, nullptr);
    auto texts = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < list->Items()->Count(); ++i) out.push_back(list->Items()->Items(i)->Text());
        return out;
    };
    auto batchOnTop = [&](std::initializer_list<const char*> ALines) {
        list->BeginUpdate();
        for (const char* line : ALines) list->Items()->Add()->SetText(line);
        // Puts the newest line on top, so a batch ends up reversed: A, B, C gives C, B, A, and D,
        // E on top of that gives E, D, C, B, A. The selections expected in the table rest on this
        // order.
        list->Items()->MoveLastToTop(static_cast<int>(ALines.size()));
        list->EndUpdate();
    };
    // Before each step the second row is selected; the selection follows its item while it lives.
    struct Step {
        const char* Name;
        std::function<void()> Do;
        bool RowsStay;             // the rows there before are the same row objects after
        const char* SelectedAfter;  // the selected item's text after the step, or none
    };
    const Step steps[] = {
        {"first batch", [&] { batchOnTop({"A", "B", "C"}); }, false, nullptr},
        {"batch on top", [&] { batchOnTop({"D", "E"}); }, true, "B"},
        {"line at the bottom", [&] { list->Items()->Add()->SetText("Z"); }, true, "D"},
        {"edit shown in an update, then a batch", [&] {
             list->BeginUpdate();
             list->Items()->Items(2)->SetText("C2");
             list->EndUpdate();
             batchOnTop({"F"});
         }, false, "D"},
        {"edit the list was not told of", [&] {
             // This is the update of the item collection, not of the list box, so the two edits
             // inside are not reported to the list one by one.
             list->Items()->BeginUpdate();
             list->Items()->Items(0)->SetText("F2");
             list->Items()->Items(1)->SetChecked(true);
             list->Items()->EndUpdate();
         }, false, "E"},
        {"removal in an update, then a batch", [&] {
             list->BeginUpdate();
             // Deleting an item also takes it out of the collection. By now the order is F2, E, D,
             // C2, B, A, Z, so this removes C2 and the selected E lives on.
             delete list->Items()->Items(3);
             list->EndUpdate();
             batchOnTop({"G"});
         }, false, "E"},
        {"move", [&] { list->Items()->Move(0, 4); }, false, "F2"},
        {"clear, then a batch", [&] {
             list->Items()->Clear();
             batchOnTop({"H"});
         }, false, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        std::vector<QListWidgetItem*> before;
        // These pointers are only compared later and must not be dereferenced, since a step that
        // makes the rows again may have freed them.
        for (int i = 0; i < widget->count(); ++i) before.push_back(widget->item(i));
        // The list is empty before the first step, so there is no second row to select yet.
        if (list->Items()->Count() > 1) list->SetItemIndex(1);
        step.Do();
        EXPECT_EQ(list->DisplayedTexts(), texts());
        TTMSFNCListBoxItem* selected = list->SelectedItem();
        EXPECT_EQ(selected ? selected->Text() : "(none)", step.SelectedAfter ? step.SelectedAfter : "(none)");
        for (int i = 0; i < list->Items()->Count(); ++i)
            EXPECT_EQ(widget->item(i)->checkState() == Qt::Checked, list->Items()->Items(i)->Checked()) << i;
        if (step.RowsStay && !before.empty()) {
            // Rows gained by the step. With 3 rows before and 5 after this is 2, and if the old
            // first row is now at 2 the new ones came on top, so old row i is looked for at i + 2.
            // For a line at the bottom the old rows keep their positions.
            const int added = widget->count() - static_cast<int>(before.size());
            const bool onTop = widget->item(added) == before[0];
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(widget->item(static_cast<int>(i) + (onTop ? added : 0)), before[i]) << i;
        }
    }
}

TEST_F(FncFixture, CheckedListBoxHeaderAndTicks) {
    auto* list = Make<TTMSFNCCheckedListBox>();
    list->SetAlign(alLeft);
    list->Header()->SetVisible(true);
    list->Header()->SetText("Screens to Capture");
    list->BeginUpdate();
    for (const char* name : {"Main", "Second"}) {
        TTMSFNCListBoxItem* item = list->Items()->Add();
        item->SetText(name);
        item->SetDataString(name);
    }
    list->EndUpdate();
    auto* header = list->Widget()->findChild<QLabel*>();
    ASSERT_NE(header, nullptr);
    // Asks about visibility relative to the list's widget, because isVisible would be false as
    // long as the form is not shown.
    EXPECT_TRUE(header->isVisibleTo(list->Widget()));
    EXPECT_EQ(header->text().toStdString(), "Screens to Capture");
    std::vector<std::string> ticked;
    // Notes the DataString of the item passed in, which proves that the event names the ticked
    // item and not just the list.
    list->OnItemCheckChanged.Bind([&](TObject*, TTMSFNCListBoxItem* AItem) { ticked.push_back(AItem->DataString()); });
    auto* widget = list->Widget()->findChild<QListWidget*>();
    ASSERT_EQ(widget->count(), 2);
    EXPECT_EQ(widget->item(1)->checkState(), Qt::Unchecked);
    widget->item(1)->setCheckState(Qt::Checked);  // the user ticks "Second"
    EXPECT_TRUE(list->Items()->Items(1)->Checked());
    EXPECT_EQ(ticked, std::vector<std::string>{"Second"});
    EXPECT_EQ(list->CheckedCount(), 1);
    list->Items()->Items(0)->SetChecked(true);
    EXPECT_EQ(widget->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(ticked.size(), 1u);  // code does not raise the event
}

TEST_F(FncFixture, ImageCentresAndSizesItselfToItsPicture) {
    auto* image = Make<TTMSFNCImage>();
    image->SetBounds(10, 10, 100, 100);
    image->SetCenter(true);
    TTMSFNCBitmap red(SolidPng(40, 20, clRed));
    image->SetBitmap(&red);
    // Centred in the control's own coordinates: (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40.
    EXPECT_EQ(image->PictureRect(), Bounds(30, 40, 40, 20));
    // PixelAt takes form coordinates, so the control's offset of 10 is added. The first point is
    // the middle of the picture, the second lies in the control but outside the picture.
    EXPECT_EQ(PixelAt(10 + 50, 10 + 50), clRed);
    EXPECT_NE(PixelAt(10 + 5, 10 + 5), clRed);

    image->SetAutoSize(true);
    EXPECT_EQ(image->Width(), 40);
    EXPECT_EQ(image->Height(), 20);
    TTMSFNCBitmap empty;
    image->SetBitmap(&empty);  // nothing to size to: the control keeps its size
    EXPECT_EQ(image->Width(), 40);
    EXPECT_EQ(image->PictureRect(), TRect());
}

TEST_F(FncFixture, ImageMarksFollowThePictureWhereverItIsDrawnAndGoWithIt) {
    auto* image = Make<TTMSFNCImage>();
    image->SetBounds(0, 0, 200, 100);
    TTMSFNCBitmap white(SolidPng(400, 100, clWhite));
    image->SetBitmap(&white);
    image->SetStretch(true);  // drawn at half size, centred vertically: (0, 25)-(200, 75)
    image->AddMark(RectF(100, 20, 140, 60), clBlue);
    image->AddMark(RectF(300, 90, 290, 80));  // negative extent: normalised
    image->AddMark(RectF(10, 10, 10, 10));    // empty: still one pixel to see
    ASSERT_EQ(image->PictureRect(), Bounds(0, 25, 200, 50));
    // Marks are given in picture pixels. Halved, (100, 20)-(140, 60) is (50, 10)-(70, 30), and the
    // top margin of 25 moves it down.
    EXPECT_EQ(image->MarkRect(0), Rect(50, 35, 70, 55));
    // Put in order the region is (290, 80)-(300, 90); halved and moved down by 25 it gives this
    // rectangle.
    EXPECT_EQ(image->MarkRect(1), Rect(145, 65, 150, 70));
    EXPECT_EQ(image->MarkRect(2), Rect(5, 30, 6, 31));
    // There are three marks, so index 3 is past the end; the answer is an empty rectangle and not
    // an exception.
    EXPECT_EQ(image->MarkRect(3), TRect());

    // The outline stands around the region, in the mark's colour, leaving the region itself as it is.
    const QImage shot = GrabControl(image);
    // One pixel left of the first mark, whose left edge is at 50; the next check looks inside it.
    EXPECT_EQ(shot.pixel(49, 45), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(60, 45), qRgb(255, 255, 255));
    // Just above the top edge of the second mark, at 65. It was added without a colour and is
    // drawn in red.
    EXPECT_TRUE(IsStrongRed(shot.pixel(147, 64)));

    image->SetCenter(true);
    image->SetStretch(false);  // full size, centred: the picture starts at (-100, 0)
    // At full size only the offset counts: 100 - 100 = 0 and 140 - 100 = 40, with the heights
    // unchanged.
    EXPECT_EQ(image->MarkRect(0), Rect(0, 20, 40, 60));
    image->SetStretch(true);
    image->SetShrinkOnly(true);  // too large: still shrunk to fit
    EXPECT_EQ(image->MarkRect(0), Rect(50, 35, 70, 55));
    image->SetBounds(0, 0, 800, 300);  // room enough: drawn at its own size, centred
    // Stretching alone would enlarge the picture to 800 by 200. ShrinkOnly keeps it at 400 by 100,
    // with margins of 200 and 100.
    EXPECT_EQ(image->PictureRect(), Bounds(200, 100, 400, 100));
    TTMSFNCBitmap other(SolidPng(40, 40, clWhite));
    image->SetBitmap(&other);
    // Marks belong to the picture they were set on, so assigning another one drops them.
    EXPECT_TRUE(image->Marks().empty());
}
