#include "DataToolsFixture.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "model/VCL.NV.Logger.h"
#include "model/VCL.NV.SupportProvider.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "rtl/Streaming.h"
#include "vcl/Application.h"
#include "vcl/Graphics.h"

namespace tools_test {

// [SECTION] The data module
// [SECTION] Fixture

// [SECTION] The data module

namespace {
const char* const ModuleText = R"(object dmKIVO: TdmKIVO
  OnCreate = DataModuleCreate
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
  object FDQueryOrderLines: TFDQuery
    Connection = FDConnection
    Indexes = <
      item
        Name = 'ByPrice'
        Fields = 'Unit Price'
      end>
    Aggregates = <
      item
        Name = 'Total'
        Expression = 'SUM(Unit Price)'
      end>
    SQL.Strings = (
      'select * from [Order Lines]')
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
  object FDConnectionAux: TFDConnection
    Params.Strings = (
      'Database=:memory:'
      'DriverID=SQLite')
    LoginPrompt = False
  end
end
)";

const char* const AfterConnectStatements[] = {
    "CREATE TABLE SalesInfo (year INT NOT NULL, month INT NOT NULL, amount NUMERIC(10,2), PRIMARY KEY(year,month));",
    "INSERT INTO SalesInfo(year,month,amount) VALUES(2018,1,100), (2018,2,120), (2018,3,120), (2018,4,110), "
    "(2018,5,130), (2018,6,140), (2018,7,150), (2018,8,120), (2018,9,110), (2018,10,150),(2018,11,170), (2018,12,200);",
    "CREATE TABLE Multiply_Limit (Multiplier INT NOT NULL);",
    "INSERT INTO Multiply_Limit(Multiplier) VALUES(1), (2), (3), (4), (5), (6), (7), (8), (9), (10), (11), (12);",
    "CREATE VIEW [Sales running total] as SELECT month, amount, SUM(amount) OVER (ORDER BY month) RunningTotal FROM SalesInfo;",
    "CREATE VIEW [Sales_moving_average] as SELECT month, amount, AVG(amount) OVER (ORDER BY month ROWS BETWEEN 1 "
    "PRECEDING AND 1 FOLLOWING ) SalesMovingAverage FROM SalesInfo;",
    "CREATE VIEW [Multiply_Twos] as select Multiplier, XmY( Multiplier, 2) as Twos from Multiply_Limit;",
    "CREATE VIEW [Multiply_Threes] as select Multiplier, XmY( Multiplier, 3) as Threes from Multiply_Limit;",
    "CREATE VIEW [Multiply_Fours] as select Multiplier, XmY( Multiplier, 4) as Fours from Multiply_Limit;",
    "CREATE VIEW [Multiply_Fives] as select Multiplier, XmY( Multiplier, 5) as Fives from Multiply_Limit;",
    "CREATE VIEW [Multiply_Sixes] as select Multiplier, XmY( Multiplier, 6) as Sixes from Multiply_Limit;",
    "CREATE VIEW [Multiply_Sevens] as select Multiplier, XmY( Multiplier, 7) as Sevens from Multiply_Limit;",
    "CREATE VIEW [Multiply_Quiz] as  Select m3.Multiplier, m3.Threes, m7.Sevens from multiply_threes m3 inner join "
    "multiply_sevens m7 on m3.Multiplier = m7.Multiplier;",
    // Not in the sample: names with blanks, and values that exports must carry through.
    "CREATE TABLE [Order Lines] ([Line No] INTEGER NOT NULL PRIMARY KEY, [Unit Price] NUMERIC(10,2), Note TEXT);",
    "CREATE INDEX [idx Unit Price] ON [Order Lines]([Unit Price] DESC, Note);",
};
}  // namespace

const std::vector<std::string> TrickyNotes = {
    "plain", "a<b & c>d", "say \"hi\", twice", "first line\r\nsecond line", "only\nLF", "", "O'Brien; 100%", "caf\xC3\xA9 \xE2\x82\xAC"};

TdmKIVO::TdmKIVO(TComponent* AOwner) : TDataModule(AOwner) { InitInheritedComponent(this, TDataModule::ClassInfo()); }

void TdmKIVO::DataModuleCreate(TObject*) {
    Get<TFDSQLiteFunction>("FDSQLiteFunctionXmY")->SetActive(true);
    auto* conn = Get<TFDConnection>("FDConnection");
    conn->Open();
    auto* query = new TFDQuery(this);
    query->SetConnection(conn);
    query->Open("Select * from SalesInfo");
    AppendSales(query, 2019, 125);
    Get<TFDMemTable>("FDMemTable")->CopyDataSet(query, {coStructure, coRestart, coAppend});
    AppendSales(query, 2020, 150);
    delete query;
    Get<TClientDataSet>("ClientDataSetSalesInfo")->CreateDataSet();
    for (size_t i = 0; i < TrickyNotes.size(); ++i)
        conn->ExecSQL("INSERT INTO [Order Lines] VALUES (?, ?, ?)",
                      {TFieldValue(int64_t(i + 1)), TFieldValue(1.5 * double(i)), TFieldValue(TrickyNotes[i])});
    Get<TFDConnection>("FDConnectionAux")->ExecSQL("CREATE TABLE Notes (id INTEGER PRIMARY KEY, text TEXT)");
}

void TdmKIVO::FDConnectionAfterConnect(TObject*) {
    for (const char* sql : AfterConnectStatements) Get<TFDConnection>("FDConnection")->ExecSQL(sql);
}

void TdmKIVO::FDSQLiteFunctionXmYCalculate(TSQLiteFunctionInstance*, TSQLiteInputs* AInputs, TSQLiteOutput* AOutput, TObject*&) {
    AOutput->SetAsInteger(AInputs->Inputs(0).AsInt64() * AInputs->Inputs(1).AsInt64());
}

void TdmKIVO::ClientDataSetSalesInfoAfterOpen(TDataSet* ADataSet) { AppendSales(ADataSet, 2021, 175); }

void TdmKIVO::AppendSales(TDataSet* ADataSet, int AYear, int AFactor) {
    for (int m = 1; m <= 12; ++m) {
        ADataSet->Append();
        ADataSet->FieldByName("Year")->SetAsInteger(AYear);
        ADataSet->FieldByName("Month")->SetAsInteger(m);
        ADataSet->FieldByName("Amount")->SetAsFloat(m * AFactor);
        ADataSet->Post();
    }
}

KIVO_BEGIN_CLASS(TdmKIVO, "dmKivoVCLU")
    c.Method("DataModuleCreate", &TdmKIVO::DataModuleCreate);
    c.Method("FDConnectionAfterConnect", &TdmKIVO::FDConnectionAfterConnect);
    c.Method("FDSQLiteFunctionXmYCalculate", &TdmKIVO::FDSQLiteFunctionXmYCalculate);
    c.Method("ClientDataSetSalesInfoAfterOpen", &TdmKIVO::ClientDataSetSalesInfoAfterOpen);
KIVO_END_CLASS
KIVO_IMPLEMENT_CLASS(TTestObjectPlus, "Test.Tools")

// [SECTION] Fixture

void DataToolsFixture::SetUpTestSuite() {
    RegisterClass(TdmKIVO::ClassInfo());
    RegisterFormText("TdmKIVO", ModuleText);
}

void DataToolsFixture::SetUp() {
    TempDir = MakeTempDir("kivo-tools");
    const char* tmp = std::getenv("TMPDIR");
    FHadTmp = tmp != nullptr;
    if (tmp) FOldTmp = tmp;
    setenv("TMPDIR", TempDir.c_str(), 1);
    { TNVKIVOTransformClasses drain; }  // nothing left over from other tests
    VCL_NVKIVO_TI_DataSet_Unit.Initialize();
    DataSetFieldToolSet([](TNVSupportRepoCompRef* AItem) { return std::make_unique<TTestObjectPlus>(AItem); });
    FOldDialog = TTMSFNCUtils::SetFileDialogHandler([this](const TTMSFNCFileDialogRequest& ARequest, std::string& APath) {
        DialogRequests.push_back(ARequest);
        APath = DialogPath.empty() ? ARequest.InitialFolder + "/" + ARequest.FileName : DialogPath;
        return DialogConfirms;
    });

    Module = new TdmKIVO(Application);
    Module->AfterConstruction();
    Window = TForm::CreateNew(Application);
    Window->SetName(TNVSProvider::InspectorFormName);
    Window->SetBounds(0, 0, 900, 620);
    Layout = new TNVLayout(Window);
    Layout->SetParent(Window);
    Layout->SetAlignment(TNVControlAlignment::caClient);
    TakeLog();
}

void DataToolsFixture::TearDown() {
    Tabs.clear();
    Pane.reset();
    Repository.reset();
    delete Window;
    delete Module;
    { TNVKIVOTransformClasses drain; }
    DataSetFieldToolSet(nullptr);
    TTMSFNCUtils::SetFileDialogHandler(FOldDialog);
    if (FHadTmp)
        setenv("TMPDIR", FOldTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

void DataToolsFixture::BuildInspector() {
    Repository = std::make_unique<TNVSRepository>();
    Pane = std::make_unique<TNVCVDetailPane>(Layout, Window);
    Pane->SetSR(Repository.get());
}

TNVCVDetailTab* DataToolsFixture::Open(TComponent* AComponent) {
    Tabs.push_back(std::make_unique<TNVCVDetailTab>(ItemOf(AComponent), nullptr));
    Pane->AddSupPage(Tabs.back().get());
    return Tabs.back().get();
}

TNVSupportRepoCompRef* DataToolsFixture::ItemOf(TComponent* AComponent) const {
    for (TNVSRepoRoot* root : Repository->Roots()) {
        if (root->AppComponent() == AComponent) return root;
        if (TNVSupportRepoCompRef* item = root->FindItem(AComponent->GetHashCode())) return item;
    }
    return nullptr;
}

bool DataToolsFixture::RunUntil(const std::function<bool()>& ADone, int ATimeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (!ADone() && std::chrono::steady_clock::now() < deadline) Application->ProcessMessagesFor(5);
    return ADone();
}

void DataToolsFixture::Shot(const std::string& AName) {
    Window->Show();
    Application->ProcessMessages();
    Window->GetFormImage()->SaveToFile(TestOutputDir() + "/" + AName + ".png");
}

std::vector<std::string> DataToolsFixture::TakeLog() {
    std::vector<std::string> lines;
    if (auto* logger = dynamic_cast<TNVLogger*>(Logger.get())) {
        logger->DeliverNow();
        for (auto& m : logger->LogQueue()) lines.push_back(m->Msg);
    }
    return lines;
}

bool DataToolsFixture::Has(const std::vector<std::string>& ALines, const std::string& ALine) { return Count(ALines, ALine) > 0; }

int DataToolsFixture::Count(const std::vector<std::string>& ALines, const std::string& ALine) {
    return static_cast<int>(std::count(ALines.begin(), ALines.end(), ALine));
}

int DataToolsFixture::Run(const std::string& ACommand, std::string* AOutput) {
    FILE* pipe = popen((ACommand + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string out;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    const int status = pclose(pipe);
    if (AOutput) *AOutput = out;
    return WEXITSTATUS(status);
}

}  // namespace tools_test
