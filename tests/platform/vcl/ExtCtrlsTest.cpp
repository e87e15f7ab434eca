/*
 * Checks the container controls of a form: a grid panel that assigns children to cells, a page
 * control with tabs that can be hidden, a splitter between aligned panels, and a panel's client
 * area. Each test builds its controls on a fresh 400 by 300 form, acts on them through the same
 * calls a user's click or drag would lead to, and compares pixel positions. Order matters
 * throughout: the order of parenting decides the cell, the page index and the place among aligned
 * controls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

class ExtCtrlsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Form = TForm::CreateNew(nullptr);
        Form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override { delete Form; }
    TForm* Form = nullptr;
};

// A 2x2 grid panel of 202 by 102 pixels: one pixel of bevel leaves 200 by 100 for the cells.
TGridPanel* MakeGrid(TForm* AForm) {
    auto* grid = new TGridPanel(AForm);
    grid->SetParent(AForm);
    grid->SetBounds(0, 0, 202, 102);
    return grid;
}

}  // namespace

TEST_F(ExtCtrlsFixture, GridPanelCellsShareTheSpaceByPercent) {
    TGridPanel* grid = MakeGrid(Form);
    // The bevel takes one pixel per side, so cells start at 1, 1 and 200 by 100 pixels are shared:
    // half each gives 100 by 50.
    EXPECT_EQ(grid->CellRect(0, 0), Bounds(1, 1, 100, 50));
    EXPECT_EQ(grid->CellRect(1, 1), Bounds(101, 51, 100, 50));
    EXPECT_EQ(grid->CellRect(0, 1, 2, 1), Bounds(1, 51, 200, 50));
    grid->ColumnCollection()->Items(0)->SetSizeStyle(ssAbsolute);
    grid->ColumnCollection()->Items(0)->SetValue(30);
    // The fixed column is served first with 30 pixels. The percent column gets all that is left,
    // 200 - 30 = 170, and starts at 1 + 30 = 31.
    EXPECT_EQ(grid->CellRect(1, 0), Bounds(31, 1, 170, 50));
    grid->RowCollection()->Items(0)->SetValue(25);
    grid->RowCollection()->Items(1)->SetValue(75);
    // Of 100 pixels the first row takes 25, so the second starts at 1 + 25 = 26 and is 75 high.
    EXPECT_EQ(grid->CellRect(0, 1), Bounds(1, 26, 30, 75));
}

TEST_F(ExtCtrlsFixture, GridPanelPlacesControlsInTheirCells) {
    TGridPanel* grid = MakeGrid(Form);
    grid->ColumnCollection()->BeginUpdate();  // in the form text's order: cells first, then controls
    auto* button = new TButton(Form);
    button->SetBounds(0, 0, 40, 20);
    button->SetParent(grid);  // takes the first free cell
    auto* label = new TLabel(Form);
    label->SetCaption("Label1");
    label->SetParent(grid);
    label->SetAnchors({});  // centred
    auto* client = new TPanel(Form);
    client->SetParent(grid);
    // Inside a grid, client alignment fills the control's own cell, not the whole panel.
    client->SetAlign(alClient);
    grid->ColumnCollection()->EndUpdate();
    ASSERT_EQ(grid->ControlCollection()->Count(), 3);
    TControlItem* spanItem = grid->ControlCollection()->ItemOf(client);
    // Cells are filled row by row: the button has 0, 0, the label 1, 0 and the panel 0, 1.
    // Spanning two columns makes it cover the whole second row, so ControlAt finds it at 1, 1 as
    // well.
    spanItem->SetColumnSpan(2);
    EXPECT_EQ(spanItem->Row(), 1);
    EXPECT_EQ(button->BoundsRect(), Bounds(1, 1, 40, 20)) << "anchored left and top: the cell's corner";
    const TRect cell = grid->CellRect(1, 0);
    EXPECT_EQ(label->Left(), cell.Left + (cell.Width() - label->Width()) / 2);
    EXPECT_EQ(label->Top(), cell.Top + (cell.Height() - label->Height()) / 2);
    EXPECT_EQ(client->BoundsRect(), grid->CellRect(0, 1, 2, 1));
    EXPECT_EQ(grid->ControlAt(1, 1), client);
    // A control that leaves frees its cell; a full grid grows a row.
    delete label;
    EXPECT_EQ(grid->ControlCollection()->Count(), 2);
    auto* a = new TButton(Form);
    a->SetParent(grid);
    // The deleted label left column 1 of the first row free, and that hole is filled before the
    // grid grows.
    EXPECT_EQ(grid->ControlCollection()->ItemOf(a)->Column(), 1);
    auto* b = new TButton(Form);
    b->SetParent(grid);
    // The spanning panel holds both cells of the second row, so nothing is free and a third row,
    // index 2, is added.
    EXPECT_EQ(grid->RowCollection()->Count(), 3);
    EXPECT_EQ(grid->ControlCollection()->ItemOf(b)->Row(), 2);
}

TEST_F(ExtCtrlsFixture, PageControlShowsOnePageAndHidesTabsThatAreNotVisible) {
    auto* pages = new TPageControl(Form);
    pages->SetParent(Form);
    pages->SetAlign(alClient);
    std::vector<TTabSheet*> sheets;
    for (const char* caption : {"Label", "If Defined", "RT Comps"}) {
        auto* sheet = new TTabSheet(Form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
        sheets.push_back(sheet);
    }
    EXPECT_EQ(pages->ActivePage(), sheets[0]) << "the first page shows until another is chosen";
    EXPECT_EQ(pages->TabCaptions(), (std::vector<std::string>{"Label", "If Defined", "RT Comps"}));
    for (TTabSheet* s : sheets) EXPECT_EQ(s->BoundsRect(), pages->DisplayRect());
    // The page area is inset by 4 pixels: from 4 to 400 - 4 = 396 on the form's full width.
    EXPECT_EQ(pages->DisplayRect().Left, 4);
    EXPECT_EQ(pages->DisplayRect().Right, 396);
    pages->SetActivePageIndex(1);
    Form->Show();
    EXPECT_TRUE(sheets[1]->Showing());
    EXPECT_FALSE(sheets[0]->Showing());

    sheets[1]->SetTabVisible(false);
    EXPECT_EQ(pages->TabCaptions(), (std::vector<std::string>{"Label", "RT Comps"}));
    EXPECT_EQ(pages->ActivePage(), sheets[2]) << "a page without a tab is not shown";
    EXPECT_FALSE(sheets[1]->Showing());
    // TabIndex counts visible tabs only, while PageIndex counts all pages. With the middle tab
    // hidden, the third page has tab 1 but keeps page index 2.
    EXPECT_EQ(sheets[1]->TabIndex(), -1);
    EXPECT_EQ(sheets[2]->TabIndex(), 1);
    EXPECT_EQ(sheets[2]->PageIndex(), 2);

    sheets[2]->SetPageIndex(0);
    EXPECT_EQ(pages->Pages(0), sheets[2]);
    EXPECT_EQ(pages->TabCaptions(), (std::vector<std::string>{"RT Comps", "Label"}));
    // Deletes the active page. Of the two that remain only sheets[0] has a tab, so it must become
    // the active one.
    delete sheets[2];
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
}

TEST_F(ExtCtrlsFixture, TabClicksAskOnChangingAndReportOnChange) {
    auto* pages = new TPageControl(Form);
    pages->SetParent(Form);
    for (const char* caption : {"One", "Two"}) {
        auto* sheet = new TTabSheet(Form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
    }
    bool allow = false;
    std::vector<std::string> log;
    pages->OnChanging.Bind([&](TObject*, bool& AllowChange) {
        log.push_back("changing");
        AllowChange = allow;
    });
    pages->OnChange.Bind([&](TObject*) { log.push_back("change"); });
    // The refused click logs "changing" alone and the accepted one "changing" and "change", which
    // makes the three entries expected below.
    pages->ClickTab(1);
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    allow = true;
    pages->ClickTab(1);
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    pages->SetActivePageIndex(0);  // code: no events
    EXPECT_EQ(log, (std::vector<std::string>{"changing", "changing", "change"}));
    EXPECT_THROW(pages->ClickTab(5), EListError);
}

TEST_F(ExtCtrlsFixture, SplitterResizesTheControlBeforeIt) {
    auto* left = new TPanel(Form);
    left->SetParent(Form);
    left->SetWidth(100);
    left->SetAlign(alLeft);
    auto* splitter = new TSplitter(Form);
    splitter->SetParent(Form);
    // A position to the right of the left panel makes the splitter line up after it. Alignment
    // then moves it to 100, the panel's right edge.
    splitter->SetLeft(150);
    auto* client = new TPanel(Form);
    client->SetParent(Form);
    client->SetAlign(alClient);
    ASSERT_EQ(splitter->Left(), 100);
    EXPECT_EQ(splitter->ResizeControl(), left);
    int moved = 0;
    splitter->OnMoved.Bind([&](TObject*) { ++moved; });
    splitter->MoveBy(40);
    EXPECT_EQ(left->Width(), 140);
    EXPECT_EQ(splitter->Left(), 140);
    // The splitter is 3 pixels wide, so the client starts at 140 + 3 = 143.
    EXPECT_EQ(client->Left(), 143);
    splitter->MoveBy(1000);  // the client keeps MinSize
    // A drag that goes too far is limited, not refused: the splitter stops where the client panel
    // still has 30 pixels.
    EXPECT_EQ(client->Width(), 30);
    splitter->MoveBy(-1000);  // snaps shut
    EXPECT_EQ(left->Width(), 0);
    // Every move counts once, including the two that were cut short.
    EXPECT_EQ(moved, 3);
}

TEST_F(ExtCtrlsFixture, PanelClientAreaAndCaption) {
    auto* panel = new TPanel(Form);
    panel->SetParent(Form);
    panel->SetBounds(0, 0, 121, 57);
    // The bevel is not taken off ClientWidth, yet aligned children keep clear of it: the label
    // starts at 1 and is 57 - 2 = 55 high.
    EXPECT_EQ(panel->ClientWidth(), 121);
    auto* top = new TLabel(Form);
    top->SetParent(panel);
    top->SetAlign(alLeft);
    EXPECT_EQ(top->BoundsRect().Top, 1);
    EXPECT_EQ(top->Height(), 55);
    panel->SetCaption("Panel3");
    EXPECT_EQ(panel->Caption(), "Panel3");
}
