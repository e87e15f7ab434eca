// A tree view on a shown form, and a compact way to fill it: "a(b c(d))" gives a with children b
// and c, and d under c; each node's column-1 text is its name in upper case.
#pragma once

#include <QAbstractItemView>
#include <QTreeView>
#include <map>
#include <string>

#include "FncTestSupport.h"
#include "fnc/TMSFNCTreeView.h"

class TreeFixture : public FncFormFixture {
protected:
    void SetUp() override {
        FncFormFixture::SetUp();
        Tree = Make<TTMSFNCTreeView>(10, 10, 480, 360);
        Tree->Columns()->Add()->SetText("Name");
        Tree->Columns()->Add()->SetText("Upper");
        Form->Show();
    }

    QTreeView* View() const { return qobject_cast<QTreeView*>(Tree->Widget()); }
    QWidget* Viewport() const { return View()->viewport(); }
    // A point of the node's row in viewport coordinates, ADx pixels right of the text start.
    QPoint RowPoint(const TTMSFNCTreeViewNode* ANode, int ADx = 20) const {
        const QModelIndex index = View()->indexAt(ToViewport(Tree->NodeRect(ANode)).center());
        const QRect cell = View()->visualRect(index.siblingAtColumn(0));
        return {cell.left() + ADx, cell.center().y()};
    }
    QRect ToViewport(const TRect& ARect) const {
        return QRect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()).translated(-Viewport()->geometry().topLeft());
    }

    TTMSFNCTreeViewNode* Add(TTMSFNCTreeViewNode* AParent, const std::string& AName) {
        TTMSFNCTreeViewNode* n = Tree->AddNode(AParent);
        n->SetText(0, AName);
        std::string upper;
        for (char c : AName) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        n->SetText(1, upper);
        n->SetDBKey("key-" + AName);
        Nodes[AName] = n;
        return n;
    }

    // "a(b c(d)) e": names separated by blanks, children in parentheses.
    void Build(const std::string& ASpec) {
        Tree->BeginUpdate();
        size_t i = 0;
        Parse(ASpec, i, nullptr);
        Tree->EndUpdate();
    }

    std::string Order() const {
        std::string out;
        for (TTMSFNCTreeViewNode* n = Tree->GetFirstNode(); n; n = Tree->GetNextNode(n)) out += (out.empty() ? "" : " ") + n->Text(0);
        return out;
    }

    TTMSFNCTreeView* Tree = nullptr;
    std::map<std::string, TTMSFNCTreeViewNode*> Nodes;

private:
    void Parse(const std::string& ASpec, size_t& i, TTMSFNCTreeViewNode* AParent) {
        TTMSFNCTreeViewNode* last = nullptr;
        while (i < ASpec.size()) {
            const char c = ASpec[i];
            if (c == ' ') {
                ++i;
            } else if (c == '(') {
                ++i;
                Parse(ASpec, i, last);
            } else if (c == ')') {
                ++i;
                return;
            } else {
                const size_t end = ASpec.find_first_of(" ()", i);
                last = Add(AParent, ASpec.substr(i, end == std::string::npos ? std::string::npos : end - i));
                i = end == std::string::npos ? ASpec.size() : end;
            }
        }
    }
};
