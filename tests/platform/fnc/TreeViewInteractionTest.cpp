// The tree view under the user's hands: mouse, keyboard, the column filter, check boxes, the
// clipboard and the popup menu; and what it draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include "TreeViewFixture.h"
#include "vcl/Clipbrd.h"
#include "vcl/Menus.h"

namespace {
// Drives the tree view with synthesized mouse and key events and checks the reaction through
// selection, events, filter state, clipboard text or pixels of a grabbed image. A test typically
// builds nodes from a short spec, expands what must have a row on screen, and sends events to
// points taken from RowPoint. TEventLog turns the tree's events into short text lines, and Take
// hands them over joined and empties the log, so a comparison covers what happened since the
// previous Take. Its handlers hold a pointer to the log, and a handler bound to the same event
// later takes the place of the log's own.
struct TEventLog {
    std::vector<std::string> Lines;
    void Bind(TTMSFNCTreeView* ATree) {
        // Handlers may be given a null node, which is written as "nil" instead of being
        // dereferenced.
        auto name = [](TTMSFNCTreeViewNode* N) { return N ? N->Text(0) : std::string("nil"); };
        ATree->OnNodeClick.Bind([=, this](TObject*, TTMSFNCTreeViewNode* N) { Lines.push_back("click " + name(N)); });
        ATree->OnAfterSelectNode.Bind([=, this](TObject*, TTMSFNCTreeViewNode* N) { Lines.push_back("select " + name(N)); });
        ATree->OnNodeMouseEnter.Bind([=, this](TObject*, TTMSFNCTreeViewNode* N) { Lines.push_back("enter " + name(N)); });
        ATree->OnNodeMouseLeave.Bind([=, this](TObject*, TTMSFNCTreeViewNode* N) { Lines.push_back("leave " + name(N)); });
        ATree->OnAfterCheckNode.Bind(
            [=, this](TObject*, TTMSFNCTreeViewNode* N, int C) { Lines.push_back("check " + name(N) + " " + std::to_string(C)); });
        ATree->OnAfterUnCheckNode.Bind(
            [=, this](TObject*, TTMSFNCTreeViewNode* N, int C) { Lines.push_back("uncheck " + name(N) + " " + std::to_string(C)); });
    }
    // Joins the lines with "; " in the order they were raised and clears them, so two events read
    // "select a2; click a2". An empty result means that nothing was logged since the last call.
    std::string Take() {
        std::string out;
        for (const std::string& l : Lines) out += (out.empty() ? "" : "; ") + l;
        Lines.clear();
        return out;
    }
};
}  // namespace

TEST_F(TreeFixture, MouseClicksSelectAndRaiseNodeClick) {
    Build("a(a1 a2) b");
    // Build leaves nodes collapsed, and a2 has no row to click until its parent is open.
    Nodes["a"]->Expand();
    TEventLog log;
    log.Bind(Tree);
    ClickAt(Viewport(), RowPoint(Nodes["a2"]));
    // The order matters here: the selection has already changed when the click handler runs.
    EXPECT_EQ(log.Take(), "select a2; click a2");
    EXPECT_EQ(Tree->SelectedNode(), Nodes["a2"]);
    // The expander is not the node: a click there opens or closes, and clicks nothing.
    ClickAt(Viewport(), RowPoint(Nodes["a"], -8));
    // The offset of -8 puts the click 8 pixels left of column 0's cell, in the indentation where
    // the branch arrow is drawn. The previous Take emptied the log, so the empty string speaks for
    // this click alone.
    EXPECT_EQ(log.Take(), "");
    // The keyboard selects, and opens nothing.
    View()->setFocus();
    // Key events go to the view itself, whereas the mouse events above go to its viewport.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(View(), &down);
    EXPECT_NE(log.Take().find("select "), std::string::npos);
    EXPECT_EQ(log.Take().find("click"), std::string::npos);
}

TEST_F(TreeFixture, MouseEnterNodeFollowsThePointerAndFeedsTheHint) {
    Build("a b c");
    Tree->SetShowHint(true);
    TEventLog log;
    log.Bind(Tree);
    // Bound after log.Bind so that it replaces the log's enter handler. It writes the same line
    // and also sets a hint that depends on the node, which is read back below as the tooltip.
    Tree->OnNodeMouseEnter.Bind([&](TObject*, TTMSFNCTreeViewNode* N) {
        log.Lines.push_back("enter " + N->Text(0));
        Tree->SetHint("path of " + N->Text(0));
    });
    SendMouse(Viewport(), QEvent::MouseMove, RowPoint(Nodes["a"]));
    // Still on a's row, only 20 pixels further right, so it must add neither a leave nor a second
    // enter.
    SendMouse(Viewport(), QEvent::MouseMove, RowPoint(Nodes["a"], 40));
    SendMouse(Viewport(), QEvent::MouseMove, RowPoint(Nodes["c"]));
    EXPECT_EQ(log.Take(), "enter a; leave a; enter c");
    // The view asks its model for tooltips, so the hint set in the handler has to come out under
    // ToolTipRole for the hovered row.
    const QModelIndex c = View()->indexAt(RowPoint(Nodes["c"]));
    EXPECT_EQ(View()->model()->data(c, Qt::ToolTipRole).toString().toStdString(), "path of c");
    // A node that goes while the pointer is on it leaves nothing behind.
    Tree->RemoveNode(Nodes["c"]);
    // Moving on to b must not report a leave for c, because that handler would receive a node that
    // no longer exists. The entry for c in Nodes is stale from here on and must not be used.
    SendMouse(Viewport(), QEvent::MouseMove, RowPoint(Nodes["b"]));
    EXPECT_EQ(log.Take(), "enter b");
}

TEST_F(TreeFixture, ColumnFilterShowsMatchesWithTheirAncestors) {
    // Two nodes are called Button1. Nodes is keyed by name and the later one overwrites the
    // earlier, so Nodes["Button1"] is the one below Edit1.
    Build("app(form1(Button1 Edit1(Button1)) dm(Query1)) lone");
    Tree->Columns()->Items(0)->Filtering()->SetEnabled(true);
    // Each text is listed once although Button1 occurs twice, and the order ignores case: "app"
    // comes before "Button1", and "dm" before "Edit1".
    EXPECT_EQ(Tree->FilterValues(0), (std::vector<std::string>{"app", "Button1", "dm", "Edit1", "form1", "lone", "Query1"}));
    // Without the third argument the match ignores case, so "button1" finds Button1. Edit1 does
    // not match itself but stays as the parent of the second Button1.
    Tree->AddFilter(0, "button1");
    Tree->ApplyFilter();
    EXPECT_TRUE(Tree->IsFiltered());
    // IsNodeVisible also needs every ancestor to be open, so the tree is expanded to make the
    // filter the only reason for a node to be hidden.
    Tree->ExpandAll();
    for (const char* shown : {"app", "form1", "Button1", "Edit1"}) EXPECT_TRUE(Tree->IsNodeVisible(Nodes[shown])) << shown;
    for (const char* hidden : {"dm", "Query1", "lone"}) EXPECT_FALSE(Tree->IsNodeVisible(Nodes[hidden])) << hidden;
    // rowCount without a parent counts the top level only: app remains and lone is filtered out.
    EXPECT_EQ(View()->model()->rowCount(), 1);
    // Patterns, case and conditions on several columns.
    Tree->AddFilter(0, "*1");
    // A node must meet the conditions of both columns. Query1 ends in 1 and its second text QUERY1
    // starts with Q, so it passes; Edit1 meets the first condition, but EDIT1 fails the second.
    Tree->AddFilter(1, "Q*", true);
    Tree->ApplyFilter();
    EXPECT_TRUE(Tree->IsNodeVisible(Nodes["Query1"]));
    EXPECT_FALSE(Tree->IsNodeVisible(Nodes["Edit1"]));
    // Column 1 holds upper-case text, so a case-sensitive "q*" matches nothing and no top-level
    // row is left.
    Tree->AddFilter(1, "q*", true);
    Tree->ApplyFilter();
    EXPECT_EQ(View()->model()->rowCount(), 0);
    Tree->RemoveFilters();
    EXPECT_FALSE(Tree->IsFiltered());
    EXPECT_TRUE(Tree->IsNodeVisible(Nodes["lone"]));
    // Filtering only hides nodes: all eight, both Button1 nodes included, are still in the tree.
    EXPECT_EQ(Tree->TotalNodeCount(), 8);

    // Picking a value raises OnFilterSelect once the filter applies (the navigation tree then
    // expands everything).
    Tree->CollapseAll();
    bool filteredInHandler = false;
    // The flag records what the handler itself sees, which proves that the filter is in force
    // before the event is raised. ExpandAll in the handler is what makes Query1 visible again
    // after the CollapseAll above.
    Tree->OnFilterSelect.Bind([&](TObject*, int AColumn, const std::string& AValue) {
        filteredInHandler = Tree->IsFiltered() && AColumn == 0 && AValue == "Query1";
        Tree->ExpandAll();
    });
    Tree->SelectFilterValue(0, "Query1");
    EXPECT_TRUE(filteredInHandler);
    EXPECT_TRUE(Tree->IsNodeVisible(Nodes["Query1"]));
    EXPECT_FALSE(Tree->IsNodeVisible(Nodes["Button1"]));
}

TEST_F(TreeFixture, FilterDropDownOffersTheColumnValues) {
    Build("app(form1(Button1 Edit1) dm(Query1))");
    TTMSFNCTreeViewColumn* column = Tree->Columns()->Items(0);
    column->Filtering()->SetEnabled(true);
    column->Filtering()->SetDropDownWidth(220);
    std::vector<std::string> picks;
    Tree->OnFilterSelect.Bind([&](TObject*, int, const std::string& AValue) { picks.push_back(AValue); });

    // The header's filter button opens the drop-down, as wide as the column asks.
    QHeaderView* header = View()->header();
    // Eleven pixels in from the right edge of the first section, halfway down the header, lies
    // within the filter button.
    const QPoint button(header->sectionSize(0) - 11, header->height() / 2);
    ClickAt(header->viewport(), button);
    auto* popup = qobject_cast<QFrame*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->width(), 220);
    auto* list = popup->findChild<QListWidget*>();
    auto* search = popup->findChild<QLineEdit*>();
    ASSERT_TRUE(list && search);
    // Six distinct names plus the "(All)" entry, which takes row 0.
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->item(0)->text().toStdString(), "(All)");
    EXPECT_EQ(list->item(1)->text().toStdString(), "app");
    // Typing narrows the list; Enter filters by "contains".
    search->setText("t");
    int shown = 0;
    // Narrowing hides rows and does not remove them, so the count of the list stays the same and
    // the visible ones are counted. The loop starts at 1 to leave out "(All)".
    for (int i = 1; i < list->count(); ++i) shown += list->item(i)->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 2);  // Button1, Edit1
    // Raises the line edit's signal directly in place of a real Enter key; processEvents then lets
    // anything queued run before picks is read.
    QMetaObject::invokeMethod(search, "returnPressed");
    QApplication::processEvents();
    EXPECT_EQ(picks, std::vector<std::string>{"*t*"});
    Tree->ExpandAll();
    EXPECT_TRUE(Tree->IsNodeVisible(Nodes["Edit1"]));
    EXPECT_FALSE(Tree->IsNodeVisible(Nodes["Query1"]));

    // A value from the list, then "(All)".
    Tree->ShowFilterDropDown(0);
    // The popup and its list are looked up afresh after each opening, not reused from the one
    // before.
    popup = qobject_cast<QFrame*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    list = popup->findChild<QListWidget*>();
    emit list->itemClicked(list->findItems("Query1", Qt::MatchExactly).front());
    EXPECT_EQ(picks.back(), "Query1");
    EXPECT_FALSE(Tree->IsNodeVisible(Nodes["Edit1"]));
    Tree->ShowFilterDropDown(0);
    list = qobject_cast<QFrame*>(QApplication::activePopupWidget())->findChild<QListWidget*>();
    emit list->itemClicked(list->item(0));
    // "(All)" reports an empty value to the handler and takes the filter off.
    EXPECT_EQ(picks.back(), "");
    EXPECT_FALSE(Tree->IsFiltered());
    // The fixture creates two columns, so index 5 is out of range.
    EXPECT_THROW(Tree->ShowFilterDropDown(5), EListError);
}

TEST_F(TreeFixture, CheckBoxesPerColumnRaiseAfterCheckWithTheColumn) {
    Build("save(appearance) load");
    Nodes["save"]->Expand();
    // The boxes sit in different columns on purpose, so the column number passed to the events can
    // be told apart.
    Nodes["save"]->SetCheckType(1, tvntCheckBox);
    Nodes["appearance"]->SetCheckType(0, tvntCheckBox);
    TEventLog log;
    log.Bind(Tree);
    // The handler clears the check at once, as a one-shot action does; that raises nothing.
    Tree->OnAfterCheckNode.Bind([&](TObject*, TTMSFNCTreeViewNode* N, int C) {
        log.Lines.push_back("check " + N->Text(0) + " " + std::to_string(C));
        // Only column 1 is cleared, so the box in column 0 keeps its state for the check and
        // uncheck clicks further down. SetChecked raises no event, which is why no "uncheck save
        // 1" follows.
        if (C == 1) N->SetChecked(1, false);
    });
    // RowPoint leads to column 0, so the index is moved to its sibling in column 1 to get the cell
    // that holds the box. The click then goes 10 pixels inside that cell's left edge.
    const QModelIndex saveValue = View()->indexAt(RowPoint(Nodes["save"])).siblingAtColumn(1);
    const QRect cell = View()->visualRect(saveValue);
    ClickAt(Viewport(), QPoint(cell.left() + 10, cell.center().y()));
    EXPECT_EQ(log.Take(), "check save 1");
    EXPECT_FALSE(Nodes["save"]->Checked(1));
    // Column 0's box of the child: checked, then unchecked.
    const QRect first = View()->visualRect(View()->indexAt(RowPoint(Nodes["appearance"])));
    ClickAt(Viewport(), QPoint(first.left() + 10, first.center().y()));
    EXPECT_TRUE(Nodes["appearance"]->Checked(0));
    ClickAt(Viewport(), QPoint(first.left() + 10, first.center().y()));
    EXPECT_FALSE(Nodes["appearance"]->Checked(0));
    EXPECT_EQ(log.Take(), "check appearance 0; uncheck appearance 0");
    // Setting Checked in code raises nothing; CheckNode does.
    Nodes["load"]->SetChecked(1, true);
    EXPECT_EQ(log.Take(), "");
    // Unlike SetChecked, UnCheckNode raises the event. Neither call needs a check box to be shown,
    // as load has no check type in column 1.
    Tree->UnCheckNode(Nodes["load"], 1);
    EXPECT_EQ(log.Take(), "uncheck load 1");
    // Radio buttons: one per column among siblings.
    Nodes["save"]->SetCheckType(0, tvntRadioButton);
    // save and load are both top-level nodes and therefore siblings, so checking load in column 0
    // has to uncheck save.
    Nodes["load"]->SetCheckType(0, tvntRadioButton);
    Tree->CheckNode(Nodes["save"], 0);
    Tree->CheckNode(Nodes["load"], 0);
    EXPECT_FALSE(Nodes["save"]->Checked(0));
    EXPECT_TRUE(Nodes["load"]->Checked(0));
}

TEST_F(TreeFixture, ClipboardModeTextOnlyCopiesTheSelectedRows) {
    std::string clip;
    // Replaces the clipboard with a getter and a setter on a local string, so the test neither
    // reads nor changes the system clipboard. The previous backend is kept to be put back at the
    // end.
    const TClipboardBackend old = Clipboard()->SetBackend({[&] { return clip; }, [&](const std::string& S) { clip = S; }});
    Build("Property(<B>Name</B> Tag)");
    Nodes["Property"]->Expand();
    // An extended row spans the columns with its first text, so its second text PROPERTY is left
    // out of the copy.
    Nodes["Property"]->SetExtended(true);
    Tree->SelectNode(Nodes["<B>Name</B>"]);
    EXPECT_FALSE(Tree->CopyToClipboard());  // tcmNone
    EXPECT_EQ(clip, "");
    Tree->Interaction()->SetClipboardMode(tcmTextOnly);
    Tree->Interaction()->SetMultiSelect(true);
    Tree->SelectNodes({Nodes["Property"], Nodes["<B>Name</B>"]});
    View()->setFocus();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(View(), &copy);
    // Rows are separated by CR LF and columns by a tab, and the <B> tags are stripped.
    EXPECT_EQ(clip, "Property\r\nName\tNAME");  // plain texts
    // The installed lambdas refer to the local clip, so they must be gone before it is destroyed.
    Clipboard()->SetBackend(old);
}

TEST_F(TreeFixture, PopupMenuOpensOverANode) {
    Build("a b");
    auto* menu = new TPopupMenu(Form);
    auto* item = new TMenuItem(menu);
    item->SetCaption("ShowPath");
    menu->Items()->Add(item);
    TTMSFNCTreeViewNode* entered = nullptr;
    Tree->OnNodeMouseEnter.Bind([&](TObject*, TTMSFNCTreeViewNode* N) { entered = N; });
    Tree->SetPopupMenu(menu);
    // The pointer is moved first so that the enter event has already named the node when the menu
    // opens; a menu handler can then rely on it.
    SendMouse(Viewport(), QEvent::MouseMove, RowPoint(Nodes["b"]));
    const QPoint p = RowPoint(Nodes["b"]);
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, Viewport()->mapToGlobal(p));
    QApplication::sendEvent(Viewport(), &e);
    EXPECT_EQ(entered, Nodes["b"]);
    EXPECT_TRUE(menu->Showing());
    EXPECT_EQ(menu->ShownCaptions(), std::vector<std::string>{"ShowPath"});
    EXPECT_EQ(menu->PopupComponent(), Tree);
}

TEST_F(TreeFixture, NodesDrawTheirMarkup) {
    // The pixel checks below depend on this width: offsets under 230 from the row's left edge lie
    // in the first column, and those from 235 on in the second.
    Tree->Columns()->Items(0)->SetWidth(230);
    Tree->Columns()->Items(0)->Filtering()->SetEnabled(true);
    Tree->NodesAppearance()->SetSelectionArea(tsaFromText);
    Tree->Font()->SetHeight(-15);
    Tree->BeginUpdate();
    // Add is called directly because Build would split this text at its blanks.
    TTMSFNCTreeViewNode* group = Add(nullptr, "Component Data - a group row spanning both columns");
    group->SetExtended(true);
    group->SetExpanded(true);
    TTMSFNCTreeViewNode* red = Add(group, "x");
    red->SetText(0, "<FONT color=\"#FF0000\"><B>TButton</B></FONT> unnamed");
    red->SetText(1, "plain value");
    TTMSFNCTreeViewNode* table = Add(group, "t");
    table->SetText(0, "<FONT  size=\"14\" color=\"#003399\">Orders</FONT>   <B>3</B>");
    TTMSFNCTreeViewNode* checked = Add(group, "Appearance Only");
    checked->SetCheckType(0, tvntCheckBox);
    checked->SetChecked(0, true);
    Tree->EndUpdate();
    Tree->SelectNode(table);
    const QImage image = GrabControl(Tree);
    SaveControlShot(Tree, "fnc-tree-markup.png");

    // ToViewport subtracts the viewport's origin and the translation adds it back, which leaves
    // the node's rectangle in control coordinates, those of the grabbed image.
    const QRect redRow = ToViewport(Tree->NodeRect(red)).translated(Viewport()->geometry().topLeft());
    EXPECT_GT(CountPixels(image, QRect(redRow.left(), redRow.top(), 230, redRow.height()), IsStrongRed), 30);
    EXPECT_EQ(CountPixels(image, QRect(redRow.left() + 235, redRow.top(), 200, redRow.height()), IsStrongRed), 0);
    // The filter button of the first column's header.
    const QHeaderView* header = View()->header();
    // The sampled square is 14 pixels wide and begins 18 from the section's right edge: with a
    // width of 230 it covers x from 212 up to 226.
    const QPoint headerAt = header->mapTo(Tree->Widget(), QPoint(header->sectionSize(0) - 18, 4));
    EXPECT_GT(CountPixels(image, QRect(headerAt, QSize(14, 14)), [](QRgb P) { return qGray(P) < 170; }), 12);
    // The group row's text runs on into the second column.
    const QRect groupRow = ToViewport(Tree->NodeRect(group)).translated(Viewport()->geometry().topLeft());
    EXPECT_GT(CountPixels(image, QRect(groupRow.left() + 240, groupRow.top(), 200, groupRow.height()), IsDark), 20);
    // A larger FONT size makes its row taller.
    EXPECT_GT(Tree->NodeRect(table).Height(), Tree->NodeRect(red).Height());
    // From-text selection: the indentation left of the text is not highlighted.
    const QRect tableRow = ToViewport(Tree->NodeRect(table)).translated(Viewport()->geometry().topLeft());
    // Compares the exact colour, so blended pixels at the edges of letters do not count as
    // highlight.
    auto isSelection = [](QRgb P) { return qRed(P) == 0xCC && qGreen(P) == 0xE4 && qBlue(P) == 0xF7; };
    EXPECT_EQ(CountPixels(image, QRect(tableRow.left(), tableRow.top(), 15, tableRow.height()), isSelection), 0);
    EXPECT_GT(CountPixels(image, QRect(tableRow.left() + 300, tableRow.top(), 100, tableRow.height()), isSelection), 100);
}
