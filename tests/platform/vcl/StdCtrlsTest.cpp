/*
 * Tests the standard controls through their properties and events, on a form that is never shown.
 * Each fixture test creates its controls with Make, changes them in code and reads the result
 * back, so no user input is involved. The mask conversion is a plain function and is tested
 * without a form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "vcl/Mask.h"
#include "vcl/StdCtrls.h"

namespace {

// Gives each test a new form with no owner, so TearDown has to delete it. That also frees the
// controls, and a test must not delete them itself.
class StdCtrlsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Form = TForm::CreateNew(nullptr);
        Form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override { delete Form; }
    template <class T>
    T* Make() {
        auto* c = new T(Form);
        c->SetParent(Form);
        return c;
    }
    TForm* Form = nullptr;
};

std::vector<std::string> LinesOf(const TStrings* AStrings) { return AStrings->ToStringArray(); }

}  // namespace

TEST_F(StdCtrlsFixture, MemoLinesBehaveLikeTheClassicMemo) {
    TMemo* memo = Make<TMemo>();
    EXPECT_EQ(memo->Lines()->Count(), 0);
    memo->Lines()->Add("one");
    memo->Lines()->Add("two");
    // Every added line ends with a break, the last one included.
    EXPECT_EQ(memo->Text(), "one\r\ntwo\r\n");
    memo->Lines()->Insert(1, "between");
    memo->Lines()->SetStrings(0, "first");
    EXPECT_EQ(LinesOf(memo->Lines()), (std::vector<std::string>{"first", "between", "two"}));
    // The higher index goes first, so the second deletion still means the line it meant before.
    memo->Lines()->Delete(2);
    memo->Lines()->Delete(0);
    EXPECT_EQ(LinesOf(memo->Lines()), std::vector<std::string>{"between"});
    // Text without a final break: the next line goes after a break.
    memo->SetText("a\r\nb");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    memo->Lines()->Add("c");
    EXPECT_EQ(memo->Text(), "a\r\nb\r\nc");
    // Both kinds of break separate lines, and the final one does not begin a fourth, empty line.
    memo->Lines()->SetText("x\ny\r\nz\r\n");
    EXPECT_EQ(LinesOf(memo->Lines()), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_THROW(memo->Lines()->Get(3), EListError);
    memo->Lines()->Clear();
    EXPECT_EQ(memo->Lines()->Count(), 0);
}

TEST_F(StdCtrlsFixture, MemoSelectionCountsALineBreakAsTwoCharacters) {
    TMemo* memo = Make<TMemo>();
    memo->SetText("ab\r\ncd\r\nef");
    // "ab" takes offsets 0 and 1 and its break takes 2 and 3, so "c" is at 4.
    memo->SetSelStart(4);  // before "c"
    memo->SetSelLength(4);  // "cd" and its break
    EXPECT_EQ(memo->SelStart(), 4);
    EXPECT_EQ(memo->SelLength(), 4);
    EXPECT_EQ(memo->SelText(), "cd\r\n");
    memo->SetSelText("X");
    EXPECT_EQ(memo->Text(), "ab\r\nXef");
    // A position past the end is moved to the end. The text now has 7 characters: two, a break of
    // two, and "Xef".
    memo->SetSelStart(1000);
    EXPECT_EQ(memo->SelStart(), 7);
}

TEST_F(StdCtrlsFixture, MemoOnChangeFollowsTheText) {
    TMemo* memo = Make<TMemo>();
    int changes = 0;
    memo->OnChange.Bind([&](TObject*) { ++changes; });
    memo->Lines()->Add("line");
    memo->SetText("other");
    // One change may raise the event more than once, so only a lower limit is tested.
    EXPECT_GE(changes, 2);
}

TEST_F(StdCtrlsFixture, EditTextSelectionAndChange) {
    TEdit* edit = Make<TEdit>();
    std::vector<std::string> seen;
    edit->OnChange.Bind([&](TObject* S) { seen.push_back(static_cast<TEdit*>(S)->Text()); });
    edit->SetText("The Quick Brown Fox");
    edit->SetText("The Quick Brown Fox");  // unchanged: no event
    EXPECT_EQ(seen, std::vector<std::string>{"The Quick Brown Fox"});
    edit->SetSelStart(4);
    edit->SetSelLength(5);
    EXPECT_EQ(edit->SelText(), "Quick");
    edit->SetSelText("Slow");
    EXPECT_EQ(edit->Text(), "The Slow Brown Fox");
    // The limit also cuts text that is set from code, not just typed text.
    edit->SetMaxLength(3);
    edit->SetText("abcdef");
    EXPECT_EQ(edit->Text(), "abc");
    EXPECT_EQ(edit->Height(), 21) << "an edit is one line of its font high";
}

TEST_F(StdCtrlsFixture, LabelSizesToItsCaption) {
    TLabel* label = Make<TLabel>();
    label->SetCaption("Fox Jump Status");
    const int smallWidth = label->Width();
    EXPECT_GT(smallWidth, 40);
    EXPECT_GT(label->Height(), 10);
    label->Font()->SetHeight(-32);
    EXPECT_GT(label->Width(), smallWidth * 2);
    // Changing the label's own font detaches it from the parent's font.
    EXPECT_FALSE(label->ParentFont());
    // A doubled ampersand shows as one, while a single one marks the access key and is not shown.
    label->SetCaption("Save && &Exit");
    EXPECT_EQ(label->DisplayText(), "Save & Exit");
    // Automatic sizing has to be off before the width is set, or the next caption would change it
    // again.
    label->SetAutoSize(false);
    label->SetWidth(10);
    label->SetCaption("A much longer caption");
    EXPECT_EQ(label->Width(), 10);
}

TEST_F(StdCtrlsFixture, NewControlsShowTheirNameUntilGivenACaption) {
    TButton* button = Make<TButton>();
    button->SetName("btnOk");
    EXPECT_EQ(button->Caption(), "btnOk");
    button->SetCaption("OK");
    // The caption followed the name only until it was set, so a new name now leaves it alone.
    button->SetName("btnAccept");
    EXPECT_EQ(button->Caption(), "OK");
    TEdit* edit = Make<TEdit>();
    edit->SetName("Edit1");
    EXPECT_EQ(edit->Text(), "") << "an edit's text does not follow its name";
}

TEST_F(StdCtrlsFixture, CheckBoxRaisesOnClickWhenItsStateChanges) {
    TCheckBox* box = Make<TCheckBox>();
    int clicks = 0;
    box->OnClick.Bind([&](TObject*) { ++clicks; });
    box->SetChecked(true);
    // The state is already checked, so this raises no second click.
    box->SetChecked(true);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 1);
    box->SetState(cbGrayed);
    EXPECT_EQ(box->State(), cbGrayed);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 2);
}

TEST_F(StdCtrlsFixture, ButtonClickSetsTheFormsModalResult) {
    TButton* button = Make<TButton>();
    button->SetModalResult(1);
    int clicks = 0;
    button->OnClick.Bind([&](TObject*) { ++clicks; });
    button->Click();
    // The button hands its result to the form even though the form is not running modally.
    EXPECT_EQ(Form->ModalResult(), 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(StdCtrlsFixture, SpeedButtonsOfAGroupReleaseEachOther) {
    TSpeedButton* a = Make<TSpeedButton>();
    TSpeedButton* b = Make<TSpeedButton>();
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    a->Click();
    EXPECT_TRUE(a->Down());
    b->Click();
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    // Clicking the button that is already down releases it only if AllowAllUp is set.
    b->Click();
    EXPECT_TRUE(b->Down()) << "without AllowAllUp the last one stays down";
    b->SetAllowAllUp(true);
    b->Click();
    EXPECT_FALSE(b->Down());
}

TEST_F(StdCtrlsFixture, ListBoxItemsObjectsSortingAndSelection) {
    TListBox* list = Make<TListBox>();
    // A local object, which is possible because the list only keeps the pointer and never frees
    // it.
    TObject marker;
    list->Items()->AddObject("pear", &marker);
    list->Items()->Add("apple");
    EXPECT_EQ(list->Items()->Objects(0), &marker);
    EXPECT_EQ(list->ItemIndex(), -1);
    int clicks = 0;
    list->OnClick.Bind([&](TObject*) { ++clicks; });
    list->SetItemIndex(1);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks, 0) << "setting ItemIndex in code is no click";
    list->SetSorted(true);
    EXPECT_EQ(LinesOf(list->Items()), (std::vector<std::string>{"apple", "pear"}));
    // The attached object moves with its text when the list is sorted, from index 0 to 1.
    EXPECT_EQ(list->Items()->Objects(1), &marker);
    // In a sorted list Add returns the place where the item was put, here between "apple" and
    // "pear".
    EXPECT_EQ(list->Items()->Add("banana"), 1);
    // The search ignores case.
    EXPECT_EQ(list->Items()->IndexOf("PEAR"), 2);
    // With three items, index 7 is out of range and clears the selection.
    list->SetItemIndex(7);
    EXPECT_EQ(list->ItemIndex(), -1);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
}

// The digit codes trade places: a required digit is 0 in the classic mask and 9 in the input mask,
// and an optional one the other way round. The leading "!" and the middle field are dropped, a
// missing blank character becomes "_", and a literal such as the x in "ext." is escaped where it
// would be read as a code.
TEST(MaskEdit, ClassicMasksBecomeInputMasks) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"000-00;1;_", "999-99;_"},
        {"!99/99/0000;1;_", "00/00/9999;_"},
        {"ext. 000", "e\\xt. 999;_"},
        {">LL-aa", ">AA-nn;_"},
        {"\\A0", "\\A9;_"},
    };
    for (auto [mask, expected] : cases) EXPECT_EQ(EditMaskToInputMask(mask), expected) << mask;
}

TEST_F(StdCtrlsFixture, MaskEditWithoutMaskTakesAnyText) {
    TMaskEdit* edit = Make<TMaskEdit>();
    edit->SetText("2500");
    EXPECT_EQ(edit->Text(), "2500");
    EXPECT_TRUE(edit->ValidText());
    // The mask demands two digits, so "7" leaves a position unfilled and is not valid.
    edit->SetEditMask("00;0;_");
    edit->SetText("7");
    EXPECT_FALSE(edit->ValidText());
    edit->SetText("42");
    EXPECT_TRUE(edit->ValidText());
    EXPECT_EQ(edit->Text(), "42");
}
