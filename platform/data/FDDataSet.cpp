// TFDDataSet (indexes, aggregates, options, copying) and TFDMemTable.
#include "data/FDDataSet.h"

#include <climits>
#include <cmath>

// [SECTION] Comparing values

namespace {
bool AsNumber(const TFieldValue& AValue, double& ANumber) {
    // Returns false for nulls and texts and leaves ANumber as it was.
    if (const auto* i = std::get_if<int64_t>(&AValue)) return ANumber = static_cast<double>(*i), true;
    if (const auto* d = std::get_if<double>(&AValue)) return ANumber = *d, true;
    return false;
}

// Nulls first, then numbers, then texts.
int CompareValues(const TFieldValue& A, const TFieldValue& B, bool ANoCase) {
    // With A null and B 5 this is 0 - 1 = -1, so the null sorts first; two nulls give 0 and count
    // as equal.
    if (IsNullValue(A) || IsNullValue(B)) return int(!IsNullValue(A)) - int(!IsNullValue(B));
    // Index 1 is int64_t. Two integers are compared as such because a double cannot tell
    // 9007199254740992 from 9007199254740993.
    if (A.index() == 1 && B.index() == 1) {
        const int64_t a = std::get<int64_t>(A), b = std::get<int64_t>(B);
        return a < b ? -1 : a > b;
    }
    double a = 0, b = 0;
    const bool na = AsNumber(A, a), nb = AsNumber(B, b);
    if (na && nb) return a < b ? -1 : a > b;
    // Exactly one side is a number here, and it goes before the text.
    if (na != nb) return na ? -1 : 1;
    const auto& sa = std::get<std::string>(A);
    const auto& sb = std::get<std::string>(B);
    if (ANoCase) return CompareText(sa, sb);
    const int c = sa.compare(sb);
    // std::string::compare may return any positive or negative number, so it is cut down to its
    // sign.
    return c < 0 ? -1 : c > 0;
}

bool ListHas(const std::string& AList, const std::string& AName) {
    // Names are trimmed and matched without regard to case: "City; Name" contains "NAME".
    for (const auto& part : SplitString(AList, ';'))
        if (SameText(Trim(part), AName)) return true;
    return false;
}
}  // namespace

// [SECTION] Indexes and aggregates

KIVO_BEGIN_CLASS(TFDIndex, "FireDAC.Comp.DataSet")
    KIVO_PROP_FIELD(Active).Default(false);
    KIVO_PROP_FIELD(CaseInsFields);
    KIVO_PROP_FIELD(DescFields);
    KIVO_PROP_FIELD(Fields);
    KIVO_PROP_FIELD(Name);
    KIVO_PROP_FIELD(Options).Default(0);
    KIVO_PROP_FIELD(Selected).Default(false);
KIVO_END_CLASS

void TFDIndex::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TFDIndex*>(ASource);
    if (!src) return TCollectionItem::Assign(ASource);
    Name = src->Name;
    Fields = src->Fields;
    DescFields = src->DescFields;
    CaseInsFields = src->CaseInsFields;
    Options = src->Options;
    Active = src->Active;
    Selected = src->Selected;
}

KIVO_IMPLEMENT_CLASS(TFDIndexes, "FireDAC.Comp.DataSet")

TFDIndex* TFDIndexes::FindIndex(std::string_view AName) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name, AName)) return Items(i);
    return nullptr;
}

KIVO_BEGIN_CLASS(TFDAggregate, "FireDAC.Comp.DataSet")
    KIVO_PROP_FIELD(Active).Default(false);
    KIVO_PROP_FIELD(Expression);
    KIVO_PROP_FIELD(GroupingLevel).Default(0);
    KIVO_PROP_FIELD(IndexName);
    KIVO_PROP_FIELD(Name);
KIVO_END_CLASS

void TFDAggregate::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TFDAggregate*>(ASource);
    if (!src) return TCollectionItem::Assign(ASource);
    Name = src->Name;
    Expression = src->Expression;
    IndexName = src->IndexName;
    GroupingLevel = src->GroupingLevel;
    Active = src->Active;
}

TFieldValue TFDAggregate::Value() const {
    auto* ds = Collection() ? dynamic_cast<TFDDataSet*>(Collection()->GetOwner()) : nullptr;
    // Nothing is cached: each read parses the expression and scans the records again. An inactive
    // aggregate, aggregates switched off or a closed data set give null rather than an error.
    if (!Active || !ds || !ds->AggregatesActive() || !ds->Active()) return {};
    const std::string expr = Trim(Expression);
    const size_t open = expr.find('('), close = expr.rfind(')');
    // The expression has to be one call that ends with its parenthesis. In "SUM(Amount)" open is 3
    // and close is 10, the last position, so the argument is the 6 characters from position 4.
    // "SUM(Amount)+1" is rejected.
    if (open == std::string::npos || close != expr.size() - 1)
        throw EFDException("Aggregate expression '" + Expression + "' is not supported");
    const std::string fn = UpperCase(Trim(expr.substr(0, open)));
    const std::string arg = Trim(expr.substr(open + 1, close - open - 1));
    if (fn != "SUM" && fn != "AVG" && fn != "MIN" && fn != "MAX" && fn != "COUNT")
        throw EFDException("Aggregate expression '" + Expression + "' is not supported");
    // Fetching comes before RecordCount, or rows not read yet would be left out of the result.
    ds->FetchAll();
    const int rows = ds->RecordCount();
    // Counts rows whatever they hold and needs no field, so it returns before the field lookup.
    if (fn == "COUNT" && arg == "*") return int64_t(rows);
    const TField* field = ds->FieldByName(arg);
    int64_t count = 0, isum = 0;
    double dsum = 0;
    bool allInts = true;
    TFieldValue best;
    for (int r = 0; r < rows; ++r) {
        const TFieldValue v = ds->RecordValue(r, field);
        // Nulls take part in neither the sums nor the count, so AVG of 2, null and 4 is 6 / 2 = 3.
        if (IsNullValue(v)) continue;
        ++count;
        if (fn == "MIN" || fn == "MAX") {
            // best is null until the first value arrives, and that value is taken without a
            // comparison.
            const int c = IsNullValue(best) ? 0 : CompareValues(v, best, false);
            if (IsNullValue(best) || (fn == "MIN" ? c < 0 : c > 0)) best = v;
            continue;
        }
        double d = 0;
        if (const auto* i = std::get_if<int64_t>(&v)) {
            // Integers go into both sums: isum for an all-integer SUM, dsum for AVG and for mixed
            // columns.
            isum += *i;
            d = static_cast<double>(*i);
        } else if (!AsNumber(v, d) && !TryStrToFloatInvariant(std::get<std::string>(v), d)) {
            throw EFDException("Aggregate " + fn + " needs numbers; field '" + arg + "' holds '" +
                               std::get<std::string>(v) + "'");
        } else {
            // One value that is not an integer makes SUM a double: 2 and 3 give the integer 5,
            // while 2 and "1.5" give 3.5.
            allInts = false;
        }
        dsum += d;
    }
    if (fn == "COUNT") return count;
    // COUNT has already returned its 0; for the other functions, no values at all means null,
    // which also keeps AVG from dividing by zero.
    if (count == 0) return {};
    if (fn == "MIN" || fn == "MAX") return best;
    if (fn == "AVG") return dsum / static_cast<double>(count);
    return allInts ? TFieldValue(isum) : TFieldValue(dsum);
}

KIVO_IMPLEMENT_CLASS(TFDAggregates, "FireDAC.Comp.DataSet")

TFDAggregate* TFDAggregates::FindAggregate(std::string_view AName) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name, AName)) return Items(i);
    return nullptr;
}

// [SECTION] TFDDataSet

KIVO_BEGIN_CLASS(TFDDataSet, "FireDAC.Comp.DataSet")
    KIVO_PROP(Aggregates);
    KIVO_PROP(AggregatesActive).Default(false);
    KIVO_PROP(FetchOptions);
    KIVO_PROP(IndexFieldNames);
    KIVO_PROP(IndexName);
    KIVO_PROP(Indexes);
    KIVO_PROP(IndexesActive).Default(true);
    KIVO_PROP(ResourceOptions);
    KIVO_PROP(UpdateOptions);
KIVO_END_CLASS

TFDDataSet::TFDDataSet(TComponent* AOwner)
    : TDataSet(AOwner),
      FIndexes(std::make_unique<TFDIndexes>(this)),
      FAggregates(std::make_unique<TFDAggregates>(this)),
      FFetchOptions(std::make_unique<TFDFetchOptions>()),
      FResourceOptions(std::make_unique<TFDResourceOptions>()),
      FUpdateOptions(std::make_unique<TFDUpdateOptions>()) {}

TFDDataSet::~TFDDataSet() = default;

void TFDDataSet::SetIndexName(const std::string& AValue) {
    FIndexName = AValue;
    // IndexName and IndexFieldNames exclude each other, and the one set last wins. Setting an
    // empty name does not clear the other property.
    if (!AValue.empty()) FIndexFieldNames.clear();
    IndexesChanged();
}

void TFDDataSet::SetIndexFieldNames(const std::string& AValue) {
    FIndexFieldNames = AValue;
    if (!AValue.empty()) FIndexName.clear();
    IndexesChanged();
}

void TFDDataSet::SetIndexesActive(bool AValue) {
    FIndexesActive = AValue;
    IndexesChanged();
}

int TFDDataSet::FetchRowCount() const {
    // INT_MAX asks for all rows in one go. The other modes read RowsetSize rows at a time, and a
    // size of zero or less falls back to 50.
    if (FFetchOptions->Mode == fmAll) return INT_MAX;
    return FFetchOptions->RowsetSize > 0 ? FFetchOptions->RowsetSize : 50;
}

bool TFDDataSet::CanModify() const { return Active() && !FUpdateOptions->ReadOnly; }

// Keys of the sort order in force: (column, descending, case-insensitive).
bool TFDDataSet::SortOrder(std::vector<std::tuple<int, bool, bool>>& AKeys) const {
    AKeys.clear();
    const auto column = [this](const std::string& AName) {
        // The position in FieldDefs doubles as the column index into the record values that
        // ApplySort compares.
        const int col = FieldDefs()->IndexOf(AName);
        if (col < 0) throw EDatabaseError(Name() + ": Field '" + AName + "' not found");
        return col;
    };
    // IndexFieldNames goes first, then the index named by IndexName, then the first index that is
    // both Active and Selected. IndexesActive matters only for that last choice.
    if (!FIndexFieldNames.empty()) {
        for (const auto& part : SplitString(FIndexFieldNames, ';')) {
            std::string name = Trim(part), flags;
            // Flags follow a colon, D for descending and N for case-insensitive, in either letter
            // case. "City:D;Name:N" gives City descending and Name ascending without regard to
            // case.
            if (const size_t colon = name.find(':'); colon != std::string::npos) {
                flags = UpperCase(name.substr(colon + 1));
                name = Trim(name.substr(0, colon));
            }
            if (!name.empty())
                AKeys.emplace_back(column(name), flags.find('D') != std::string::npos, flags.find('N') != std::string::npos);
        }
        return !AKeys.empty();
    }
    const TFDIndex* index = nullptr;
    if (!FIndexName.empty()) {
        index = FIndexes->FindIndex(FIndexName);
        if (!index) throw EDatabaseError(Name() + ": Index '" + FIndexName + "' not found");
    } else if (FIndexesActive) {
        for (int i = 0; i < FIndexes->Count() && !index; ++i)
            if (FIndexes->Items(i)->Active && FIndexes->Items(i)->Selected) index = FIndexes->Items(i);
    }
    if (!index) return false;
    for (const auto& part : SplitString(index->Fields, ';')) {
        const std::string name = Trim(part);
        if (name.empty()) continue;
        // The index options apply to every key, while DescFields and CaseInsFields switch single
        // fields: with Fields "A;B" and DescFields "B", only B runs downwards.
        AKeys.emplace_back(column(name), index->Options.Contains(soDescending) || ListHas(index->DescFields, name),
                           index->Options.Contains(soNoCase) || ListHas(index->CaseInsFields, name));
    }
    return !AKeys.empty();
}

void TFDDataSet::ApplySort() {
    std::vector<std::tuple<int, bool, bool>> keys;
    if (!SortOrder(keys)) {
        // Only records that were sorted before need their own order back.
        if (FSorted) UnsortRecords();
        FSorted = false;
        return;
    }
    // The keys are captured by value, so the comparison does not depend on this method's local
    // variable.
    SortRecords([keys](const TRecordValues& A, const TRecordValues& B) {
        for (const auto& [col, desc, nocase] : keys) {
            const auto c = static_cast<size_t>(col);
            // A record with fewer values than the key's column counts as null there.
            const int r = CompareValues(c < A.size() ? A[c] : TFieldValue(), c < B.size() ? B[c] : TFieldValue(), nocase);
            // The first key that differs decides. Descending turns the test round, so nulls, first
            // in ascending order, come last.
            if (r != 0) return desc ? r > 0 : r < 0;
        }
        // Equal records must give false both ways, as a sort requires of its comparison.
        return false;
    });
    FSorted = true;
}

void TFDDataSet::IndexesChanged() {
    // On a closed data set the setters just keep their values; CursorOpened applies them when it
    // opens.
    if (!Active()) return;
    // Comes before the sort, so that no record is still being edited while the rows change places.
    CheckBrowseMode();
    ApplySort();
    DataEvent(deDataSetChange);
}

void TFDDataSet::CursorOpened() {
    // Newly opened records have not been sorted yet, so a flag left from the last opening must not
    // make ApplySort undo an order.
    FSorted = false;
    ApplySort();
}

void TFDDataSet::RecordStored() {
    // A stored record may have new key values and belong elsewhere, so the whole set is sorted
    // again.
    if (FSorted) ApplySort();
}

void TFDDataSet::InternalPost(bool AInserting, const TRecordValues&, TRecordValues&, const std::vector<bool>&) {
    // Checks permission only and leaves the values alone. CopyDataSet posts each record, so
    // EnableInsert applies to copies too.
    if (AInserting && !FUpdateOptions->EnableInsert) throw EFDException(Name() + ": Inserting records is not allowed");
    if (!AInserting && !FUpdateOptions->EnableUpdate) throw EFDException(Name() + ": Updating records is not allowed");
}

void TFDDataSet::InternalDelete(const TRecordValues&) {
    if (!FUpdateOptions->EnableDelete) throw EFDException(Name() + ": Deleting records is not allowed");
}

void TFDDataSet::CreateDataSet() {
    CheckInactive();
    // The definitions have to exist before Open, and they can be changed only while the data set
    // is closed.
    FieldDefsFromFields();
    Open();
}

void TFDDataSet::EmptyDataSet() { RecordsReset(); }

void TFDDataSet::CopyDataSet(TDataSet* ASource, TFDCopyDataOptions AOptions) {
    if (!ASource) throw EFDException(Name() + ": No source data set to copy");
    if (!ASource->Active()) throw EFDException(Name() + ": Source data set " + ASource->Name() + " is not open");
    if (AOptions.Contains(coEdit) || AOptions.Contains(coDelete) || AOptions.Contains(coRefresh))
        throw ENotSupportedException(Name() + ": CopyDataSet supports coStructure, coRestart and coAppend");
    if (!Active()) {
        // The structure is taken over only when this data set is closed and has no fields of its
        // own design; otherwise the existing fields stay and coStructure has no effect.
        if (AOptions.Contains(coStructure) && DefaultFields()) {
            FieldDefs()->Clear();
            for (TField* f : *ASource->Fields()) {
                // Calculated and other derived fields hold no data of their own, so no column is
                // defined for them.
                if (f->FieldKind() != fkData) continue;
                TFieldDef* d = FieldDefs()->Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
                // Add takes no precision, so a BCD field has it set separately.
                if (auto* bcd = dynamic_cast<TBCDField*>(f)) d->SetPrecision(bcd->Precision());
            }
        }
        Open();
    }
    // Without coAppend the call ends with the data set open and no records copied.
    if (!AOptions.Contains(coAppend)) return;
    std::vector<std::pair<TField*, TField*>> map;
    // Fields pair up by name, not by position. Target fields without a source partner are not
    // assigned, and source fields without a target are ignored.
    for (TField* t : *Fields())
        if (TField* s = ASource->FindField(t->FieldName()); s && t->FieldKind() == fkData) map.emplace_back(t, s);
    DisableControls();
    ASource->DisableControls();
    try {
        // Without coRestart copying begins at the source's current record, and the records before
        // it are left out.
        if (AOptions.Contains(coRestart)) ASource->First();
        while (!ASource->Eof()) {
            Append();
            for (auto& [t, s] : map) t->SetValue(s->Value());
            Post();
            ASource->Next();
        }
    } catch (...) {
        // Drops the record being filled when the error came; those posted earlier stay. Controls
        // are then enabled on both sides before the error goes on, so each DisableControls is
        // matched.
        Cancel();
        ASource->EnableControls();
        EnableControls();
        throw;
    }
    ASource->EnableControls();
    EnableControls();
}

// [SECTION] TFDMemTable

KIVO_BEGIN_CLASS(TFDMemTable, "FireDAC.Comp.Client")
    KIVO_PROP(FieldDefs);
KIVO_END_CLASS

TFDMemTable::TFDMemTable(TComponent* AOwner) : TFDDataSet(AOwner) {}
