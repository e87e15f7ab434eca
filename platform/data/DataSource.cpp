// TDataSource and TDataLink: passing a data set's changes on to events and data-aware controls.
#include "data/DB.h"

// [SECTION] TDataSource

KIVO_BEGIN_CLASS(TDataSource, "Data.DB")
    KIVO_PROP(AutoEdit).Default(true);
    KIVO_PROP(DataSet);
    KIVO_PROP(Enabled).Default(true);
    // State is worked out on each read and cannot be set, so it is not stored.
    KIVO_PROP_RO(State).Stored(false);
    KIVO_PROP_FIELD(OnDataChange);
    KIVO_PROP_FIELD(OnStateChange);
    KIVO_PROP_FIELD(OnUpdateData);
KIVO_END_CLASS

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    // SetDataSource(nullptr) erases the link from FDataLinks, so the loop walks a copy. Each link
    // drops its pointer to this object and goes inactive.
    for (TDataLink* link : std::vector<TDataLink*>(FDataLinks)) link->SetDataSource(nullptr);
    if (FDataSet) std::erase(FDataSet->FDataSources, this);
}

void TDataSource::SetDataSet(TDataSet* AValue) {
    if (AValue == FDataSet) return;
    if (FDataSet) {
        // The data set holds a plain pointer to this source, so the old one has to forget it
        // before the new one is taken.
        std::erase(FDataSet->FDataSources, this);
        if (!FDataSet->IsDestroying()) RemoveFreeNotification(FDataSet);
    }
    FDataSet = AValue;
    if (FDataSet) {
        FDataSet->FDataSources.push_back(this);
        FreeNotification(FDataSet);
    }
    if (IsDestroying()) return;
    // State goes first, so links switch active or inactive before they rebuild their layout.
    // Swapping one browsing data set for another leaves the state equal, and then only
    // deLayoutChange tells the links.
    StateMaybeChanged();
    NotifyLinks(deLayoutChange, nullptr);
}

void TDataSource::SetEnabled(bool AValue) {
    if (FEnabled == AValue) return;
    FEnabled = AValue;
    StateMaybeChanged();
    // Data events are dropped while disabled, so the links are told to reread everything once the
    // source is enabled again.
    if (FEnabled) NotifyLinks(deDataSetChange, nullptr);
}

TDataSetState TDataSource::State() const { return FEnabled && FDataSet ? FDataSet->State() : dsInactive; }

void TDataSource::Edit() {
    // Only dsBrowse moves to editing; a data set already in edit or insert is left as it is.
    if (FAutoEdit && FDataSet && FEnabled && FDataSet->State() == dsBrowse) FDataSet->Edit();
}

void TDataSource::Notification(TComponent* AComponent, TOperation AOperation) {
    TComponent::Notification(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

void TDataSource::StateMaybeChanged() {
    const TDataSetState now = State();
    if (now == FLastState) return;
    // Stored before anyone is told, so a handler that changes the state again is compared with the
    // newest value.
    FLastState = now;
    NotifyLinks(deUpdateState, nullptr);
    OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent AEvent, TField* AField) {
    // Handled ahead of the FEnabled test because State() already reports dsInactive for a disabled
    // source.
    if (AEvent == deUpdateState) {
        StateMaybeChanged();
        return;
    }
    if (!FEnabled) return;
    NotifyLinks(AEvent, AField);
    switch (AEvent) {
        case deFieldChange: case deRecordChange: case deDataSetChange: case deDataSetScroll: case deLayoutChange:
            // A null field means that the whole record may have changed.
            OnDataChange(this, AEvent == deFieldChange ? AField : nullptr);
            break;
        case deUpdateRecord: OnUpdateData(this); break;
        default: break;
    }
}

void TDataSource::NotifyLinks(TDataEvent AEvent, TField* AField) {
    for (TDataLink* link : std::vector<TDataLink*>(FDataLinks)) link->DataEvent(AEvent, AField);
}

// [SECTION] TDataLink

KIVO_IMPLEMENT_CLASS(TDataLink, "Data.DB")

TDataLink::~TDataLink() {
    // Erased directly rather than through SetDataSource, so no change method runs during
    // destruction.
    if (FDataSource) std::erase(FDataSource->FDataLinks, this);
}

void TDataLink::SetDataSource(TDataSource* AValue) {
    if (AValue == FDataSource) return;
    if (FDataSource) std::erase(FDataSource->FDataLinks, this);
    FDataSource = AValue;
    if (FDataSource) FDataSource->FDataLinks.push_back(this);
    const bool wasActive = FActive;
    UpdateActive();
    // When activity did not change, UpdateActive made no ActiveChanged call, so a move between two
    // open sources is reported as a layout change.
    if (wasActive == FActive) LayoutChanged();
}

bool TDataLink::Editing() const {
    const TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
    return s == dsEdit || s == dsInsert;
}

void TDataLink::UpdateActive() {
    // dsOpening still counts as inactive, so ActiveChanged waits until the data set has finished
    // opening.
    const bool now = FDataSource && FDataSource->State() != dsInactive && FDataSource->State() != dsOpening;
    if (now != FActive) {
        FActive = now;
        ActiveChanged();
    }
    const bool editing = Editing();
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent AEvent, TField* AField) {
    switch (AEvent) {
        case deUpdateState: UpdateActive(); break;
        case deDataSetChange: DataSetChanged(); break;
        case deLayoutChange: case deFieldListChange: LayoutChanged(); break;
        case deDataSetScroll: DataSetScrolled(); break;
        case deFieldChange: case deRecordChange: RecordChanged(AField); break;
        default: break;
    }
}
