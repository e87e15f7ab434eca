// The data-set state machine, navigation, editing, fields and data-source notification, driven
// through the memory data sets (no database needed).
#include <gtest/gtest.h>

#include <memory>

#include "data/DBClient.h"
#include "data/FDDataSet.h"
#include "rtl/DateUtils.h"
#include "rtl/Streaming.h"

namespace {

// A memory table with Year (integer), Month (integer), Amount (BCD 10,2) as persistent fields of AOwner.
TFDMemTable* MakeSalesTable(TComponent* AOwner) {
    // The table and its three fields all belong to AOwner, so the caller frees nothing. The table
    // is returned closed.
    auto* t = new TFDMemTable(AOwner);
    t->SetName("Sales");
    auto* year = new TIntegerField(AOwner);
    year->SetFieldName("Year");
    // Makes a post without a year fail, which the editing test depends on.
    year->SetRequired(true);
    // This call attaches the field. The order of attaching gives the indexes 0, 1 and 2, and
    // AppendRecord fills values by that position.
    year->SetDataSet(t);
    auto* month = new TIntegerField(AOwner);
    month->SetFieldName("Month");
    month->SetDataSet(t);
    auto* amount = new TBCDField(AOwner);
    amount->SetFieldName("Amount");
    amount->SetPrecision(10);
    amount->SetSize(2);
    amount->SetDataSet(t);
    return t;
}

// Needs an open data set whose first three fields are year, month and amount. Both ends of the
// month range are included, and each record is appended and posted at once: AddSales(t, 2018, 1,
// 5, 10) gives amounts 10, 20, 30, 40 and 50. If ALast is below AFirst, nothing is added.
void AddSales(TDataSet* ADataSet, int AYear, int AFirst, int ALast, double AFactor) {
    for (int m = AFirst; m <= ALast; ++m) ADataSet->AppendRecord({int64_t(AYear), int64_t(m), m * AFactor});
}

// Records every event of a data set and of a data source on it, in order.
struct TEventLog {
    std::vector<std::string> Lines;
    // Binds a handler that appends one line per event, so the order of Lines is the order of
    // firing. Handlers already bound to these events are replaced. ASource may be null; then the
    // data set's own events are logged alone.
    void Attach(TDataSet* ADataSet, TDataSource* ASource) {
        const auto on = [this](TDataSetNotifyEvent& AEvent, const char* AName) {
            // AName is kept as a pointer, not copied; that works because the names passed are
            // string literals.
            AEvent.Bind([this, AName](TDataSet*) { Lines.emplace_back(AName); });
        };
        on(ADataSet->BeforeOpen, "BeforeOpen");
        on(ADataSet->AfterOpen, "AfterOpen");
        on(ADataSet->BeforeClose, "BeforeClose");
        on(ADataSet->AfterClose, "AfterClose");
        on(ADataSet->BeforeInsert, "BeforeInsert");
        on(ADataSet->AfterInsert, "AfterInsert");
        on(ADataSet->BeforeEdit, "BeforeEdit");
        on(ADataSet->AfterEdit, "AfterEdit");
        on(ADataSet->BeforePost, "BeforePost");
        on(ADataSet->AfterPost, "AfterPost");
        on(ADataSet->BeforeCancel, "BeforeCancel");
        on(ADataSet->AfterCancel, "AfterCancel");
        on(ADataSet->BeforeDelete, "BeforeDelete");
        on(ADataSet->AfterDelete, "AfterDelete");
        on(ADataSet->BeforeScroll, "BeforeScroll");
        on(ADataSet->AfterScroll, "AfterScroll");
        if (!ASource) return;
        ASource->OnStateChange.Bind([this, ASource](TObject*) {
            // The null pointer is passed for its type, to select the type information of
            // TDataSetState.
            Lines.push_back("State:" + TypeInfoOf(static_cast<TDataSetState*>(nullptr))->EnumName(ASource->State()));
        });
        // A null field means that the record as a whole may have changed; otherwise the one edited
        // field is named.
        ASource->OnDataChange.Bind([this](TObject*, TField* AField) {
            Lines.push_back(AField ? "FieldChange:" + AField->FieldName() : "DataChange");
        });
    }
    // Joins the lines with single spaces and empties the log, so each check sees just what
    // happened since the previous call. With no events the result is an empty string.
    std::string Take() {
        std::string all;
        for (const auto& l : Lines) all += (all.empty() ? "" : " ") + l;
        Lines.clear();
        return all;
    }
};

// Supplies the owner alone. Tests build their own data sets on it, and whatever they do not delete
// themselves is freed with it.
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override { Owner = std::make_unique<TComponent>(nullptr); }
    std::unique_ptr<TComponent> Owner;
};

TEST_F(DataSetTest, StatesKeepTheClassicOrder) {
    const std::vector<std::string> expected{"dsInactive",   "dsBrowse",    "dsEdit",         "dsInsert",  "dsSetKey",
                                            "dsCalcFields", "dsFilter",    "dsNewValue",     "dsOldValue", "dsCurValue",
                                            "dsBlockRead",  "dsInternalCalc", "dsOpening"};
    // Compares the complete ordered list, so inserting, renaming or moving a state fails here, not
    // just removing one.
    EXPECT_EQ(TypeInfoOf(static_cast<TDataSetState*>(nullptr))->EnumNames, expected);
}

TEST_F(DataSetTest, EventsAndStateChangesComeInOrder) {
    TFDMemTable* t = MakeSalesTable(Owner.get());
    auto* ds = new TDataSource(Owner.get());
    // Linked before the log is attached, so the notification of linking does not show up in the
    // first check.
    ds->SetDataSet(t);
    TEventLog log;
    log.Attach(t, ds);

    t->Open();
    // The state change and the data change come before AfterOpen, so a handler of AfterOpen
    // already finds linked controls up to date. AfterScroll fires even though the table is empty.
    EXPECT_EQ(log.Take(), "BeforeOpen State:dsBrowse DataChange AfterOpen AfterScroll");
    t->Append();
    // Append moves the cursor to a new record, hence the scroll events around it. Edit below stays
    // on its record and has none.
    EXPECT_EQ(log.Take(), "BeforeInsert BeforeScroll State:dsInsert DataChange AfterInsert AfterScroll");
    t->FieldByName("Year")->SetAsInteger(2020);
    EXPECT_EQ(log.Take(), "FieldChange:Year");
    t->Post();
    EXPECT_EQ(log.Take(), "BeforePost State:dsBrowse DataChange AfterPost");
    t->Edit();
    EXPECT_EQ(log.Take(), "BeforeEdit State:dsEdit DataChange AfterEdit");
    t->Cancel();
    EXPECT_EQ(log.Take(), "BeforeCancel State:dsBrowse DataChange AfterCancel");
    t->Delete();
    // No state line, because deleting starts and ends in dsBrowse; the scroll events are there
    // because the cursor lands elsewhere.
    EXPECT_EQ(log.Take(), "BeforeDelete BeforeScroll DataChange AfterDelete AfterScroll");
    t->Close();
    EXPECT_EQ(log.Take(), "BeforeClose State:dsInactive AfterClose");
}

TEST_F(DataSetTest, NavigationFollowsTheClassicRules) {
    TFDMemTable* t = MakeSalesTable(Owner.get());
    t->Open();
    // An empty data set is at both ends at once, and its record number is 0 because there is no
    // current record.
    EXPECT_TRUE(t->Bof() && t->Eof() && t->IsEmpty());
    EXPECT_EQ(t->RecNo(), 0);
    AddSales(t, 2018, 1, 5, 10);

    int seen = 0;
    // Arriving at the last record does not set Eof; only a Next that cannot move does. That is why
    // this usual loop visits the fifth record too.
    for (t->First(); !t->Eof(); t->Next()) ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(t->RecNo(), 5);  // Next at the last record sets Eof and stays

    // One move and the cursor expected after it. The steps run in sequence on one cursor, so each
    // starts where the one before it ended.
    struct Step {
        const char* What;
        std::function<void()> Do;
        int RecNo;
        bool Bof, Eof;
    };
    // Moves beyond either end are clamped: MoveBy(10) from 4 stops at 5 with Eof set, and
    // MoveBy(-10) from 3 stops at 1 with Bof set.
    const std::vector<Step> steps{
        {"First", [&] { t->First(); }, 1, true, false},
        {"Prior at the first", [&] { t->Prior(); }, 1, true, false},
        {"Next", [&] { t->Next(); }, 2, false, false},
        {"MoveBy 2", [&] { t->MoveBy(2); }, 4, false, false},
        {"MoveBy past the end", [&] { t->MoveBy(10); }, 5, false, true},
        {"Last", [&] { t->Last(); }, 5, false, true},
        {"RecNo = 3", [&] { t->SetRecNo(3); }, 3, false, false},
        {"MoveBy before the start", [&] { t->MoveBy(-10); }, 1, true, false},
    };
    for (const auto& s : steps) {
        s.Do();
        EXPECT_EQ(t->RecNo(), s.RecNo) << s.What;
        EXPECT_EQ(t->Bof(), s.Bof) << s.What;
        EXPECT_EQ(t->Eof(), s.Eof) << s.What;
    }
    // Field names are separated by semicolons and the values follow in the same order. The text
    // "4" matches the integer 4, so values are converted before comparing.
    EXPECT_TRUE(t->Locate("Year;Month", {int64_t(2018), "4"}));
    EXPECT_EQ(t->RecNo(), 4);
    // A search without a match leaves the cursor where it was.
    EXPECT_FALSE(t->Locate("Month", {int64_t(13)}));
    EXPECT_EQ(t->RecNo(), 4);
}

TEST_F(DataSetTest, EditingKeepsRecordsWhereTheyBelong) {
    TFDMemTable* t = MakeSalesTable(Owner.get());
    t->Open();
    AddSales(t, 2018, 1, 3, 100);
    TField* month = t->FieldByName("Month");

    t->SetRecNo(2);
    t->Insert();  // before the current record
    t->FieldByName("Year")->SetAsInteger(2017);
    month->SetAsInteger(99);
    t->Post();
    // The new record takes position 2 and pushes the old second one to position 3.
    EXPECT_EQ(t->RecNo(), 2);
    std::vector<int> order;
    for (t->First(); !t->Eof(); t->Next()) order.push_back(month->AsInteger());
    EXPECT_EQ(order, (std::vector<int>{1, 99, 2, 3}));

    t->SetRecNo(3);
    // Cancelling an insert returns to the record that was current before it: position 3 in 1, 99,
    // 2, 3, which is month 2.
    t->Insert();
    t->Cancel();
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_EQ(month->AsInteger(), 2);

    // Moving away from a modified record posts it; an unmodified one is cancelled.
    t->Edit();
    month->SetAsInteger(20);
    // Next posts the change to record 3 and then moves to record 4, so Prior is needed to read the
    // value back.
    t->Next();
    EXPECT_EQ(t->State(), dsBrowse);
    t->Prior();
    EXPECT_EQ(month->AsInteger(), 20);

    t->Last();
    // With the last of four records gone, the cursor falls back to the new last one, number 3, and
    // Eof is set.
    t->Delete();
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(t->RecNo(), 3);
    EXPECT_TRUE(t->Eof());

    EXPECT_THROW(month->SetAsInteger(5), EDatabaseError);  // not in edit mode
    t->Append();
    month->SetAsInteger(7);
    // Caught by hand because the exact message matters; FAIL leaves the test if no exception
    // comes.
    try {
        t->Post();
        FAIL() << "a required field was left empty";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Field 'Year' must have a value");
    }
    // A refused post keeps the record in insert state with its values, so it can be corrected or,
    // as here, cancelled.
    EXPECT_EQ(t->State(), dsInsert);
    t->Cancel();
    EXPECT_EQ(t->RecordCount(), 3);
}

TEST_F(DataSetTest, FieldsConvertAndCheckValues) {
    auto* t = new TClientDataSet(Owner.get());
    t->FieldDefs()->Add("I", ftInteger);
    t->FieldDefs()->Add("S", ftSmallint);
    t->FieldDefs()->Add("L", ftLargeint);
    // Precision 6 with 2 decimals leaves four digits before the point: 1234.5 fits, while 10000.00
    // would need seven digits.
    t->FieldDefs()->Add("B", ftBCD, 2)->SetPrecision(6);
    t->FieldDefs()->Add("F", ftFloat);
    t->FieldDefs()->Add("Flag", ftBoolean);
    t->FieldDefs()->Add("D", ftDateTime);
    t->FieldDefs()->Add("T", ftWideString, 20);
    t->CreateDataSet();
    // Values can be set only in an editing state. This one unposted record serves for all the
    // cases below.
    t->Append();

    struct Case {
        const char* Field;
        TFieldValue In;
        const char* AsString;  // nullptr: the value is refused with EConvertError
    };
    // The refused numbers lie outside the field's range: 3000000000 is above the 32-bit limit of
    // 2147483647 and 40000 above the 16-bit limit of 32767. Surplus decimals are rounded, not
    // refused: 2.6 becomes 3 and 12.3456 becomes 12.35.
    const std::vector<Case> cases{
        {"I", std::string("12"), "12"},
        {"I", std::string(" 7 "), "7"},
        {"I", std::string("abc"), nullptr},
        {"I", 2.6, "3"},
        {"I", int64_t(3000000000), nullptr},
        {"S", int64_t(40000), nullptr},
        {"S", int64_t(-32768), "-32768"},
        {"L", int64_t(3000000000), "3000000000"},
        {"B", 12.3456, "12.35"},
        {"B", std::string("1234.5"), "1234.5"},
        {"B", 10000.0, nullptr},  // more than 6 digits with 2 decimals
        {"F", std::string("2.5"), "2.5"},
        {"Flag", std::string("yes"), "True"},
        {"Flag", std::string("maybe"), nullptr},
        {"D", std::string("2021-03-04 10:30:00"), nullptr},  // accepted; checked below
        {"T", int64_t(42), "42"},
        {"I", std::string(""), ""},  // blank text is null for numbers
    };
    for (const auto& c : cases) {
        TField* f = t->FieldByName(c.Field);
        // Has to come before the test for a null AsString, which would otherwise take the date for
        // a value to be refused.
        if (std::string(c.Field) == "D") {
            f->SetValue(c.In);
            EXPECT_EQ(f->AsDateTime(), EncodeDateTime(2021, 3, 4, 10, 30, 0, 0));
            continue;
        }
        if (!c.AsString) {
            EXPECT_THROW(f->SetValue(c.In), EConvertError) << c.Field;
            continue;
        }
        f->SetValue(c.In);
        EXPECT_EQ(f->AsString(), c.AsString) << c.Field;
    }
    TField* l = t->FieldByName("L");
    // 2 to the power 40 needs more than 32 bits but is exact in a double, so AsInteger must throw
    // while AsFloat matches exactly.
    l->SetAsLargeInt(int64_t(1) << 40);
    EXPECT_THROW(l->AsInteger(), EConvertError);  // never silently truncated
    EXPECT_EQ(l->AsFloat(), double(int64_t(1) << 40));
    t->FieldByName("I")->Clear();
    EXPECT_TRUE(t->FieldByName("I")->IsNull());
    EXPECT_EQ(t->FieldByName("I")->DisplayText(), "");
    // The flag still holds "yes" from the earlier case: the refused "maybe" did not disturb the
    // stored value.
    EXPECT_EQ(t->FieldByName("Flag")->DisplayText(), "True");
    // FieldByName throws for an unknown name, FindField returns null; callers pick the one that
    // suits them.
    EXPECT_THROW(t->FieldByName("Nope"), EDatabaseError);
    EXPECT_EQ(t->FindField("nope"), nullptr);
}

TEST_F(DataSetTest, FieldsAreComponentsOfTheirOwnersWithTheDataSetAsParent) {
    TFDMemTable* t = MakeSalesTable(Owner.get());
    TField* year = t->FieldByName("Year");
    // Two separate relations: the owner decides how long the field lives, while the parent is the
    // data set it serves.
    EXPECT_EQ(year->Owner(), Owner.get());
    EXPECT_TRUE(year->HasParent());
    EXPECT_EQ(year->GetParentComponent(), t);
    EXPECT_EQ(year->Index(), 0);
    std::vector<TComponent*> children;
    t->GetChildren([&](TComponent* c) { children.push_back(c); }, Owner.get());
    EXPECT_EQ(children.size(), 3u);
    // Moves Year from the first place to the last; the two other fields move up.
    year->SetIndex(2);
    EXPECT_EQ(t->Fields()->Fields(2), year);
    EXPECT_FALSE(t->DefaultFields());

    // Without persistent fields the data set makes its own, owns them, and drops them on close.
    auto* cds = new TClientDataSet(Owner.get());
    cds->FieldDefs()->Add("Name", ftWideString, 10);
    cds->CreateDataSet();
    ASSERT_EQ(cds->FieldCount(), 1);
    TField* name = cds->Fields()->Fields(0);
    EXPECT_EQ(name->Owner(), cds);
    EXPECT_EQ(name->GetParentComponent(), cds);
    EXPECT_TRUE(cds->DefaultFields());
    // The id is kept because the pointer must not be used after Close has freed the field; the
    // registry can still be asked by number.
    const int32_t id = name->ObjectId();
    cds->Close();
    EXPECT_FALSE(ObjectRegistry::IsAlive(id));
    EXPECT_EQ(cds->FieldCount(), 0);

    // A persistent field that goes first leaves its data set consistent.
    delete year;
    EXPECT_EQ(t->FieldCount(), 2);
}

TEST_F(DataSetTest, DataSourceFollowsItsDataSetAndItsEnabledSwitch) {
    TFDMemTable* t = MakeSalesTable(Owner.get());
    auto* ds = new TDataSource(Owner.get());
    TEventLog log;
    log.Attach(t, ds);
    log.Lines.clear();
    // Switched off before the data set is linked, so neither linking nor opening is passed on; the
    // log shows the data set's own events alone.
    ds->SetEnabled(false);
    ds->SetDataSet(t);
    t->Open();
    EXPECT_EQ(ds->State(), dsInactive);
    EXPECT_EQ(log.Take(), "BeforeOpen AfterOpen AfterScroll");
    ds->SetEnabled(true);
    EXPECT_EQ(ds->State(), dsBrowse);
    // Enabling catches up with a single state notification instead of replaying what was missed.
    EXPECT_EQ(log.Take(), "State:dsBrowse");

    // Bulk work with controls disabled: one data change at the end.
    t->DisableControls();
    AddSales(t, 2019, 1, 12, 125);
    // While controls are disabled the data set's events still fire, but no State, DataChange or
    // FieldChange line may appear.
    for (const auto& line : log.Lines) EXPECT_TRUE(line.starts_with("Before") || line.starts_with("After")) << line;
    log.Lines.clear();
    t->EnableControls();
    EXPECT_EQ(log.Take(), "DataChange");

    delete t;  // the data source forgets it instead of dangling
    EXPECT_EQ(ds->DataSet(), nullptr);
    EXPECT_EQ(ds->State(), dsInactive);
}

TEST_F(DataSetTest, ClientDataSetOpensOnlyThroughCreateDataSet) {
    auto* cds = new TClientDataSet(Owner.get());
    cds->SetName("Cds");
    auto* year = new TIntegerField(Owner.get());
    year->SetFieldName("Year");
    year->SetDataSet(cds);
    auto* month = new TIntegerField(Owner.get());
    month->SetFieldName("Month");
    month->SetDataSet(cds);
    auto* amount = new TBCDField(Owner.get());
    amount->SetFieldName("Amount");
    amount->SetDataSet(cds);
    try {
        cds->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Cds: Missing data provider or data packet");
    }
    // Runs inside CreateDataSet, so the twelve records are there when that call returns.
    cds->AfterOpen.Bind([](TDataSet* D) { AddSales(D, 2021, 1, 12, 175); });
    cds->CreateDataSet();
    EXPECT_EQ(cds->RecordCount(), 12);
    // No definitions were added by hand; the three come from the persistent fields.
    EXPECT_EQ(cds->FieldDefs()->Count(), 3);
    cds->Last();
    EXPECT_EQ(amount->AsFloat(), 12 * 175.0);
    cds->Close();
    cds->CreateDataSet();
    EXPECT_EQ(cds->RecordCount(), 12);  // a fresh data set each time, filled again by AfterOpen

    // Stored as open in a form text, it opens (empty, with its structure) after loading.
    std::unique_ptr<TComponent> read(CreateComponentFromText(WriteComponentToText(cds), nullptr));
    // The copy holds no records although AfterOpen filled the original: neither the data nor the
    // handler bound here travels in the text.
    auto* copy = dynamic_cast<TClientDataSet*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Active());
    EXPECT_EQ(copy->FieldDefs()->Count(), 3);
    EXPECT_EQ(copy->RecordCount(), 0);
}

TEST_F(DataSetTest, IndexesSortAndAggregatesSummarise) {
    TFDMemTable* t = MakeSalesTable(Owner.get());
    t->Open();
    AddSales(t, 2018, 1, 4, 100);
    TField* month = t->FieldByName("Month");
    // Reads the months in the order now in force. It moves the cursor, leaving it on the last
    // record with Eof set.
    const auto months = [&] {
        std::vector<int> v;
        for (t->First(); !t->Eof(); t->Next()) v.push_back(month->AsInteger());
        return v;
    };
    TFDIndex* byAmount = t->Indexes()->Add();
    byAmount->Name = "ByAmountDesc";
    byAmount->Fields = "Amount";
    byAmount->Options = {soDescending};
    // Selects the index by its name. Amounts are month * 100, so descending order gives 4, 3, 2,
    // 1.
    t->SetIndexName("ByAmountDesc");
    EXPECT_EQ(months(), (std::vector<int>{4, 3, 2, 1}));
    t->AppendRecord({int64_t(2018), int64_t(9), 250.0});  // a posted record takes its sorted place
    // 250 lies between 300 and 200, which puts month 9 between months 3 and 2.
    EXPECT_EQ(months(), (std::vector<int>{4, 3, 9, 2, 1}));
    // Sorting by field names takes over from the named index; an empty list then switches sorting
    // off.
    t->SetIndexFieldNames("Month");
    EXPECT_EQ(months(), (std::vector<int>{1, 2, 3, 4, 9}));
    t->SetIndexFieldNames("");
    // Month 9 was added last, so arrival order happens to look the same as the order by month.
    EXPECT_EQ(months(), (std::vector<int>{1, 2, 3, 4, 9}));  // arrival order

    TFDAggregate* sum = t->Aggregates()->Add();
    sum->Expression = "SUM(Amount)";
    sum->Active = true;
    TFDAggregate* count = t->Aggregates()->Add();
    count->Expression = "count(*)";
    count->Active = true;
    EXPECT_TRUE(IsNullValue(sum->Value()));  // AggregatesActive is off
    t->SetAggregatesActive(true);
    // 100 + 200 + 300 + 400 + 250 = 1250, over 5 records.
    EXPECT_EQ(std::get<double>(sum->Value()), 1250.0);
    EXPECT_EQ(std::get<int64_t>(count->Value()), 5);
    // Still one: sorting by field names added no entry to the collection.
    EXPECT_EQ(t->Indexes()->Count(), 1);
    EXPECT_EQ(t->Aggregates()->Count(), 2);
}

}  // namespace
