// The sample's forms and data module as the program creates them: from their form texts, owned by
// the application, driven through their controls.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <thread>

#include "data/DBClient.h"
#include "data/DBGrids.h"
#include "data/FDConnection.h"
#include "data/FDDataSet.h"
#include "dmKivoVCLU.h"
#include "frmKivoVCLU.h"
#include "rtl/SysUtils.h"
#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Mask.h"
#include "vcl/StdCtrls.h"

namespace {

// Creates the data module before the form and deletes them in reverse, since the form's grid shows
// data that belongs to the module. Both are new for each test, so no test sees changes made by
// another.
class SampleApp : public ::testing::Test {
protected:
    void SetUp() override {
        Application->CreateForm(dmKIVO);
        Application->CreateForm(frmKIVOVCL);
        Form = frmKIVOVCL;
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete frmKIVOVCL;
        delete dmKIVO;
        // A test may have bound a handler that refers to its local variables, so it must not stay
        // on the shared application object.
        Application->OnException = {};
    }
    // Finds a component by name and type. A wrong name or type is reported as a failure and gives
    // null. EXPECT is used because ASSERT cannot appear in a function that returns a value.
    template <class T>
    T* Part(const char* AName) const {
        auto* c = dynamic_cast<T*>(Form->FindComponent(AName));
        EXPECT_NE(c, nullptr) << AName;
        return c;
    }
    // As a click by the user: through the dispatch point that hands exceptions to the application.
    void Tick(const char* AName, bool AChecked = true) const {
        // The click event is raised only when the state changes, so ticking a box that is already
        // ticked does nothing.
        auto* box = Part<TCheckBox>(AName);
        SafeDispatch(box, [&] { box->SetChecked(AChecked); });
    }
    TStrings* Footer() const { return Part<TMemo>("memoRTCompFooter")->Lines(); }
    // Works only for queries that give a 64-bit integer; std::get throws if the value has another
    // type.
    int64_t Scalar(const std::string& ASQL) const {
        return std::get<int64_t>(dynamic_cast<TFDConnection*>(dmKIVO->FindComponent("FDConnection"))->ExecSQLScalar(ASQL));
    }

    TfrmKIVOVCL* Form = nullptr;
};

TEST_F(SampleApp, StartsOnTheLabelPageWithTheReleaseButtonDisabled) {
    EXPECT_EQ(Form->Caption(), "KIVO VCL Sample");
    EXPECT_EQ(Form->ClientWidth(), 635);
    EXPECT_EQ(Form->ClientHeight(), 336);
    EXPECT_EQ(Part<TPageControl>("pcWorkSpace")->ActivePage(), Part<TTabSheet>("tsLabel"));
    EXPECT_FALSE(Part<TSpeedButton>("btnDeleteMemo")->Enabled());
    Form->FormActivate(Form);  // what every activation runs
    EXPECT_EQ(Part<TButton>("btnSentro")->Caption(), "Disabled in Release");
    EXPECT_FALSE(Part<TButton>("btnSentro")->Enabled());
    EXPECT_EQ(Part<TButton>("NVKIVOSentro1")->Caption(), "Sentro");
    // The button is found as a TButton, but the form text made it from a derived class, which
    // keeps its own class name.
    EXPECT_EQ(Part<TButton>("NVKIVOSentro1")->ClassName(), "TNVKIVOSentro");
}

TEST_F(SampleApp, SalesFiguresAndTheUserFunction) {
    auto* grid = Part<TDBGrid>("DBGrid1");
    ASSERT_NE(grid->DataSource(), nullptr);
    TDataSet* shown = grid->DataSource()->DataSet();
    EXPECT_EQ(shown, dmKIVO->FindComponent("FDMemTable"));
    EXPECT_EQ(shown->RecordCount(), 24);
    std::map<int, double> total;
    for (shown->First(); !shown->Eof(); shown->Next())
        total[shown->FieldByName("Year")->AsInteger()] += shown->FieldByName("Amount")->AsFloat();
    // Comparing the whole map also proves that no other year is shown. The second total is 9750,
    // and sums of whole numbers this small are exact in a double, so plain equality works.
    EXPECT_EQ(total, (std::map<int, double>{{2018, 1620}, {2019, 125 * 78}}));

    EXPECT_EQ(Scalar("select count(*) from SalesInfo"), 36);
    EXPECT_EQ(Scalar("select sum(amount) from SalesInfo where year = 2020"), 150 * 78);
    auto* cds = dynamic_cast<TClientDataSet*>(dmKIVO->FindComponent("ClientDataSetSalesInfo"));
    EXPECT_EQ(cds->RecordCount(), 12);
    for (cds->First(); !cds->Eof(); cds->Next()) EXPECT_EQ(cds->FieldByName("Year")->AsInteger(), 2021);

    EXPECT_EQ(Scalar("select XmY(3, 7)"), 21);
    // Neither -4000000000 nor the product fits in 32 bits, so the function has to calculate with
    // 64.
    EXPECT_EQ(Scalar("select XmY(-4000000000, 2)"), -8000000000);
    EXPECT_EQ(Scalar("select count(*) from Multiply_Quiz where Threes = 3 * Multiplier and Sevens = 7 * Multiplier"), 12);
    auto* connection = dynamic_cast<TFDConnection*>(dmKIVO->FindComponent("FDConnection"));
    // The first factor is the largest 64-bit integer, so doubling it overflows and must be
    // reported as an error.
    EXPECT_THROW(connection->ExecSQLScalar("select XmY(9223372036854775807, 2)"), Exception) << "no wrapped product";
}

TEST_F(SampleApp, AddMemoMakesANamelessMemoAndDeleteFreesOnlyTheNewest) {
    auto* page = Part<TTabSheet>("tsRunTimeComp");
    // The absolute count depends on the form text, so the test compares with the count at the
    // start.
    const int before = Form->ComponentCount();
    Part<TButton>("btnAddMemo")->Click();
    TMemo* first = Form->RuntimeMemo();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), "");
    EXPECT_EQ(first->Owner(), Form);
    EXPECT_EQ(first->Parent(), page);
    EXPECT_EQ(first->Align(), alClient);
    ASSERT_EQ(first->Lines()->Count(), 4);
    EXPECT_EQ(first->Lines()->Strings(0), "Copy of : Click on Add Memo to create a memo in the client area at runtime");
    EXPECT_EQ(first->Lines()->Strings(3), "Copy of : Refresh the form in Sentro");
    EXPECT_TRUE(Part<TSpeedButton>("btnDeleteMemo")->Enabled());

    Part<TButton>("btnAddMemo")->Click();
    TMemo* second = Form->RuntimeMemo();
    EXPECT_NE(second, first);
    EXPECT_EQ(Form->ComponentCount(), before + 2);

    Part<TSpeedButton>("btnDeleteMemo")->Click();
    EXPECT_EQ(Form->ComponentCount(), before + 1) << "only the newest memo goes";
    // The form forgets its memo after a deletion and does not go back to the older one, which is
    // also why the button is disabled while that memo still exists.
    EXPECT_EQ(Form->RuntimeMemo(), nullptr);
    EXPECT_FALSE(Part<TSpeedButton>("btnDeleteMemo")->Enabled());
    // Indexes start at zero and new components go to the end, so the first memo added is at the
    // index equal to the old count.
    EXPECT_EQ(Form->Components(before), first);
}

TEST_F(SampleApp, FramedButtonReportsEachComponentOfTheFrame) {
    TComponent* framed = Form->FindComponent("FramedVCL1");
    ASSERT_NE(framed, nullptr);
    // The button is looked up in the outer frame, because the inner frame has a Button1 of its
    // own.
    dynamic_cast<TButton*>(framed->FindComponent("Button1"))->Click();
    TStrings* lines = Part<TMemo>("memoFramedMessage")->Lines();
    const TComponent* grid = framed->FindComponent("GridPanel1");
    const std::string gridHash = IntToStr(grid->GetHashCode());
    const std::string frameHash = IntToStr(framed->GetHashCode());
    // The memo keeps its first line and gains the count, the frame's hash and one line for each of
    // the six components in creation order. The last two are not controls, so they name their
    // owner instead of a parent.
    const std::vector<std::string> expected{
        "Memo1",
        "count = 6",
        "hash " + frameHash,
        "TGridPanel parent = " + frameHash,
        "TButton parent = " + gridHash,
        "TLabel parent = " + gridHash,
        "TFrameSubFramedVCL parent = " + gridHash,
        "TActionList owner = " + frameHash,
        "TTimer owner = " + frameHash,
    };
    std::vector<std::string> got;
    for (const std::string& line : *lines) got.push_back(line);
    EXPECT_EQ(got, expected);
}

TEST_F(SampleApp, AltF1AddsTheStallLineWithoutStalling) {
    // The call both reports that the shortcut was handled and runs its action, which adds the
    // footer line checked next.
    EXPECT_TRUE(Form->IsShortCut(32880));
    EXPECT_EQ(Footer()->Strings(Footer()->Count() - 1), "Shutdown Stalled");
    EXPECT_EQ(Form->StallThread(), nullptr);
    EXPECT_EQ(dmKIVO->StallTime(), 0);
}

// One text for the stall field and what should come of it. StallTime has a meaning only if Parses
// is true.
struct StallCase {
    const char* Text;
    bool Parses;
    int StallTime;
};

// GoogleTest finds this function through the type's namespace, so it has to stay in the same one
// as StallCase.
void PrintTo(const StallCase& C, std::ostream* AOut) {
    *AOut << "\"" << C.Text << "\" " << (C.Parses ? "stalls " + std::to_string(C.StallTime) : std::string("is refused"));
}

// "20" -> Text20, "-5" -> TextMinus5, "2.5s" -> Text2_5s, "" -> Empty.
std::string StallCaseName(const ::testing::TestParamInfo<StallCase>& AInfo) {
    const std::string text = AInfo.param.Text;
    if (text.empty()) return "Empty";
    std::string name = "Text";
    // Test names may hold only letters, digits and underscores, and each must be unique. The cast
    // is needed because isalnum is undefined for negative char values.
    for (char c : text) name += c == '-' ? std::string("Minus") : std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "_";
    return name;
}

class SampleStall : public SampleApp, public ::testing::WithParamInterface<StallCase> {};

// Ticking the box writes the footer line first and reads the time afterwards, so a refused text
// still leaves the line but starts no thread and sets no time on the data module.
TEST_P(SampleStall, TickingStallShutdown) {
    const StallCase& c = GetParam();
    std::vector<std::string> errors;
    Application->OnException = {};
    // Collects class names because the conversion error never reaches the test itself: the
    // dispatch used by Tick passes it to the application.
    Application->OnException.Bind([&](TObject*, const Exception& E) { errors.push_back(E.ClassName()); });
    Part<TMaskEdit>("edtShutdownStall")->SetText(c.Text);
    Tick("cbStallShutdown");
    EXPECT_TRUE(Part<TCheckBox>("cbStallShutdown")->Checked());
    EXPECT_EQ(Footer()->Strings(Footer()->Count() - 1), "Shutdown Stalled");
    if (!c.Parses) {
        EXPECT_EQ(errors, std::vector<std::string>{"EConvertError"});
        EXPECT_EQ(Form->StallThread(), nullptr);
        EXPECT_EQ(dmKIVO->StallTime(), 0);
        return;
    }
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(Form->StallThread(), nullptr);
    EXPECT_TRUE(Form->StallThread()->Started());
    EXPECT_EQ(Form->StallThread()->StallTime(), c.StallTime);
    EXPECT_EQ(dmKIVO->StallTime(), c.StallTime);
    // A second tick replaces the thread; the form stops both when it goes.
    TStallThread* first = Form->StallThread();
    // The box has to be cleared in between, since a click is raised only by a change of state.
    Tick("cbStallShutdown", false);
    Tick("cbStallShutdown");
    EXPECT_NE(Form->StallThread(), first);
    EXPECT_TRUE(Form->StallThread()->Started());
    dmKIVO->StallShutdown(0);  // keep the test short; the module's own sleep is in the process test
}

// Negative numbers and zero are accepted and start a thread as well; text that is not a whole
// number is refused, and so is an empty field.
INSTANTIATE_TEST_SUITE_P(Texts, SampleStall,
                         ::testing::Values(StallCase{"20", true, 20}, StallCase{"-5", true, -5}, StallCase{"0", true, 0},
                                           StallCase{"2.5s", false, 0}, StallCase{"", false, 0}),
                         StallCaseName);

TEST_F(SampleApp, LeakObjectsAreListedByTheReport) {
    Tick("cbLeakObjects");
    ASSERT_NE(Form->LeakRoot(), nullptr);
    EXPECT_EQ(Footer()->Strings(Footer()->Count() - 1), "leaking objects");
    EXPECT_EQ(Form->LeakRoot()->FLeakList.size(), 1001u);
    EXPECT_EQ(Form->LeakRoot()->FLeakChild->FLeakDict.size(), 5001u);
    // With 5001 entries, Key5000 is the last if the keys count up from zero.
    EXPECT_EQ(Form->LeakRoot()->FLeakChild->FLeakDict.at("Key5000"), "Val5000");
    const std::string report = ObjectRegistry::UnfreedReport();
    EXPECT_NE(report.find("TLeakParent"), std::string::npos) << report;
    // The 1001 entries of the list and the separate FLeakChild make 1002. The report is taken
    // before the delete below, which removes them.
    EXPECT_NE(report.find("TLeakChild x1002"), std::string::npos) << report;
    delete Form->LeakRoot();  // the program never frees it; the test does, to stay small
}

// Runs in a child process, so the object leaked on purpose and the exit-time setting do not affect
// other tests. The report is written during std::exit and matched against the child's error
// output.
TEST(SampleLeakReport, ListsLeakedObjectsOnStandardErrorAtExit) {
    EXPECT_EXIT(
        {
            ObjectRegistry::ReportUnfreedOnShutdown(true);
            new TLeakChild();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "Unexpected Memory Leak: .*TLeakChild");
}

}  // namespace
