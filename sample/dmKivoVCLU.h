// The sample's data module: an in-memory SQLite sales database with the user function XmY, a memory
// table copied from it for the main form's grid, and a client data set filled in code.
#pragma once

#include "vcl/DataModule.h"

class TDataSet;
class TFDQuery;
class TSQLiteFunctionInstance;
class TSQLiteInputs;
class TSQLiteOutput;

class TdmKIVO : public TDataModule {
    KIVO_CLASS(TdmKIVO, TDataModule)
public:
    explicit TdmKIVO(TComponent* AOwner);
    ~TdmKIVO() override;

    // Milliseconds that destroying the module sleeps after closing the database; below 0 counts as 0.
    void StallShutdown(int AStallTime) { FStallTime = AStallTime; }
    int StallTime() const { return FStallTime; }

    // Handlers bound by the form text.
    void DataModuleCreate(TObject* Sender);
    void DataModuleDestroy(TObject* Sender);
    void FDConnectionAfterConnect(TObject* Sender);
    void FDSQLiteFunctionXmYCalculate(TSQLiteFunctionInstance* AFunc, TSQLiteInputs* AInputs, TSQLiteOutput* AOutput,
                                      TObject*& AUserData);
    void ClientDataSetSalesInfoAfterOpen(TDataSet* DataSet);

private:
    int FStallTime = 0;
    TFDQuery* FQuery = nullptr;  // owned by the module as a component
};

extern TdmKIVO* dmKIVO;
