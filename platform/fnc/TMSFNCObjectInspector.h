// The pack's object inspector: the published properties (or, in events mode, the events) of any
// object, read from the type information and edited in place with the editor that fits the kind:
// text, numbers, an enumeration drop-down, sets as expandable Booleans, colours, Booleans,
// component references and event handlers as drop-downs; object-valued properties expand into
// their own properties, and their "..." button opens an editor window on the object.
//
// An edit passes through OnBeforeUpdateNode (which may refuse it or change the text),
// OnWritePropertyValue (the value text about to be written; enumerations as their ordinal, which
// may refuse the write) and, once written, OnPropertyValueChanged. A setter that raises leaves the
// object as it was and goes to OnPropertyWriteError, or to the application's handler when that is
// not set; it never reaches the toolkit.
//
// Nodes stay valid until the inspected object changes or the inspector is freed; RebuildList keeps
// the nodes of properties that are still there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fnc/TMSFNCCustomControl.h"
#include "fnc/TMSFNCGraphicsTypes.h"
#include "vcl/Graphics.h"

class QTreeWidget;
class QTreeWidgetItem;
class TTMSFNCObjectInspector;
class TObjectInspectorDelegate;
class TForm;

KIVO_ENUM(TTMSFNCObjectInspectorMode, oimProperties, oimEvents)

enum class TTMSFNCObjectInspectorNodeKind { Property, SetMember, CollectionItem };

// One row of the inspector: a property of an object, a member of a set, or an item of a collection.
class TTMSFNCObjectInspectorNode : public TObject {
    KIVO_CLASS(TTMSFNCObjectInspectorNode, TObject)
public:
    TTMSFNCObjectInspectorNode(TTMSFNCObjectInspector* AInspector, TTMSFNCObjectInspectorNode* AParent,
                               TTMSFNCObjectInspectorNodeKind AKind, TObject* AObject, PPropInfo AProp, int AIndex);
    ~TTMSFNCObjectInspectorNode() override;

    TTMSFNCObjectInspectorNodeKind NodeKind() const { return FKind; }
    // Column 0 is the name, column 1 the value, as shown.
    std::string Text(int AColumn) const;
    TTMSFNCObjectInspectorNode* Parent() const { return FParent; }
    int Level() const { return FParent ? FParent->Level() + 1 : 0; }
    // The children built so far (they are built when the node is first expanded).
    int Count() const { return static_cast<int>(FChildren.size()); }
    TTMSFNCObjectInspectorNode* Nodes(int AIndex) const;
    // Whether the node can be expanded (an object with properties, a set, a collection).
    bool HasChildren() const;
    bool Expanded() const;
    void Expand();
    void Collapse();

    // The object that owns the property (the collection for an item), its property, its name.
    TObject* Object() const { return FObject; }
    PPropInfo PropertyInfo() const { return FProp; }
    std::string PropertyName() const;
    TTypeKind Kind() const;
    // The member's ordinal (set members) or the item's index (collection items); -1 otherwise.
    int Index() const { return FIndex; }
    // The object the property holds (class-typed properties, collection items); nullptr otherwise.
    TObject* ValueObject() const;
    bool ReadOnly() const;
    // Names from the inspected object down to this node, joined by ".".
    std::string Path() const;

private:
    friend class TTMSFNCObjectInspector;
    friend class TObjectInspectorDelegate;
    TTMSFNCObjectInspector* FInspector;
    TTMSFNCObjectInspectorNode* FParent;
    TTMSFNCObjectInspectorNodeKind FKind;
    TObject* FObject;
    PPropInfo FProp;
    int FIndex;
    QTreeWidgetItem* FItem = nullptr;
    std::vector<TTMSFNCObjectInspectorNode*> FChildren;  // owned by the inspector
    bool FPopulated = false;
    TObject* FPopulatedFor = nullptr;  // the value the children were built for
};

class TTMSFNCObjectInspectorColumn : public TCollectionItem {
    KIVO_CLASS(TTMSFNCObjectInspectorColumn, TCollectionItem)
public:
    explicit TTMSFNCObjectInspectorColumn(TCollection* ACollection = nullptr);
    ~TTMSFNCObjectInspectorColumn() override;
    void Assign(TPersistent* ASource) override;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& AValue);
    // The caption of the column's header.
    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    int Width() const { return FWidth; }
    void SetWidth(int AValue);
    // The value column edits with the inspector's own editor for each kind; without it, as text.
    bool CustomEditor() const { return FCustomEditor; }
    void SetCustomEditor(bool AValue);
    // While set, the inspector's own look is used and the column's fills, strokes and fonts wait.
    bool UseDefaultAppearance() const { return FUseDefaultAppearance; }
    void SetUseDefaultAppearance(bool AValue);
    TTMSFNCGraphicsFill* Fill() const { return FFill.get(); }
    void SetFill(TTMSFNCGraphicsFill* AValue) { FFill->Assign(AValue); }
    TTMSFNCGraphicsStroke* Stroke() const { return FStroke.get(); }
    void SetStroke(TTMSFNCGraphicsStroke* AValue) { FStroke->Assign(AValue); }
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* AValue) { FFont->Assign(AValue); }
    // The header (top) and footer (bottom) of the column.
    TTMSFNCGraphicsFill* TopFill() const { return FTopFill.get(); }
    void SetTopFill(TTMSFNCGraphicsFill* AValue) { FTopFill->Assign(AValue); }
    TTMSFNCGraphicsStroke* TopStroke() const { return FTopStroke.get(); }
    void SetTopStroke(TTMSFNCGraphicsStroke* AValue) { FTopStroke->Assign(AValue); }
    TFont* TopFont() const { return FTopFont.get(); }
    void SetTopFont(TFont* AValue) { FTopFont->Assign(AValue); }
    TTMSFNCGraphicsFill* BottomFill() const { return FBottomFill.get(); }
    void SetBottomFill(TTMSFNCGraphicsFill* AValue) { FBottomFill->Assign(AValue); }
    TTMSFNCGraphicsStroke* BottomStroke() const { return FBottomStroke.get(); }
    void SetBottomStroke(TTMSFNCGraphicsStroke* AValue) { FBottomStroke->Assign(AValue); }
    TFont* BottomFont() const { return FBottomFont.get(); }
    void SetBottomFont(TFont* AValue) { FBottomFont->Assign(AValue); }
    std::string GetDisplayName() const override { return FName.empty() ? FText : FName; }

private:
    void Notify() { Changed(false); }
    std::string FName;
    std::string FText;
    int FWidth = 100;
    bool FCustomEditor = false;
    bool FUseDefaultAppearance = true;
    std::unique_ptr<TTMSFNCGraphicsFill> FFill, FTopFill, FBottomFill;
    std::unique_ptr<TTMSFNCGraphicsStroke> FStroke, FTopStroke, FBottomStroke;
    std::unique_ptr<TFont> FFont, FTopFont, FBottomFont;
};

class TTMSFNCObjectInspectorColumns : public TOwnedCollection<TTMSFNCObjectInspectorColumn> {
    KIVO_CLASS(TTMSFNCObjectInspectorColumns, TCollection)
public:
    explicit TTMSFNCObjectInspectorColumns(TTMSFNCObjectInspector* AInspector = nullptr);

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TTMSFNCObjectInspector* FInspector;
};

// A caption over a range of columns, shown in a row above the column headers.
class TTMSFNCObjectInspectorGroup : public TCollectionItem {
    KIVO_CLASS(TTMSFNCObjectInspectorGroup, TCollectionItem)
public:
    explicit TTMSFNCObjectInspectorGroup(TCollection* ACollection = nullptr) : TCollectionItem(ACollection) {}
    void Assign(TPersistent* ASource) override;
    const std::string& Text() const { return FText; }
    void SetText(const std::string& AValue);
    int StartColumn() const { return FStartColumn; }
    void SetStartColumn(int AValue);
    int EndColumn() const { return FEndColumn; }
    void SetEndColumn(int AValue);

private:
    std::string FText;
    int FStartColumn = 0;
    int FEndColumn = 0;
};

class TTMSFNCObjectInspectorGroups : public TOwnedCollection<TTMSFNCObjectInspectorGroup> {
    KIVO_CLASS(TTMSFNCObjectInspectorGroups, TCollection)
public:
    explicit TTMSFNCObjectInspectorGroups(TTMSFNCObjectInspector* AInspector = nullptr);

protected:
    void Update(TCollectionItem* AItem) override;

private:
    TTMSFNCObjectInspector* FInspector;
};

KIVO_EVENT_TYPE(TTMSFNCObjectInspectorReadPropertyEvent, TObject*, TObject*, PPropInfo, const std::string&, TTypeKind, bool&);
KIVO_EVENT_TYPE(TTMSFNCObjectInspectorReadPropertyValueEvent, TObject*, TObject*, PPropInfo, const std::string&, TTypeKind,
                std::string&, bool&);
KIVO_EVENT_TYPE(TTMSFNCObjectInspectorBeforeUpdateNodeEvent, TObject*, TTMSFNCObjectInspectorNode*, int, std::string&, bool&);
KIVO_EVENT_TYPE(TTMSFNCObjectInspectorWritePropertyValueEvent, TObject*, TObject*, PPropInfo, const std::string&, TTypeKind,
                std::string&, bool&);
KIVO_EVENT_TYPE(TTMSFNCObjectInspectorPropertyValueChangedEvent, TObject*, TObject*, PPropInfo, const std::string&, TTypeKind,
                const std::string&);
KIVO_EVENT_TYPE(TTMSFNCObjectInspectorBeforeOpenObjectEditorEvent, TObject*, TObject*, PPropInfo, const std::string&, bool&);
KIVO_EVENT_TYPE(TTMSFNCObjectInspectorNodeEvent, TObject*, TTMSFNCObjectInspectorNode*);
KIVO_EVENT_TYPE(TTMSFNCObjectInspectorWriteErrorEvent, TObject*, TObject*, PPropInfo, const std::string&, const std::string&,
                const Exception&);

class TTMSFNCObjectInspector : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCObjectInspector, TTMSFNCCustomControl)
public:
    explicit TTMSFNCObjectInspector(TComponent* AOwner);
    ~TTMSFNCObjectInspector() override;

    // The inspected object; a component that is freed leaves the inspector empty.
    TObject* Object() const { return FObject; }
    void SetObject(TObject* AValue);
    TTMSFNCObjectInspectorMode Mode() const { return FMode; }
    void SetMode(TTMSFNCObjectInspectorMode AValue);
    TTMSFNCObjectInspectorColumns* Columns() const { return FColumns.get(); }
    void SetColumns(TTMSFNCObjectInspectorColumns* AValue) { FColumns->Assign(AValue); }
    TTMSFNCObjectInspectorGroups* Groups() const { return FGroups.get(); }
    void SetGroups(TTMSFNCObjectInspectorGroups* AValue) { FGroups->Assign(AValue); }
    // The user may drag the column borders.
    bool ColumnSizing() const { return FColumnSizing; }
    void SetColumnSizing(bool AValue);

    // Reads the object's properties again (after changes made elsewhere).
    void RebuildList();
    // Removes every node (the object stays; RebuildList brings them back).
    void ClearNodes();
    int NodeCount() const { return static_cast<int>(FRoots.size()); }
    TTMSFNCObjectInspectorNode* Nodes(int AIndex) const;
    // The node of a property by path ("Font.Size", "Anchors.akLeft"), building children on the way.
    TTMSFNCObjectInspectorNode* FindNode(const std::string& APath);
    TTMSFNCObjectInspectorNode* SelectedNode() const;
    // The node under a point of the control (nullptr when none).
    TTMSFNCObjectInspectorNode* NodeAt(int X, int Y) const;

    // Edits the value of ANode as the in-place editor does when the user confirms AText; answers
    // whether the value was written. A read-only value is reported as a write error.
    bool UpdateNodeValue(TTMSFNCObjectInspectorNode* ANode, const std::string& AText);
    // Opens the in-place editor of ANode's value (false when the value cannot be edited).
    bool EditNode(TTMSFNCObjectInspectorNode* ANode);
    // The "..." button of an object-valued property: asks OnBeforeOpenObjectEditor, then shows a
    // window with an inspector on the object. Answers whether it opened.
    bool OpenObjectEditor(TTMSFNCObjectInspectorNode* ANode);
    // The window of the last object editor (nullptr before the first).
    TForm* ObjectEditorForm() const { return FObjectEditor; }

    TTMSFNCObjectInspectorReadPropertyEvent OnReadProperty;
    TTMSFNCObjectInspectorReadPropertyValueEvent OnReadPropertyValue;
    TTMSFNCObjectInspectorBeforeUpdateNodeEvent OnBeforeUpdateNode;
    TTMSFNCObjectInspectorWritePropertyValueEvent OnWritePropertyValue;
    TTMSFNCObjectInspectorPropertyValueChangedEvent OnPropertyValueChanged;
    TTMSFNCObjectInspectorBeforeOpenObjectEditorEvent OnBeforeOpenObjectEditor;
    TTMSFNCObjectInspectorNodeEvent OnNodeMouseEnter;
    TTMSFNCObjectInspectorWriteErrorEvent OnPropertyWriteError;

    void Notification(TComponent* AComponent, TOperation AOperation) override;
    bool IsAppearanceProperty(std::string_view APropName) const override;
    void Loaded() override;

    // Called by the columns and groups.
    void ColumnsChanged();
    void GroupsChanged();
    // Platform: the tree that shows the nodes.
    QTreeWidget* Tree() const { return FTree; }
    TTMSFNCObjectInspectorNode* NodeOfItem(const QTreeWidgetItem* AItem) const;

protected:
    // The name and type kind of a property as the inspector reads them.
    std::string GetPropInfoName(PPropInfo APropInfo) const;
    TTypeKind GetPropInfoType(PPropInfo APropInfo) const;
    void BoundsChanged(bool ASized) override;

private:
    friend class TTMSFNCObjectInspectorNode;
    friend class TObjectInspectorDelegate;
    bool ObjectAlive() const;
    bool ShowsProperty(TObject* AObject, PPropInfo AProp);
    TTMSFNCObjectInspectorNode* NewNode(TTMSFNCObjectInspectorNode* AParent, TTMSFNCObjectInspectorNodeKind AKind,
                                        TObject* AObject, PPropInfo AProp, int AIndex);
    void BuildChildren(TTMSFNCObjectInspectorNode* ANode);
    void RetireChildren(TTMSFNCObjectInspectorNode* ANode);
    void RetireNode(TTMSFNCObjectInspectorNode* ANode);
    std::string ValueText(const TTMSFNCObjectInspectorNode* ANode) const;
    void RefreshNode(TTMSFNCObjectInspectorNode* ANode);
    void RefreshAll();
    std::string WriteText(TTMSFNCObjectInspectorNode* ANode, const std::string& AText) const;
    void WriteValue(TObject* AObject, PPropInfo AProp, const std::string& AText);
    void ReportWriteError(TObject* AObject, PPropInfo AProp, const std::string& AText, const Exception& AError);
    static std::string ReadOnlyReason(const TTMSFNCObjectInspectorNode* ANode);
    TComponent* LookupRoot() const;
    bool OnPath(const TTMSFNCObjectInspectorNode* ANode, const TObject* AValue) const;
    void ApplyColumns();
    void LayOut();
    std::vector<std::string> ColumnCaptions() const;

    std::unique_ptr<TTMSFNCObjectInspectorColumns> FColumns;
    std::unique_ptr<TTMSFNCObjectInspectorGroups> FGroups;
    QWidget* FGroupRow;
    QTreeWidget* FTree;
    TObjectInspectorDelegate* FDelegate;
    TObject* FObject = nullptr;
    int32_t FObjectId = 0;
    TTMSFNCObjectInspectorMode FMode = oimProperties;
    bool FColumnSizing = false;
    std::vector<TTMSFNCObjectInspectorNode*> FRoots;
    std::vector<std::unique_ptr<TTMSFNCObjectInspectorNode>> FAllNodes;  // every node made for the object
    TForm* FObjectEditor = nullptr;
    bool FRebuilding = false;
};
