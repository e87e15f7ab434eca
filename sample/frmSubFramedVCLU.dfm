object FrameSubFramedVCL: TFrameSubFramedVCL
  Left = 0
  Top = 0
  Width = 320
  Height = 240
  Align = alClient
  TabOrder = 0
  object GridPanel1: TGridPanel
    Left = 0
    Top = 0
    Width = 320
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
      Left = 1
      Top = 1
      Width = 82
      Height = 13
      Caption = 'Sub Frame Label'
    end
    object Button1: TButton
      Left = 160
      Top = 1
      Width = 75
      Height = 25
      Caption = 'Button1'
      TabOrder = 0
    end
    object Edit1: TEdit
      Left = 1
      Top = 120
      Width = 121
      Height = 21
      TabOrder = 1
      Text = 'sub frame edit2'
    end
    object CheckBox1: TCheckBox
      Left = 160
      Top = 120
      Width = 97
      Height = 17
      Caption = 'CheckBox1'
      TabOrder = 2
    end
  end
  object ActionList1: TActionList
  end
  object Timer1: TTimer
  end
end
