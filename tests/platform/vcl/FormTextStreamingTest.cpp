// A designed form with nested frames, read from its form-file text into the real controls, the
// way the sample application's forms are: pages, panels, a grid panel with its collections, frames
// inside frames, actions with short-cuts, string lists and handlers.
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "rtl/Streaming.h"
#include "vcl/ActnList.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Mask.h"
#include "vcl/StdCtrls.h"

namespace {

class TTextSubFrame : public TFrame {
    KIVO_CLASS(TTextSubFrame, TFrame)
public:
    explicit TTextSubFrame(TComponent* AOwner) : TFrame(AOwner) { InitInheritedComponent(this, TFrame::ClassInfo()); }
};

class TTextFrame : public TFrame {
    KIVO_CLASS(TTextFrame, TFrame)
public:
    explicit TTextFrame(TComponent* AOwner) : TFrame(AOwner) { InitInheritedComponent(this, TFrame::ClassInfo()); }
};

class TTextMainForm : public TForm {
    KIVO_CLASS(TTextMainForm, TForm)
public:
    explicit TTextMainForm(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }
    std::vector<std::string> Calls;
    void FormCreate(TObject*) { Calls.push_back("FormCreate"); }
    void FormActivate(TObject*) { Calls.push_back("FormActivate"); }
    void Edit1Change(TObject*) { Calls.push_back("Edit1Change"); }
    void btnAddMemoClick(TObject*) { Calls.push_back("btnAddMemoClick"); }
    void FramedButton1Click(TObject*) { Calls.push_back("FramedButton1Click"); }
    void Action1Execute(TObject*) { Calls.push_back("Action1Execute"); }
};

const char* const kSubFrameText = R"(object TextSubFrame: TTextSubFrame
  Width = 320
  Height = 120
  Align = alClient
  TabOrder = 0
  object GridPanel1: TGridPanel
    Left = 0
    Top = 0
    Width = 320
    Height = 120
    Align = alClient
    Caption = 'GridPanel1'
    ColumnCollection = <
      item
        Value = 50.000000000000000000
      end
      item
        Value = 50.000000000000000000
      end>
    ControlCollection = <
      item
        Column = 0
        Control = Label1
        Row = 0
      end
      item
        Column = 1
        Control = Button1
        Row = 0
      end
      item
        Column = 0
        Control = Edit1
        Row = 1
      end
      item
        Column = 1
        Control = CheckBox1
        Row = 1
      end>
    RowCollection = <
      item
        Value = 50.000000000000000000
      end
      item
        Value = 50.000000000000000000
      end>
    TabOrder = 0
    object Label1: TLabel
      Caption = 'Sub Frame Label'
    end
    object Button1: TButton
      Caption = 'Button1'
      TabOrder = 0
    end
    object Edit1: TEdit
      TabOrder = 1
      Text = 'sub frame edit2'
    end
    object CheckBox1: TCheckBox
      Caption = 'CheckBox1'
      TabOrder = 2
    end
  end
  object ActionList1: TActionList
  end
  object Timer1: TTimer
  end
end
)";

const char* const kFrameText = R"(object TextFrame: TTextFrame
  Width = 400
  Height = 240
  Align = alClient
  TabOrder = 0
  object GridPanel1: TGridPanel
    Left = 0
    Top = 0
    Width = 400
    Height = 240
    Align = alClient
    Caption = 'GridPanel1'
    ColumnCollection = <
      item
        Value = 50.000000000000000000
      end
      item
        Value = 50.000000000000000000
      end>
    ControlCollection = <
      item
        Column = 0
        Control = Button1
        Row = 0
      end
      item
        Column = 1
        Control = Label1
        Row = 0
      end
      item
        Column = 0
        ColumnSpan = 2
        Control = TextSubFrame1
        Row = 1
      end>
    RowCollection = <
      item
        Value = 50.000000000000000000
      end
      item
        Value = 50.000000000000000000
      end>
    TabOrder = 0
    object Button1: TButton
      Caption = 'Button1'
      TabOrder = 0
    end
    object Label1: TLabel
      Caption = 'Label1'
    end
    inline TextSubFrame1: TTextSubFrame
      Align = alClient
      TabOrder = 1
    end
  end
  object ActionList1: TActionList
  end
  object Timer1: TTimer
  end
end
)";

const char* const kMainFormText = R"(object TextMainForm: TTextMainForm
  Left = 0
  Top = 0
  Caption = 'KIVO VCL Sample'
  ClientHeight = 336
  ClientWidth = 635
  Color = clBtnFace
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  OnActivate = FormActivate
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object pnlTop: TPanel
    Left = 0
    Top = 0
    Width = 635
    Height = 22
    Align = alTop
    TabOrder = 0
  end
  object pcWorkSpace: TPageControl
    Left = 0
    Top = 22
    Width = 635
    Height = 314
    ActivePage = tsFramed
    Align = alClient
    TabOrder = 1
    object tsLabel: TTabSheet
      Caption = 'Label'
      object pnlFoxLabel: TPanel
        Left = 160
        Top = 108
        Width = 121
        Height = 57
        Align = alCustom
        TabOrder = 0
        object Label1: TLabel
          Left = 1
          Top = 1
          Align = alLeft
          Caption = 'Fox Jump Status'
          Font.Color = clWindowText
          Font.Height = -32
          Font.Name = 'Tahoma'
          Font.Style = []
          ParentFont = False
        end
        object Edit1: TEdit
          Left = 0
          Top = 16
          Width = 121
          Height = 21
          TabOrder = 0
          Text = 'The Quick Brown Fox Jumped over the lazy Moon'
          OnChange = Edit1Change
        end
      end
      object ListBox1: TListBox
        Left = 0
        Top = 0
        Width = 121
        Height = 286
        Align = alLeft
        ItemHeight = 13
        TabOrder = 1
      end
    end
    object tsIfDef: TTabSheet
      Caption = 'If Defined'
      ImageIndex = 1
      object Panel3: TPanel
        Left = 3
        Top = 242
        Width = 598
        Height = 41
        Caption = 'Panel3'
        TabOrder = 0
        object edtShutdownStall: TMaskEdit
          Left = 300
          Top = 10
          Width = 121
          Height = 21
          TabOrder = 0
          Text = '2500'
        end
      end
    end
    object tsRunTimeComp: TTabSheet
      Caption = 'RT Comps'
      ImageIndex = 2
      object Panel2: TPanel
        Left = 0
        Top = 0
        Width = 627
        Height = 41
        Align = alTop
        Caption = 'Panel2'
        TabOrder = 0
        object btnDeleteMemo: TSpeedButton
          Left = 504
          Top = 1
          Width = 122
          Height = 39
          Align = alRight
          Caption = 'Delete Memo'
        end
        object btnAddMemo: TButton
          Left = 1
          Top = 1
          Width = 75
          Height = 39
          Align = alLeft
          Caption = 'Add Memo'
          TabOrder = 0
          OnClick = btnAddMemoClick
        end
      end
      object memoRTCompFooter: TMemo
        Left = 0
        Top = 197
        Width = 627
        Height = 89
        Align = alBottom
        Font.Color = clWindowText
        Font.Height = -16
        Font.Name = 'Consolas'
        Font.Style = []
        Lines.Strings = (
          'Click on Add Memo to create a memo in the client area at runtime'
          'Refresh the tree in Sentro'
          'Click on Delete memo to remove the runtime object'
          'Refresh the form in Sentro')
        ParentFont = False
        TabOrder = 1
      end
    end
    object tsFramed: TTabSheet
      Caption = 'tsFramed'
      ImageIndex = 3
      object memoFramedMessage: TMemo
        Left = 0
        Top = 197
        Width = 627
        Height = 89
        Align = alBottom
        Lines.Strings = (
          'Memo1')
        TabOrder = 0
      end
      inline FramedVCL1: TTextFrame
        Left = 0
        Top = 0
        Width = 627
        Height = 197
        Align = alClient
        TabOrder = 1
        inherited GridPanel1: TGridPanel
          Width = 627
          Height = 197
          ControlCollection = <
            item
              Column = 0
              Control = Button1
              Row = 0
            end
            item
              Column = 1
              Control = Label1
              Row = 0
            end
            item
              Column = 0
              ColumnSpan = 2
              Control = TextSubFrame1
              Row = 1
            end>
          inherited Button1: TButton
            OnClick = FramedButton1Click
          end
        end
      end
    end
  end
  object ActionList1: TActionList
    object Action1: TAction
      Caption = 'Action1'
      ShortCut = 32880
      OnExecute = Action1Execute
    end
    object Action2: TAction
      Caption = 'Action2'
    end
    object ControlAction1: TControlAction
      Caption = 'ControlAction1'
    end
  end
  object Timer1: TTimer
  end
end
)";

class FormTextStreaming : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClasses({TTextSubFrame::ClassInfo(), TTextFrame::ClassInfo(), TTextMainForm::ClassInfo()});
        RegisterFormText("TTextSubFrame", kSubFrameText);
        RegisterFormText("TTextFrame", kFrameText);
        RegisterFormText("TTextMainForm", kMainFormText);
    }
};

template <class T>
T* Find(TComponent* AOwner, const char* AName) {
    auto* c = dynamic_cast<T*>(AOwner->FindComponent(AName));
    EXPECT_NE(c, nullptr) << AName;
    return c;
}

}  // namespace

KIVO_IMPLEMENT_CLASS(TTextSubFrame, "Test.FormText")
KIVO_IMPLEMENT_CLASS(TTextFrame, "Test.FormText")
KIVO_BEGIN_CLASS(TTextMainForm, "Test.FormText")
    c.Method("FormCreate", &TTextMainForm::FormCreate);
    c.Method("FormActivate", &TTextMainForm::FormActivate);
    c.Method("Edit1Change", &TTextMainForm::Edit1Change);
    c.Method("btnAddMemoClick", &TTextMainForm::btnAddMemoClick);
    c.Method("FramedButton1Click", &TTextMainForm::FramedButton1Click);
    c.Method("Action1Execute", &TTextMainForm::Action1Execute);
KIVO_END_CLASS

TEST_F(FormTextStreaming, DesignedFormWithNestedFramesReadsIntoTheControls) {
    std::unique_ptr<TTextMainForm> form(new TTextMainForm(nullptr));
    form->AfterConstruction();
    EXPECT_EQ(form->Name(), "TextMainForm");
    EXPECT_EQ(form->Caption(), "KIVO VCL Sample");
    EXPECT_EQ(form->ClientWidth(), 635);
    EXPECT_EQ(form->ClientHeight(), 336);
    EXPECT_EQ(form->Font()->Name(), "Tahoma");
    EXPECT_EQ(form->Font()->Height(), -11);
    EXPECT_EQ(form->Calls, (std::vector<std::string>{"FormCreate"}));

    auto* pages = Find<TPageControl>(form.get(), "pcWorkSpace");
    auto* tsFramed = Find<TTabSheet>(form.get(), "tsFramed");
    ASSERT_TRUE(pages && tsFramed);
    EXPECT_EQ(pages->ActivePage(), tsFramed);
    EXPECT_EQ(pages->PageCount(), 4);
    auto* label = Find<TLabel>(form.get(), "Label1");
    auto* fox = Find<TPanel>(form.get(), "pnlFoxLabel");
    ASSERT_TRUE(label && fox);
    EXPECT_EQ(label->Parent(), fox);
    EXPECT_EQ(label->Font()->Height(), -32);
    auto* edit = Find<TEdit>(form.get(), "Edit1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Text(), "The Quick Brown Fox Jumped over the lazy Moon");
    EXPECT_EQ(edit->OnChange.Name, "Edit1Change");
    auto* footer = Find<TMemo>(form.get(), "memoRTCompFooter");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->Lines()->Count(), 4);
    EXPECT_EQ(footer->Lines()->Strings(1), "Refresh the tree in Sentro");
    auto* action1 = Find<TAction>(form.get(), "Action1");
    ASSERT_NE(action1, nullptr);
    EXPECT_EQ(action1->ShortCut(), 32880);
    EXPECT_EQ(action1->ActionList(), form->FindComponent("ActionList1"));

    // The frames own their components; the same names occur at every level.
    auto* frame = Find<TTextFrame>(form.get(), "FramedVCL1");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Parent(), tsFramed);
    EXPECT_EQ(frame->ComponentCount(), 6);  // grid panel, button, label, sub-frame, action list, timer
    auto* frameButton = Find<TButton>(frame, "Button1");
    auto* subFrame = Find<TTextSubFrame>(frame, "TextSubFrame1");
    ASSERT_TRUE(frameButton && subFrame);
    EXPECT_TRUE(subFrame->ComponentState().Contains(csInline));
    EXPECT_NE(Find<TEdit>(subFrame, "Edit1"), edit);
    EXPECT_EQ(Find<TEdit>(subFrame, "Edit1")->Text(), "sub frame edit2");
    auto* grid = Find<TGridPanel>(frame, "GridPanel1");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->ControlCollection()->Count(), 3);
    EXPECT_EQ(grid->ControlCollection()->Items(2)->Control(), subFrame);
    EXPECT_EQ(grid->ControlCollection()->Items(2)->ColumnSpan(), 2);

    // The form's handler on the frame's button.
    frameButton->Click();
    EXPECT_EQ(form->Calls.back(), "FramedButton1Click");

    for (TComponent* c : form->ComponentList()) {
        EXPECT_FALSE(c->ComponentState().Contains(csLoading)) << c->Name();
        EXPECT_FALSE(c->ComponentState().Contains(csReading)) << c->Name();
    }

    auto image = form->GetFormImage();
    image->SaveToFile(TestOutputDir() + "/form-text-streaming.png");
}

TEST_F(FormTextStreaming, DesignedFormWritesAndReadsBackTheSame) {
    std::unique_ptr<TTextMainForm> form(new TTextMainForm(nullptr));
    const std::string written = WriteComponentToText(form.get());
    EXPECT_TRUE(StartsText("inherited TextMainForm: TTextMainForm\r\n", written)) << written;
    EXPECT_NE(written.find("      inherited FramedVCL1: TTextFrame\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("            OnClick = FramedButton1Click\r\n"), std::string::npos) << written;

    std::unique_ptr<TComponent> again(CreateComponentFromText(written, nullptr));
    EXPECT_EQ(WriteComponentToText(again.get()), written);
}
