// The client data set: records kept in memory, structured by FieldDefs (or persistent fields).
#pragma once

#include "data/DB.h"

class TClientDataSet : public TDataSet {
    KIVO_CLASS(TClientDataSet, TDataSet)
public:
    explicit TClientDataSet(TComponent* AOwner);
    // Opens an empty data set with the structure of FieldDefs or of the persistent fields.
    void CreateDataSet();
    void EmptyDataSet() { RecordsReset(); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue) { FReadOnly = AValue; }
    bool CanModify() const override { return Active() && !FReadOnly; }

protected:
    void InternalOpen() override;

private:
    bool FCreating = false;
    bool FReadOnly = false;
};
