/*
 * Builds a demonstration form in code, checks where alignment puts its controls, and defines the
 * form and frame classes that fill themselves from form texts. The builder goes from the form
 * inward: pages first, then their contents, then two nested frames. The check finds controls by
 * name, with dotted paths into the frames, so it depends on names and not on how the form was
 * made. The event handlers belong to the text-built class alone; the builder connects no events.
 * Classes and texts must be registered before such a form is constructed.
 */
#include "SampleLayout.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "rtl/SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Mask.h"
#include "vcl/StdCtrls.h"
#include "vcl/Timer.h"

namespace {

// Creates a component with AOwner as its owner, which frees it, and AParent as the control it is
// shown in. Names need to be unique only within one owner, so the form and both frames can each
// have a Button1 or an ActionList1.
template <class T>
T* Add(TComponent* AOwner, TWinControl* AParent, const char* AName) {
    auto* c = new T(AOwner);
    c->SetName(AName);
    // The call is discarded at compile time for types that are not controls. TActionList and
    // TTimer have no SetParent, which is why their callers can pass nullptr as the parent.
    if constexpr (std::is_base_of_v<TControl, T>) c->SetParent(AParent);
    return c;
}

// Fills the inner frame. The four controls take the grid's cells row by row in the order they are
// created: Label1 and Button1 in row 0, Edit1 and CheckBox1 in row 1. CheckSampleLayout looks for
// Edit1 at cell (0, 1) and CheckBox1 at (1, 1), so changing the order breaks it.
void BuildSubFrame(TFrame* AFrame) {
    AFrame->SetName("FrameSubFramedVCL1");
    auto* grid = Add<TGridPanel>(AFrame, AFrame, "GridPanel1");
    grid->SetCaption("GridPanel1");
    grid->SetAlign(alClient);
    Add<TLabel>(AFrame, grid, "Label1")->SetCaption("Sub Frame Label");
    Add<TButton>(AFrame, grid, "Button1")->SetCaption("Button1");
    Add<TEdit>(AFrame, grid, "Edit1")->SetText("sub frame edit2");
    Add<TCheckBox>(AFrame, grid, "CheckBox1")->SetCaption("CheckBox1");
    Add<TActionList>(AFrame, nullptr, "ActionList1");
    Add<TTimer>(AFrame, nullptr, "Timer1");
}

// Fills the outer frame. It ends up owning six components: the grid, a button, a label, the inner
// frame, an action list and a timer. What the inner frame contains is owned by that frame and does
// not count here.
void BuildFramed(TFrame* AFrame) {
    auto* grid = Add<TGridPanel>(AFrame, AFrame, "GridPanel1");
    grid->SetCaption("GridPanel1");
    grid->SetAlign(alClient);
    Add<TButton>(AFrame, grid, "Button1")->SetCaption("Button1");
    Add<TLabel>(AFrame, grid, "Label1")->SetCaption("Label1");
    // Made without Add because BuildSubFrame gives the frame its name.
    auto* sub = new TFrame(AFrame);
    sub->SetParent(grid);
    BuildSubFrame(sub);
    // The span is a property of the grid's item for this control, and that item exists only once
    // SetParent has put the frame in the grid. As the third control it starts at column 0 of row
    // 1, and a span of 2 makes it fill the row.
    grid->ControlCollection()->ItemOf(sub)->SetColumnSpan(2);
    sub->SetAlign(alClient);
    Add<TActionList>(AFrame, nullptr, "ActionList1");
    Add<TTimer>(AFrame, nullptr, "Timer1");
}

}  // namespace

// Returns the finished form, not yet shown. AOwner frees it; with a null owner that is left to the
// caller.
TForm* BuildSampleFormInCode(TComponent* AOwner) {
    TForm* form = TForm::CreateNew(AOwner);
    form->SetName("frmKIVOVCL");
    form->SetCaption("KIVO VCL Sample");
    // The expected bounds in CheckSampleLayout are worked out from this client size, so both must
    // change together.
    form->SetClientWidth(635);
    form->SetClientHeight(336);
    form->Font()->SetName("Tahoma");
    form->Font()->SetHeight(-11);

    auto* top = Add<TPanel>(form, form, "pnlTop");
    top->SetCaption("");
    top->SetHeight(22);
    top->SetAlign(alTop);
    auto* sentro = Add<TButton>(form, top, "NVKIVOSentro1");
    sentro->SetBounds(0, 0, 75, 20);
    // Left alignment keeps the width of 75 and replaces the other bounds. The panel is 22 high,
    // and one bevel pixel above and below leaves 20, so the button ends at (1, 1) with size 75 by
    // 20.
    sentro->SetAlign(alLeft);
    sentro->SetCaption("Sentro");

    auto* pages = Add<TPageControl>(form, form, "pcWorkSpace");
    pages->SetAlign(alClient);
    // Makes a page and joins it to the page control. Tabs appear in the order of these calls,
    // which CheckSampleLayout compares with its list of captions.
    auto sheet = [&](const char* AName, const char* ACaption) {
        auto* s = new TTabSheet(form);
        s->SetName(AName);
        s->SetCaption(ACaption);
        s->SetPageControl(pages);
        return s;
    };
    TTabSheet* tsLabel = sheet("tsLabel", "Label");
    TTabSheet* tsIfDef = sheet("tsIfDef", "If Defined");
    TTabSheet* tsRunTime = sheet("tsRunTimeComp", "RT Comps");
    TTabSheet* tsFramed = sheet("tsFramed", "tsFramed");
    // This page stays empty; it is there for the tab list and for the check that each page fills
    // the display area.
    sheet("tsSalesData", "SalesData");

    auto* fox = Add<TPanel>(form, tsLabel, "pnlFoxLabel");
    fox->SetCaption("");
    fox->SetBounds(160, 108, 121, 57);
    fox->SetAlign(alCustom);
    auto* label1 = Add<TLabel>(form, fox, "Label1");
    label1->SetAlign(alLeft);
    label1->SetCaption("Fox Jump Status");
    // The label sizes itself to its text, so this large font makes it wider than the 121-pixel
    // panel that holds it.
    label1->Font()->SetHeight(-32);
    auto* edit1 = Add<TEdit>(form, fox, "Edit1");
    edit1->SetBounds(0, 16, 121, 21);
    edit1->SetText("The Quick Brown Fox Jumped over the lazy Moon");
    auto* list = Add<TListBox>(form, tsLabel, "ListBox1");
    // Only the width matters here, since left alignment stretches the list to the height of the
    // page.
    list->SetWidth(121);
    list->SetAlign(alLeft);

    auto* label2 = Add<TLabel>(form, tsIfDef, "Label2");
    label2->SetAlign(alTop);
    label2->SetCaption("Label2");
    auto* panel1 = Add<TPanel>(form, tsIfDef, "Panel1");
    panel1->SetBounds(222, 88, 185, 81);
    panel1->SetAlign(alCustom);
    // The single border takes a pixel on each side outside the client area, in addition to the
    // bevel inside it. Both count in the expected bounds of btnSentro.
    panel1->SetBorderStyle(bsSingle);
    panel1->SetCaption("Application Help : Disabled in  release");
    panel1->SetVerticalAlignment(taAlignTop);
    auto* btnSentro = Add<TButton>(form, panel1, "btnSentro");
    btnSentro->SetHeight(25);
    btnSentro->SetAlign(alBottom);
    btnSentro->SetCaption("Sentro");
    auto* panel3 = Add<TPanel>(form, tsIfDef, "Panel3");
    panel3->SetBounds(3, 242, 598, 41);
    panel3->SetCaption("Panel3");
    auto* leak = Add<TCheckBox>(form, panel3, "cbLeakObjects");
    leak->SetBounds(16, 12, 97, 17);
    leak->SetCaption("Leak Objects");
    auto* stall = Add<TCheckBox>(form, panel3, "cbStallShutdown");
    stall->SetBounds(144, 12, 97, 17);
    stall->SetCaption("Stall Shutdown");
    auto* stallTime = Add<TMaskEdit>(form, panel3, "edtShutdownStall");
    stallTime->SetBounds(264, 10, 121, 21);
    stallTime->SetText("2500");

    auto* panel2 = Add<TPanel>(form, tsRunTime, "Panel2");
    panel2->SetHeight(41);
    panel2->SetAlign(alTop);
    panel2->SetCaption("Panel2");
    auto* del = Add<TSpeedButton>(form, panel2, "btnDeleteMemo");
    // Right alignment keeps this width and works out the left edge from it.
    del->SetWidth(122);
    del->SetAlign(alRight);
    del->SetCaption("Delete Memo");
    auto* addMemo = Add<TButton>(form, panel2, "btnAddMemo");
    addMemo->SetWidth(75);
    addMemo->SetAlign(alLeft);
    addMemo->SetCaption("Add Memo");
    auto* footer = Add<TMemo>(form, tsRunTime, "memoRTCompFooter");
    footer->SetHeight(89);
    footer->SetAlign(alBottom);
    footer->Font()->SetName("Consolas");
    footer->Font()->SetHeight(-16);
    for (const char* line : {"Click on Add Memo to create a memo in the client area at runtime", "Refresh the tree in Sentro",
                             "Click on Delete memo to remove the runtime object", "Refresh the form in Sentro"})
        footer->Lines()->Add(line);

    // The bottom-aligned memo takes its 89 pixels from the page, and the client-aligned frame
    // below gets the rest.
    auto* framedMemo = Add<TMemo>(form, tsFramed, "memoFramedMessage");
    framedMemo->SetHeight(89);
    framedMemo->SetAlign(alBottom);
    framedMemo->Lines()->Add("Memo1");
    auto* framed = new TFrame(form);
    framed->SetName("FramedVCL1");
    framed->SetParent(tsFramed);
    framed->SetAlign(alClient);
    BuildFramed(framed);

    auto* actions = Add<TActionList>(form, nullptr, "ActionList1");
    // Names an action and adds it to the form's list. It returns the action so that a caller can
    // go on setting properties, as Action1 does with its shortcut.
    auto action = [&](TCustomAction* A, const char* AName, const char* ACaption) {
        A->SetName(AName);
        A->SetCaption(ACaption);
        A->SetActionList(actions);
        return A;
    };
    action(new TAction(form), "Action1", "Action1")->SetShortCut(32880);
    action(new TAction(form), "Action2", "Action2");
    action(new TControlAction(form), "ControlAction1", "ControlAction1");
    Add<TTimer>(form, nullptr, "Timer1");
    pages->SetActivePage(tsLabel);
    return form;
}

namespace {
// Callers use the result without testing it, so a path must name an existing control. A dot steps
// into a frame, as in "FramedVCL1.GridPanel1".
TControl* Ctl(TComponent* ARoot, const std::string& APath) { return Find<TControl>(ARoot, APath); }
}  // namespace

// Starts with ASSERT on the client size, because the later numbers would mean nothing with another
// one. A failed ASSERT leaves only this function, and the calling test continues.
void CheckSampleLayout(TForm* AForm) {
    ASSERT_EQ(AForm->ClientWidth(), 635);
    ASSERT_EQ(AForm->ClientHeight(), 336);
    EXPECT_EQ(Ctl(AForm, "pnlTop")->BoundsRect(), Bounds(0, 0, 635, 22));
    EXPECT_EQ(Ctl(AForm, "NVKIVOSentro1")->BoundsRect(), Bounds(1, 1, 75, 20)) << "inside the raised bevel";
    auto* pages = static_cast<TPageControl*>(Ctl(AForm, "pcWorkSpace"));
    // The top panel takes 22 of the 336 pixels, which leaves 314.
    EXPECT_EQ(pages->BoundsRect(), Bounds(0, 22, 635, 314));
    EXPECT_EQ(pages->TabCaptions(), (std::vector<std::string>{"Label", "If Defined", "RT Comps", "tsFramed", "SalesData"}));
    EXPECT_EQ(pages->ActivePage(), Find(AForm, "tsLabel"));
    // The room taken by the tabs is not fixed by this check, so the display area is measured and
    // the bounds on the pages are expressed in w and h.
    const TRect display = pages->DisplayRect();
    const int w = display.Width();
    const int h = display.Height();
    // Hidden pages must be laid out as well, not just the active one.
    for (const char* name : {"tsLabel", "tsIfDef", "tsRunTimeComp", "tsFramed", "tsSalesData"})
        EXPECT_EQ(Ctl(AForm, name)->BoundsRect(), display) << name;

    // "Label": a custom-aligned panel keeps its place; its label fills its height on the left.
    EXPECT_EQ(Ctl(AForm, "ListBox1")->BoundsRect(), Bounds(0, 0, 121, h));
    EXPECT_EQ(Ctl(AForm, "pnlFoxLabel")->BoundsRect(), Bounds(160, 108, 121, 57));
    TControl* fox = Ctl(AForm, "Label1");
    // Compared edge by edge because the width depends on the font. The height is the panel's 57
    // less two bevel pixels.
    EXPECT_EQ(fox->Left(), 1);
    EXPECT_EQ(fox->Top(), 1);
    EXPECT_EQ(fox->Height(), 55);
    EXPECT_GT(fox->Width(), 150) << "a 32-pixel caption is wider than its panel";

    // "If Defined"
    TControl* label2 = Ctl(AForm, "Label2");
    // The label's own height is used as the expected one, so this tests only its place and its
    // width.
    EXPECT_EQ(label2->BoundsRect(), Bounds(0, 0, w, label2->Height()));
    EXPECT_EQ(Ctl(AForm, "Panel1")->BoundsRect(), Bounds(222, 88, 185, 81));
    // The border leaves a client area of 183 by 79, and the bevel narrows that to 181 by 77
    // starting at (1, 1). The inner bottom is at 78, and 78 - 25 gives the top of 53.
    EXPECT_EQ(Ctl(AForm, "btnSentro")->BoundsRect(), Bounds(1, 53, 181, 25)) << "inside the single border and the bevel";

    // "RT Comps"
    EXPECT_EQ(Ctl(AForm, "Panel2")->BoundsRect(), Bounds(0, 0, w, 41));
    // One bevel pixel is left on the right, so the button starts at w - 1 - 122. Its height is 41
    // - 2 = 39.
    EXPECT_EQ(Ctl(AForm, "btnDeleteMemo")->BoundsRect(), Bounds(w - 1 - 122, 1, 122, 39));
    EXPECT_EQ(Ctl(AForm, "btnAddMemo")->BoundsRect(), Bounds(1, 1, 75, 39));
    EXPECT_EQ(Ctl(AForm, "memoRTCompFooter")->BoundsRect(), Bounds(0, h - 89, w, 89));

    // "tsFramed": the frame, its grid panel and the frame inside it.
    EXPECT_EQ(Ctl(AForm, "memoFramedMessage")->BoundsRect(), Bounds(0, h - 89, w, 89));
    EXPECT_EQ(Ctl(AForm, "FramedVCL1")->BoundsRect(), Bounds(0, 0, w, h - 89));
    auto* grid = static_cast<TGridPanel*>(Ctl(AForm, "FramedVCL1.GridPanel1"));
    EXPECT_EQ(grid->BoundsRect(), Bounds(0, 0, w, h - 89));
    EXPECT_EQ(Ctl(AForm, "FramedVCL1.Button1")->TopLeft(), grid->CellRect(0, 0).TopLeft());
    // The cell arguments are column, row, columns spanned and rows spanned, so this is the whole
    // second row of a two-column grid.
    EXPECT_EQ(Ctl(AForm, "FramedVCL1.FrameSubFramedVCL1")->BoundsRect(), grid->CellRect(0, 1, 2, 1));
    auto* subGrid = static_cast<TGridPanel*>(Ctl(AForm, "FramedVCL1.FrameSubFramedVCL1.GridPanel1"));
    // The grid's position is relative to the inner frame, so it starts at zero and takes only its
    // size from the outer cell.
    EXPECT_EQ(subGrid->BoundsRect(), Bounds(0, 0, grid->CellRect(0, 1, 2, 1).Width(), grid->CellRect(0, 1, 2, 1).Height()));
    EXPECT_EQ(subGrid->ControlAt(1, 1), Find(AForm, "FramedVCL1.FrameSubFramedVCL1.CheckBox1"));
    EXPECT_EQ(Ctl(AForm, "FramedVCL1.FrameSubFramedVCL1.Edit1")->TopLeft(), subGrid->CellRect(0, 1).TopLeft());

    auto* action1 = Find<TAction>(AForm, "Action1");
    ASSERT_NE(action1, nullptr);
    EXPECT_EQ(action1->ShortCut(), 32880);
    EXPECT_EQ(Find<TActionList>(AForm, "ActionList1")->ActionCount(), 3);
}

// [SECTION] The form read from its text

#include "EmbeddedFormTexts_kivo_platform_tests.h"
#include "rtl/Streaming.h"

// Ties each handler to the name by which a form text can refer to it. A handler renamed here must
// be renamed in the text as well.
KIVO_BEGIN_CLASS(TSampleMainForm, "SampleLayout")
    c.Method("FormCreate", &TSampleMainForm::FormCreate);
    c.Method("FormActivate", &TSampleMainForm::FormActivate);
    c.Method("Edit1Change", &TSampleMainForm::Edit1Change);
    c.Method("btnSentroClick", &TSampleMainForm::btnSentroClick);
    c.Method("btnAddMemoClick", &TSampleMainForm::btnAddMemoClick);
    c.Method("btnDeleteMemoClick", &TSampleMainForm::btnDeleteMemoClick);
    c.Method("Action1Execute", &TSampleMainForm::Action1Execute);
    c.Method("FramedTestVCL1Button1Click", &TSampleMainForm::FramedTestVCL1Button1Click);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TSampleFramed, "SampleLayout")
KIVO_IMPLEMENT_CLASS(TSampleSubFramed, "SampleLayout")

static void RegisterSampleClasses() {
    // Reading a form text creates objects from class names, so the frame classes have to be
    // registered along with the form.
    RegisterClasses({TSampleMainForm::ClassInfo(), TSampleFramed::ClassInfo(), TSampleSubFramed::ClassInfo()});
    RegisterEmbeddedFormTexts_kivo_platform_tests();
}

// A const at namespace scope is normally private to its source file; the extern declaration in the
// header makes this one visible to others.
const TUnitInit SampleLayout_Unit = {"Test.SampleLayout", &RegisterSampleClasses, nullptr};

// The text is read in the constructor body, after the counters have been set to zero, so a change
// counted during reading is not wiped out. TForm is passed as the class at which the inherited
// part begins.
TSampleMainForm::TSampleMainForm(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }

TSampleFramed::TSampleFramed(TComponent* AOwner) : TFrame(AOwner) { InitInheritedComponent(this, TFrame::ClassInfo()); }

TSampleSubFramed::TSampleSubFramed(TComponent* AOwner) : TFrame(AOwner) {
    InitInheritedComponent(this, TFrame::ClassInfo());
}

void TSampleMainForm::FormCreate(TObject*) {
    static_cast<TPageControl*>(FindComponent("pcWorkSpace"))->SetActivePage(static_cast<TTabSheet*>(FindComponent("tsLabel")));
    static_cast<TControl*>(FindComponent("btnDeleteMemo"))->SetEnabled(false);
}

void TSampleMainForm::FormActivate(TObject*) { ++Activations; }

void TSampleMainForm::Edit1Change(TObject*) { ++EditChanges; }

// Does nothing, but has to exist because the class registers it by name.
void TSampleMainForm::btnSentroClick(TObject*) {}

// Each click adds another memo, owned by the form and left without a name, so repeated clicks
// cause no name clash. Every footer line is copied with a prefix, for example "Copy of : Refresh
// the form in Sentro".
void TSampleMainForm::btnAddMemoClick(TObject*) {
    auto* memo = new TMemo(this);
    memo->SetParent(static_cast<TWinControl*>(FindComponent("tsRunTimeComp")));
    memo->SetAlign(alClient);
    for (const std::string& line : *static_cast<TMemo*>(FindComponent("memoRTCompFooter"))->Lines())
        memo->Lines()->Add("Copy of : " + line);
}

void TSampleMainForm::btnDeleteMemoClick(TObject*) {}

void TSampleMainForm::Action1Execute(TObject*) {
    static_cast<TMemo*>(FindComponent("memoRTCompFooter"))->Lines()->Add("Shutdown Stalled");
}

// Writes the number of components the frame owns, then one line for each. Those shown inside a
// control report the hash code of that parent; the others, such as an action list or a timer,
// report their owner's.
void TSampleMainForm::FramedTestVCL1Button1Click(TObject*) {
    auto* framed = FindComponent("FramedVCL1");
    auto* memo = static_cast<TMemo*>(FindComponent("memoFramedMessage"));
    memo->Lines()->Add("count = " + std::to_string(framed->ComponentCount()));
    // This lists only what the frame owns directly, so the inner frame appears as one entry
    // without its contents.
    for (TComponent* c : framed->ComponentList()) {
        if (c->HasParent())
            memo->Lines()->Add(c->ClassName() + " parent = " + std::to_string(c->GetParentComponent()->GetHashCode()));
        else
            memo->Lines()->Add(c->ClassName() + " owner = " + std::to_string(c->Owner()->GetHashCode()));
    }
}
