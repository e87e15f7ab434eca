// The table view: rows of items, the inline detail control of a row, the filter, header and footer.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>

#include "FncTestSupport.h"
#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCTableView.h"
#include "fnc/TMSFNCTreeView.h"
#include "vcl/StdCtrls.h"

namespace {

// Puts a table with two hidden detail controls, a memo and a mark-up text, on a form that is
// already shown. The form owns the controls and frees them, so a test that deletes one itself must
// also clear the pointer here.
class TableFixture : public FncFormFixture {
protected:
    void SetUp() override {
        FncFormFixture::SetUp();
        Table = Make<TTMSFNCTableView>(10, 10, 480, 360);
        Table->Header()->SetText("Session");
        Table->Interaction()->SetShowFilterButton(true);
        Table->Interaction()->SetAnimationFactor(1);
        Table->SetVerticalScrollBarAlwaysVisible(true);
        Memo = new TMemo(Form);
        Memo->SetParent(Table);
        Memo->Hide();
        Text = new TTMSFNCHTMLText(Form);
        Text->SetParent(Table);
        Text->Hide();
        Form->Show();
    }
    // The table's widget is itself the scroll area, and the rows live in its viewport.
    QAbstractScrollArea* Area() const { return qobject_cast<QAbstractScrollArea*>(Table->Widget()); }
    // ItemRect is measured from the corner of the control, while clicks and child widgets use the
    // viewport. Subtracting the viewport's origin converts between them: with a viewport that
    // starts at y = 30, a row at Top 30 gets 0.
    QRect ViewportRect(const TRect& ARect) const {
        return QRect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()).translated(-Area()->viewport()->geometry().topLeft());
    }
    // Many rows share two controls: odd rows get the memo and even rows the text. The row numbers
    // in the tests follow from this, such as 11 for the memo and 4 for the text.
    void Fill(int ACount) {
        Table->BeginUpdate();
        for (int i = 0; i < ACount; ++i) {
            TTMSFNCTableViewItem* item = Table->AddItem("step " + std::to_string(i));
            // The cast gives both branches of the conditional a common pointer type; two unrelated
            // control classes would not compile.
            item->SetDetailControl(i % 2 ? static_cast<TControl*>(Memo) : Text);
        }
        Table->EndUpdate();
    }
    TTMSFNCTableView* Table = nullptr;
    TMemo* Memo = nullptr;
    TTMSFNCHTMLText* Text = nullptr;
};

}  // namespace

TEST_F(TableFixture, RowsScrollSelectAndClear) {
    EXPECT_TRUE(Area()->verticalScrollBar()->isVisible());  // always, even without rows
    Fill(60);
    EXPECT_EQ(Table->Items()->Count(), 60);
    const TRect first = Table->ItemRect(0);
    EXPECT_GT(first.Height(), 10);
    // The last row, scrolled to and selected, is in view; the first is not.
    Table->ScrollToItem(59);
    Table->SelectItem(59);
    const QRect last = ViewportRect(Table->ItemRect(59));
    EXPECT_TRUE(Area()->viewport()->rect().contains(last)) << last.top() << " " << last.bottom();
    // A bottom edge below zero means that the whole row lies above the visible area.
    EXPECT_LT(ViewportRect(Table->ItemRect(0)).bottom(), 0);
    EXPECT_EQ(Table->SelectedItemIndex(), 59);
    EXPECT_EQ(Table->SelectedItem()->Text(), "step 59");
    // ItemAt takes the same coordinates as ItemRect, so the rectangle is used here without
    // conversion.
    EXPECT_EQ(Table->ItemAt(Table->ItemRect(59).Left + 5, Table->ItemRect(59).Top + 5), 59);

    // Clearing in one update empties the table and numbers new items from 0 again.
    EXPECT_GT(Table->Items()->Items(59)->ID(), 0);
    Table->BeginUpdate();
    Table->Items()->ClearAndResetID();
    Table->EndUpdate();
    EXPECT_EQ(Table->Items()->Count(), 0);
    EXPECT_EQ(Table->SelectedItemIndex(), -1);
    // ClearAndResetID restarts the numbering, whereas row 59 had an ID above 0 before.
    EXPECT_EQ(Table->AddItem("again")->ID(), 0);
    EXPECT_EQ(Area()->verticalScrollBar()->value(), 0);
}

TEST_F(TableFixture, DetailControlOpensBelowItsRow) {
    Fill(30);
    std::vector<std::string> log;
    // Captured by reference, so the test can switch the handlers' answers between steps without
    // binding them again.
    bool allowShow = true, allowHide = true;
    Table->OnBeforeItemShowDetailControl.Bind([&](TObject*, TTMSFNCTableViewItem* AItem, bool& AAllow) {
        // Logged before the answer is given, so refused attempts appear in the log as well.
        log.push_back("show " + AItem->Text());
        Table->Footer()->SetText(AItem->Text());
        AAllow = allowShow;
    });
    Table->OnBeforeItemHideDetailControl.Bind([&](TObject*, TTMSFNCTableViewItem* AItem, bool& AAllow) {
        log.push_back("hide " + AItem->Text());
        Table->Footer()->SetText("");
        AAllow = allowHide;
    });
    ASSERT_TRUE(Table->ShowDetailControl(11));
    EXPECT_EQ(Table->DetailItemIndex(), 11);
    EXPECT_EQ(Table->SelectedItemIndex(), 11);
    EXPECT_TRUE(Memo->Visible());
    EXPECT_TRUE(Memo->Widget()->isVisible());
    // The row is scrolled to the top; the detail fills the list below it; the next row follows.
    const QRect row = ViewportRect(Table->ItemRect(11));
    EXPECT_EQ(row.top(), 0);
    const QRect detail = Memo->Widget()->geometry();
    // QRect::bottom() is the last row of pixels inside the rectangle, so + 1 means that the detail
    // starts directly below the row with no gap.
    EXPECT_EQ(detail.top(), row.bottom() + 1);
    EXPECT_EQ(detail.width(), Area()->viewport()->width());
    EXPECT_GE(ViewportRect(Table->ItemRect(12)).top(), detail.bottom());
    EXPECT_TRUE(Area()->findChild<QWidget*>() != nullptr);
    // The memo's parent control is the table, but its widget sits in the viewport. Its geometry is
    // therefore already in viewport coordinates and can be compared with ViewportRect directly.
    EXPECT_EQ(Memo->Widget()->parentWidget(), Area()->viewport());
    SaveControlShot(Table, "fnc-table-detail.png");

    // Another row's detail closes the first one; a refusal keeps things as they are.
    ASSERT_TRUE(Table->ShowDetailControl(4));
    EXPECT_FALSE(Memo->Visible());
    EXPECT_TRUE(Text->Visible());
    allowHide = false;
    // Row 4 has to close before row 5 can open. As the hide is refused, the show handler for row 5
    // is not even asked.
    EXPECT_FALSE(Table->ShowDetailControl(5));
    EXPECT_EQ(Table->DetailItemIndex(), 4);
    allowHide = true;
    EXPECT_TRUE(Table->HideDetailControl());
    EXPECT_FALSE(Text->Visible());
    EXPECT_EQ(Table->DetailItemIndex(), -1);
    allowShow = false;
    EXPECT_FALSE(Table->ShowDetailControl(6));
    EXPECT_FALSE(Memo->Visible());
    // "hide step 4" appears twice, once for the refused attempt and once for the real one, and
    // there is no "show step 5".
    EXPECT_EQ(log, (std::vector<std::string>{"show step 11", "hide step 11", "show step 4", "hide step 4", "hide step 4", "show step 6"}));
    // The show handler had set the footer before it refused, and no hide followed to empty it.
    EXPECT_EQ(Table->Footer()->Text(), "step 6");

    // Without a detail control there is nothing to show; a freed control leaves its items.
    Table->AddItem("plain");
    // Fill made rows 0 to 29, so the row just added has index 30.
    EXPECT_FALSE(Table->ShowDetailControl(30));
    allowShow = true;
    ASSERT_TRUE(Table->ShowDetailControl(1));
    // Deleted while it is open under row 1: the table must close the detail and drop the control
    // from every row that shares it, which row 3 confirms below.
    delete Memo;
    Memo = nullptr;
    EXPECT_EQ(Table->Items()->Items(1)->DetailControl(), nullptr);
    EXPECT_EQ(Table->DetailItemIndex(), -1);
    EXPECT_FALSE(Table->ShowDetailControl(3));
}

TEST_F(TableFixture, ADetailControlFromElsewhereMovesIntoTheTable) {
    // Starts out as a child of the form; showing it as a detail is what moves it into the table.
    auto* outside = new TTMSFNCTreeView(Form);
    outside->SetParent(Form);
    outside->Hide();
    TTMSFNCTableViewItem* item = Table->AddItem("tree");
    item->SetDetailControl(outside);
    ASSERT_TRUE(Table->ShowDetailControl(0));
    EXPECT_EQ(outside->Parent(), Table);
    EXPECT_EQ(outside->Widget()->parentWidget(), Area()->viewport());
    EXPECT_TRUE(outside->Widget()->isVisible());
}

TEST_F(TableFixture, TheRowsDetailButtonTogglesTheDetail) {
    Fill(5);
    Table->AddItem("no detail");
    int clicks = 0;
    Table->OnItemClick.Bind([&](TObject*, TTMSFNCTableViewItem*) { ++clicks; });
    const QRect button = ViewportRect(Table->ItemDetailButtonRect(2));
    ASSERT_FALSE(button.isEmpty());
    // Row 5 has no detail control and therefore no button, which is reported as an empty
    // rectangle.
    EXPECT_TRUE(Table->ItemDetailButtonRect(5).IsEmpty());
    ClickAt(Area()->viewport(), button.center());
    EXPECT_EQ(Table->DetailItemIndex(), 2);
    // The button's place is asked for again, because opening the detail may have scrolled the row.
    ClickAt(Area()->viewport(), ViewportRect(Table->ItemDetailButtonRect(2)).center());
    EXPECT_EQ(Table->DetailItemIndex(), -1);
    // A click on the button opens or closes the detail without counting as a click on the item.
    EXPECT_EQ(clicks, 0);
    // Elsewhere on a row: a click that selects.
    ClickAt(Area()->viewport(), ViewportRect(Table->ItemRect(3)).topLeft() + QPoint(20, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Table->SelectedItemIndex(), 3);
    EXPECT_EQ(Table->DetailItemIndex(), -1);
}

TEST_F(TableFixture, FilterNarrowsTheRows) {
    Table->BeginUpdate();
    for (const char* t : {"Session Started", "<B>Screenshot</B> main", "Bookmark: Error here", "error in <FONT color=\"#FF0000\">query</FONT>"})
        Table->AddItem(t)->SetDetailControl(Memo);
    Table->EndUpdate();
    ASSERT_TRUE(Table->ShowDetailControl(0));
    // Matches without regard to case, so it finds "Error here" and "error in", rows 2 and 3.
    Table->SetFilterText("ERROR");
    EXPECT_EQ(Table->VisibleItemCount(), 2);
    EXPECT_FALSE(Table->IsItemVisible(0));
    EXPECT_TRUE(Table->IsItemVisible(3));
    EXPECT_EQ(Table->DetailItemIndex(), -1);  // its row went
    EXPECT_FALSE(Memo->Widget()->isVisible());
    EXPECT_TRUE(Table->ItemRect(1).IsEmpty());
    // The words lie on both sides of a closing </B>, so they match only when the filter looks at
    // the plain text.
    Table->SetFilterText("screenshot main");
    EXPECT_EQ(Table->VisibleItemCount(), 1);  // tags do not count

    // The header's filter button opens the search line, which filters as the user types.
    Table->SetFilterText("");
    auto* header = Area()->findChildren<QWidget*>().front();
    auto* search = Area()->findChild<QLineEdit*>();
    ASSERT_TRUE(header && search);
    EXPECT_FALSE(search->isVisible());
    // Aims 16 pixels in from the right edge of the bar and halfway down, where the filter button
    // is drawn.
    const QPoint button(search->parentWidget()->width() - 16, search->parentWidget()->height() / 2);
    ClickAt(search->parentWidget(), button);
    EXPECT_TRUE(search->isVisible());
    // Stands in for typing. In Qt, setText emits textChanged but not textEdited, so the filter has
    // to react to the former.
    search->setText("bookmark");
    EXPECT_EQ(Table->VisibleItemCount(), 1);
    ClickAt(search->parentWidget(), button);
    EXPECT_FALSE(search->isVisible());
    // Closing the search line also removes its filter, so all four rows are back.
    EXPECT_EQ(Table->VisibleItemCount(), 4);
}

TEST_F(TableFixture, RowsDrawTheirMarkupAndTheBarsTheirTexts) {
    Table->AddItem("<FONT color=\"#FF0000\">Failed to load tree</FONT> while opening");
    Table->AddItem("Screen Shot - frmKIVOVCL")->SetDetailControl(Memo);
    Table->Footer()->SetText("footer <B>text</B>");
    Table->SelectItem(1);
    const QImage image = GrabControl(Table);
    SaveControlShot(Table, "fnc-table-rows.png");
    // The grabbed image covers the whole control, so ItemRect is used here without the viewport
    // conversion.
    const QRect row0 = QRect(Table->ItemRect(0).Left, Table->ItemRect(0).Top, Table->ItemRect(0).Width(), Table->ItemRect(0).Height());
    EXPECT_GT(CountPixels(image, row0, IsStrongRed), 30);
    const QRect row1 = QRect(Table->ItemRect(1).Left, Table->ItemRect(1).Top, Table->ItemRect(1).Width(), Table->ItemRect(1).Height());
    // Row 1 is the selected one, so this also shows that the selection is not drawn in strong red.
    EXPECT_EQ(CountPixels(image, row1, IsStrongRed), 0);
    // Header and footer leave the list between them.
    const QRect list = Area()->viewport()->geometry();
    EXPECT_EQ(list.top(), Table->Header()->Height() + Area()->frameWidth());
    // bottom() is the last pixel inside the viewport, so the - 1 leaves just the space beneath it,
    // which is the footer plus the frame.
    EXPECT_EQ(Area()->height() - list.bottom() - 1, Table->Footer()->Height() + Area()->frameWidth());
    Table->Footer()->SetText("");
    // An empty footer takes no height, and the list grows down to the frame.
    EXPECT_EQ(Area()->height() - Area()->viewport()->geometry().bottom() - 1, Area()->frameWidth());
}
