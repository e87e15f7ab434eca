// Platform-private: the Qt side of TTMSFNCTreeView. Only platform .cpp files include this header.
//
// The nodes stay in the tree's collections; a QAbstractItemModel presents them to a QTreeView
// without copying (each index points at its node), a delegate paints the mark-up, the check boxes
// and group rows, and the header carries the filter buttons. No node owns a QObject.
#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QFrame>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

#include "fnc/TMSFNCTreeView.h"

class QLineEdit;
class QListWidget;

class TTMSFNCTreeViewModel : public QAbstractItemModel {
public:
    explicit TTMSFNCTreeViewModel(TTMSFNCTreeView* ATree) : FTree(ATree) {}
    QModelIndex index(int ARow, int AColumn, const QModelIndex& AParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& AIndex) const override;
    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

    QModelIndex IndexOf(const TTMSFNCTreeViewNode* ANode, int AColumn = 0) const;
    static TTMSFNCTreeViewNode* NodeOf(const QModelIndex& AIndex) {
        return static_cast<TTMSFNCTreeViewNode*>(AIndex.internalPointer());
    }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginInsert(const QModelIndex& AParent, int ARow) { beginInsertRows(AParent, ARow, ARow); }
    void EndInsert() { endInsertRows(); }
    void RowChanged(const QModelIndex& AFirst, const QModelIndex& ALast) { emit dataChanged(AFirst, ALast); }
    void HeaderChanged(int AColumns) {
        if (AColumns > 0) emit headerDataChanged(Qt::Horizontal, 0, AColumns - 1);
    }

private:
    TTMSFNCTreeView* FTree;
};

class TTMSFNCTreeViewDelegate : public QAbstractItemDelegate {
public:
    explicit TTMSFNCTreeViewDelegate(TTMSFNCTreeView* ATree, QObject* AParent) : QAbstractItemDelegate(AParent), FTree(ATree) {}
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    bool editorEvent(QEvent* AEvent, QAbstractItemModel* AModel, const QStyleOptionViewItem& AOption,
                     const QModelIndex& AIndex) override;
    // The check box of a cell, empty when the cell has none.
    QRect CheckRect(const QRect& ACell, const TTMSFNCTreeViewNode* ANode, int AColumn) const;

private:
    int RowHeight(const QFont& AFont) const;
    TTMSFNCTreeView* FTree;
};

class TTMSFNCTreeViewHeader : public QHeaderView {
public:
    TTMSFNCTreeViewHeader(TTMSFNCTreeView* ATree, QWidget* AParent);
    // The filter button of a section, empty when the column has no filter.
    QRect FilterButtonRect(int ALogicalIndex) const;
    // True while the user drags a section border.
    bool UserResizing() const { return FPressed; }

protected:
    void paintSection(QPainter* APainter, const QRect& ARect, int ALogicalIndex) const override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    TTMSFNCTreeView* FTree;
    bool FPressed = false;
};

// The drop-down of a column's filter: a search line above the column's values; "(All)" first.
class TTMSFNCTreeViewFilterPopup : public QFrame {
public:
    TTMSFNCTreeViewFilterPopup(TTMSFNCTreeView* ATree, int AColumn, QWidget* AParent);
    QLineEdit* SearchEdit() const { return FEdit; }
    QListWidget* ValueList() const { return FList; }
    int Column() const { return FColumn; }
    static constexpr const char* AllText = "(All)";

private:
    void Narrow(const QString& AText);
    void Pick(const std::string& AValue);
    TTMSFNCTreeView* FTree;
    int FColumn;
    QLineEdit* FEdit;
    QListWidget* FList;
};

class TTMSFNCTreeViewWidget : public QTreeView {
public:
    TTMSFNCTreeViewWidget();
    void Attach(TTMSFNCTreeView* ATree);
    void Detach();
    TTMSFNCTreeViewModel* Model() const { return FModel; }
    TTMSFNCTreeViewHeader* Header() const { return FHeader; }
    TTMSFNCTreeViewDelegate* Delegate() const { return FDelegate; }
    void ApplyColumns();
    void ApplyOptions();
    TTMSFNCTreeViewFilterPopup* ShowFilterPopup(int AColumn);
    TTMSFNCTreeViewFilterPopup* FilterPopup() const { return FPopup; }
    // Runs the layout that the view postponed (row positions are needed now).
    void LayoutNow() { executeDelayedItemsLayout(); }
    // Keeps view and nodes in step when the view expands or collapses a node.
    void SyncExpanded(const QModelIndex& AIndex, bool AExpanded);

protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    bool viewportEvent(QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    // True when the point lies on the node's cells (not on its expander or check box).
    bool OnNodeCells(const QModelIndex& AIndex, const QPoint& APos) const;
    TTMSFNCTreeView* FTree = nullptr;
    TTMSFNCTreeViewModel* FModel = nullptr;
    TTMSFNCTreeViewHeader* FHeader = nullptr;
    TTMSFNCTreeViewDelegate* FDelegate = nullptr;
    QPointer<TTMSFNCTreeViewFilterPopup> FPopup;
    QPersistentModelIndex FPressIndex;
    bool FApplyingColumns = false;
};
