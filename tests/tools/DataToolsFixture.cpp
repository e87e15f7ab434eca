/*
 * Sets up and clears away what the data tools' tests run on, and gives them helpers to open tools,
 * wait, read the log and run commands. SetUp makes the data module, the window and the layout but
 * no repository, so that a test can still change the module. BuildInspector then creates
 * Repository and Pane, and must run before ItemOf or Open, which look components up in Repository.
 * TearDown releases these objects from the most dependent to the least and takes back the two
 * global hooks SetUp installed.
 */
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

const std::vector<std::string> TrickyNotes = {
    "plain", "a<b & c>d", "say \"hi\", twice", "first line\r\nsecond line", "only\nLF", "", "O'Brien; 100%", "caf\xC3\xA9 \xE2\x82\xAC"};

namespace {
// What the sample's data module lacks and the tools' edge cases need: a table, an index and a query
// whose names hold blanks, with values that every export must carry through, and a second
// connection.
void AddTestParts(TDataModule* AModule) {
    auto* conn = dynamic_cast<TFDConnection*>(AModule->FindComponent("FDConnection"));
    ASSERT_NE(conn, nullptr);
    conn->ExecSQL("CREATE TABLE [Order Lines] ([Line No] INTEGER NOT NULL PRIMARY KEY, [Unit Price] NUMERIC(10,2), Note TEXT)");
    // The descending first column and the plain second one let the browser tests tell sort orders
    // apart.
    conn->ExecSQL("CREATE INDEX [idx Unit Price] ON [Order Lines]([Unit Price] DESC, Note)");
    for (size_t i = 0; i < TrickyNotes.size(); ++i)
        conn->ExecSQL("INSERT INTO [Order Lines] VALUES (?, ?, ?)",
                      {TFieldValue(int64_t(i + 1)), TFieldValue(1.5 * double(i)), TFieldValue(TrickyNotes[i])});

    // Stays closed here: the grid tests expect its index and aggregate to be counted from these
    // definitions alone.
    auto* lines = new TFDQuery(AModule);
    lines->SetName("FDQueryOrderLines");
    lines->SetConnection(conn);
    TFDIndex* byPrice = lines->Indexes()->Add();
    byPrice->Name = "ByPrice";
    byPrice->Fields = "Unit Price";
    TFDAggregate* total = lines->Aggregates()->Add();
    total->Name = "Total";
    total->Expression = "SUM(Unit Price)";
    lines->SQL()->SetText("select * from [Order Lines]");

    auto* aux = new TFDConnection(AModule);
    aux->SetName("FDConnectionAux");
    // An SQLite in-memory database lives only as long as its connection, so closing this one loses
    // Notes.
    aux->Params()->SetText("Database=:memory:\nDriverID=SQLite");
    aux->SetLoginPrompt(false);
    aux->ExecSQL("CREATE TABLE Notes (id INTEGER PRIMARY KEY, text TEXT)");
}
}  // namespace

KIVO_IMPLEMENT_CLASS(TTestObjectPlus, "Test.Tools")

// [SECTION] Fixture

void DataToolsFixture::SetUp() {
    FTmp.emplace("kivo-tools");
    TempDir = FTmp->Path();
    { TNVKIVOTransformClasses drain; }  // nothing left over from other tests
    VCL_NVKIVO_TI_DataSet_Unit.Initialize();
    DataSetFieldToolSet([](TNVSupportRepoCompRef* AItem) { return std::make_unique<TTestObjectPlus>(AItem); });
    // The handler captures this fixture, so TearDown must put the old one back. DialogPath is read
    // at each request, which lets a test change the answer between two exports.
    FOldDialog = TTMSFNCUtils::SetFileDialogHandler([this](const TTMSFNCFileDialogRequest& ARequest, std::string& APath) {
        DialogRequests.push_back(ARequest);
        APath = DialogPath.empty() ? ARequest.InitialFolder + "/" + ARequest.FileName : DialogPath;
        return DialogConfirms;
    });

    Module = new TdmKIVO(Application);
    Module->AfterConstruction();
    AddTestParts(Module);
    Window = TForm::CreateNew(Application);
    Window->SetName(TNVSProvider::InspectorFormName);
    Window->SetBounds(0, 0, 900, 620);
    Layout = new TNVLayout(Window);
    Layout->SetParent(Window);
    Layout->SetAlignment(TNVControlAlignment::caClient);
    TakeLog();
}

void DataToolsFixture::TearDown() {
    // Tabs point to items of Repository and were added to Pane, and Pane holds a pointer to
    // Repository, so they go in this order, before the window and the module they were built on.
    Tabs.clear();
    Pane.reset();
    Repository.reset();
    delete Window;
    delete Module;
    { TNVKIVOTransformClasses drain; }
    DataSetFieldToolSet(nullptr);
    TTMSFNCUtils::SetFileDialogHandler(FOldDialog);
    FTmp.reset();
}

void DataToolsFixture::BuildInspector() {
    Repository = std::make_unique<TNVSRepository>();
    Pane = std::make_unique<TNVCVDetailPane>(Layout, Window);
    Pane->SetSR(Repository.get());
}

TNVCVDetailTab* DataToolsFixture::Open(TComponent* AComponent) {
    // Holding each tab by pointer keeps the returned address valid when the vector grows.
    Tabs.push_back(std::make_unique<TNVCVDetailTab>(ItemOf(AComponent), nullptr));
    Pane->AddSupPage(Tabs.back().get());
    return Tabs.back().get();
}

TNVSupportRepoCompRef* DataToolsFixture::ItemOf(TComponent* AComponent) const {
    for (TNVSRepoRoot* root : Repository->Roots()) {
        if (root->AppComponent() == AComponent) return root;
        // Items are keyed by hash code, so default fields that are not components of the module
        // are found too.
        if (TNVSupportRepoCompRef* item = root->FindItem(AComponent->GetHashCode())) return item;
    }
    return nullptr;
}

bool DataToolsFixture::RunUntil(const std::function<bool()>& ADone, int ATimeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (!ADone() && std::chrono::steady_clock::now() < deadline) Application->ProcessMessagesFor(5);
    // Asks once more, so that a condition met in the last slice before the deadline still counts.
    // ADone must therefore bear repeated calls.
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
        // Pending messages are delivered first, or the newest lines could be missing from the
        // queue.
        logger->DeliverNow();
        for (auto& m : logger->LogQueue()) lines.push_back(m->Msg);
    }
    return lines;
}

bool DataToolsFixture::Has(const std::vector<std::string>& ALines, const std::string& ALine) { return Count(ALines, ALine) > 0; }

// Compares whole lines: "Not Assigned" does not count as "Assigned".
int DataToolsFixture::Count(const std::vector<std::string>& ALines, const std::string& ALine) {
    return static_cast<int>(std::count(ALines.begin(), ALines.end(), ALine));
}

int DataToolsFixture::Run(const std::string& ACommand, std::string* AOutput) {
    // Error output is merged into the result, so a failing command's message shows up in the
    // comparison.
    FILE* pipe = popen((ACommand + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string out;
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    // Called after the output is read to its end, since a command blocked on a full pipe would
    // never exit.
    const int status = pclose(pipe);
    if (AOutput) *AOutput = out;
    return WEXITSTATUS(status);
}

}  // namespace tools_test
