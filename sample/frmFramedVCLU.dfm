object FramedVCL: TFramedVCL
  Left = 0
  Top = 0
  Width = 451
  Height = 305
  Align = alClient
  TabOrder = 0
  object GridPanel1: TGridPanel
    Left = 0
    Top = 0
    Width = 451
    Height = 305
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
        Control = FrameSubFramedVCL1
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
      Left = 1
      Top = 1
      Width = 75
      Height = 25
      Caption = 'Button1'
      TabOrder = 0
    end
    object Label1: TLabel
      Left = 226
      Top = 1
      Width = 31
      Height = 13
      Caption = 'Label1'
    end
    inline FrameSubFramedVCL1: TFrameSubFramedVCL
      Left = 1
      Top = 153
      Width = 449
      Height = 151
      Align = alClient
      TabOrder = 1
    end
  end
  object ActionList1: TActionList
  end
  object Timer1: TTimer
  end
end
