object dmKIVO: TdmKIVO
  OnCreate = DataModuleCreate
  OnDestroy = DataModuleDestroy
  Height = 480
  Width = 640
  object FDConnection: TFDConnection
    Params.Strings = (
      'Database=:memory:'
      'DriverID=SQLite')
    Connected = True
    LoginPrompt = False
    AfterConnect = FDConnectionAfterConnect
  end
  object FDMemTable: TFDMemTable
    FetchOptions.Mode = fmAll
    ResourceOptions.SilentMode = True
    UpdateOptions.CheckRequired = False
    UpdateOptions.AutoCommitUpdates = True
    object FDMemTableYear: TIntegerField
      FieldName = 'Year'
    end
    object FDMemTableMonth: TIntegerField
      FieldName = 'Month'
    end
    object FDMemTableAmount: TBCDField
      FieldName = 'Amount'
      Precision = 10
      Size = 2
    end
  end
  object FDPhysSQLiteDriverLink1: TFDPhysSQLiteDriverLink
  end
  object FDSQLiteFunctionXmY: TFDSQLiteFunction
    DriverLink = FDPhysSQLiteDriverLink1
    FunctionName = 'XmY'
    ArgumentsCount = 2
    OnCalculate = FDSQLiteFunctionXmYCalculate
  end
  object FDQuerySales: TFDQuery
    Connection = FDConnection
    SQL.Strings = (
      'select year, month, amount from SalesInfo')
  end
  object ClientDataSetSalesInfo: TClientDataSet
    FieldDefs = <
      item
        Name = 'Year'
        DataType = ftInteger
      end
      item
        Name = 'Month'
        DataType = ftInteger
      end
      item
        Name = 'Amount'
        DataType = ftBCD
        Precision = 10
        Size = 2
      end>
    AfterOpen = ClientDataSetSalesInfoAfterOpen
    object ClientDataSetSalesInfoYear: TIntegerField
      FieldName = 'Year'
    end
    object ClientDataSetSalesInfoMonth: TIntegerField
      FieldName = 'Month'
    end
    object ClientDataSetSalesInfoAmount: TBCDField
      FieldName = 'Amount'
      Precision = 10
      Size = 2
    end
  end
end
