// A form carrying one of each of the pack's controls, read from its form-file text, shown and
// looked at, written back to text and to the record JSON form, and read back equal.
#include <QTreeWidget>

#include "FncTestSupport.h"
#include "TestSupport.h"
#include "fnc/TMSFNCButton.h"
#include "fnc/TMSFNCCheckBox.h"
#include "fnc/TMSFNCCheckedListBox.h"
#include "fnc/TMSFNCComboBox.h"
#include "fnc/TMSFNCBitmapContainer.h"
#include "fnc/TMSFNCEdit.h"
#include "fnc/TMSFNCGrid.h"
#include "fnc/TMSFNCGridDatabaseAdapter.h"
#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCImage.h"
#include "fnc/TMSFNCObjectInspector.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCPersistence.h"
#include "fnc/TMSFNCSplitter.h"
#include "fnc/TMSFNCStatusBar.h"
#include "fnc/TMSFNCTableView.h"
#include "fnc/TMSFNCTaskDialog.h"
#include "fnc/TMSFNCToolBar.h"
#include "fnc/TMSFNCTreeView.h"
#include "data/FDDataSet.h"
#include "rtl/Streaming.h"
#include "vcl/ExtCtrls.h"

namespace {

// A form that fills itself from text. Its constructor calls InitInheritedComponent with TForm as
// the ancestor to stop at, so the text for TFncTextForm has to be registered before an instance is
// constructed; the fixture's SetUp does that.
class TFncTextForm : public TForm {
    KIVO_CLASS(TFncTextForm, TForm)
public:
    explicit TFncTextForm(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }
    // Raised by Button1Click, so a test can see that the handler named in the text was really
    // bound to the button.
    int Clicks = 0;
    // The form text refers to this handler by its name alone, so the name here, in the class
    // registration and in the OnClick line must stay the same.
    void Button1Click(TObject*) { ++Clicks; }
};

// Several references point forward: the pages name containers that come later, Grid1 names
// GridAdapter1, the adapter names DataSource1 and that names MemTable1. Reading must therefore
// settle references after the objects exist. The tests look components up by these names and check
// the values, so a change here needs a matching change there.
const char* const kFormText = R"(object FncTextForm: TFncTextForm
  Left = 0
  Top = 0
  Caption = 'FNC controls'
  ClientHeight = 420
  ClientWidth = 640
  Color = clBtnFace
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  object ToolBar1: TTMSFNCToolBar
    Left = 0
    Top = 0
    Width = 640
    Height = 40
    Align = alTop
    Appearance.Fill.Color = 14150650
    OptionsMenu.ShowButton = False
    object ToolBarButton1: TTMSFNCToolBarButton
      Left = 2
      Top = 7
      Width = 80
      Height = 25
      Text = 'Show Session'
    end
    object ToolBarButton2: TTMSFNCToolBarButton
      Left = 84
      Top = 7
      Width = 80
      Height = 25
      DataString = 'bookmark'
      Text = 'Bookmark'
    end
  end
  object StatusBar1: TTMSFNCStatusBar
    Left = 0
    Top = 400
    Width = 640
    Height = 20
    Panels = <
      item
        Text = 'status bar text'
      end>
  end
  object LeftPanel: TPanel
    Left = 0
    Top = 40
    Width = 150
    Height = 360
    Align = alLeft
    Caption = 'LytLeft'
    TabOrder = 2
  end
  object Splitter1: TTMSFNCSplitter
    Left = 150
    Top = 40
    Width = 6
    Height = 360
  end
  object PageControl1: TTMSFNCPageControl
    Left = 156
    Top = 40
    Width = 484
    Height = 360
    Align = alClient
    ActivePageIndex = 0
    CloseAction = ttcaHide
    CloseButtons = True
    Pages = <
      item
        CloseButton = False
        Container = PageControl1Container1
        Text = 'Properties'
      end
      item
        Container = PageControl1Container2
        Text = 'Controls'
      end
      item
        Container = PageControl1Container3
        Text = 'Views'
      end>
    object PageControl1Container1: TTMSFNCPageControlContainer
      object ObjectInspector1: TTMSFNCObjectInspector
        Left = 0
        Top = 0
        Width = 482
        Height = 330
        Align = alClient
        ColumnSizing = True
        Columns = <
          item
            Name = 'Column0'
            Text = 'Name'
            Width = 200
          end
          item
            CustomEditor = True
            Name = 'Column1'
            Text = 'Value'
            Width = 150
          end>
      end
    end
    object PageControl1Container2: TTMSFNCPageControlContainer
      object ListBox1: TTMSFNCListBox
        Left = 8
        Top = 8
        Width = 150
        Height = 100
        Items = <
          item
            Text = 'Log line 2'
          end
          item
            Text = 'Log line 1'
          end>
      end
      object CheckedListBox1: TTMSFNCCheckedListBox
        Left = 168
        Top = 8
        Width = 150
        Height = 100
        Header.Text = 'Screens to Capture'
        Header.Visible = True
        Items = <
          item
            DataString = 'Main'
            Text = 'Main'
          end
          item
            Checked = True
            DataString = 'Second'
            Text = 'Second'
          end>
      end
      object CheckBox1: TTMSFNCCheckBox
        Left = 8
        Top = 120
        Width = 60
        Height = 20
        Text = 'Diffs?'
      end
      object ComboBox1: TTMSFNCComboBox
        Left = 80
        Top = 118
        Width = 120
        Height = 24
        ItemIndex = 1
        Items.Strings = (
          'Main'
          'Second')
        Style = csDropDownList
      end
      object Edit1: TTMSFNCEdit
        Left = 210
        Top = 118
        Width = 32
        Height = 24
        EditType = etNumeric
        Text = '8'
      end
      object Button1: TTMSFNCButton
        Left = 250
        Top = 118
        Width = 75
        Height = 25
        Text = 'Clear'
        OnClick = Button1Click
      end
      object Image1: TTMSFNCImage
        Left = 8
        Top = 150
        Width = 120
        Height = 80
        Center = True
      end
    end
    object PageControl1Container3: TTMSFNCPageControlContainer
      object TreeView1: TTMSFNCTreeView
        Left = 8
        Top = 8
        Width = 200
        Height = 200
        Columns = <
          item
            Text = 'Components to Inspect'
            Width = 180
          end>
        Nodes = <
          item
            Expanded = True
            Nodes = <
              item
                DBKey = '65542'
                Values = <
                  item
                    Text = '<FONT color="#800000">TTimer</FONT>'
                  end>
              end>
            Values = <
              item
                Text = 'frmKIVOVCL'
              end>
          end>
      end
      object Grid1: TTMSFNCGrid
        Left = 216
        Top = 8
        Width = 258
        Height = 130
        Adapter = GridAdapter1
        Options.Mouse.ColumnSizing = True
      end
      object GridAdapter1: TTMSFNCGridDatabaseAdapter
        DataSource = DataSource1
        Visible = False
      end
      object TableView1: TTMSFNCTableView
        Left = 216
        Top = 146
        Width = 258
        Height = 100
        Header.Text = 'Session'
        Items = <
          item
            Text = 'Session Started'
          end
          item
            Text = 'A step <B>in bold</B>'
          end>
      end
      object HTMLText1: TTMSFNCHTMLText
        Left = 8
        Top = 256
        Width = 466
        Height = 30
        Text = '<FONT color="#FF0000">Before Image</FONT> and <B>after</B>'
      end
    end
  end
  object DataSource1: TDataSource
    DataSet = MemTable1
  end
  object MemTable1: TFDMemTable
    object MemTable1Year: TIntegerField
      FieldName = 'Year'
    end
    object MemTable1Amount: TBCDField
      FieldName = 'Amount'
      Precision = 10
      Size = 2
    end
  end
  object BitmapContainer1: TTMSFNCBitmapContainer
  end
  object BookmarkPanel: TPanel
    Left = 200
    Top = 100
    Width = 350
    Height = 250
    Caption = 'bookmark panel'
    TabOrder = 4
  end
  object TaskDialog1: TTMSFNCTaskDialog
    CommonButtons = [tcbOk, tcbCancel]
    InputControl = BookmarkPanel
    InputType = titCustom
    Instruction = 'Enter bookmark description here'
    Title = 'Add Session Bookmark'
  end
end
)";

// Makes the form class and its text known for the length of one test. Both tests need the text for
// constructing TFncTextForm; the round trip also needs the class, since it creates a second form
// from written text that gives just the class name.
class FormTextFixture : public FncFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the registrations live inside
        // its lifetime.
        FncFixture::SetUp();
        RegisterClass(TFncTextForm::ClassInfo());
        // Keyed by the class name, which must match the class registered above for the constructor
        // to find its text.
        RegisterFormText("TFncTextForm", kFormText);
    }
    void TearDown() override {
        UnregisterFormText("TFncTextForm");
        FncFixture::TearDown();
    }
    // Collects the pack's controls among the components listed by the root, in list order. The
    // cast drops the rest, such as plain panels, the data source and the memory table. The
    // pointers are borrowed and stay valid only as long as the root's components do.
    static std::vector<TTMSFNCCustomControl*> PackControls(TComponent* ARoot) {
        std::vector<TTMSFNCCustomControl*> controls;
        for (TComponent* c : ARoot->ComponentList())
            if (auto* control = dynamic_cast<TTMSFNCCustomControl*>(c)) controls.push_back(control);
        return controls;
    }
};

}  // namespace

// Publishes Button1Click under the string that the text uses, so that reading `OnClick =
// Button1Click` can turn the name into a member function.
KIVO_BEGIN_CLASS(TFncTextForm, "Test.FncFormText")
    c.Method("Button1Click", &TFncTextForm::Button1Click);
KIVO_END_CLASS

TEST_F(FormTextFixture, EveryControlReadsFromTheTextAndShows) {
    std::unique_ptr<TFncTextForm> form(new TFncTextForm(nullptr));
    // Called once the constructor has finished, when the components from the text are already in
    // place.
    form->AfterConstruction();
    auto* toolbar = Find<TTMSFNCToolBar>(form.get(), "ToolBar1");
    auto* pages = Find<TTMSFNCPageControl>(form.get(), "PageControl1");
    auto* inspector = Find<TTMSFNCObjectInspector>(form.get(), "ObjectInspector1");
    auto* checked = Find<TTMSFNCCheckedListBox>(form.get(), "CheckedListBox1");
    auto* combo = Find<TTMSFNCComboBox>(form.get(), "ComboBox1");
    auto* edit = Find<TTMSFNCEdit>(form.get(), "Edit1");
    auto* button = Find<TTMSFNCButton>(form.get(), "Button1");
    auto* dialog = Find<TTMSFNCTaskDialog>(form.get(), "TaskDialog1");
    auto* splitter = Find<TTMSFNCSplitter>(form.get(), "Splitter1");
    auto* status = Find<TTMSFNCStatusBar>(form.get(), "StatusBar1");
    auto* image = Find<TTMSFNCImage>(form.get(), "Image1");
    // The lines below dereference these pointers unchecked, so one missing component has to end
    // the test here.
    ASSERT_TRUE(toolbar && pages && inspector && checked && combo && edit && button && dialog && splitter && status && image);

    EXPECT_EQ(toolbar->Buttons().size(), 2u);
    EXPECT_FALSE(toolbar->OptionsMenu()->ShowButton());
    // The text holds the colour as one decimal number with red in the lowest byte: 14150650 = 215
    // * 65536 + 235 * 256 + 250, which is RGB(250, 235, 215).
    EXPECT_EQ(toolbar->Appearance()->Fill()->Color(), RGB(250, 235, 215));
    EXPECT_EQ(toolbar->Buttons()[1]->DataString(), "bookmark");
    EXPECT_EQ(status->Panels()->Items(0)->Text(), "status bar text");
    // The text names no control for the splitter to resize. It is expected to pick its neighbour:
    // LeftPanel starts at 0 and is 150 wide, ending where the splitter begins.
    EXPECT_EQ(splitter->ResizeControl(), form->FindComponent("LeftPanel"));
    EXPECT_EQ(pages->TabCaptions(), (std::vector<std::string>{"Properties", "Controls", "Views"}));
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    // The first page's own CloseButton = False wins over CloseButtons = True on the control; the
    // second page sets nothing and follows the control.
    EXPECT_FALSE(pages->TabHasCloseButton(0));
    EXPECT_TRUE(pages->TabHasCloseButton(1));
    // The page item names this container before the container's own object appears in the text, so
    // this checks that the forward reference was resolved.
    EXPECT_EQ(pages->Page(1)->Container(), form->FindComponent("PageControl1Container2"));
    EXPECT_EQ(inspector->Parent(), pages->Page(0)->Container());
    EXPECT_EQ(inspector->Columns()->Count(), 2);
    EXPECT_EQ(checked->DisplayedTexts(), (std::vector<std::string>{"Main", "Second"}));
    EXPECT_TRUE(checked->Items()->Items(1)->Checked());
    // ItemIndex counts from 0, so 1 selects 'Second'. The text gives the index before the strings,
    // so it has to survive until the items have been read.
    EXPECT_EQ(combo->Text(), "Second");
    EXPECT_EQ(edit->IntValue(), 8);
    EXPECT_EQ(dialog->InputControl(), form->FindComponent("BookmarkPanel"));
    // BookmarkPanel has no Visible line in the text; being the dialog's input control is what
    // hides it.
    EXPECT_FALSE(dialog->InputControl()->Visible());
    // Goes through the OnClick handler bound from the text, taking the count from 0 to 1.
    button->Click();
    EXPECT_EQ(form->Clicks, 1);

    // Gives the inspector an object to list, so the picture saved of the first page shows
    // properties.
    inspector->SetObject(button);
    TTMSFNCBitmap picture(SolidPng(60, 40, clTeal));
    image->SetBitmap(&picture);
    form->Show();
    form->GetFormImage()->SaveToFile(TestOutputDir() + "/fnc-form-text-properties.png");
    // The first page has to be captured before this switch, because the form image shows the
    // active page.
    pages->SetActivePageIndex(1);
    form->GetFormImage()->SaveToFile(TestOutputDir() + "/fnc-form-text-controls.png");
    // Image1 sits in the second page's container, so it can be showing only now that the form is
    // shown and that page is active.
    EXPECT_TRUE(image->Showing());

    // The views page: a tree, the grid on the form's memory table through its adapter, a table view
    // and a mark-up text.
    auto* tree = Find<TTMSFNCTreeView>(form.get(), "TreeView1");
    auto* grid = Find<TTMSFNCGrid>(form.get(), "Grid1");
    auto* adapter = Find<TTMSFNCGridDatabaseAdapter>(form.get(), "GridAdapter1");
    auto* table = Find<TTMSFNCTableView>(form.get(), "TableView1");
    auto* memTable = Find<TFDMemTable>(form.get(), "MemTable1");
    // Guards the pointers used below; the mark-up text and bitmap container are checked just for
    // being there with the right type.
    ASSERT_TRUE(tree && grid && adapter && table && memTable && Find<TTMSFNCHTMLText>(form.get(), "HTMLText1") &&
                Find<TTMSFNCBitmapContainer>(form.get(), "BitmapContainer1"));
    EXPECT_EQ(grid->Adapter(), adapter);
    EXPECT_EQ(adapter->DataSource(), form->FindComponent("DataSource1"));
    // The key belongs to the inner node. Its parent is the outer one, whose first value supplies
    // column 0, although the text lists the child nodes before that value.
    EXPECT_EQ(tree->FindNodeByDBKey("65542")->Parent()->Text(0), "frmKIVOVCL");
    EXPECT_EQ(table->Items()->Count(), 2);
    // Opens the table with the two fields declared in the text, which has to happen before records
    // can be appended. Values then go in by field order: 2018 to Year, 12.5 to Amount.
    memTable->CreateDataSet();
    memTable->AppendRecord({int64_t(2018), 12.5});
    memTable->AppendRecord({int64_t(2019), 1250.75});
    // Activated after both records are in, so the grid is filled from a complete table.
    adapter->SetActive(true);
    pages->SetActivePageIndex(2);
    // Lets pending events run before the grid's contents are checked.
    Application->ProcessMessagesFor(20);
    // One header row plus the two appended records.
    EXPECT_EQ(grid->RowCount(), 3);
    // Cells takes the column first, then the row. Row 0 holds the field names, and Year is in
    // column 1, so the fields do not start at column 0.
    EXPECT_EQ(grid->Cells(1, 0), "Year");
    EXPECT_EQ(grid->Cells(1, 2), "2019");
    // The field formats the table's current record, which is the last one appended, 1250.75, and
    // that is grid row 2. Asking the field for the text avoids fixing a number format in the test.
    EXPECT_EQ(grid->Cells(2, 2), memTable->FieldByName("Amount")->DisplayText());
    EXPECT_TRUE(grid->Showing());
    form->GetFormImage()->SaveToFile(TestOutputDir() + "/fnc-form-text-views.png");
}

TEST_F(FormTextFixture, WrittenBackToTextAndToJsonItReadsBackEqual) {
    std::unique_ptr<TFncTextForm> form(new TFncTextForm(nullptr));
    TTMSFNCBitmap picture(SolidPng(8, 8, clTeal));
    // Without image data there would be no binary block to write, and the Bitmap.Data check below
    // would have nothing to find.
    static_cast<TTMSFNCImage*>(form->FindComponent("Image1"))->SetBitmap(&picture);
    const std::string written = WriteComponentToText(form.get());
    EXPECT_NE(written.find(" PageControl1Container2: TTMSFNCPageControlContainer\r\n"), std::string::npos) << written;
    // The eight spaces are part of the check: two each for the page control, its Pages list, the
    // item and the property. The container is written by its plain name, and lines end in CR LF.
    EXPECT_NE(written.find("        Container = PageControl1Container1\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("Bitmap.Data = {"), std::string::npos) << written;

    std::unique_ptr<TComponent> again(CreateComponentFromText(written, nullptr));
    // Comparing whole texts catches a value that is lost or altered in reading, as well as any
    // change in the order of objects and properties.
    EXPECT_EQ(WriteComponentToText(again.get()), written);
    EXPECT_EQ(static_cast<TTMSFNCImage*>(again->FindComponent("Image1"))->Bitmap()->Data(), picture.Data());

    // Each control's JSON, loaded into its counterpart after that was emptied, gives the same JSON.
    const std::vector<TTMSFNCCustomControl*> originals = PackControls(form.get());
    // A lower bound, so the loop below cannot pass by having few or no controls to look at.
    EXPECT_GE(originals.size(), 14u);
    for (TTMSFNCCustomControl* original : originals) {
        const std::string json = TTMSFNCPersistence::SaveSettingsToString(original, form.get());
        // Counterparts are matched by component name, so a control that came back under another
        // name or as another kind fails here.
        auto* copy = dynamic_cast<TTMSFNCCustomControl*>(again->FindComponent(original->Name()));
        ASSERT_NE(copy, nullptr) << original->Name();
        // A fresh, ownerless instance of the same class supplies the emptied state; it is
        // destroyed at the end of each pass.
        std::unique_ptr<TObject> blank(original->ClassType()->Create(nullptr));
        // The filter leaves out the name and the event handlers, so loading the blank state
        // neither renames the copy nor touches its events.
        const std::string empty = TTMSFNCPersistence::SaveSettingsToString(blank.get(), nullptr, [](const TPropInfo* AProp) {
            return AProp->Name != "Name" && AProp->Kind() != tkMethod;
        });
        TStringStream emptyStream(empty), jsonStream(json), copied;
        // The order matters. The copy already equals the original after the text round trip, so
        // loading the JSON straight away would pass even if loading did nothing. Blanking it first
        // means the final values must come from the JSON.
        copy->LoadSettingsFromStream(&emptyStream);
        copy->LoadSettingsFromStream(&jsonStream);
        // Saved through the control's own method, while the original went through the persistence
        // class, so both ways must give the same text.
        copy->SaveSettingsToStream(&copied);
        EXPECT_EQ(copied.DataString(), json) << original->Name();
    }
}
