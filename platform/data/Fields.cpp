// Fields, the field list and field definitions.
#include <cmath>
#include <limits>

#include "data/DB.h"
#include "rtl/DateUtils.h"

// [SECTION] Types

TFieldStorage StorageOf(TFieldType AType) {
    switch (AType) {
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftLongWord:
        case ftShortint: case ftByte:
            return TFieldStorage::Integer;
        case ftBoolean: return TFieldStorage::Boolean;
        case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle:
            // Currency and BCD types are held as doubles too, so they carry binary floating-point
            // precision.
            return TFieldStorage::Float;
        case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: case ftOraTimeStamp: case ftTimeStampOffset:
            return TFieldStorage::DateTime;
        case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary: case ftOraBlob: case ftStream:
            return TFieldStorage::Bytes;
        default: return TFieldStorage::Text;
    }
}

std::string FieldTypeName(TFieldType AType) {
    // The null pointer only selects the type information by its type.
    const std::string n = TypeInfoOf(static_cast<TFieldType*>(nullptr))->EnumName(AType);
    // Drops the two-letter prefix, so ftString becomes "String". A name of two characters or fewer
    // is returned whole.
    return n.size() > 2 ? n.substr(2) : n;
}

// Several types share one class, so the class alone does not tell the exact type; CreateField sets
// that afterwards. Types not listed, ftUnknown among them, get a wide string field.
TClass DefaultFieldClass(TFieldType AType) {
    switch (AType) {
        case ftString: case ftFixedChar: case ftGuid: return TStringField::ClassInfo();
        case ftSmallint: case ftShortint: case ftByte: return TSmallintField::ClassInfo();
        case ftInteger: return TIntegerField::ClassInfo();
        case ftWord: return TWordField::ClassInfo();
        case ftAutoInc: return TAutoIncField::ClassInfo();
        // ftLongWord goes to the large integer class because its upper half, from 2147483648 on,
        // does not fit a signed 32-bit integer.
        case ftLargeint: case ftLongWord: return TLargeintField::ClassInfo();
        case ftBoolean: return TBooleanField::ClassInfo();
        case ftFloat: case ftExtended: case ftSingle: return TFloatField::ClassInfo();
        case ftCurrency: return TCurrencyField::ClassInfo();
        case ftBCD: return TBCDField::ClassInfo();
        case ftFMTBcd: return TFMTBCDField::ClassInfo();
        case ftDate: return TDateField::ClassInfo();
        case ftTime: return TTimeField::ClassInfo();
        case ftDateTime: return TDateTimeField::ClassInfo();
        case ftTimeStamp: case ftOraTimeStamp: case ftTimeStampOffset: return TSQLTimeStampField::ClassInfo();
        case ftMemo: case ftFmtMemo: case ftOraClob: return TMemoField::ClassInfo();
        case ftWideMemo: return TWideMemoField::ClassInfo();
        case ftBlob: case ftBytes: case ftVarBytes: case ftGraphic: case ftTypedBinary: case ftOraBlob: case ftStream:
            return TBlobField::ClassInfo();
        default: return TWideStringField::ClassInfo();
    }
}

// [SECTION] Conversions

namespace {
// Accepts only the listed words, after trimming. On any other text it returns false and leaves
// AValue alone, so callers decide whether that is an error.
bool ParseBoolean(std::string_view AText, bool& AValue) {
    const std::string t = Trim(AText);
    for (const char* s : {"True", "T", "Yes", "Y", "1"})
        if (SameText(t, s)) return AValue = true, true;
    for (const char* s : {"False", "F", "No", "N", "0"})
        if (SameText(t, s)) return AValue = false, true;
    return false;
}

bool ParseFloat(std::string_view AText, double& AValue) {
    const std::string t = Trim(AText);
    // The order matters: a text that both parsers accept takes the value given by the first.
    return TryStrToFloat(t, AValue) || TryStrToFloatInvariant(t, AValue);
}

// Date-times are kept as numbers; SQLite gives ISO text ("2021-03-04 10:00:00") or Julian days.
bool ParseDateTime(std::string_view AText, double& AValue) {
    TDateTime dt;
    if (TryISO8601ToDate(Trim(AText), dt, false)) return AValue = dt, true;
    const std::string t = Trim(AText);
    // A time alone is put on 1899-12-30, day zero of TDateTime, so only the day fraction remains:
    // "10:30:00" gives 0.4375. The length test comes first and keeps t[2] within the text.
    if (t.size() >= 8 && t[2] == ':' && TryISO8601ToDate("1899-12-30T" + t, dt, false)) return AValue = dt, true;
    return false;
}

std::string FloatText(double AValue) { return FloatToStr(AValue); }
}  // namespace

// [SECTION] TField

KIVO_BEGIN_CLASS(TField, "Data.DB")
    KIVO_PROP_RO(DataType).Stored(false);
    // A label equal to the field name is not stored.
    KIVO_PROP(DisplayLabel).StoredIf<ThisClass>([](const ThisClass& f) { return f.DisplayLabel() != f.FieldName(); });
    // Tests the raw member, because the DisplayWidth getter returns a computed width when none was
    // set and so would look set for every field.
    KIVO_PROP(DisplayWidth).StoredIf<ThisClass>([](const ThisClass& f) { return f.FDisplayWidth > 0; });
    KIVO_PROP(FieldKind).Default(fkData);
    KIVO_PROP(FieldName);
    KIVO_PROP(Index).Stored(false);
    KIVO_PROP(ReadOnly).Default(false);
    KIVO_PROP(Required).Default(false);
    KIVO_PROP(Visible).Default(true);
    KIVO_PROP_FIELD(OnChange);
KIVO_END_CLASS

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}
TField::TField(TComponent* AOwner, TFieldType AType) : TComponent(AOwner), FDataType(AType) {}

TField::~TField() {
    // Leaves the dataset's list, which would otherwise keep a pointer to a destroyed field.
    if (FDataSet) FDataSet->RemoveField(this);
}

// Both datasets must be closed. The checks all run before the field leaves its old dataset, so a
// refused move changes nothing. Passing null just detaches the field.
void TField::SetDataSet(TDataSet* AValue) {
    if (AValue == FDataSet) return;
    if (AValue && AValue->Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
    if (FDataSet) {
        if (FDataSet->Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
        FDataSet->RemoveField(this);
    }
    if (AValue) AValue->AddField(this);
}

void TField::SetFieldName(const std::string& AValue) {
    // Setting the same name again is allowed on an open dataset; only a real change raises.
    if (FDataSet && FDataSet->Active() && AValue != FFieldName)
        throw EDatabaseError("Cannot perform this operation on an open dataset");
    FFieldName = AValue;
}

// A field without a dataset has index -1.
int TField::Index() const { return FDataSet ? FDataSet->Fields()->IndexOf(this) : -1; }

void TField::SetIndex(int AValue) {
    if (!FDataSet) return;
    auto& list = FDataSet->Fields()->FList;
    const int cur = Index();
    // Out-of-range positions move to the nearest end: in a list of four, 9 becomes 3 and -2
    // becomes 0. The list holds at least this field, so the upper bound is not negative.
    AValue = std::clamp(AValue, 0, static_cast<int>(list.size()) - 1);
    if (cur == AValue) return;
    // The field is taken out before it is put in, so AValue is its final position. Moving A to 2
    // in A, B, C first leaves B, C and then gives B, C, A.
    list.erase(list.begin() + cur);
    list.insert(list.begin() + AValue, this);
    FDataSet->DataEvent(deLayoutChange);
}

void TField::SetVisible(bool AValue) {
    if (FVisible == AValue) return;
    FVisible = AValue;
    if (FDataSet) FDataSet->DataEvent(deLayoutChange);
}

// A width set by hand wins; otherwise one is derived from the type and size, so the result is
// above zero.
int TField::DisplayWidth() const {
    if (FDisplayWidth > 0) return FDisplayWidth;
    switch (FDataType) {
        case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar:
            // A size of 400 is cut to 255, and an unset size gives 20.
            return FSize > 0 ? std::min(FSize, 255) : 20;
        case ftBoolean: return 5;
        case ftLargeint: return 15;
        case ftDate: case ftTime: return 10;
        case ftDateTime: case ftTimeStamp: return 18;
        case ftBCD: case ftFMTBcd: {
            const auto* bcd = dynamic_cast<const TBCDField*>(this);
            // Two characters more than the digits leave room for a sign and a decimal separator:
            // precision 10 gives 12.
            return bcd && bcd->Precision() > 0 ? bcd->Precision() + 2 : 10;
        }
        default: return 10;
    }
}

TComponent* TField::GetParentComponent() const { return FDataSet; }

void TField::SetParentComponent(TComponent* AParent) {
    // A parent that is not a dataset is ignored, and null is ignored as well, so this call cannot
    // detach a field.
    if (auto* ds = dynamic_cast<TDataSet*>(AParent)) SetDataSet(ds);
}

bool TField::IsNull() const { return IsNullValue(ValueRef()); }

// All the readers below get their value here. Column numbers start at 1 and the dataset counts
// from 0. A field with no dataset or no column reads as null, through a static value that keeps
// the returned reference valid.
const TFieldValue& TField::ValueRef() const {
    static const TFieldValue null;
    if (!FDataSet || FFieldNo <= 0) return null;
    return FDataSet->CurrentValue(FFieldNo - 1);
}

TFieldValue TField::Value() const { return ValueRef(); }

// The value is normalized before the dataset is called, so a failed conversion raises while the
// record is still untouched.
void TField::SetValue(const TFieldValue& AValue) {
    if (!FDataSet) throw EDatabaseError("Field '" + FFieldName + "' has no dataset");
    if (FReadOnly) throw EDatabaseError("Field '" + FFieldName + "' cannot be modified");
    FDataSet->SetFieldValue(this, Normalize(AValue));
}

// Text takes the same path as other values, so "42" assigned to an integer field is stored as the
// number 42.
void TField::SetAsString(const std::string& AValue) { SetValue(AValue); }

void TField::RaiseConvert(const std::string& AText, const char* AKind) const {
    throw EConvertError("'" + AText + "' is not a valid " + AKind + " value for field '" + FFieldName + "'");
}

// False means that no range applies. The bounds are filled in all the same, so a caller never
// reads unset variables.
bool TField::IntegerRange(int64_t& AMin, int64_t& AMax) const {
    AMin = std::numeric_limits<int64_t>::min();
    AMax = std::numeric_limits<int64_t>::max();
    return false;
}

// The limits follow the data type, not the class. Types without a case of their own, such as
// ftInteger and ftAutoInc, get the signed 32-bit range.
bool TIntegerField::IntegerRange(int64_t& AMin, int64_t& AMax) const {
    switch (DataType()) {
        case ftSmallint: AMin = -32768, AMax = 32767; break;
        case ftWord: AMin = 0, AMax = 65535; break;
        case ftShortint: AMin = -128, AMax = 127; break;
        case ftByte: AMin = 0, AMax = 255; break;
        default: AMin = std::numeric_limits<int32_t>::min(), AMax = std::numeric_limits<int32_t>::max();
    }
    return true;
}

// Turns any incoming value into the one form its storage uses: int64 for integers and booleans,
// double for floats and date-times, string for text and bytes. It raises EConvertError when the
// value does not fit. Null passes through unchanged.
TFieldValue TField::Normalize(const TFieldValue& AValue) const {
    if (IsNullValue(AValue)) return {};
    const auto* text = std::get_if<std::string>(&AValue);
    const TFieldStorage storage = Storage();
    // Blank text clears a number, date or boolean field, while text and bytes fields keep it as
    // real content.
    if (text && storage != TFieldStorage::Text && storage != TFieldStorage::Bytes && Trim(*text).empty()) return {};
    switch (storage) {
        case TFieldStorage::Integer: {
            int64_t v = 0;
            if (text) {
                if (!TryStrToInt64(Trim(*text), v)) RaiseConvert(*text, "integer");
            } else if (const auto* d = std::get_if<double>(&AValue)) {
                // The bound lies just below 2^63, about 9.223e18, because llround has no defined
                // result for values beyond int64. NaN and infinity are refused for the same
                // reason.
                if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18) RaiseConvert(FloatText(*d), "integer");
                // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
                v = std::llround(*d);
            } else {
                v = std::get<int64_t>(AValue);
            }
            int64_t lo, hi;
            // Checked after rounding, so for a byte field 255.4 passes as 255 while 255.5 becomes
            // 256 and raises.
            if (IntegerRange(lo, hi) && (v < lo || v > hi))
                throw EConvertError(Format("%lld is not a valid value for field '%s'. The allowed range is %lld to %lld",
                                           static_cast<long long>(v), FFieldName.c_str(), static_cast<long long>(lo),
                                           static_cast<long long>(hi)));
            return v;
        }
        case TFieldStorage::Float:
        case TFieldStorage::DateTime: {
            double v = 0;
            if (text) {
                // Date-time fields try date text first and then a plain number, which is taken
                // directly as a TDateTime value.
                const bool ok = storage == TFieldStorage::DateTime ? ParseDateTime(*text, v) || ParseFloat(*text, v)
                                                                    : ParseFloat(*text, v);
                if (!ok) RaiseConvert(*text, storage == TFieldStorage::DateTime ? "date and time" : "floating point");
            } else if (const auto* i = std::get_if<int64_t>(&AValue)) {
                // Integers beyond 2^53 may lose their lowest digits here.
                v = static_cast<double>(*i);
            } else {
                v = std::get<double>(AValue);
            }
            // Runs for all three sources, so neither text nor a double can bring NaN or infinity
            // into the field.
            if (!std::isfinite(v)) RaiseConvert(FloatText(v), "floating point");
            return v;
        }
        case TFieldStorage::Boolean: {
            if (text) {
                bool b = false;
                if (!ParseBoolean(*text, b)) RaiseConvert(*text, "boolean");
                // The variant has no boolean alternative here, so true and false are kept as 1 and
                // 0.
                return int64_t(b ? 1 : 0);
            }
            // Any number other than zero counts as true, so 0.5 is stored as 1.
            if (const auto* d = std::get_if<double>(&AValue)) return int64_t(*d != 0 ? 1 : 0);
            return int64_t(std::get<int64_t>(AValue) != 0 ? 1 : 0);
        }
        case TFieldStorage::Text:
        case TFieldStorage::Bytes:
            if (text) return *text;
            if (const auto* i = std::get_if<int64_t>(&AValue)) return IntToStr(*i);
            return FloatText(std::get<double>(AValue));
    }
    // Each listed storage returns or raises above, so only a value outside the list gets this far.
    return AValue;
}

// Serves two purposes: with ADisplay true, blobs and memos give a short placeholder; with false,
// as in AsString, they give their content. It copes with any variant type, whatever the field's
// storage.
std::string TField::FormatValue(const TFieldValue& AValue, bool ADisplay) const {
    if (IsNullValue(AValue)) return {};
    const auto* text = std::get_if<std::string>(&AValue);
    switch (Storage()) {
        case TFieldStorage::Boolean:
            // Text in a boolean field is returned as it stands, without being checked or
            // translated.
            if (text) return *text;
            return BoolToStr(std::holds_alternative<double>(AValue) ? std::get<double>(AValue) != 0
                                                                    : std::get<int64_t>(AValue) != 0);
        case TFieldStorage::DateTime: {
            double v = 0;
            // Text that is no date is returned unchanged instead of raising, so an odd value in
            // the database can still be shown.
            if (text && !ParseDateTime(*text, v)) return *text;
            if (!text) v = std::holds_alternative<double>(AValue) ? std::get<double>(AValue)
                                                                  : static_cast<double>(std::get<int64_t>(AValue));
            // The same number is cut to the field's type: 44259.5 in a date field shows the day
            // 2021-03-04 and drops the noon time.
            if (FDataType == ftDate) return DateToStr(v);
            if (FDataType == ftTime) return TimeToStr(v);
            return DateTimeToStr(v);
        }
        case TFieldStorage::Bytes:
            if (ADisplay) return FDataType == ftGraphic ? "(GRAPHIC)" : "(BLOB)";
            break;
        case TFieldStorage::Text:
            if (ADisplay && FDataType == ftMemo) return "(MEMO)";
            if (ADisplay && FDataType == ftWideMemo) return "(WIDEMEMO)";
            if (ADisplay && FDataType == ftFmtMemo) return "(FMTMEMO)";
            break;
        default: break;
    }
    if (text) return *text;
    if (const auto* i = std::get_if<int64_t>(&AValue)) return IntToStr(*i);
    return FloatText(std::get<double>(AValue));
}

std::string TField::AsString() const { return FormatValue(ValueRef(), false); }

// Reads whatever variant type the record holds. Null gives 0, so callers that need the difference
// test IsNull.
int64_t TField::AsLargeInt() const {
    const TFieldValue& v = ValueRef();
    if (IsNullValue(v)) return 0;
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18) RaiseConvert(FloatText(*d), "integer");
        return std::llround(*d);
    }
    const auto& s = std::get<std::string>(v);
    int64_t r = 0;
    // Words such as "Yes" do not parse as integers, so boolean text is sent through AsBoolean
    // first.
    if (Storage() == TFieldStorage::Boolean) return AsBoolean() ? 1 : 0;
    if (!TryStrToInt64(Trim(s), r)) RaiseConvert(s, "integer");
    return r;
}

// Narrows the 64-bit result and raises instead of cutting bits off: 3000000000 is refused.
int32_t TField::AsInteger() const {
    const int64_t v = AsLargeInt();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw EConvertError(Format("Value %lld of field '%s' does not fit an Integer", static_cast<long long>(v),
                                   FFieldName.c_str()));
    return static_cast<int32_t>(v);
}

double TField::AsFloat() const {
    const TFieldValue& v = ValueRef();
    if (IsNullValue(v)) return 0;
    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    const auto& s = std::get<std::string>(v);
    double r = 0;
    // Date text that does not parse falls through to the number parser below, which raises if that
    // fails too.
    if (Storage() == TFieldStorage::DateTime && ParseDateTime(s, r)) return r;
    if (!ParseFloat(s, r)) RaiseConvert(s, "floating point");
    return r;
}

// Null reads as false and any number but zero as true. Text outside ParseBoolean's list raises.
bool TField::AsBoolean() const {
    const TFieldValue& v = ValueRef();
    if (IsNullValue(v)) return false;
    if (const auto* i = std::get_if<int64_t>(&v)) return *i != 0;
    if (const auto* d = std::get_if<double>(&v)) return *d != 0;
    bool b = false;
    if (!ParseBoolean(std::get<std::string>(v), b)) RaiseConvert(std::get<std::string>(v), "boolean");
    return b;
}

TDateTime TField::AsDateTime() const {
    const TFieldValue& v = ValueRef();
    if (IsNullValue(v)) return 0;
    if (const auto* s = std::get_if<std::string>(&v)) {
        double r = 0;
        // Date text is tried before a plain number, the same order as in Normalize, so reading and
        // writing agree on the meaning of a text.
        if (!ParseDateTime(*s, r) && !ParseFloat(*s, r)) RaiseConvert(*s, "date and time");
        return r;
    }
    // Numbers are already in TDateTime form, days with the time as a fraction, and need no
    // conversion.
    return AsFloat();
}

// [SECTION] Field classes

KIVO_BEGIN_CLASS(TStringField, "Data.DB")
    KIVO_PROP(Size).Default(20);
KIVO_END_CLASS
KIVO_IMPLEMENT_CLASS(TWideStringField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TNumericField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TIntegerField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TSmallintField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TWordField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TAutoIncField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TLargeintField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TFloatField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TCurrencyField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TFMTBCDField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TBooleanField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TDateTimeField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TDateField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TTimeField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TSQLTimeStampField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TBlobField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TMemoField, "Data.DB")
KIVO_IMPLEMENT_CLASS(TWideMemoField, "Data.DB")

KIVO_BEGIN_CLASS(TBCDField, "Data.DB")
    KIVO_PROP(Precision).Default(0);
    // For this class the size is the number of decimals, not a length; Normalize uses it as the
    // scale.
    KIVO_PROP(Size).Default(4);
KIVO_END_CLASS

TFieldValue TBCDField::Normalize(const TFieldValue& AValue) const {
    // The base method does the parsing and null handling. What it returns must be a double, which
    // holds as long as the field's storage is Float.
    TFieldValue v = TField::Normalize(AValue);
    if (IsNullValue(v)) return v;
    const int scale = std::clamp(Size(), 0, 18);
    const double factor = std::pow(10.0, scale);
    // Rounds to the scale by shifting the decimal point: with scale 2, 1.237 becomes 123.7, then
    // 124, then 1.24.
    double d = std::round(std::get<double>(v) * factor) / factor;
    // Precision counts all digits, so precision 6 with scale 2 leaves four before the point:
    // 9999.99 passes and 10000 raises. The test runs after rounding, so 9999.996 is refused as
    // well. A precision of 0, or one below the scale, sets no limit.
    if (FPrecision > 0 && FPrecision >= scale && std::fabs(d) >= std::pow(10.0, FPrecision - scale))
        throw EConvertError(Format("%s is not a valid value for field '%s'. The allowed precision is %d digits with %d decimals",
                                   FloatText(d).c_str(), FieldName().c_str(), FPrecision, scale));
    return d;
}

// [SECTION] TFields

KIVO_IMPLEMENT_CLASS(TFields, "Data.DB")

TField* TFields::Fields(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FList[static_cast<size_t>(AIndex)];
}

// Searches in list order without regard to case, so the first of several equal names wins. It
// returns null when there is no match; FieldByName raises instead.
TField* TFields::FindField(std::string_view AName) const {
    for (TField* f : FList)
        if (SameText(f->FieldName(), AName)) return f;
    return nullptr;
}

TField* TFields::FieldByName(std::string_view AName) const {
    TField* f = FindField(AName);
    if (!f) throw EDatabaseError("Field '" + std::string(AName) + "' not found");
    return f;
}

// Compares addresses, not names, and gives -1 for a field that is not in the list.
int TFields::IndexOf(const TField* AField) const {
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i] == AField) return static_cast<int>(i);
    return -1;
}

// [SECTION] Field definitions

KIVO_BEGIN_CLASS(TFieldDef, "Data.DB")
    KIVO_PROP(Name);
    KIVO_PROP(Attributes).Default(0);
    KIVO_PROP(DataType).Default(ftUnknown);
    KIVO_PROP(Precision).Default(0);
    KIVO_PROP(Size).Default(0);
KIVO_END_CLASS

void TFieldDef::SetRequired(bool AValue) {
    if (AValue)
        FAttributes.Include(faRequired);
    else
        FAttributes.Exclude(faRequired);
}

void TFieldDef::Assign(TPersistent* ASource) {
    // A source of another class is left to the base method. For a field definition only the five
    // described properties are copied, not its place in a collection.
    auto* src = dynamic_cast<TFieldDef*>(ASource);
    if (!src) {
        TCollectionItem::Assign(ASource);
        return;
    }
    FName = src->FName;
    FDataType = src->FDataType;
    FSize = src->FSize;
    FPrecision = src->FPrecision;
    FAttributes = src->FAttributes;
}

// Builds a field from this definition: the type picks the class, then the properties are copied,
// and last the field joins the dataset.
TField* TFieldDef::CreateField(TComponent* AOwner, TDataSet* ADataSet) const {
    TObject* obj = DefaultFieldClass(FDataType)->Create(AOwner);
    auto* field = dynamic_cast<TField*>(obj);
    field->FFieldName = FName;
    // Sets the exact type where one class serves several, as with ftByte in a TSmallintField. An
    // unknown type, or one whose storage differs from the field's, leaves the type the class came
    // with.
    if (FDataType != ftUnknown && StorageOf(FDataType) == field->Storage()) field->SetDataType(FDataType);
    if (auto* bcd = dynamic_cast<TBCDField*>(field)) {
        // In a BCD field the definition's size means decimals, so it is handled apart from the
        // length of text and bytes below.
        bcd->SetPrecision(FPrecision);
        bcd->SetSize(FSize);
    } else if (field->Storage() == TFieldStorage::Text || field->Storage() == TFieldStorage::Bytes) {
        field->SetSize(FSize);
    }
    field->SetRequired(FAttributes.Contains(faRequired));
    field->SetReadOnly(FAttributes.Contains(faReadonly));
    field->FDefault = true;
    // Joins the dataset only when fully set up. With a null dataset the field is returned
    // unattached.
    if (ADataSet) ADataSet->AddField(field);
    return field;
}

KIVO_IMPLEMENT_CLASS(TFieldDefs, "Data.DB")

TFieldDef* TFieldDefs::Add(const std::string& AName, TFieldType AType, int ASize, bool ARequired) {
    TFieldDef* d = Add();
    d->SetName(AName);
    d->SetDataType(AType);
    d->SetSize(ASize);
    d->SetRequired(ARequired);
    return d;
}

// Ignores case and returns the first match, or -1.
int TFieldDefs::IndexOf(std::string_view AName) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name(), AName)) return i;
    return -1;
}

// Raises for an unknown name, so the result needs no null test; use IndexOf to ask whether a name
// exists.
TFieldDef* TFieldDefs::Find(std::string_view AName) const {
    const int i = IndexOf(AName);
    if (i < 0) throw EDatabaseError("Field '" + std::string(AName) + "' not found");
    return Items(i);
}
