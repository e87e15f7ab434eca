#include "data/DBClient.h"

KIVO_BEGIN_CLASS(TClientDataSet, "Datasnap.DBClient")
    KIVO_PROP(FieldDefs);
    KIVO_PROP(ReadOnly).Default(false);
KIVO_END_CLASS

TClientDataSet::TClientDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

void TClientDataSet::CreateDataSet() {
    CheckInactive();
    FCreating = true;
    try {
        Open();
    } catch (...) {
        FCreating = false;
        throw;
    }
    FCreating = false;
}

void TClientDataSet::InternalOpen() {
    // Without a provider, only CreateDataSet (or a form text that stored the data set as open) makes
    // the records this data set holds.
    if (!FCreating && !OpeningStreamed()) throw EDatabaseError(Name() + ": Missing data provider or data packet");
    OpenInMemory();
}
