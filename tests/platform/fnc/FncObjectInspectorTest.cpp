// The object inspector on an object with a property of every kind: what it lists in each mode,
// objects expanded into their properties, the edit sequence a caller can veto or record, setters
// that refuse a value, and the in-place editors driven as a user would.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeWidget>

#include "FncTestSupport.h"
#include "TestSupport.h"
#include "fnc/TMSFNCObjectInspector.h"

namespace {

// The declaration order counts: an edit reaches the write event as the ordinal, so the tests
// expect '0' for shCircle and '2' for shTriangle. Reordering the names breaks those expectations.
KIVO_ENUM(TOIShape, shCircle, shSquare, shTriangle)
KIVO_ENUM(TOIOption, ooBold, ooItalic, ooUnderline)
using TOIOptions = TSet<TOIOption>;

class TOIItem : public TCollectionItem {
    KIVO_CLASS(TOIItem, TCollectionItem)
public:
    explicit TOIItem(TCollection* ACollection = nullptr) : TCollectionItem(ACollection) {}
    std::string Caption;
    // Supplies the value text of an item's row: with Caption "second", the node "[1]" under Items
    // shows "second".
    std::string GetDisplayName() const override { return Caption; }
};

// Two objects that refer to each other: the inspector must not follow them forever.
class TOILink : public TPersistent {
    KIVO_CLASS(TOILink, TPersistent)
public:
    // Not owned. The cycle test points it at links on the stack, so nothing may delete through it.
    TOILink* Next = nullptr;
    int Weight = 1;
};

class TOISubject : public TComponent {
    KIVO_CLASS(TOISubject, TComponent)
public:
    // Items gets TOIItem's class info, so Items.Add() creates a TOIItem; the static_cast in the
    // fixture's SetUp rests on that.
    explicit TOISubject(TComponent* AOwner) : TComponent(AOwner), Items(TOIItem::ClassInfo(), this) {}
    std::string Caption = "subject";
    int Count() const { return FCount; }
    // The check comes before the assignment, so a refused value leaves FCount as it was: after -1
    // the count is still 3. The message is compared word for word in the refusal test.
    void SetCount(int AValue) {
        if (AValue < 0) throw EArgumentException("Count cannot be negative");
        FCount = AValue;
    }
    // Larger than a 32-bit integer can hold (2147483647), so a reader that narrowed the value
    // would show a wrong number.
    int64_t Big = 5000000000LL;
    double Ratio = 0.5;
    TOIShape Shape = shSquare;
    bool Visible = true;
    TOIOptions Options{ooBold};
    TColor Color = clRed;
    char Initial = 'K';
    TFont* Font() const { return FFont.get(); }
    // Copies into the font already owned instead of taking over the pointer, so Font() returns the
    // same object before and after an assignment.
    void SetFont(TFont* AValue) { FFont->Assign(AValue); }
    // A plain reference to another component, not owned here. Both subjects belong to the
    // fixture's Root.
    TOISubject* Partner = nullptr;
    TCollection Items;
    TOILink* Link = nullptr;
    std::string ReadOnlyName() const { return "fixed"; }
    TNotifyEvent OnChange;

private:
    int FCount = 3;
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
};

class TOIForm : public TComponent {
    KIVO_CLASS(TOIForm, TComponent)
public:
    explicit TOIForm(TComponent* AOwner) : TComponent(AOwner) {}
    int Changes = 0;
    void SubjectChange(TObject*) { ++Changes; }
    // The extra int makes the signature differ from that of SubjectChange, which fits OnChange. It
    // exists to be refused.
    void Unfitting(TObject*, int) {}
};

// The accessor a tool writes to reach the inspector's protected readers.
class TOIAccessor : public TTMSFNCObjectInspector {
public:
    using TTMSFNCObjectInspector::TTMSFNCObjectInspector;
    std::string FNCGetPropInfoName(PPropInfo APropInfo) const { return GetPropInfoName(APropInfo); }
    TTypeKind FNCGetPropInfoType(PPropInfo APropInfo) const { return GetPropInfoType(APropInfo); }
};

struct TEditRecord {
    std::vector<std::string> Log;
};

// Puts two subjects under one named owner, so that a Partner can be found by component name, and
// shows the first in the inspector. Tests change Subject either through the inspector or directly;
// after a direct change they call RebuildList before they look at the rows.
class ObjectInspectorFixture : public FncFixture {
protected:
    void SetUp() override {
        FncFixture::SetUp();
        Root = std::make_unique<TOIForm>(nullptr);
        Root->SetName("OIForm");
        // Root owns both subjects, so the fixture keeps plain pointers and frees nothing but Root.
        Subject = new TOISubject(Root.get());
        Subject->SetName("Subject");
        Other = new TOISubject(Root.get());
        Other->SetName("Other");
        for (const char* caption : {"first", "second"}) static_cast<TOIItem*>(Subject->Items.Add())->Caption = caption;
        Inspector = Make<TOIAccessor>();
        Inspector->SetAlign(alClient);
        Inspector->SetObject(Subject);
    }
    // The base fixture is torn down while the subjects still exist; freeing Root first would take
    // the inspected object away earlier.
    void TearDown() override {
        FncFixture::TearDown();
        Root.reset();
    }
    // Turns the four edit events into lines in Log, in the order they arrive. None of the handlers
    // touches its bool argument, so recording never vetoes an edit. The "before" line reads the
    // node's text while it still holds the old value: setting Count to 12 gives "before Count col1
    // '3' -> '12'".
    void Record() {
        Inspector->OnBeforeUpdateNode.Bind([this](TObject*, TTMSFNCObjectInspectorNode* ANode, int AColumn, std::string& AText, bool&) {
            Log.push_back("before " + ANode->Path() + " col" + std::to_string(AColumn) + " '" + ANode->Text(1) + "' -> '" + AText + "'");
        });
        Inspector->OnWritePropertyValue.Bind([this](TObject*, TObject* AObject, PPropInfo, const std::string& AName, TTypeKind AKind,
                                                    std::string& AValue, bool&) {
            Log.push_back("write " + AObject->ClassName() + "." + AName + " " + TypeKindName(AKind) + " '" + AValue + "'");
        });
        Inspector->OnPropertyValueChanged.Bind([this](TObject*, TObject*, PPropInfo, const std::string& AName, TTypeKind, const std::string&) {
            Log.push_back("changed " + AName);
        });
        Inspector->OnPropertyWriteError.Bind([this](TObject*, TObject*, PPropInfo, const std::string& AName, const std::string& AValue,
                                                    const Exception& AError) {
            Log.push_back("error " + AName + " '" + AValue + "': " + AError.Message);
        });
    }
    // Collects column 0 in index order, so comparing the result checks the sorting as well as the
    // names.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 0; i < Inspector->NodeCount(); ++i) names.push_back(Inspector->Nodes(i)->Text(0));
        return names;
    }
    // Finds a node by its dotted path, such as "Font.Size". A miss is recorded as a failure that
    // prints the path, and null is returned.
    TTMSFNCObjectInspectorNode* Node(const std::string& APath) {
        TTMSFNCObjectInspectorNode* node = Inspector->FindNode(APath);
        EXPECT_NE(node, nullptr) << APath;
        return node;
    }
    std::unique_ptr<TOIForm> Root;
    TOISubject* Subject = nullptr;
    TOISubject* Other = nullptr;
    TOIAccessor* Inspector = nullptr;
    std::vector<std::string> Log;
};

// Sends the key directly to the editor widget, so the test does not depend on keyboard focus. The
// loop then runs the queued work, which lets callers check the written value right after this
// returns.
void PressReturn(QWidget* AWidget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(AWidget, &press);
    // The view confirms the editor once the key has been handled, and the write follows that.
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
}

// Returns the widget that edits the node, or null when the inspector refuses to edit it. The
// lookup goes through the tree's current index, so it relies on EditNode leaving the edited cell
// current. Callers cast the result to find out which kind of editor they got.
QWidget* OpenEditor(TTMSFNCObjectInspector* AInspector, TTMSFNCObjectInspectorNode* ANode) {
    if (!AInspector->EditNode(ANode)) return nullptr;
    return AInspector->Tree()->indexWidget(AInspector->Tree()->currentIndex());
}

}  // namespace

KIVO_IMPLEMENT_CLASS(TOIItem, "Test.ObjectInspector")
KIVO_BEGIN_CLASS(TOILink, "Test.ObjectInspector")
    KIVO_PROP_FIELD(Next);
    KIVO_PROP_FIELD(Weight);
KIVO_END_CLASS
KIVO_BEGIN_CLASS(TOISubject, "Test.ObjectInspector")
    KIVO_PROP_FIELD(Big);
    KIVO_PROP_FIELD(Caption);
    KIVO_PROP_FIELD(Color);
    // Registered through the accessor pair, not as a field, so an edit runs SetCount and its check
    // for negative values.
    KIVO_PROP(Count);
    KIVO_PROP(Font);
    KIVO_PROP_FIELD(Initial);
    // Items is a member object, not a pointer, so a lambda hands out its address. The const_cast
    // is needed because the getter receives a const subject, and the null setter means the
    // collection itself cannot be replaced.
    c.Prop("Items", [](const TOISubject& o) { return const_cast<TCollection*>(&o.Items); }, nullptr);
    KIVO_PROP_FIELD(Link);
    KIVO_PROP_FIELD(Options);
    KIVO_PROP_FIELD(Partner);
    KIVO_PROP_FIELD(Ratio);
    KIVO_PROP_RO(ReadOnlyName);
    KIVO_PROP_FIELD(Shape);
    KIVO_PROP_FIELD(Visible);
    KIVO_PROP_FIELD(OnChange);
KIVO_END_CLASS
KIVO_BEGIN_CLASS(TOIForm, "Test.ObjectInspector")
    c.Method("SubjectChange", &TOIForm::SubjectChange);
    // Registered by name just like SubjectChange, so when the inspector refuses it the reason is
    // the signature and not an unknown name.
    c.Method("Unfitting", &TOIForm::Unfitting);
KIVO_END_CLASS

TEST_F(ObjectInspectorFixture, ListsPropertiesInPropertiesModeAndEventsInEventsMode) {
    // Name and Tag are not registered by TOISubject; they come from its base class and must be
    // sorted in among its own properties. OnChange is absent because it is an event.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Big", "Caption", "Color", "Count", "Font", "Initial", "Items", "Link", "Name",
                                                 "Options", "Partner", "Ratio", "ReadOnlyName", "Shape", "Tag", "Visible"}));
    using TCase = std::pair<const char*, const char*>;
    // Null references show as empty text (Partner, Link), while an object that is present shows
    // its class name in parentheses, as in "(TFont)".
    for (auto [path, text] : {TCase{"Big", "5000000000"}, TCase{"Caption", "subject"}, TCase{"Color", "clRed"}, TCase{"Count", "3"},
                              TCase{"Font", "(TFont)"}, TCase{"Initial", "K"}, TCase{"Options", "[ooBold]"}, TCase{"Partner", ""},
                              TCase{"Ratio", "0.5"}, TCase{"Shape", "shSquare"}, TCase{"Visible", "True"}, TCase{"Link", ""}})
        EXPECT_EQ(Node(path)->Text(1), text) << path;
    EXPECT_TRUE(Node("ReadOnlyName")->ReadOnly());
    EXPECT_EQ(Inspector->FNCGetPropInfoName(Node("Shape")->PropertyInfo()), "Shape");
    EXPECT_EQ(Inspector->FNCGetPropInfoType(Node("Shape")->PropertyInfo()), tkEnumeration);
    EXPECT_EQ(Inspector->FNCGetPropInfoType(Node("Font")->PropertyInfo()), tkClass);

    // Bound by the method's registered name on Root, before the mode changes, so the events list
    // already finds a handler whose name it can show.
    BindEvent(Subject, GetPropInfo(Subject, "OnChange"), Root.get(), "SubjectChange");
    // Changing the mode refills the list by itself; no RebuildList call is needed.
    Inspector->SetMode(oimEvents);
    EXPECT_EQ(Names(), std::vector<std::string>{"OnChange"});
    EXPECT_EQ(Node("OnChange")->Text(1), "SubjectChange");
    EXPECT_EQ(Node("OnChange")->Kind(), tkMethod);
}

TEST_F(ObjectInspectorFixture, ReadEventsChooseWhatIsShown) {
    // Refuses only "Big", the first name in the sorted list, so "Caption" moves to the front.
    Inspector->OnReadProperty.Bind([](TObject*, TObject*, PPropInfo, const std::string& AName, TTypeKind, bool& ACanRead) {
        ACanRead = AName != "Big";
    });
    // AValue arrives already converted to text, here "3", and the handler's change is what the row
    // shows.
    Inspector->OnReadPropertyValue.Bind([](TObject*, TObject*, PPropInfo, const std::string& AName, TTypeKind AKind, std::string& AValue, bool&) {
        if (AKind == tkInteger && AName == "Count") AValue = "count is " + AValue;
    });
    // The list was filled in SetUp, before these handlers were bound, so it has to be built again
    // for them to take part.
    Inspector->RebuildList();
    EXPECT_EQ(Names().front(), "Caption");
    EXPECT_EQ(Node("Count")->Text(1), "count is 3");
}

TEST_F(ObjectInspectorFixture, ObjectsExpandIntoTheirPropertiesSetsIntoBooleans) {
    TTMSFNCObjectInspectorNode* font = Node("Font");
    // A node can report children before any are built, which keeps large objects cheap until
    // someone opens them.
    EXPECT_TRUE(font->HasChildren());
    EXPECT_EQ(font->Count(), 0);  // built when first expanded
    font->Expand();
    EXPECT_TRUE(font->Expanded());
    EXPECT_GT(font->Count(), 3);
    TTMSFNCObjectInspectorNode* size = Node("Font.Size");
    // A child row belongs to the font, not to Subject, so an edit of Font.Size is written to the
    // font object.
    EXPECT_EQ(size->Object(), Subject->Font());
    EXPECT_EQ(size->Text(1), std::to_string(Subject->Font()->Size()));
    EXPECT_EQ(size->Path(), "Font.Size");

    TTMSFNCObjectInspectorNode* options = Node("Options");
    options->Expand();
    // One row for each name of the enumeration, whether or not it is in the set: with [ooBold] the
    // rows read True, False, False.
    ASSERT_EQ(options->Count(), 3);
    EXPECT_EQ(options->Nodes(0)->Text(0), "ooBold");
    EXPECT_EQ(options->Nodes(0)->Text(1), "True");
    EXPECT_EQ(options->Nodes(1)->Text(1), "False");

    TTMSFNCObjectInspectorNode* items = Node("Items");
    items->Expand();
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Nodes(1)->Text(0), "[1]");
    EXPECT_EQ(items->Nodes(1)->Text(1), "second");

    // Component references and empty objects do not expand.
    Subject->Partner = Other;
    Inspector->RebuildList();
    // A component reference shows the component's name, unlike Font, which shows its class in
    // parentheses.
    EXPECT_EQ(Node("Partner")->Text(1), "Other");
    EXPECT_FALSE(Node("Partner")->HasChildren());
    EXPECT_FALSE(Node("Link")->HasChildren());
    EXPECT_TRUE(Node("Font")->Expanded());  // kept open through the rebuild
}

TEST_F(ObjectInspectorFixture, ObjectsThatReferToEachOtherAreEnteredOnce) {
    TOILink a, b;
    a.Next = &b;
    b.Next = &a;
    Subject->Link = &a;
    Inspector->RebuildList();
    // Link has not been expanded here, so the lookup itself must open the way through the nodes on
    // the path.
    TTMSFNCObjectInspectorNode* next = Node("Link.Next");
    EXPECT_EQ(next->Text(1), "(TOILink)");
    EXPECT_TRUE(next->HasChildren());  // b
    next->Expand();
    // The chain runs from Link (a) to Next (b) and back to a. The second visit to a still gets a
    // row, but one without children, which is what ends the recursion.
    EXPECT_FALSE(Node("Link.Next.Next")->HasChildren());  // a again: not entered twice
    // The links are on the stack and end with this test, while Subject lives until TearDown, so
    // the reference must not outlive them.
    Subject->Link = nullptr;
}

TEST_F(ObjectInspectorFixture, EachEditPassesTheThreeEventsInOrder) {
    Record();
    struct TCase {
        const char* Path;
        const char* Text;
        const char* Write;  // the write event's line
        // Looks at the object itself, so a case cannot pass merely because the inspector's row
        // shows the new text.
        std::function<bool()> Written;
    };
    // The write event gets an ordinal for enumerations and booleans ('shTriangle' becomes '2',
    // 'False' becomes '0') and the text as typed for the other simple kinds. A set member writes
    // the whole set: True on ooItalic joins the present [ooBold] to give [ooBold,ooItalic]. All
    // cases edit the same subject, so the second Color case starts from clBlue.
    const TCase cases[] = {
        {"Caption", "renamed", "write TOISubject.Caption tkUString 'renamed'", [&] { return Subject->Caption == "renamed"; }},
        {"Count", "12", "write TOISubject.Count tkInteger '12'", [&] { return Subject->Count() == 12; }},
        {"Big", "-7", "write TOISubject.Big tkInt64 '-7'", [&] { return Subject->Big == -7; }},
        {"Ratio", "2.25", "write TOISubject.Ratio tkFloat '2.25'", [&] { return Subject->Ratio == 2.25; }},
        {"Shape", "shTriangle", "write TOISubject.Shape tkEnumeration '2'", [&] { return Subject->Shape == shTriangle; }},
        {"Visible", "False", "write TOISubject.Visible tkEnumeration '0'", [&] { return !Subject->Visible; }},
        {"Options.ooItalic", "True", "write TOISubject.Options tkSet '[ooBold,ooItalic]'",
         [&] { return Subject->Options == TOIOptions{ooBold, ooItalic}; }},
        {"Color", "clBlue", "write TOISubject.Color tkInteger 'clBlue'", [&] { return Subject->Color == clBlue; }},
        {"Color", "$00123456", "write TOISubject.Color tkInteger '$00123456'", [&] { return Subject->Color == TColor(0x123456); }},
        {"Initial", "Z", "write TOISubject.Initial tkChar 'Z'", [&] { return Subject->Initial == 'Z'; }},
        {"Font.Size", "14", "write TFont.Size tkInteger '14'", [&] { return Subject->Font()->Size() == 14; }},
        {"Partner", "Other", "write TOISubject.Partner tkClass 'Other'", [&] { return Subject->Partner == Other; }},
    };
    for (const TCase& c : cases) {
        Log.clear();
        TTMSFNCObjectInspectorNode* node = Node(c.Path);
        // Must be read before the edit, because the first log line quotes the old text.
        const std::string before = node->Text(1);
        EXPECT_TRUE(Inspector->UpdateNodeValue(node, c.Text)) << c.Path;
        EXPECT_TRUE(c.Written()) << c.Path;
        // Stops the test on a wrong count, since the next lines index into Log.
        ASSERT_EQ(Log.size(), 3u) << c.Path;
        EXPECT_EQ(Log[0], std::string("before ") + c.Path + " col1 '" + before + "' -> '" + c.Text + "'");
        EXPECT_EQ(Log[1], c.Write);
        // The events carry the property's own name and not its path, so an edit of Font.Size ends
        // with "changed Size".
        EXPECT_EQ(Log[2], std::string("changed ") + (Node(c.Path)->PropertyName()));
    }
    EXPECT_EQ(Node("Options")->Text(1), "[ooBold,ooItalic]");  // the set's own row follows its members
    EXPECT_EQ(Node("Shape")->Text(1), "shTriangle");
}

TEST_F(ObjectInspectorFixture, EventsAreBoundByHandlerName) {
    Record();
    Inspector->SetMode(oimEvents);
    EXPECT_TRUE(Inspector->UpdateNodeValue(Node("OnChange"), "SubjectChange"));
    // Calls the event for real: the counter shows that the binding reaches Root's method, which a
    // matching row text alone would not prove.
    Subject->OnChange(Subject);
    EXPECT_EQ(Root->Changes, 1);
    EXPECT_EQ(Node("OnChange")->Text(1), "SubjectChange");
    // A handler of another signature is refused and the event keeps its handler.
    Log.clear();
    EXPECT_FALSE(Inspector->UpdateNodeValue(Node("OnChange"), "Unfitting"));
    // The lines are before, write and error: the signature is found unfit only after the write
    // event has let the edit pass.
    ASSERT_EQ(Log.size(), 3u);
    EXPECT_EQ(Log[2].rfind("error OnChange 'Unfitting'", 0), 0u) << Log[2];
    Subject->OnChange(Subject);
    EXPECT_EQ(Root->Changes, 2);
    // Empty text unbinds the event.
    EXPECT_TRUE(Inspector->UpdateNodeValue(Node("OnChange"), ""));
    EXPECT_FALSE(static_cast<bool>(Subject->OnChange));
}

TEST_F(ObjectInspectorFixture, CallersCanRefuseAnEditBeforeItIsWritten) {
    Record();
    int vetoAt = 0;
    // Binding again replaces the handler set by Record. The lambda reads vetoAt by reference, so
    // the loop below decides which of the two events refuses.
    Inspector->OnBeforeUpdateNode.Bind([&](TObject*, TTMSFNCObjectInspectorNode*, int, std::string&, bool& AAllow) {
        Log.push_back("before");
        AAllow = vetoAt != 1;
    });
    Inspector->OnWritePropertyValue.Bind([&](TObject*, TObject*, PPropInfo, const std::string&, TTypeKind, std::string&, bool& AAllow) {
        Log.push_back("write");
        AAllow = vetoAt != 2;
    });
    for (vetoAt = 1; vetoAt <= 2; ++vetoAt) {
        Log.clear();
        EXPECT_FALSE(Inspector->UpdateNodeValue(Node("Caption"), "vetoed"));
        EXPECT_EQ(Subject->Caption, "subject");
        // Refusing in the first event leaves one line, refusing in the second leaves two. Record's
        // "changed" handler is still bound and would add a line if a vetoed edit went through.
        EXPECT_EQ(Log.size(), static_cast<size_t>(vetoAt));  // no "changed"
    }
    // A handler that changes the text changes what is written.
    Inspector->OnBeforeUpdateNode.Bind([](TObject*, TTMSFNCObjectInspectorNode*, int, std::string& AText, bool&) { AText = Trim(AText); });
    Inspector->OnWritePropertyValue.Clear();
    EXPECT_TRUE(Inspector->UpdateNodeValue(Node("Caption"), "  padded  "));
    EXPECT_EQ(Subject->Caption, "padded");
}

TEST_F(ObjectInspectorFixture, ASetterThatRefusesLeavesTheObjectAndReportsTheError) {
    Record();
    struct TCase {
        const char* Path;
        const char* Text;
        const char* Error;
    };
    // Each case fails for a different reason: the setter throws, the text is no number, or the
    // enumeration name, component or colour is unknown. Where the expected text stops after the
    // colon, only that prefix is compared and the rest of the message is left open.
    for (const TCase& c : {TCase{"Count", "-1", "error Count '-1': Count cannot be negative"},
                           TCase{"Count", "many", "error Count 'many': "},
                           TCase{"Shape", "shHexagon", "error Shape 'shHexagon': "},
                           TCase{"Partner", "Nobody", "error Partner 'Nobody': Component 'Nobody' not found"},
                           TCase{"Color", "reddish", "error Color 'reddish': "}}) {
        Log.clear();
        const std::string before = Node(c.Path)->Text(1);
        EXPECT_FALSE(Inspector->UpdateNodeValue(Node(c.Path), c.Text)) << c.Path;
        // The row must show its old value again, not the text that was refused.
        EXPECT_EQ(Node(c.Path)->Text(1), before) << c.Path;
        ASSERT_FALSE(Log.empty());
        EXPECT_EQ(Log.back().rfind(c.Error, 0), 0u) << Log.back();
        EXPECT_EQ(std::count_if(Log.begin(), Log.end(), [](const std::string& L) { return L.rfind("changed", 0) == 0; }), 0);
    }
    EXPECT_EQ(Subject->Count(), 3);

    // Without an error handler the application's handler gets it.
    Inspector->OnPropertyWriteError.Clear();
    std::vector<std::string> handled;
    Application->OnException.Bind([&](TObject*, const Exception& E) { handled.push_back(E.Message); });
    EXPECT_FALSE(Inspector->UpdateNodeValue(Node("Count"), "-5"));
    // The handler captures a local vector by reference, and Application outlives this test, so the
    // handler must be removed before the vector goes.
    Application->OnException.Clear();
    EXPECT_EQ(handled, std::vector<std::string>{"Count cannot be negative"});
    EXPECT_EQ(Subject->Count(), 3);
}

TEST_F(ObjectInspectorFixture, InPlaceEditorsFitTheKind) {
    Record();
    Form->Show();
    // An enumeration: a drop-down of its names.
    auto* combo = qobject_cast<QComboBox*>(OpenEditor(Inspector, Node("Shape")));
    ASSERT_NE(combo, nullptr);
    // Not editable, so a user can only pick one of the three names and never type an unknown one.
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText().toStdString(), "shSquare");
    combo->setCurrentIndex(0);
    PressReturn(combo);
    EXPECT_EQ(Subject->Shape, shCircle);
    // Entry 0 is the "before" line. Using at() makes a missing entry throw instead of reading past
    // the end of the log.
    EXPECT_EQ(Log.at(1), "write TOISubject.Shape tkEnumeration '0'");

    // Text: a line editor.
    auto* edit = qobject_cast<QLineEdit*>(OpenEditor(Inspector, Node("Caption")));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "subject");
    edit->setText("typed");
    PressReturn(edit);
    EXPECT_EQ(Subject->Caption, "typed");

    // A set member: False or True.
    Node("Options")->Expand();
    combo = qobject_cast<QComboBox*>(OpenEditor(Inspector, Node("Options.ooUnderline")));
    ASSERT_NE(combo, nullptr);
    // Chosen by its text, so the test does not depend on whether False or True comes first.
    combo->setCurrentIndex(combo->findText("True"));
    PressReturn(combo);
    EXPECT_TRUE(Subject->Options.Contains(ooUnderline));

    // A colour: names to choose from, or typed.
    combo = qobject_cast<QComboBox*>(OpenEditor(Inspector, Node("Color")));
    ASSERT_NE(combo, nullptr);
    // Editable because a colour need not have a name: "$00123456" is a valid value too.
    EXPECT_TRUE(combo->isEditable());
    EXPECT_GE(combo->findText("clBtnFace"), 0);
    combo->setEditText("clGreen");
    PressReturn(combo);
    EXPECT_EQ(Subject->Color, clGreen);

    // A component reference: the form's components of a fitting class.
    combo = qobject_cast<QComboBox*>(OpenEditor(Inspector, Node("Partner")));
    ASSERT_NE(combo, nullptr);
    EXPECT_GE(combo->findText("Other"), 0);
    // The empty entry matches the text of a null reference and lets the user choose no component.
    EXPECT_GE(combo->findText(""), 0);

    // Integers take digits only; read-only values have no editor.
    Inspector->Tree()->closePersistentEditor(Inspector->Tree()->currentItem(), 1);
    // The Partner editor was opened but never confirmed with Return, which is why it is closed
    // explicitly before this one opens.
    edit = qobject_cast<QLineEdit*>(OpenEditor(Inspector, Node("Count")));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->validator(), nullptr);
    QString text = "12x";
    int pos = 0;
    // Invalid, not Intermediate: a line editor lets a user go on from intermediate text, but does
    // not accept a keystroke that makes the text invalid.
    EXPECT_EQ(edit->validator()->validate(text, pos), QValidator::Invalid);
    EXPECT_FALSE(Inspector->EditNode(Node("ReadOnlyName")));
}

TEST_F(ObjectInspectorFixture, AFailingHandlerOfAnEditReachesTheApplicationNotTheToolkit) {
    Form->Show();
    // The exception starts inside a handler that runs while Qt is delivering events, and Qt does
    // not support exceptions passing through its event loop. The inspector has to catch it and
    // hand it to the application's handler.
    Inspector->OnWritePropertyValue.Bind([](TObject*, TObject*, PPropInfo, const std::string&, TTypeKind, std::string&, bool&) {
        throw Exception("Form not found");
    });
    std::vector<std::string> handled;
    Application->OnException.Bind([&](TObject*, const Exception& E) { handled.push_back(E.Message); });
    auto* edit = qobject_cast<QLineEdit*>(OpenEditor(Inspector, Node("Caption")));
    ASSERT_NE(edit, nullptr);
    edit->setText("never written");
    PressReturn(edit);
    Application->OnException.Clear();
    EXPECT_EQ(handled, std::vector<std::string>{"Form not found"});
    // The handler throws before the setter is reached, so the caption keeps its first value.
    EXPECT_EQ(Subject->Caption, "subject");
}

TEST_F(ObjectInspectorFixture, TheValueColumnWithoutCustomEditorEditsAsText) {
    // Columns added explicitly have no custom editor unless SetCustomEditor(true) is called. The
    // enumeration then gets a plain line editor where the fixture's default setup gives a
    // drop-down, and the typed name is still converted.
    for (const char* name : {"Column0", "Column1"}) {
        TTMSFNCObjectInspectorColumn* column = Inspector->Columns()->Add();
        column->SetName(name);
    }
    Form->Show();
    auto* edit = qobject_cast<QLineEdit*>(OpenEditor(Inspector, Node("Shape")));
    ASSERT_NE(edit, nullptr);
    edit->setText("shTriangle");
    PressReturn(edit);
    EXPECT_EQ(Subject->Shape, shTriangle);
}

TEST_F(ObjectInspectorFixture, TheObjectEditorOpensOnlyWhenTheCallerAllows) {
    Form->Show();
    bool allow = false;
    std::vector<std::string> asked;
    // Reads allow by reference, so the same handler first refuses and later permits.
    Inspector->OnBeforeOpenObjectEditor.Bind([&](TObject*, TObject* AObject, PPropInfo, const std::string& AName, bool& ACanOpen) {
        asked.push_back(AObject->ClassName() + "." + AName);
        ACanOpen = allow;
    });
    QWidget* box = OpenEditor(Inspector, Node("Font"));
    ASSERT_NE(box, nullptr);
    // An object's editor is a composite widget, so the button inside it is found by its object
    // name.
    auto* more = box->findChild<QToolButton*>("ObjectEditorButton");
    ASSERT_NE(more, nullptr);
    more->click();
    EXPECT_EQ(asked, std::vector<std::string>{"TOISubject.Font"});
    // The click asked the caller once and was refused, so no window exists.
    EXPECT_EQ(Inspector->ObjectEditorForm(), nullptr);
    allow = true;
    EXPECT_TRUE(Inspector->OpenObjectEditor(Node("Font")));
    TForm* window = Inspector->ObjectEditorForm();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Visible());
    auto* inner = dynamic_cast<TTMSFNCObjectInspector*>(window->FindComponent("ObjectEditorInspector"));
    ASSERT_NE(inner, nullptr);
    // The window's inspector works on the live font, not on a copy.
    EXPECT_EQ(inner->Object(), Subject->Font());
    EXPECT_FALSE(Inspector->OpenObjectEditor(Node("Link")));  // nothing to edit: no question asked
    // One question came from the button and one from the direct call on Font. Link is null, so it
    // returns false without adding a third.
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ObjectInspectorFixture, NodeMouseEnterNamesTheNodeUnderThePointer) {
    Form->Show();
    std::vector<std::string> entered;
    Inspector->OnNodeMouseEnter.Bind([&](TObject*, TTMSFNCObjectInspectorNode* ANode) { entered.push_back(ANode->Text(0)); });
    QTreeWidget* tree = Inspector->Tree();
    // Index 1 is Caption, since the sorted list starts with Big.
    const QRect row = tree->visualItemRect(tree->topLevelItem(1));
    const QPointF at = row.center();
    QMouseEvent move(QEvent::MouseMove, at, tree->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent to the viewport, the widget on which an item view receives its mouse events.
    QCoreApplication::sendEvent(tree->viewport(), &move);
    EXPECT_EQ(entered, std::vector<std::string>{"Caption"});
    // NodeAt counts from the inspector's own top edge, so the offsets of the tree and of its
    // viewport, which lies below the header, are added to the row's y.
    EXPECT_EQ(Inspector->NodeAt(at.x(), at.y() + tree->y() + tree->viewport()->y())->Text(0), "Caption");
}

TEST_F(ObjectInspectorFixture, RebuildKeepsNodesAndAFreedObjectEmptiesTheList) {
    TTMSFNCObjectInspectorNode* caption = Node("Caption");
    Subject->Caption = "changed elsewhere";
    Inspector->RebuildList();
    // Compares pointers: a rebuild updates the existing node in place, so callers may keep a node
    // while its property stays listed.
    EXPECT_EQ(Node("Caption"), caption);
    EXPECT_EQ(caption->Text(1), "changed elsewhere");
    delete Subject;
    // Root owns the deleted subject, so this relies on a dying component leaving its owner;
    // otherwise Root.reset() would free it twice. The inspector must likewise forget the object
    // without being told.
    Subject = nullptr;
    EXPECT_EQ(Inspector->Object(), nullptr);
    EXPECT_EQ(Inspector->NodeCount(), 0);
}

TEST_F(ObjectInspectorFixture, ColumnsAsTheObjectPlusToolSetsThemUp) {
    Inspector->Groups()->Clear();
    struct TColumnSpec {
        const char* Name;
        const char* Caption;
        int Width;
        bool Custom;
    };
    for (const TColumnSpec& s : {TColumnSpec{"Column0", "Name", 250, false}, TColumnSpec{"Column1", "Value", 150, true}}) {
        TTMSFNCObjectInspectorColumn* c = Inspector->Columns()->Add();
        c->SetName(s.Name);
        c->SetText(s.Caption);
        c->SetWidth(s.Width);
        c->SetCustomEditor(s.Custom);
    }
    Inspector->ClearNodes();
    Inspector->SetColumnSizing(true);
    for (int i = 0; i < Inspector->Columns()->Count(); ++i) {
        TTMSFNCObjectInspectorColumn* c = Inspector->Columns()->Items(i);
        // Black stands out from the default look, which lets the pixel checks below tell whose
        // appearance was painted.
        c->Fill()->SetColor(clBlack);
        c->Stroke()->SetColor(TColor(0xA9A9A9));
        c->Font()->SetName("Segoe UI");
        c->TopFill()->SetKind(gfkNone);
        c->BottomFill()->SetKind(gfkNone);
        c->TopStroke()->SetColor(TColor(0xA9A9A9));
        c->BottomStroke()->SetColor(TColor(0xA9A9A9));
        c->TopFont()->SetName("Segoe UI");
        c->BottomFont()->SetName("Segoe UI");
    }
    Inspector->RebuildList();
    QTreeWidget* tree = Inspector->Tree();
    EXPECT_EQ(tree->columnCount(), 2);
    EXPECT_EQ(tree->headerItem()->text(0).toStdString(), "Name");
    EXPECT_EQ(tree->headerItem()->text(1).toStdString(), "Value");
    EXPECT_EQ(tree->columnWidth(0), 250);
    // Interactive means the user can drag the border; it follows from SetColumnSizing(true).
    EXPECT_EQ(tree->header()->sectionResizeMode(0), QHeaderView::Interactive);
    // The user widens the first column: the column keeps the width.
    tree->header()->resizeSection(0, 300);
    // The new width travels back from the header to the column object, which until now held 250.
    EXPECT_EQ(Inspector->Columns()->Items(0)->Width(), 300);

    // With the default look the rows stay readable despite the black fill; the column's own look
    // shows once the column asks for it.
    Inspector->SetBounds(0, 0, 480, 360);
    Form->Show();
    const QRect row = tree->visualItemRect(tree->topLevelItem(1));
    // A point 40 pixels into the value column of row 1, with the offsets of the tree and its
    // viewport added.
    const int x = tree->x() + tree->viewport()->x() + tree->header()->sectionViewportPosition(1) + 40;
    const int y = tree->y() + tree->viewport()->y() + row.center().y();
    EXPECT_NE(PixelAt(x, y), clBlack);
    Inspector->Columns()->Items(1)->SetUseDefaultAppearance(false);
    EXPECT_EQ(PixelAt(x, y), clBlack);
    // Restored before the picture is saved, so the image shows the default look.
    Inspector->Columns()->Items(1)->SetUseDefaultAppearance(true);
    Form->GetFormImage()->SaveToFile(TestOutputDir() + "/fnc-object-inspector.png");
}

TEST_F(ObjectInspectorFixture, GroupsShowAboveTheirColumns) {
    TTMSFNCObjectInspectorGroup* group = Inspector->Groups()->Add();
    group->SetText("Settings");
    // The group reaches to column 1 and so covers both columns.
    group->SetEndColumn(1);
    Form->Show();
    // The tree moves down to make room for the group captions, and returns to the top once the
    // groups are cleared.
    EXPECT_GT(Inspector->Tree()->y(), 0);
    Inspector->Groups()->Clear();
    EXPECT_EQ(Inspector->Tree()->y(), 0);
}
