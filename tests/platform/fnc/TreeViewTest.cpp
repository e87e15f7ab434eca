// The tree view's nodes and display: structure, lookups, expanding, selecting, scrolling, sorting.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>

#include "TreeViewFixture.h"

TEST_F(TreeFixture, NodesFormATreeInDisplayOrder) {
    Build("app(form1(btn edit) dm(query)) other");
    EXPECT_EQ(Order(), "app form1 btn edit dm query other");
    EXPECT_EQ(Tree->TotalNodeCount(), 7);
    TTMSFNCTreeViewNode* edit = Nodes["edit"];
    EXPECT_EQ(edit->Parent(), Nodes["form1"]);
    EXPECT_EQ(edit->Level(), 2);
    EXPECT_EQ(edit->Index(), 1);
    EXPECT_EQ(Nodes["app"]->Parent(), nullptr);
    EXPECT_EQ(Nodes["app"]->Level(), 0);
    EXPECT_TRUE(edit->IsDescendantOf(Nodes["app"]));
    EXPECT_EQ(edit->Text(1), "EDIT");
    EXPECT_EQ(edit->Text(5), "");  // a column without a value reads empty
    EXPECT_EQ(edit->TreeView(), Tree);

    // Lookups answer the first node in display order, or nothing.
    Nodes["other"]->SetDBKey("key-edit");
    EXPECT_EQ(Tree->FindNodeByDBKey("key-edit"), edit);
    EXPECT_EQ(Tree->FindNodeByDBKey("KEY-EDIT"), nullptr);
    EXPECT_EQ(Tree->FindNodeByDBKey("missing"), nullptr);
    EXPECT_EQ(Tree->FindNodeByText(1, "Query"), Nodes["query"]);
    EXPECT_EQ(Tree->FindNodeByText(1, "Query", true), nullptr);

    // Removing a node takes its subtree; the siblings are renumbered.
    TWeakRef<TTMSFNCTreeViewNode> btn = Nodes["btn"];
    Tree->RemoveNode(Nodes["form1"]);
    EXPECT_FALSE(btn.Alive());
    EXPECT_EQ(Order(), "app dm query other");
    EXPECT_EQ(Nodes["dm"]->Index(), 0);
    // A refreshed branch goes back as the last child.
    TTMSFNCTreeViewNode* again = Tree->AddNode(Nodes["app"]);
    again->SetText(0, "form1");
    EXPECT_EQ(Order(), "app dm query form1 other");
    EXPECT_EQ(again->Index(), 1);

    TTMSFNCTreeViewNode stranger(nullptr);
    EXPECT_THROW(Tree->AddNode(&stranger), EInvalidOperation);
    Tree->ClearNodes();
    EXPECT_EQ(Tree->GetFirstNode(), nullptr);
    EXPECT_EQ(Tree->TotalNodeCount(), 0);
}

TEST_F(TreeFixture, ColumnsShowInTheHeader) {
    QHeaderView* header = View()->header();
    Tree->ClearColumns();
    EXPECT_TRUE(View()->isHeaderHidden());
    Tree->BeginUpdate();
    TTMSFNCTreeViewColumn* c0 = Tree->Columns()->Add();
    c0->SetCaption("Components to <B>Inspect</B>");
    c0->SetWidth(220);
    TTMSFNCTreeViewColumn* c1 = Tree->Columns()->Add();
    c1->SetText("Component path");
    c1->SetVisible(false);
    Tree->Columns()->Add()->SetText("Third");
    Tree->EndUpdate();
    EXPECT_FALSE(View()->isHeaderHidden());
    ASSERT_EQ(header->count(), 3);
    EXPECT_EQ(View()->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Components to Inspect");
    EXPECT_EQ(header->sectionSize(0), 220);
    EXPECT_TRUE(header->isSectionHidden(1));
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);

    // Column sizing lets the user drag the borders; the width the user gives is kept.
    Tree->Interaction()->SetColumnSizing(true);
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
    // Dragging the border between the first two sections 70 pixels to the left.
    const int border = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    SendMouse(header->viewport(), QEvent::MouseButtonPress, QPoint(border, 5));
    QMouseEvent drag(QEvent::MouseMove, QPointF(border - 70, 5), QPointF(header->viewport()->mapToGlobal(QPoint(border - 70, 5))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &drag);
    SendMouse(header->viewport(), QEvent::MouseButtonRelease, QPoint(border - 70, 5));
    EXPECT_EQ(header->sectionSize(0), 150);
    EXPECT_EQ(c0->Width(), 150);
    // Resizing the view stretches the last section without changing its width.
    Tree->SetWidth(600);
    EXPECT_EQ(Tree->Columns()->Items(2)->Width(), 100);
    c1->SetVisible(true);
    EXPECT_FALSE(header->isSectionHidden(1));
}

TEST_F(TreeFixture, AnUpdateBracketRebuildsTheDisplayOnceAndKeepsItsState) {
    Build("a(a1 a2) b(b1) c");
    Nodes["a"]->Expand();
    Tree->SelectNode(Nodes["a2"]);
    Tree->BeginUpdate();
    Add(Nodes["b"], "b2");
    EXPECT_TRUE(Tree->NodeRect(Nodes["b2"]).IsEmpty());  // not displayed before the bracket closes
    Tree->RemoveNode(Nodes["c"]);
    EXPECT_EQ(Tree->SelectedNode(), Nodes["a2"]);
    Tree->EndUpdate();
    EXPECT_EQ(Tree->SelectedNode(), Nodes["a2"]);
    EXPECT_EQ(Tree->FocusedNode(), Nodes["a2"]);
    EXPECT_TRUE(Tree->IsNodeVisible(Nodes["a2"]));
    EXPECT_FALSE(Tree->NodeRect(Nodes["a2"]).IsEmpty());
    EXPECT_FALSE(Tree->IsNodeVisible(Nodes["b2"]));  // b stayed collapsed
    EXPECT_EQ(View()->model()->rowCount(), 2);

    // Outside a bracket an added node shows at once, and the view keeps what it had.
    TTMSFNCTreeViewNode* a3 = Add(Nodes["a"], "a3");
    EXPECT_FALSE(Tree->NodeRect(a3).IsEmpty());
    EXPECT_EQ(Tree->SelectedNode(), Nodes["a2"]);
    EXPECT_EQ(Tree->NodeAt(Tree->NodeRect(a3).Left + 30, Tree->NodeRect(a3).Top + 2), a3);
    // Removing the selected node clears the selection.
    Tree->RemoveNode(Nodes["a2"]);
    EXPECT_EQ(Tree->SelectedNode(), nullptr);
    EXPECT_EQ(Tree->SelectedNodeCount(), 0);
}

TEST_F(TreeFixture, ExpandingFollowsTheNodesAndTheView) {
    Build("a(b(c(d)))");
    int userExpands = 0;
    Tree->OnAfterExpandNode.Bind([&](TObject*, TTMSFNCTreeViewNode*) { ++userExpands; });
    // One node opens without its descendants.
    Nodes["c"]->Expand();
    Nodes["a"]->Expand();
    EXPECT_TRUE(Tree->IsNodeVisible(Nodes["b"]));
    EXPECT_FALSE(Tree->IsNodeVisible(Nodes["c"]));
    EXPECT_FALSE(Nodes["b"]->Expanded());
    // c was opened while hidden: it shows open once b opens.
    Nodes["b"]->Expand();
    EXPECT_TRUE(Tree->IsNodeVisible(Nodes["d"]));
    EXPECT_TRUE(View()->isExpanded(View()->indexAt(ToViewport(Tree->NodeRect(Nodes["c"])).center()).siblingAtColumn(0)));
    EXPECT_EQ(userExpands, 0);  // in code: no events

    Tree->CollapseAll();
    EXPECT_FALSE(Nodes["a"]->Expanded());
    EXPECT_FALSE(Tree->IsNodeVisible(Nodes["b"]));
    Tree->ExpandAll();
    EXPECT_TRUE(Nodes["c"]->Expanded());
    EXPECT_TRUE(Tree->IsNodeVisible(Nodes["d"]));
    Tree->CollapseNode(Nodes["a"], true);
    EXPECT_FALSE(Nodes["b"]->Expanded());
    Tree->ExpandNode(Nodes["a"], true);
    EXPECT_TRUE(Tree->IsNodeVisible(Nodes["d"]));

    // The user's expanding (the view's) reaches the node and raises the event.
    Tree->CollapseAll();
    View()->expand(View()->model()->index(0, 0));
    EXPECT_TRUE(Nodes["a"]->Expanded());
    EXPECT_EQ(userExpands, 1);
}

TEST_F(TreeFixture, ScrollToNodeCentresANodeOutOfView) {
    Tree->BeginUpdate();
    for (int i = 0; i < 300; ++i) Add(nullptr, "node" + std::to_string(i));
    Tree->EndUpdate();
    const TRect area = Tree->NodesRect();
    TTMSFNCTreeViewNode* far = Nodes["node200"];
    EXPECT_TRUE(Tree->NodeRect(far).IsEmpty() || Tree->NodeRect(far).Top > area.Bottom);
    Tree->ScrollToNode(far, true, tvnspMiddle);
    const TRect r = Tree->NodeRect(far);
    ASSERT_FALSE(r.IsEmpty());
    const int middle = (area.Top + area.Bottom) / 2;
    EXPECT_LE(std::abs((r.Top + r.Bottom) / 2 - middle), r.Height()) << r.Top << " in " << area.Top << ".." << area.Bottom;

    // A node already in view does not move.
    TTMSFNCTreeViewNode* near = Nodes["node195"];
    const TRect before = Tree->NodeRect(near);
    Tree->ScrollToNode(near, true, tvnspMiddle);
    EXPECT_EQ(Tree->NodeRect(near).Top, before.Top);
    Tree->ScrollToNode(near, false, tvnspTop);
    EXPECT_EQ(Tree->NodeRect(near).Top, area.Top);

    // Asked for while the bracket rebuilds the display, the scroll happens when it closes.
    Tree->BeginUpdate();
    Tree->RemoveNode(Nodes["node0"]);
    Tree->ScrollToNode(Nodes["node20"], true, tvnspMiddle);
    Tree->EndUpdate();
    const TRect back = Tree->NodeRect(Nodes["node20"]);
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_LE(std::abs((back.Top + back.Bottom) / 2 - middle), back.Height());
}

TEST_F(TreeFixture, SelectingInCodeRaisesNoEvents) {
    Build("a b c");
    int clicks = 0, selects = 0;
    Tree->OnNodeClick.Bind([&](TObject*, TTMSFNCTreeViewNode*) { ++clicks; });
    Tree->OnAfterSelectNode.Bind([&](TObject*, TTMSFNCTreeViewNode*) { ++selects; });
    Tree->SelectNode(Nodes["b"]);
    EXPECT_EQ(Tree->SelectedNode(), Nodes["b"]);
    EXPECT_EQ(Tree->FocusedNode(), Nodes["b"]);
    Tree->SetFocusedNode(Nodes["c"]);
    EXPECT_EQ(Tree->FocusedNode(), Nodes["c"]);
    Tree->UnSelectAllNodes();
    EXPECT_EQ(Tree->SelectedNode(), nullptr);
    EXPECT_EQ(clicks + selects, 0);
    // Driving the control as a click does raise them.
    Tree->ClickNode(Nodes["a"]);
    EXPECT_EQ(Tree->SelectedNode(), Nodes["a"]);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(selects, 1);
    Tree->ClickNode(Nodes["a"]);  // already selected: a click, no new selection
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(selects, 1);
}

TEST_F(TreeFixture, SortOrdersEveryLevelByPlainTextIgnoringCase) {
    Build("b(z Y x) <B>c</B> A(b a)");
    Nodes["<B>c</B>"]->SetText(0, "<FONT color=\"#800000\">C</FONT>");
    Tree->Sort(0, true, false, nsmAscending);
    EXPECT_EQ(Order(), "A a b b x Y z <FONT color=\"#800000\">C</FONT>");
    Tree->Sort(0, false, false, nsmDescending);
    EXPECT_EQ(Order(), "<FONT color=\"#800000\">C</FONT> b x Y z A a b");
    // Equal keys keep their order; the case-sensitive sort puts capitals first.
    Tree->Sort(0, true, true, nsmAscending);
    EXPECT_EQ(Order(), "A a b <FONT color=\"#800000\">C</FONT> b Y x z");
}

TEST_F(TreeFixture, SortNodeOrdersOneBranchAndLeavesTheRestInPlace) {
    Build("z(c(f e) b a) y(k j)");
    Tree->SortNode(Nodes["z"], 0, true, false, nsmAscending);
    EXPECT_EQ(Order(), "z a b c e f y k j");  // z keeps its place before y; y's children untouched
    Tree->SortNode(Nodes["z"], 0, false, false, nsmDescending);
    EXPECT_EQ(Order(), "z c e f b a y k j");  // only z's own children
    Tree->SortNode(Nodes["a"]);  // no children: nothing to do
    EXPECT_EQ(Order(), "z c e f b a y k j");
}
