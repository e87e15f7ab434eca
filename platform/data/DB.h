// Data sets, fields, field definitions, data sources and data links.
//
// A data set keeps its records packed in a TRecordStore and reads them from its back end on demand
// (InternalFetch), so a large result opens without loading every row. Fields read and write the
// current record; persistent fields belong to the form or data module, default fields to the data
// set. Data sources pass every state and data change on to their OnStateChange/OnDataChange events
// and to the data links of data-aware controls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/RecordStore.h"
#include "rtl/Classes.h"
#include "rtl/DateTime.h"

class TDataSet;
class TDataSource;
class TDataLink;
class TField;
class TFieldDefs;

KIVO_EXCEPTION(EDatabaseError, Exception);

KIVO_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
          dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening)

KIVO_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
          ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
          ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray,
          ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp,
          ftFMTBcd, ftFixedWideChar, ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte,
          ftExtended, ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle)

KIVO_ENUM(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)
KIVO_ENUM(TFieldAttribute, faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed)
using TFieldAttributes = TSet<TFieldAttribute>;

KIVO_ENUM(TDataEvent, deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
          deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl,
          deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange)

KIVO_EVENT_TYPE(TDataSetNotifyEvent, TDataSet*);
KIVO_EVENT_TYPE(TDataChangeEvent, TObject*, TField*);
KIVO_EVENT_TYPE(TFieldNotifyEvent, TField*);

// How a field keeps its value in the record.
enum class TFieldStorage { Integer, Float, Text, Bytes, Boolean, DateTime };
TFieldStorage StorageOf(TFieldType AType);
// "Integer", "BCD", "WideString" ...: the type's name without the "ft".
std::string FieldTypeName(TFieldType AType);

// [SECTION] Fields --------------------------------------------------------------------------------

// One column of a data set, reading and writing the data set's current record.
class TField : public TComponent {
    KIVO_CLASS(TField, TComponent)
public:
    explicit TField(TComponent* AOwner);
    ~TField() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* AValue);
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& AValue);
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind AValue) { FFieldKind = AValue; }
    // 1-based column of the record this field reads; 0 while unbound.
    int FieldNo() const { return FFieldNo; }
    // Position in the data set's Fields; -1 without a data set.
    int Index() const;
    void SetIndex(int AValue);

    std::string DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const std::string& AValue) { FDisplayLabel = AValue; }
    int DisplayWidth() const;
    void SetDisplayWidth(int AValue) { FDisplayWidth = AValue; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValue);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue) { FReadOnly = AValue; }
    bool Required() const { return FRequired; }
    void SetRequired(bool AValue) { FRequired = AValue; }
    // Characters for strings, decimal places for BCD fields, 0 otherwise.
    int Size() const { return FSize; }
    virtual void SetSize(int AValue) { FSize = AValue; }
    TFieldStorage Storage() const { return StorageOf(FDataType); }

    // -- value of the current record
    bool IsNull() const;
    TFieldValue Value() const;
    void SetValue(const TFieldValue& AValue);
    void Clear() { SetValue(TFieldValue()); }
    std::string AsString() const;
    void SetAsString(const std::string& AValue);
    int32_t AsInteger() const;
    void SetAsInteger(int32_t AValue) { SetValue(int64_t(AValue)); }
    int64_t AsLargeInt() const;
    void SetAsLargeInt(int64_t AValue) { SetValue(AValue); }
    double AsFloat() const;
    void SetAsFloat(double AValue) { SetValue(AValue); }
    bool AsBoolean() const;
    void SetAsBoolean(bool AValue) { SetValue(int64_t(AValue ? 1 : 0)); }
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime AValue) { SetValue(double(AValue)); }
    // The value as the user sees it ("" for null).
    std::string DisplayText() const { return FormatValue(ValueRef(), true); }
    // The current value without a copy; valid until the record or the value changes.
    const TFieldValue& ValueRef() const;

    // -- the same for any stored value (grids read rows other than the current one)
    virtual std::string FormatValue(const TFieldValue& AValue, bool ADisplay) const;
    // Converts a value to this field's storage, checking range and syntax (EConvertError).
    virtual TFieldValue Normalize(const TFieldValue& AValue) const;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* AParent) override;

    TFieldNotifyEvent OnChange;

protected:
    TField(TComponent* AOwner, TFieldType AType);
    void SetDataType(TFieldType AType) { FDataType = AType; }
    // Ordinal range for integer fields (inclusive).
    virtual bool IntegerRange(int64_t& AMin, int64_t& AMax) const;
    [[noreturn]] void RaiseConvert(const std::string& AText, const char* AKind) const;

private:
    friend class TDataSet;
    friend class TFields;
    friend class TFieldDef;
    TDataSet* FDataSet = nullptr;
    std::string FFieldName;
    std::string FDisplayLabel;
    TFieldType FDataType = ftUnknown;
    TFieldKind FFieldKind = fkData;
    int FFieldNo = 0;
    int FDisplayWidth = 0;
    int FSize = 0;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FRequired = false;
    bool FDefault = false;  // created by the data set, not by a designer
};

#define KIVO_FIELD_CLASS(Cls, Base, Type)                          \
    class Cls : public Base {                                      \
        KIVO_CLASS(Cls, Base)                                      \
    public:                                                        \
        explicit Cls(TComponent* AOwner) : Base(AOwner, Type) {}   \
                                                                   \
    protected:                                                     \
        Cls(TComponent* AOwner, TFieldType AType) : Base(AOwner, AType) {} \
    }

class TStringField : public TField {
    KIVO_CLASS(TStringField, TField)
public:
    explicit TStringField(TComponent* AOwner) : TField(AOwner, ftString) { SetSize(20); }

protected:
    TStringField(TComponent* AOwner, TFieldType AType) : TField(AOwner, AType) { SetSize(20); }
};
KIVO_FIELD_CLASS(TWideStringField, TStringField, ftWideString);

class TNumericField : public TField {
    KIVO_CLASS(TNumericField, TField)
protected:
    TNumericField(TComponent* AOwner, TFieldType AType) : TField(AOwner, AType) {}
};

class TIntegerField : public TNumericField {
    KIVO_CLASS(TIntegerField, TNumericField)
public:
    explicit TIntegerField(TComponent* AOwner) : TNumericField(AOwner, ftInteger) {}

protected:
    TIntegerField(TComponent* AOwner, TFieldType AType) : TNumericField(AOwner, AType) {}
    bool IntegerRange(int64_t& AMin, int64_t& AMax) const override;
};
KIVO_FIELD_CLASS(TSmallintField, TIntegerField, ftSmallint);
KIVO_FIELD_CLASS(TWordField, TIntegerField, ftWord);
KIVO_FIELD_CLASS(TAutoIncField, TIntegerField, ftAutoInc);
KIVO_FIELD_CLASS(TLargeintField, TNumericField, ftLargeint);
KIVO_FIELD_CLASS(TFloatField, TNumericField, ftFloat);
KIVO_FIELD_CLASS(TCurrencyField, TFloatField, ftCurrency);

// A fixed-point number: Precision digits in all, Size of them after the decimal point.
class TBCDField : public TNumericField {
    KIVO_CLASS(TBCDField, TNumericField)
public:
    explicit TBCDField(TComponent* AOwner) : TNumericField(AOwner, ftBCD) { SetSize(4); }
    int Precision() const { return FPrecision; }
    void SetPrecision(int AValue) { FPrecision = AValue; }
    int Scale() const { return Size(); }
    TFieldValue Normalize(const TFieldValue& AValue) const override;

protected:
    TBCDField(TComponent* AOwner, TFieldType AType) : TNumericField(AOwner, AType) { SetSize(4); }

private:
    int FPrecision = 0;
};
KIVO_FIELD_CLASS(TFMTBCDField, TBCDField, ftFMTBcd);

KIVO_FIELD_CLASS(TBooleanField, TField, ftBoolean);
KIVO_FIELD_CLASS(TDateTimeField, TField, ftDateTime);
KIVO_FIELD_CLASS(TDateField, TDateTimeField, ftDate);
KIVO_FIELD_CLASS(TTimeField, TDateTimeField, ftTime);
KIVO_FIELD_CLASS(TSQLTimeStampField, TDateTimeField, ftTimeStamp);
KIVO_FIELD_CLASS(TBlobField, TField, ftBlob);
KIVO_FIELD_CLASS(TMemoField, TBlobField, ftMemo);
KIVO_FIELD_CLASS(TWideMemoField, TBlobField, ftWideMemo);

// The field class a data set creates for a column of the given type.
TClass DefaultFieldClass(TFieldType AType);

// The fields of a data set, in order. Does not own them.
class TFields : public TObject {
    KIVO_CLASS(TFields, TObject)
public:
    explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
    int Count() const { return static_cast<int>(FList.size()); }
    TField* Fields(int AIndex) const;
    TField* operator[](int AIndex) const { return Fields(AIndex); }
    TField* FindField(std::string_view AName) const;  // case-insensitive; nullptr when absent
    TField* FieldByName(std::string_view AName) const;  // raises EDatabaseError "Field 'X' not found"
    int IndexOf(const TField* AField) const;
    TDataSet* DataSet() const { return FDataSet; }
    const std::vector<TField*>& List() const { return FList; }
    auto begin() const { return FList.begin(); }
    auto end() const { return FList.end(); }

private:
    friend class TDataSet;
    friend class TField;
    TDataSet* FDataSet;
    std::vector<TField*> FList;
};

// [SECTION] Field definitions ---------------------------------------------------------------------

// The description of one column: name, type, size, precision, attributes.
class TFieldDef : public TCollectionItem {
    KIVO_CLASS(TFieldDef, TCollectionItem)
public:
    TFieldDef() = default;
    const std::string& Name() const { return FName; }
    void SetName(const std::string& AValue) { FName = AValue; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType AValue) { FDataType = AValue; }
    int Size() const { return FSize; }
    void SetSize(int AValue) { FSize = AValue; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int AValue) { FPrecision = AValue; }
    TFieldAttributes Attributes() const { return FAttributes; }
    void SetAttributes(TFieldAttributes AValue) { FAttributes = AValue; }
    bool Required() const { return FAttributes.Contains(faRequired); }
    void SetRequired(bool AValue);
    int FieldNo() const { return Index() + 1; }
    std::string GetDisplayName() const override { return FName; }
    void Assign(TPersistent* ASource) override;
    // A field of the matching class, bound to this definition's name, sizes and attributes.
    TField* CreateField(TComponent* AOwner, TDataSet* ADataSet) const;

private:
    std::string FName;
    TFieldType FDataType = ftUnknown;
    int FSize = 0;
    int FPrecision = 0;
    TFieldAttributes FAttributes;
};

class TFieldDefs : public TOwnedCollection<TFieldDef> {
    KIVO_CLASS(TFieldDefs, TCollection)
public:
    explicit TFieldDefs(TPersistent* AOwner) : TOwnedCollection<TFieldDef>(AOwner) {}
    TFieldDef* AddFieldDef() { return Add(); }
    TFieldDef* Add(const std::string& AName, TFieldType AType, int ASize = 0, bool ARequired = false);
    using TOwnedCollection<TFieldDef>::Add;
    TFieldDef* Find(std::string_view AName) const;  // raises EDatabaseError "Field 'X' not found"
    int IndexOf(std::string_view AName) const;     // -1 when absent
};

// [SECTION] Data set ------------------------------------------------------------------------------

// A cursor over records with the classic state machine. Back ends override the Internal... hooks;
// everything a caller sees (navigation, editing, events, notification) is done here.
class TDataSet : public TComponent {
    KIVO_CLASS(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;

    // -- activity
    bool Active() const { return FState != dsInactive && FState != dsOpening; }
    void SetActive(bool AValue);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }

    // -- structure
    TFieldDefs* FieldDefs() const { return FFieldDefs.get(); }
    void SetFieldDefs(TFieldDefs* AValue);
    TFields* Fields() const { return FFields.get(); }
    int FieldCount() const { return FFields->Count(); }
    TField* FieldByName(std::string_view AName) const { return FFields->FieldByName(AName); }
    TField* FindField(std::string_view AName) const { return FFields->FindField(AName); }
    // True while the fields were made by the data set (no persistent fields).
    bool DefaultFields() const;

    // -- navigation
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int ADistance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    // 1-based number of the current record; 0 when there is none.
    int RecNo() const;
    void SetRecNo(int AValue);
    // Records known to the data set (fetched so far, for back ends that fetch on demand).
    virtual int RecordCount() const;
    bool IsEmpty() const;
    // Finds the first record whose fields (names separated by ';') equal the values.
    bool Locate(const std::string& AKeyFields, const TRecordValues& AKeyValues);

    // -- editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void AppendRecord(const TRecordValues& AValues);
    bool Modified() const { return FModified; }
    // Posts a pending edit (or cancels an unmodified one) before the cursor moves.
    void CheckBrowseMode();
    void Refresh();
    virtual bool CanModify() const { return Active(); }

    // -- notification
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // -- records beyond the cursor, for grids (0-based record indexes)
    int CurrentIndex() const { return FCurrent; }
    bool FetchComplete() const { return FFetchComplete; }
    // How many records the data set will hold once everything is fetched; -1 when the back end
    // cannot tell without fetching.
    virtual int ExpectedRecordCount() const { return FFetchComplete ? FRecords.Count() : -1; }
    // Reads up to ARows more records from the back end; false when none came.
    bool FetchMore(int ARows);
    void FetchAll();
    // Rows as a grid shows them: the fetched records plus the one being inserted.
    int DisplayRecordCount() const;
    // Row of the current record (or of the one being inserted) among them; -1 when there is none.
    int DisplayIndex() const;
    // Value of AField in display row ARow (the edit buffer for the record being edited or inserted).
    TFieldValue RecordValue(int ARow, const TField* AField) const;
    size_t RecordMemoryUsage() const { return FRecords.MemoryUsage(); }

    // -- events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnNewRecord;

    // -- component model
    void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) override;
    void Loaded() override;

    // -- for TField, TDataSource
    const TFieldValue& CurrentValue(int AColumn) const;
    void SetFieldValue(TField* AField, const TFieldValue& AValue);
    void DataEvent(TDataEvent AEvent, TField* AField = nullptr);
    const std::vector<TDataSource*>& DataSources() const { return FDataSources; }

protected:
    // -- back end
    // Makes FieldDefs describe the record and readies the first records; raise to abort the open.
    virtual void InternalOpen();
    virtual void InternalClose() {}
    // Appends up to ARows records to Records(); returns false (and stops asking) when none are left.
    virtual bool InternalFetch(int ARows);
    // Writes a posted record to the back end before the data set keeps it; raise to refuse it.
    virtual void InternalPost(bool AInserting, const TRecordValues& AOld, TRecordValues& ANew,
                              const std::vector<bool>& AChanged);
    virtual void InternalDelete(const TRecordValues& AOld);
    // Re-reads the records (Refresh); the default keeps them.
    virtual void InternalRefresh() {}
    // Rows to read when the cursor runs past the fetched ones.
    virtual int FetchRowCount() const { return 50; }
    // Whether Post checks Required fields.
    virtual bool CheckRequiredFields() const { return true; }

    // -- pieces of opening, for back ends that open in steps (asynchronous execution)
    void BeginOpen();                    // before-open event
    void FinishOpen();                   // fields, browse state, first record, after-open events
    void AbortOpen();                    // back to inactive after a failed open
    void SetState(TDataSetState AValue);
    TRecordStore& Records() { return FRecords; }
    const TRecordStore& Records() const { return FRecords; }
    void SetFetchComplete(bool AValue) { FFetchComplete = AValue; }
    void ClearRecords();
    // Drops every record of an open data set (the structure stays) and tells the data sources.
    void RecordsReset();
    // Re-sorts the records (all fetched first) by ALess; the cursor stays on its record.
    void SortRecords(const std::function<bool(const TRecordValues&, const TRecordValues&)>& ALess);
    void UnsortRecords();
    // Field definitions made from the persistent fields when none were given (memory data sets).
    void FieldDefsFromFields();
    void CheckActive() const;
    void CheckInactive() const;
    // True while a data set read as active from a form text opens after loading.
    bool OpeningStreamed() const { return FOpeningStreamed; }
    // Opens the cursor; back ends that open asynchronously override it.
    virtual void DoOpen();
    // The data set's own memory structure: field definitions from the persistent fields when
    // none were given, an empty record list.
    void OpenInMemory();
    // Called after a posted record took its place (sorted data sets move it).
    virtual void RecordStored() {}
    // Called when the fields are bound and the first records read, before the first record is shown.
    virtual void CursorOpened() {}

private:
    friend class TField;
    friend class TFieldDef;
    friend class TDataSource;
    void AddField(TField* AField);
    void RemoveField(TField* AField);
    void BindFields();
    void DestroyDefaultFields();
    void LoadCurrent();
    void SetCurrent(int AIndex);
    void CloseCursor(bool AEvents);
    void CheckRequired();
    void CheckCanModify() const;
    int InsertRow() const;

    std::unique_ptr<TFieldDefs> FFieldDefs;
    std::unique_ptr<TFields> FFields;
    std::vector<TDataSource*> FDataSources;
    TRecordStore FRecords;
    TRecordValues FBuffer;        // the current record, or the record being edited or inserted
    TRecordValues FOldBuffer;     // the record as it was before Edit
    std::vector<bool> FChanged;   // columns written since Edit/Insert
    TDataSetState FState = dsInactive;
    int FCurrent = -1;            // index of the current record in FRecords; -1 when empty
    int FInsertAt = -1;           // where an inserted record will go
    bool FBof = true;
    bool FEof = true;
    bool FModified = false;
    bool FFetchComplete = true;
    bool FStreamedActive = false;
    bool FOpeningStreamed = false;
    int FDisableCount = 0;
    bool FPendingChange = false;  // data changes held back while controls are disabled
    bool FPendingState = false;
};

// [SECTION] Data source and data links ------------------------------------------------------------

// The link between a data set and the controls that show it.
class TDataSource : public TComponent {
    KIVO_CLASS(TDataSource, TComponent)
public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* AValue);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool AValue) { FAutoEdit = AValue; }
    // The data set's state while enabled, dsInactive otherwise.
    TDataSetState State() const;
    // Puts the data set into edit mode when AutoEdit allows it.
    void Edit();

    TNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnUpdateData;

    void Notification(TComponent* AComponent, TOperation AOperation) override;
    const std::vector<TDataLink*>& DataLinks() const { return FDataLinks; }

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent AEvent, TField* AField);
    void NotifyLinks(TDataEvent AEvent, TField* AField);
    void StateMaybeChanged();
    TDataSet* FDataSet = nullptr;
    std::vector<TDataLink*> FDataLinks;
    TDataSetState FLastState = dsInactive;
    bool FEnabled = true;
    bool FAutoEdit = true;
};

// What a data-aware control hears from its data source. Not owned by the source.
class TDataLink : public TPersistent {
    KIVO_CLASS(TDataLink, TPersistent)
public:
    TDataLink() = default;
    ~TDataLink() override;
    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* AValue);
    TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
    // The source is enabled and its data set open.
    bool Active() const { return FActive; }
    bool Editing() const;

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled() {}
    virtual void RecordChanged(TField*) {}
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }

private:
    friend class TDataSource;
    void DataEvent(TDataEvent AEvent, TField* AField);
    void UpdateActive();
    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
};

// The classes of the data layer that form texts name by class; RegisterDataClasses registers them.
// Safe to call more than once.
std::vector<TClass> DataClasses();
void RegisterDataClasses();
