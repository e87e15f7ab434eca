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

#include "FncTestSupport.h"
#include "fnc/TMSFNCButton.h"
#include "fnc/TMSFNCCheckBox.h"
#include "fnc/TMSFNCCheckedListBox.h"
#include "fnc/TMSFNCComboBox.h"
#include "fnc/TMSFNCEdit.h"
#include "fnc/TMSFNCImage.h"
#include "fnc/TMSFNCUndo.h"

namespace {

void Type(QWidget* AWidget, const std::string& AText) {
    for (char ch : AText) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
        QCoreApplication::sendEvent(AWidget, &press);
    }
}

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
    button->SetModalResult(2);
    widget->click();
    EXPECT_EQ(Form->ModalResult(), 2);
}

TEST_F(FncFixture, CheckBoxFollowsTheUserAndCode) {
    auto* box = Make<TTMSFNCCheckBox>();
    box->SetText("Diffs?");
    std::vector<bool> changes;
    box->OnChange.Bind([&](TObject*) { changes.push_back(box->Checked()); });
    auto* widget = static_cast<QCheckBox*>(box->Widget());
    EXPECT_EQ(widget->text().toStdString(), "Diffs?");
    widget->click();
    EXPECT_TRUE(box->Checked());
    box->SetChecked(false);
    EXPECT_FALSE(widget->isChecked());
    box->SetChecked(false);  // no change, no event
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
    combo->SetText("Not an item");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
    EXPECT_THROW(combo->SetItemIndex(2), EListError);
}

TEST_F(FncFixture, NumericEditTakesNumbersOnly) {
    auto* edit = Make<TTMSFNCEdit>();
    edit->SetEditType(etNumeric);
    edit->SetText("8");
    EXPECT_EQ(edit->IntValue(), 8);
    EXPECT_THROW(edit->SetText("eight"), EConvertError);
    EXPECT_EQ(edit->Text(), "8");
    auto* widget = static_cast<QLineEdit*>(edit->Widget());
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
    widget->end(false);
    Type(widget, "!!");
    EXPECT_EQ(edit->Text(), "two!!");
    ASSERT_EQ(undo->StackCount(), 3);
    EXPECT_EQ(undo->Stack(0)->ActionName(), "Set Text");
    EXPECT_EQ(undo->Stack(2)->ActionName(), "Typing");
    EXPECT_EQ(undo->NextUndoAction(), "Typing");

    Press(widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "two");
    EXPECT_TRUE(undo->CanRedo());
    EXPECT_EQ(undo->NextRedoAction(), "Typing");
    edit->Undo();
    EXPECT_EQ(edit->Text(), "one");
    edit->Redo();
    EXPECT_EQ(edit->Text(), "two");
    EXPECT_EQ(undo->StackCount(), 2);
    // A new change forgets what could be redone.
    edit->SetText("three");
    EXPECT_FALSE(undo->CanRedo());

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
        item->SetIndex(0);  // newest on top
    }
    EXPECT_TRUE(list->DisplayedTexts().empty());
    list->EndUpdate();
    EXPECT_EQ(list->DisplayedTexts(), (std::vector<std::string>{"C", "B", "A"}));
    list->Items()->Items(1)->SetText("B2");
    list->Items()->Move(2, 0);
    EXPECT_EQ(list->DisplayedTexts(), (std::vector<std::string>{"A", "C", "B2"}));
    list->Items()->Clear();
    EXPECT_TRUE(list->DisplayedTexts().empty());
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
    EXPECT_TRUE(header->isVisibleTo(list->Widget()));
    EXPECT_EQ(header->text().toStdString(), "Screens to Capture");
    std::vector<std::string> ticked;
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
    EXPECT_EQ(image->PictureRect(), Bounds(30, 40, 40, 20));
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
