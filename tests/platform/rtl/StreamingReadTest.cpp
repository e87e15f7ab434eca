// Reading form-file texts: values, references, load order, inheritance, inline frames, and every
// kind of malformed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <ostream>

#include "StreamingTestClasses.h"
#include "TestSupport.h"

namespace {

// The load log is shared by all tests in the process; clearing it before each one makes the
// entries and their count belong to that test alone.
class Streaming : public ::testing::Test {
protected:
    void SetUp() override { StrmLoadLog().clear(); }
};

// Visits AComponent first and then everything it owns, depth first. It follows ownership and not
// the visual parent, so it also goes into frames, whose components belong to the frame and not to
// the form.
void ForEachComponent(TComponent* AComponent, const std::function<void(TComponent*)>& AProc) {
    AProc(AComponent);
    for (TComponent* c : AComponent->ComponentList()) ForEachComponent(c, AProc);
}

void ExpectNoLoadingFlags(TComponent* ARoot) {
    ForEachComponent(ARoot, [](TComponent* c) {
        EXPECT_FALSE(c->ComponentState().Contains(csLoading)) << c->Name();
        EXPECT_FALSE(c->ComponentState().Contains(csReading)) << c->Name();
    });
}

}  // namespace

// Every kind of value in one text; also the round-trip fixture of the writer tests.
extern const char* const kStrmFullText;
// The extern declaration gives this constant external linkage, which a const pointer at namespace
// scope would otherwise lack. Tests here depend on its details: Form1.Link names a component
// declared later, Panel1.Link names its own child, and the last gadget has no name.
// DamagedTextNeverCrashesOrLeaks reads a variant of it seven times per character, so each line
// added here lengthens that test.
const char* const kStrmFullText = R"(object Form1: TStrmForm
  Caption = 'Main ''form'''
  Link = Gadget1
  OnChange = FormChange
  object Panel1: TStrmWidget
    Caption = 'Panel'#13#10'second line'
    Count = -3
    Ratio = 0.25
    Stamp = 45000.5
    Active = True
    Visible = False
    Align = alTop
    Options = [woBorder, woHint]
    Color = clRed
    Big = -9000000000
    Letter = 'x'
    Font.Name = 'Segoe UI'
    Font.Size = 12
    Font.Style = [fsBold, fsUnderline]
    Font.Color = $00FF8000
    Lines.Strings = (
      'first'
      'it''s second'
      '')
    Columns = <
      item
        Title = 'Year'
        Width = 80
        Link = Gadget1
      end
      item
        Title = 'Month'
      end>
    Link = Button1
    OnClick = ButtonClick
    Blob = {
      0102FF00}
    Extra = (
      1
      -2
      3)
    object Button1: TStrmWidget
      Caption = 'Caf'#233' '#8364' '#55357#56832 +
        ' and more'
      Count = $FFFFFFFF
      Link = Owner
    end
  end
  object Gadget1: TStrmGadget
    Tag = 7
  end
  object TStrmGadget
  end
end
)";

TEST_F(Streaming, ReadsEveryKindOfValue) {
    std::unique_ptr<TStrmForm> form(new TStrmForm(nullptr));
    ReadComponentFromText(kStrmFullText, form.get());

    EXPECT_EQ(form->Name(), "Form1");
    EXPECT_EQ(form->Caption, "Main 'form'");
    EXPECT_EQ(form->OnChange.Name, "FormChange");
    EXPECT_EQ(form->OnChange.Data, form.get());
    // Panel1, Button1, Gadget1 and the nameless gadget: Button1 counts too because the form owns
    // it, although it is written inside Panel1.
    ASSERT_EQ(form->ComponentCount(), 4);

    auto* panel = Find<TStrmWidget>(form.get(), "Panel1");
    auto* button = Find<TStrmWidget>(form.get(), "Button1");
    auto* gadget = Find<TStrmGadget>(form.get(), "Gadget1");
    ASSERT_TRUE(panel && button && gadget);
    EXPECT_EQ(form->Link, gadget);  // a reference to a component declared further down
    EXPECT_EQ(panel->Caption(), "Panel\r\nsecond line");
    EXPECT_EQ(panel->Count, -3);
    EXPECT_DOUBLE_EQ(panel->Ratio, 0.25);
    EXPECT_DOUBLE_EQ(panel->Stamp, 45000.5);
    EXPECT_TRUE(panel->Active);
    EXPECT_FALSE(panel->Visible);
    EXPECT_EQ(panel->Align, alTop);
    EXPECT_EQ(panel->Options, (TStrmOptions{woBorder, woHint}));
    EXPECT_EQ(panel->Color, clRed);
    EXPECT_EQ(panel->Big, -9000000000LL);
    EXPECT_EQ(panel->Letter, 'x');
    EXPECT_EQ(panel->Font()->Name, "Segoe UI");
    EXPECT_EQ(panel->Font()->Size, 12);
    EXPECT_EQ(panel->Font()->Style, (TStrmFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(panel->Font()->Color, TColor(0xFF8000));
    // The last string of the list is empty and has to survive as an entry of its own.
    EXPECT_EQ(panel->Lines()->ToStringArray(), (std::vector<std::string>{"first", "it's second", ""}));
    ASSERT_EQ(panel->Columns()->Count(), 2);
    auto* year = static_cast<TStrmColumn*>(panel->Columns()->Items(0));
    auto* month = static_cast<TStrmColumn*>(panel->Columns()->Items(1));
    EXPECT_EQ(year->Title, "Year");
    EXPECT_EQ(year->Width, 80);
    EXPECT_EQ(year->Link, gadget);
    EXPECT_EQ(month->Title, "Month");
    // The second item gives no width, so 64 is the value the column started with.
    EXPECT_EQ(month->Width, 64);
    EXPECT_EQ(panel->Link(), button);
    // The length is passed explicitly because the last byte is zero and would otherwise end the
    // string after three bytes.
    EXPECT_EQ(panel->Blob, std::string("\x01\x02\xFF\x00", 4));
    EXPECT_EQ(panel->Extra, (std::vector<int64_t>{1, -2, 3}));

    // Handlers are bound to the root's published methods and work.
    panel->OnClick(panel);
    EXPECT_EQ(form->Clicks, 1);

    // #nnn are UTF-16 code units (a surrogate pair is one character), + continues the string.
    EXPECT_EQ(button->Caption(), "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 and more");
    EXPECT_EQ(button->Count, -1);  // $FFFFFFFF fills the 32 bits of an Integer
    EXPECT_EQ(button->Link(), form.get());  // Owner is the root
    EXPECT_EQ(gadget->Tag(), 7);

    // Children belong to the root; the parent is the object they were written in.
    EXPECT_EQ(button->Owner(), form.get());
    EXPECT_EQ(button->GetParentComponent(), panel);
    EXPECT_EQ(panel->GetParentComponent(), form.get());
    // Created last, after Gadget1, hence index 3. Having no name, it can be reached only by
    // position.
    EXPECT_EQ(form->Components(3)->Name(), "");
    EXPECT_EQ(form->Components(3)->ClassName(), "TStrmGadget");
    ExpectNoLoadingFlags(form.get());
}

TEST_F(Streaming, AcceptsClassicSpellings) {
    std::unique_ptr<TStrmForm> form(new TStrmForm(nullptr));
    // A UTF-8 byte order mark opens the text, lines end in CR LF, and the final End has no line
    // break after it. Keywords, property names and values appear in unusual case. The O of OBJECT
    // also ends the escape for the byte BF; a letter from A to F in its place would be taken as
    // part of that escape.
    ReadComponentFromText("\xEF\xBB\xBFOBJECT Form1: TStrmForm\r\n"
                          "  caption = #$41'b'#67\r\n"
                          "  object Panel1: TStrmWidget\r\n"
                          "    ALIGN = ALCLIENT\r\n"
                          "    Active = true\r\n"
                          "    Ratio = 2\r\n"
                          "    Color = $0000FF00\r\n"
                          "    Letter = 65\r\n"
                          "    Stamp = 1.5E3d\r\n"
                          "    Options = []\r\n"
                          "  end\r\n"
                          "  object Panel2: TStrmWidget [0]\r\n"
                          "    Link = Form1.Panel1\r\n"
                          "    OnClick = nil\r\n"
                          "  end\r\n"
                          "End",
                          form.get());
    // #$41 is hexadecimal for A and #67 is decimal for C, and they join the quoted b without a
    // plus sign.
    EXPECT_EQ(form->Caption, "AbC");
    auto* panel = Find<TStrmWidget>(form.get(), "Panel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Align, alClient);
    EXPECT_TRUE(panel->Active);
    EXPECT_DOUBLE_EQ(panel->Ratio, 2.0);
    EXPECT_EQ(panel->Color, clLime);
    EXPECT_EQ(panel->Letter, 'A');
    // The text writes 1.5E3d: the exponent gives 1500, and the trailing d is accepted without
    // changing the value.
    EXPECT_DOUBLE_EQ(panel->Stamp, 1500.0);
    // Panel2 carries [0] after its class and names its target through the root, as Form1.Panel1;
    // both spellings are accepted.
    EXPECT_EQ(Find<TStrmWidget>(form.get(), "Panel2")->Link(), panel);
}

TEST_F(Streaming, ComponentStateDuringReadingAndLoadedAfterFixups) {
    std::unique_ptr<TStrmForm> form(new TStrmForm(nullptr));
    ReadComponentFromText(kStrmFullText, form.get());

    auto* panel = Find<TStrmWidget>(form.get(), "Panel1");
    // The state flags are gone once reading ends, so the widget keeps what held at the moment its
    // caption was set.
    EXPECT_TRUE(panel->CaptionSetWhileReading);
    EXPECT_TRUE(panel->CaptionSetWhileLoading);

    // Once per component, in read order, after every reference was resolved; csLoading is still set
    // in Loaded (the inherited Loaded clears it), csReading is not.
    const auto& log = StrmLoadLog();
    ASSERT_EQ(log.size(), 5u);
    // A parent comes before its children, and the empty name stands for the unnamed gadget at the
    // end of the text.
    const char* const order[] = {"Form1", "Panel1", "Button1", "Gadget1", ""};
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].Name, order[i]);
        EXPECT_TRUE(log[i].Loading) << order[i];
        EXPECT_FALSE(log[i].Reading) << order[i];
    }
    EXPECT_TRUE(log[0].LinkSet);  // Form1.Link names Gadget1, which comes later
    EXPECT_TRUE(log[1].LinkSet);  // Panel1.Link names its own child
    ExpectNoLoadingFlags(form.get());
}

TEST_F(Streaming, CreateComponentFromTextCreatesTheRootByClass) {
    TComponent owner(nullptr);
    TComponent* created = CreateComponentFromText("object Made: TStrmForm\n  Caption = 'made'\nend", &owner);
    auto* form = dynamic_cast<TStrmForm*>(created);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Owner(), &owner);
    EXPECT_EQ(form->Name(), "Made");
    EXPECT_EQ(form->Caption, "made");
    EXPECT_EQ(StrmLoadLog().size(), 1u);

    // A failure frees the new root: nothing stays with the owner.
    EXPECT_THROW(CreateComponentFromText("object Broken: TStrmForm\n  Nope = 1\nend", &owner), EParserError);
    EXPECT_EQ(owner.ComponentCount(), 1);
    // An unknown root class raises the same EParserError as an unknown property, so both failures
    // reach the caller as one type.
    EXPECT_THROW(CreateComponentFromText("object X: TNoSuchClass\nend", &owner), EParserError);
}

TEST_F(Streaming, InheritedTextsAreReadBaseFirstAsOneLoad) {
    std::unique_ptr<TStrmDerivedForm> form(new TStrmDerivedForm(nullptr));
    EXPECT_TRUE(InitInheritedComponent(form.get(), TStrmForm::ClassInfo()));

    EXPECT_EQ(form->Name(), "DerivedForm");
    EXPECT_EQ(form->Caption, "Derived");
    auto* panel = Find<TStrmWidget>(form.get(), "Panel1");
    auto* child = Find<TStrmWidget>(form.get(), "Child1");
    ASSERT_TRUE(panel && child);
    // The panel shows both texts at work: its caption is the derived one, while Count keeps the
    // value that the base text gave it.
    EXPECT_EQ(panel->Caption(), "Derived panel");
    EXPECT_EQ(panel->Count, 1);  // from the base text
    EXPECT_EQ(panel->Link(), form->FindComponent("Gadget1"));
    EXPECT_EQ(child->GetParentComponent(), panel);
    EXPECT_EQ(child->Owner(), form.get());

    std::vector<std::string> names;
    for (const auto& r : StrmLoadLog()) names.push_back(r.Name);
    // Panel1 takes values from both texts but appears once, since Loaded waits until the last text
    // is read; calling it after each text would list names twice.
    EXPECT_EQ(names, (std::vector<std::string>{"DerivedForm", "Panel1", "Child1", "Gadget1"}));
    ExpectNoLoadingFlags(form.get());

    std::unique_ptr<TStrmForm> plain(new TStrmForm(nullptr));
    EXPECT_FALSE(InitInheritedComponent(plain.get(), TComponent::ClassInfo()));
}

TEST_F(Streaming, InlineFramesOwnTheirChildrenAndTakeOverrides) {
    std::unique_ptr<TStrmForm> form(new TStrmForm(nullptr));
    // Frame1 is written with object and sets only its Tag. Frame2 is written with inline and
    // reaches into the frame's own content: inherited names a component that already exists there,
    // while object inside it adds Extra1 as a new one.
    ReadComponentFromText(R"(object Form1: TStrmForm
  object Frame1: TStrmFrame
    Tag = 1
  end
  inline Frame2: TStrmFrame
    inherited FrameButton: TStrmWidget
      Caption = 'Overridden'
      OnClick = ButtonClick
      object Extra1: TStrmWidget
        Link = FrameGadget
      end
    end
  end
end)",
                          form.get());
    auto* frame1 = Find<TStrmFrame>(form.get(), "Frame1");
    auto* frame2 = Find<TStrmFrame>(form.get(), "Frame2");
    ASSERT_TRUE(frame1 && frame2);
    EXPECT_TRUE(frame2->ComponentState().Contains(csInline));

    // Each frame owns its own components, so the same names occur once per frame.
    auto* button1 = Find<TStrmWidget>(frame1, "FrameButton");
    auto* button2 = Find<TStrmWidget>(frame2, "FrameButton");
    ASSERT_TRUE(button1 && button2);
    // Each button must link to the gadget of its own frame. Both gadgets are called FrameGadget,
    // so a lookup that ignored the frame could give the wrong one.
    EXPECT_EQ(button1->Link(), frame1->FindComponent("FrameGadget"));
    EXPECT_EQ(button2->Link(), frame2->FindComponent("FrameGadget"));
    EXPECT_EQ(button1->Caption(), "Frame button");
    EXPECT_EQ(button2->Caption(), "Overridden");
    auto* extra = Find<TStrmWidget>(frame2, "Extra1");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->GetParentComponent(), button2);
    EXPECT_EQ(extra->Link(), frame2->FindComponent("FrameGadget"));  // names inside a frame are the frame's

    // The frame's own handler, unless the form's text binds one of the form.
    button1->OnClick(button1);
    EXPECT_EQ(frame1->Clicks, 1);
    button2->OnClick(button2);
    EXPECT_EQ(form->Clicks, 1);
    // Zero here shows that the form's handler replaced the one of the frame and was not added to
    // it.
    EXPECT_EQ(frame2->Clicks, 0);

    // Loaded once per component, the frames' own texts included.
    std::vector<std::string> names;
    for (const auto& r : StrmLoadLog()) names.push_back(r.Name);
    // Sorting takes the order of the calls out of the comparison and leaves their number:
    // FrameButton and FrameGadget occur twice, once for each frame.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Extra1", "Form1", "Frame1", "Frame2", "FrameButton", "FrameButton", "FrameGadget",
                                               "FrameGadget"}));
    ExpectNoLoadingFlags(form.get());
}

// The inherited entry needs PlainButton to exist already. The constructor of TStrmPlainFrame does
// not read the frame's text, so the reader has to do it after creating the frame and before
// applying the overrides, or the read would fail with the missing ancestor error.
TEST_F(Streaming, InlineFrameTextsAreReadWhenTheConstructorDoesNot) {
    std::unique_ptr<TStrmForm> form(new TStrmForm(nullptr));
    ReadComponentFromText("object Form1: TStrmForm\n  inline Plain1: TStrmPlainFrame\n    inherited PlainButton: TStrmWidget\n"
                          "      Caption = 'over'\n    end\n  end\nend",
                          form.get());
    auto* frame = Find<TStrmPlainFrame>(form.get(), "Plain1");
    ASSERT_NE(frame, nullptr);
    auto* button = Find<TStrmWidget>(frame, "PlainButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Count, 4);
    EXPECT_EQ(button->Caption(), "over");
    EXPECT_EQ(StrmLoadLog().size(), 2u);  // Form1 and PlainButton (the frame class records nothing)
}

TEST_F(Streaming, FramesCreatedInCodeGetUniqueNames) {
    TStrmForm form(nullptr);
    auto* a = new TStrmFrame(&form);
    auto* b = new TStrmFrame(&form);
    // The name is the class name without its T, and the second frame gets _1 because names must be
    // unique under one owner.
    EXPECT_EQ(a->Name(), "StrmFrame");
    EXPECT_EQ(b->Name(), "StrmFrame_1");
    EXPECT_EQ(b->ComponentCount(), 2);
    ExpectNoLoadingFlags(&form);
}

// -- References to other roots ---------------------------------------------------------------------

namespace {
// The lookup is a plain function that cannot capture anything, so the list of roots lives here as
// shared state. It holds pointers without owning them: a test must take a root out before freeing
// it, or FindTestRoot would read freed memory.
std::vector<TComponent*>& GlobalRoots() {
    static std::vector<TComponent*> roots;
    return roots;
}
TComponent* FindTestRoot(const std::string& AName) {
    for (TComponent* c : GlobalRoots())
        if (SameText(c->Name(), AName)) return c;
    // Null means that the root does not exist yet, which leaves the reference waiting instead of
    // failing the read.
    return nullptr;
}
// Registers the lookup for one test and undoes it on every way out of the scope, including a
// failed ASSERT, so later tests do not find roots through stale pointers.
struct TGlobalRootsScope {
    TGlobalRootsScope() { RegisterFindGlobalComponentProc(FindTestRoot); }
    ~TGlobalRootsScope() {
        UnregisterFindGlobalComponentProc(FindTestRoot);
        GlobalRoots().clear();
    }
};
}  // namespace

TEST_F(Streaming, ReferencesToOtherRootsWaitUntilThatRootExists) {
    TGlobalRootsScope scope;
    const char* const formText = "object Form1: TStrmForm\n  Link = DataMod.Gadget1\nend";

    // The data module exists: resolved at once.
    std::unique_ptr<TComponent> dm(CreateComponentFromText("object DataMod: TStrmForm\n  object Gadget1: TStrmGadget\n  end\nend", nullptr));
    GlobalRoots().push_back(dm.get());
    std::unique_ptr<TStrmForm> early(new TStrmForm(nullptr));
    ReadComponentFromText(formText, early.get());
    EXPECT_EQ(early->Link, dm->FindComponent("Gadget1"));
    // Order matters here: the list is emptied before dm is freed, and the form goes before the
    // module that its Link points into.
    GlobalRoots().clear();
    early.reset();
    dm.reset();

    // The form first: the reference waits, and is set once the data module is there.
    std::unique_ptr<TStrmForm> form(new TStrmForm(nullptr));
    ReadComponentFromText(formText, form.get());
    EXPECT_EQ(form->Link, nullptr);
    // DataMod is no component of the form and may be a root that comes later, so the reference
    // waits without an error. Nobody and P.Nobody in kBadTexts do fail: the first has no dot, and
    // the second starts with a component that is already there.
    EXPECT_EQ(PendingGlobalFixupCount(), 1);
    dm.reset(CreateComponentFromText("object DataMod: TStrmForm\n  object Gadget1: TStrmGadget\n  end\nend", nullptr));
    GlobalRoots().push_back(dm.get());
    // The module has to be in the list by now, since the waiting reference is resolved by asking
    // FindTestRoot for DataMod.
    GlobalFixupReferences();
    EXPECT_EQ(form->Link, dm->FindComponent("Gadget1"));
    EXPECT_EQ(PendingGlobalFixupCount(), 0);

    // A waiting reference whose component is freed meanwhile is dropped, never used.
    GlobalRoots().clear();
    std::unique_ptr<TStrmForm> gone(new TStrmForm(nullptr));
    ReadComponentFromText("object Gone: TStrmForm\n  Link = Later.Gadget1\nend", gone.get());
    EXPECT_EQ(PendingGlobalFixupCount(), 1);
    gone.reset();
    GlobalFixupReferences();
    EXPECT_EQ(PendingGlobalFixupCount(), 0);
}

// -- Malformed text -------------------------------------------------------------------------------

namespace {
struct TBadText {
    const char* Name;
    std::string Text;
    int Line;
    const char* Reason;
};

// The case, not its text (some are thousands of characters).
void PrintTo(const TBadText& C, std::ostream* AOut) { *AOut << C.Name << ": line " << C.Line << ", " << C.Reason; }

// Nested(3) gives ((())). The brackets balance, so a missing closing one cannot be the cause of
// the error.
std::string Nested(int ADepth) { return std::string(static_cast<size_t>(ADepth), '(') + std::string(static_cast<size_t>(ADepth), ')'); }

// Each entry pairs a text with the place and wording of its error. A new entry needs a name that
// still differs from the others once its spaces and signs have become underscores, because the
// test names are made from it. The numbers follow from the line breaks in the text, so adding or
// removing a line above the error means changing the number too.
const TBadText kBadTexts[] = {
    {"unterminated string", "object Form1: TStrmForm\n  Caption = 'abc\nend\n", 2, "Unterminated string"},
    {"missing end", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Count = 1\n  end\n", 5, "'end' expected for Form1"},
    {"unknown class", "object Form1: TStrmForm\n  object P: TNoSuchClass\n  end\nend", 2, "Class TNoSuchClass not found"},
    {"unknown property", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Nope = 1\n  end\nend", 3, "Property Nope does not exist"},
    {"unknown nested property", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Font.Nope = 1\n  end\nend", 3, "Property Nope does not exist"},
    {"unknown object property", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Nope.Size = 1\n  end\nend", 3, "Property Nope does not exist"},
    {"bad enumeration value", "object Form1: TStrmForm\n  object P: TStrmWidget\n\n    Align = alSideways\n  end\nend", 4, "Invalid property value alSideways"},
    {"bad set element", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Options = [woBorder, woNothing]\n  end\nend", 3, "Invalid set element woNothing"},
    {"string for an integer", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Count = 'x'\n  end\nend", 3, "Invalid property value 'x'"},
    {"float for an integer", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Count = 1.5\n  end\nend", 3, "Invalid property value 1.5"},
    {"date-time past the calendar", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Stamp = 1E13\n  end\nend", 3, "Invalid property value"},
    {"integer out of range", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Count = 99999999999\n  end\nend", 3, "out of range"},
    {"integer too large", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Big = 99999999999999999999\n  end\nend", 3, "Integer value too large"},
    {"hexadecimal too large", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Big = $11112222333344445\n  end\nend", 3, "Integer value too large"},
    {"unknown handler", "object Form1: TStrmForm\n  object P: TStrmWidget\n    OnClick = NoSuchMethod\n  end\nend", 3, "NoSuchMethod"},
    {"handler of another signature", "object Form1: TStrmForm\n  object P: TStrmWidget\n    OnClick = WrongSignature\n  end\nend", 3, "Incompatible"},
    {"unresolved reference", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Link = Nobody\n  end\nend", 3, "Unresolved reference to 'Nobody'"},
    {"unresolved nested reference", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Link = P.Nobody\n  end\nend", 3, "Unresolved reference to 'P.Nobody'"},
    {"duplicate name", "object Form1: TStrmForm\n  object P: TStrmWidget\n  end\n  object P: TStrmWidget\n  end\nend", 4, "already exists"},
    {"missing ancestor", "object Form1: TStrmForm\n  inherited Ghost: TStrmWidget\n  end\nend", 2, "Ancestor component Ghost not found"},
    {"root of another class", "object W: TStrmWidget\nend", 1, "Cannot read a TStrmWidget into a TStrmForm"},
    {"invalid character", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Count = 3;\n  end\nend", 3, "Invalid character ';'"},
    {"control character", std::string("object Form1: TStrmForm\n  Caption = 'a'\x01\nend"), 2, "Invalid character #1"},
    {"unterminated binary", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Blob = {0102\n", 4, "Unterminated binary value"},
    {"odd binary digits", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Blob = {012}\n  end\nend", 3, "odd number of digits"},
    {"binary digit", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Blob = {01 G2}\n  end\nend", 3, "Invalid binary value"},
    {"text after the end", "object Form1: TStrmForm\nend\nobject Form2: TStrmForm\nend", 3, "End of file expected"},
    {"no object", "Caption = 'x'", 1, "'object' expected"},
    {"empty text", "", 1, "'object' expected"},
    {"missing equals", "object Form1: TStrmForm\n  Caption 'x'\nend", 2, "'=' expected"},
    {"missing value", "object Form1: TStrmForm\n  Caption =\nend", 3, "Property value expected"},
    {"dotted component name", "object Form1: TStrmForm\n  object A.B: TStrmWidget\n  end\nend", 2, "Component name or class name expected"},
    {"number as name", "object Form1: TStrmForm\n  object 1abc: TStrmWidget\n  end\nend", 2, "Invalid number"},
    {"character code too large", "object Form1: TStrmForm\n  Caption = #70000\nend", 2, "Invalid character code"},
    {"string expected after plus", "object Form1: TStrmForm\n  Caption = 'a' +\n    Count\nend", 3, "String expected after '+'"},
    {"unterminated list", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Lines.Strings = (\n      'a'\n", 5, "')' expected"},
    {"unterminated set", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Options = [woBorder\n  end\nend", 4, "',' or ']' expected"},
    {"collection without item", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Columns = < Title = 'x' >\n  end\nend", 3, "'item' or '>' expected"},
    {"collection item without end", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Columns = <\n      item\n        Title = 'x'\n", 6, "'end' expected for collection item"},
    {"bad value in collection item", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Columns = <\n      item\n        Width = 'x'\n      end>\n  end\nend", 5, "Error reading P.Columns[0].Width"},
    {"collection for an object", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Font = <>\n  end\nend", 3, "is not a collection"},
    {"reference for a read-only object", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Font = P\n  end\nend", 3, "Property Font is read-only"},
    {"wrong type for a defined list", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Extra = 'abc'\n  end\nend", 3, "List expected"},
    {"wrong type in a string list", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Lines.Strings = ( 'a' 2 )\n  end\nend", 3, "String expected"},
    {"list for a binary property", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Blob = ( 1 )\n  end\nend", 3, "Binary value expected"},
    {"binary for a string", "object Form1: TStrmForm\n  Caption = {00}\nend", 2, "Invalid property value binary value"},
    {"not a component class", "object Form1: TStrmForm\n  object F: TStrmFont\n  end\nend", 2, "cannot be created as a component"},
    {"deep nesting", "object Form1: TStrmForm\n  object P: TStrmWidget\n    Extra = " + Nested(5000) + "\n  end\nend", 3, "Nesting too deep"},
    {"deep objects", [] {
         std::string s = "object Form1: TStrmForm\n";
         for (int i = 0; i < 300; ++i) s += "object P" + std::to_string(i) + ": TStrmWidget\n";
         return s;
     }(), 201, "Nesting too deep"},
    {"property through a reference", R"(object Form1: TStrmForm
  inline Frame1: TStrmFrame
    inherited FrameButton: TStrmWidget
      Link.Tag = 3
    end
  end
end)", 4, "Property Link refers to another component"},
    {"inherited of another class", R"(object Form1: TStrmForm
  inline Frame1: TStrmFrame
    inherited FrameButton: TStrmGadget
    end
  end
end)", 3, "FrameButton is a TStrmWidget, not a TStrmGadget"},
};

// Takes SetUp from Streaming, so the log is empty at the start of each case and an entry found
// later was made by that case's own read.
class StreamingBadText : public Streaming, public ::testing::WithParamInterface<TBadText> {};

}  // namespace

TEST_P(StreamingBadText, RaisesParserErrorNamingTheLine) {
    const TBadText& bad = GetParam();
    // Taken before the form is created and compared after the inner block has freed it, so an
    // object that a failed read left outside the tree shows up as a difference.
    const size_t liveBefore = ObjectRegistry::LiveCount();
    {
        std::unique_ptr<TStrmForm> form(new TStrmForm(nullptr));
        try {
            ReadComponentFromText(bad.Text, form.get());
            ADD_FAILURE() << "no error for: " << bad.Name;
        } catch (const EParserError& e) {
            EXPECT_TRUE(EndsText(" on line " + std::to_string(bad.Line), e.Message)) << e.Message;
            EXPECT_NE(e.Message.find(bad.Reason), std::string::npos) << e.Message;
        }
        // The partly read tree is whole: no flags left, no Loaded, and freeing it frees everything.
        ExpectNoLoadingFlags(form.get());
        EXPECT_TRUE(StrmLoadLog().empty());
    }
    EXPECT_EQ(ObjectRegistry::LiveCount(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamingBadText, ::testing::ValuesIn(kBadTexts), [](const auto& AInfo) {
    std::string name;
    // Test names may hold only letters, digits and underscores, so "string for an integer" becomes
    // string_for_an_integer. The cast matters because isalnum is undefined for negative char
    // values.
    for (char c : std::string(AInfo.param.Name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// Every prefix of a valid text, and every position overwritten with characters that matter to the
// syntax, either reads or raises EParserError; nothing crashes or leaks (run under ASan).
TEST_F(Streaming, DamagedTextNeverCrashesOrLeaks) {
    const std::string text = kStrmFullText;
    const size_t liveBefore = ObjectRegistry::LiveCount();
    // The reader creates the root itself here, so on an error it must also free it: no pointer
    // ever reaches this function. The flags are looked at only when the text was read without an
    // error.
    auto tryCreate = [&](const std::string& ADamaged) {
        try {
            std::unique_ptr<TComponent> root(CreateComponentFromText(ADamaged, nullptr));
            ExpectNoLoadingFlags(root.get());
        } catch (const EParserError&) {
        }
    };
    // The form exists before the read and survives an error, so its flags can be looked at on both
    // outcomes. An exception other than EParserError escapes and fails the test.
    auto tryRead = [&](const std::string& ADamaged) {
        std::unique_ptr<TStrmForm> form(new TStrmForm(nullptr));
        try {
            ReadComponentFromText(ADamaged, form.get());
        } catch (const EParserError&) {
        }
        ExpectNoLoadingFlags(form.get());
    };
    // Covers each length from empty up to one character short of the full text, and so each place
    // where reading can run into the end.
    for (size_t n = 0; n < text.size(); ++n) {
        tryCreate(text.substr(0, n));
        tryRead(text.substr(0, n));
    }
    for (size_t i = 0; i < text.size(); ++i)
        for (char c : {'\'', '(', '#', '\n', '\0'}) {
            // A fresh copy each time keeps the damage to a single character. The string stores its
            // length, so an overwriting zero character stays in the middle of the text instead of
            // ending it.
            std::string damaged = text;
            damaged[i] = c;
            tryRead(damaged);
        }
    EXPECT_EQ(ObjectRegistry::LiveCount(), liveBefore);
    // Waiting references are counted for the whole process, so those of the many forms freed above
    // must not remain among them.
    EXPECT_EQ(PendingGlobalFixupCount(), 0);
}
