object frmKIVOVCL: TfrmKIVOVCL
  Left = 0
  Top = 0
  Caption = 'KIVO VCL Sample'
  ClientHeight = 336
  ClientWidth = 635
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  OnActivate = FormActivate
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  PixelsPerInch = 96
  TextHeight = 13
  object pnlTop: TPanel
    Left = 0
    Top = 0
    Width = 635
    Height = 22
    Align = alTop
    TabOrder = 0
    object NVKIVOSentro1: TNVKIVOSentro
      Left = 1
      Top = 1
      Width = 75
      Height = 20
      Align = alLeft
      Caption = 'Sentro'
      TabOrder = 0
    end
  end
  object pcWorkSpace: TPageControl
    Left = 0
    Top = 22
    Width = 635
    Height = 314
    ActivePage = tsLabel
    Align = alClient
    TabOrder = 1
    object tsLabel: TTabSheet
      Caption = 'Label'
      object ListBox1: TListBox
        Left = 0
        Top = 0
        Width = 121
        Height = 286
        Align = alLeft
        ItemHeight = 13
        TabOrder = 0
      end
      object pnlFoxLabel: TPanel
        Left = 160
        Top = 108
        Width = 121
        Height = 57
        Align = alCustom
        TabOrder = 1
        object Label1: TLabel
          Left = 1
          Top = 1
          Width = 219
          Height = 39
          Align = alLeft
          Caption = 'Fox Jump Status'
          Font.Charset = DEFAULT_CHARSET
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
    end
    object tsIfDef: TTabSheet
      Caption = 'If Defined'
      ImageIndex = 1
      object Label2: TLabel
        Left = 0
        Top = 0
        Width = 627
        Height = 13
        Align = alTop
        Caption = 'Label2'
      end
      object Panel1: TPanel
        Left = 222
        Top = 88
        Width = 185
        Height = 81
        Align = alCustom
        BorderStyle = bsSingle
        Caption = 'Application Help : Disabled in  release'
        TabOrder = 0
        VerticalAlignment = taAlignTop
        object btnSentro: TButton
          Left = 1
          Top = 53
          Width = 181
          Height = 25
          Align = alBottom
          Caption = 'Sentro'
          TabOrder = 0
          OnClick = btnSentroClick
        end
      end
      object Panel3: TPanel
        Left = 3
        Top = 242
        Width = 598
        Height = 41
        Caption = 'Panel3'
        TabOrder = 1
        object cbLeakObjects: TCheckBox
          Left = 16
          Top = 12
          Width = 97
          Height = 17
          Caption = 'Leak Objects'
          TabOrder = 0
          OnClick = cbLeakObjectsClick
        end
        object cbStallShutdown: TCheckBox
          Left = 144
          Top = 12
          Width = 97
          Height = 17
          Caption = 'Stall Shutdown'
          TabOrder = 1
          OnClick = cbStallShutdownClick
        end
        object edtShutdownStall: TMaskEdit
          Left = 264
          Top = 10
          Width = 121
          Height = 21
          TabOrder = 2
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
          OnClick = btnDeleteMemoClick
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
        Font.Charset = DEFAULT_CHARSET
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
      inline FramedVCL1: TFramedVCL
        Left = 0
        Top = 0
        Width = 627
        Height = 197
        Align = alClient
        TabOrder = 1
        inherited GridPanel1: TGridPanel
          Width = 627
          Height = 197
          inherited Button1: TButton
            OnClick = FramedTestVCL1Button1Click
          end
        end
      end
    end
    object tsSalesData: TTabSheet
      Caption = 'SalesData'
      ImageIndex = 4
      object DBGrid1: TDBGrid
        Left = 0
        Top = 0
        Width = 627
        Height = 286
        Align = alClient
        DataSource = DataSource1
        TabOrder = 0
        Columns = <
          item
            Expanded = False
            FieldName = 'Year'
            Visible = True
          end
          item
            Expanded = False
            FieldName = 'Month'
            Visible = True
          end
          item
            Expanded = False
            FieldName = 'Amount'
            Visible = True
          end>
      end
    end
  end
  object NVKIVOAppInspectorVCL1: TNVKIVOAppInspectorVCL
    StartupDelay = 250
    FormWidth = 960
    FormHeight = 720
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
  object DataSource1: TDataSource
    DataSet = dmKIVO.FDMemTable
  end
end
