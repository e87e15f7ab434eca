// Platform-private part of the object inspector: the Qt items of its nodes, the in-place editors
// (a delegate of the tree), the column painting and the group row. Only the inspector's .cpp
// files include this header.
#pragma once

#include <QStyledItemDelegate>

#include "fnc/TMSFNCObjectInspector.h"

class QTreeWidget;
class QTreeWidgetItem;

class TObjectInspectorDelegate : public QStyledItemDelegate {
public:
    explicit TObjectInspectorDelegate(TTMSFNCObjectInspector* AInspector, QObject* AParent);

    // Sets the tree up (delegate, edit triggers, expanding, hovering, column sizing).
    static TObjectInspectorDelegate* Install(TTMSFNCObjectInspector* AInspector, QTreeWidget* ATree);
    static QWidget* CreateGroupRow(TTMSFNCObjectInspector* AInspector);
    // The item of a node (also stored in the node), with its texts.
    static QTreeWidgetItem* CreateNodeItem(TTMSFNCObjectInspector* AInspector, TTMSFNCObjectInspectorNode* ANode);
    static void UpdateChildIndicator(TTMSFNCObjectInspectorNode* ANode);
    static void ApplyHeaderAppearance(QTreeWidget* ATree, int AColumn, const TTMSFNCObjectInspectorColumn* AColumnInfo);

    QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override;
    void setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override;
    void updateEditorGeometry(QWidget* AEditor, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;

    // Whether the value column edits with the editor of each kind (else as text).
    bool UsesKindEditors() const;

private:
    TTMSFNCObjectInspectorNode* NodeAt(const QModelIndex& AIndex) const;
    QStringList Choices(TTMSFNCObjectInspectorNode* ANode) const;
    TTMSFNCObjectInspector* FInspector;
};
