// The data grid with export: binding a data set, the proposed file name and filter, the save
// dialog and what a cancel or a failed write reports, and exports that standard readers read back
// with markup, quotes, commas and line breaks intact; a big export shows progress and cancels
// without leaving a file.
#include <filesystem>
#include <fstream>

#include "DataToolsFixture.h"
#include "rtl/DateUtils.h"
#include "vcl/Shell.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

// Drives TNVCVDataGrid through its menu and its export call, and checks what it shows, reports and
// writes. SetUp gives the grid a callback that appends each status to Statuses. An export goes on
// after ExportTo has returned, so the Export helper sets the dialog's answer, starts it and runs
// the message loop until it ends. The files are then read back by Python, and XML is also checked
// by xmllint, so the grid's own code does not judge its output. TearDown frees the grid before the
// base fixture takes down what it was built on.
class DataGridTest : public DataToolsFixture {
protected:
    void SetUp() override {
        DataToolsFixture::SetUp();
        Grid = std::make_unique<TNVCVDataGrid>(Layout, [this](const std::string& AMsg) { Statuses.push_back(AMsg); });
    }
    void TearDown() override {
        Grid.reset();
        DataToolsFixture::TearDown();
    }
    // The query is owned by Module, so callers normally leave it alone. It is already open when it
    // is returned.
    TFDQuery* OpenQuery(const std::string& ASQL) {
        auto* query = new TFDQuery(Module);
        query->SetConnection(Get<TFDConnection>("FDConnection"));
        query->Open(ASQL);
        return query;
    }
    // Exports through the menu's entry to APath and waits for the outcome; the last status.
    std::string Export(TTMSFNCGridExportFormat AFormat, const std::string& APath) {
        // The path has to be set before ExportTo, because the save dialog is answered from it
        // during that call.
        DialogPath = APath;
        Grid->ExportTo(AFormat);
        // Until the export ends, the last status may still be a progress line, so it is read only
        // after this wait.
        RunUntil([this] { return !Grid->Exporting(); });
        return Statuses.empty() ? std::string() : Statuses.back();
    }
    // The Note column as Python reads the file back, one JSON list of strings.
    static std::string PythonRead(const std::string& AScript, const std::string& APath) {
        std::string out;
        // The script stands between single quotes on the command line, so it must not contain one
        // itself. The scripts below use double quotes for that reason.
        EXPECT_EQ(Run("python3 -c '" + AScript + "' '" + APath + "'", &out), 0) << out;
        return out;
    }
    // Builds the exact text that Python prints for json.dumps with ensure_ascii off, so that whole
    // outputs can be compared: the values a"b and c give ["a\"b", "c"] and a line break. Quotes,
    // backslashes, LF and CR are escaped, and UTF-8 bytes pass unchanged. A test value with
    // another control character, such as a tab, would need its escape added here, because
    // json.dumps writes one.
    static std::string Json(const std::vector<std::string>& AValues) {
        std::string json = "[";
        for (size_t i = 0; i < AValues.size(); ++i) {
            if (i) json += ", ";
            json += "\"";
            for (unsigned char c : AValues[i]) {
                if (c == '"' || c == '\\') json += std::string("\\") + char(c);
                else if (c == '\n') json += "\\n";
                else if (c == '\r') json += "\\r";
                else json += char(c);
            }
            json += "\"";
        }
        return json + "]\n";
    }

    std::unique_ptr<TNVCVDataGrid> Grid;
    std::vector<std::string> Statuses;
};

TEST_F(DataGridTest, AssignGridShowsADataSetOrNothingAndSaysConnected) {
    Grid->AssignGrid(nullptr);
    EXPECT_EQ(Statuses.back(), "Grid Connected");
    EXPECT_EQ(Grid->Grid()->RowCount(), 1);  // the fixed row only
    Grid->AssignGrid(OpenQuery("select * from [Sales running total]"));
    // Three years of twelve months are 36 records, plus the fixed row.
    EXPECT_EQ(Grid->Grid()->RowCount(), 37);  // 2018 to 2020
    // The view has three fields and the grid one fixed column in front, so field captions start at
    // Cells(1, 0).
    EXPECT_EQ(Grid->Grid()->ColumnCount(), 4);
    EXPECT_EQ(Grid->Grid()->Cells(1, 0), "month");
    EXPECT_TRUE(Grid->DataSource()->Enabled());

    TTMSFNCGridCellLayout layout;
    Grid->Grid()->GetCellLayout(1, 1, &layout);
    EXPECT_EQ(layout.Font()->Name(), "Consolas");
    EXPECT_EQ(layout.Font()->Size(), 12);
    std::vector<std::string> captions;
    for (int i = 0; i < Grid->PopupMenu()->Items()->Count(); ++i) captions.push_back(Grid->PopupMenu()->Items()->Items(i)->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Save To CSV", "Save To XML", "Save To HTML", "Open Temp Dir", "Cancel Export"}));
    // Cancel Export, the fifth entry, is disabled while no export runs; the test of the big export
    // sees it enabled.
    EXPECT_FALSE(Grid->PopupMenu()->Items()->Items(4)->Enabled());
}

// The query tool frees its data grid before its query; the grid, adapter and menu stay in the
// layout. The query's end resets the adapter, and the menu can still be clicked.
TEST_F(DataGridTest, TheControlsLeftInTheLayoutNoLongerCallTheFreedObject) {
    TFDQuery* query = OpenQuery("select * from SalesInfo");
    Grid->AssignGrid(query);
    // The control belongs to the layout and outlives the data grid object, so its address is taken
    // while Grid can still be asked for it.
    TTMSFNCGrid* grid = Grid->Grid();
    // A weak reference turns null if the menu is freed, which the check before the clicks would
    // show.
    const TWeakRef<TPopupMenu> menu(Grid->PopupMenu());
    Grid.reset();
    delete query;
    EXPECT_EQ(grid->RowCount(), 1);  // the adapter was reset: the fixed row only
    TTMSFNCGridCellLayout layout;
    // Asking for a cell's layout is what showed Consolas while the object was alive. Now the
    // question must be answered without it.
    grid->GetCellLayout(1, 0, &layout);
    EXPECT_NE(layout.Font()->Name(), "Consolas");

    std::vector<std::string> opened;
    TShellOpenHandler old = SetShellOpenHandler([&](const std::string& ATarget) {
        opened.push_back(ATarget);
        return true;
    });
    ASSERT_NE(menu.Get(), nullptr);
    // Clicks each entry, including the exports and Open Temp Dir. With the object gone none may
    // act, so neither a folder nor a dialog request is recorded.
    for (int i = 0; i < menu.Get()->Items()->Count(); ++i) menu.Get()->Items()->Items(i)->Click();
    SetShellOpenHandler(old);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(DialogRequests.empty());
}

TEST_F(DataGridTest, ProposedNameFilterAndDialog) {
    // A fixed clock makes the proposed name predictable: 3 March 2024, 14:05:09 becomes
    // 2024_03_03_14_05_09. It stays in place until the menu click has proposed its name too.
    SetNowProvider([] { return EncodeDateTime(2024, 3, 3, 14, 5, 9, 0); });
    const std::string temp = TTMSFNCUtils::GetTempPath();
    EXPECT_EQ(TNVCVDataGrid::ProposedFileName("csv"), temp + "GridExport_2024_03_03_14_05_09.csv");
    EXPECT_EQ(TNVCVDataGrid::ExportFilter("csv"), "CSV Files (*.csv)|*.CSV");
    EXPECT_EQ(TNVCVDataGrid::ExportFilter("html"), "HTML Files (*.html)|*.HTML");

    Grid->AssignGrid(OpenQuery("select * from SalesInfo"));
    DialogConfirms = false;
    // Statuses and log are emptied here, so the checks below see only what the cancelled export
    // adds.
    Statuses.clear();
    TakeLog();
    Grid->PopupMenu()->Items()->Items(1)->Click();  // Save To XML, cancelled
    SetNowProvider(nullptr);
    ASSERT_EQ(DialogRequests.size(), 1u);
    EXPECT_TRUE(DialogRequests[0].Save);
    EXPECT_TRUE(DialogRequests[0].PromptOverwrite);
    // The dialog gets the bare file name, while the log line below names the full path in the
    // temporary folder.
    EXPECT_EQ(DialogRequests[0].FileName, "GridExport_2024_03_03_14_05_09.xml");
    EXPECT_EQ(DialogRequests[0].Filter, "XML Files (*.xml)|*.XML");
    EXPECT_TRUE(Has(TakeLog(), "Failed export to " + temp + "GridExport_2024_03_03_14_05_09.xml"));
    EXPECT_TRUE(Statuses.empty());  // the status stays as it was
    EXPECT_TRUE(fs::is_empty(TempDir));
}

TEST_F(DataGridTest, AFailedWriteIsLoggedAndNotReportedAsDone) {
    Grid->AssignGrid(OpenQuery("select * from SalesInfo"));
    TakeLog();
    // The folder does not exist, so the file cannot be created although the dialog was confirmed.
    const std::string path = TempDir + "/no such folder/out.csv";
    const std::string status = Export(gefCSV, path);
    EXPECT_EQ(status.rfind("Export failed: ", 0), 0u) << status;
    EXPECT_EQ(TakeLog().size(), 1u);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DataGridTest, OpenTempDirOpensTheTemporaryFolder) {
    std::vector<std::string> opened;
    TShellOpenHandler old = SetShellOpenHandler([&](const std::string& ATarget) {
        opened.push_back(ATarget);
        return true;
    });
    Grid->PopupMenu()->Items()->Items(3)->Click();
    SetShellOpenHandler(old);
    // Comparing the whole list also shows that the folder was opened just once.
    EXPECT_EQ(opened, std::vector<std::string>{TTMSFNCUtils::GetTempPath()});
}

TEST_F(DataGridTest, ExportsOfTheSalesViewsReadBack) {
    Grid->AssignGrid(OpenQuery("select * from [Sales running total]"));
    const std::string csv = TempDir + "/sales.csv", xml = TempDir + "/sales.xml";
    EXPECT_EQ(Export(gefCSV, csv), "Exported @ " + csv);
    // Prints the number of rows, the set of row lengths, the month of the last row, and whether
    // its running total equals the sum of the amounts. The 36 rows show that no heading row is
    // written, and {3} that each row has three fields. The utf-8-sig codec drops a byte order
    // mark, which would otherwise stick to the first cell.
    EXPECT_EQ(PythonRead("import csv,sys; r=list(csv.reader(open(sys.argv[1],encoding=\"utf-8-sig\",newline=\"\"))); "
                         "print(len(r), set(len(x) for x in r), r[-1][0], float(r[-1][2]) == sum(float(x[1]) for x in r))",
                         csv),
              "36 {3} 12 True\n");
    Grid->AssignGrid(OpenQuery("select * from Multiply_Quiz"));
    EXPECT_EQ(Export(gefXML, xml), "Exported @ " + xml);
    std::string out;
    EXPECT_EQ(Run("xmllint --noout '" + xml + "'", &out), 0) << out;
    // Record 6 is the seventh, counted from 0: multiplier 7, 7 * 3 = 21 and 7 * 7 = 49. The field
    // names serve as element names.
    EXPECT_EQ(PythonRead("import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
                         "print(r.tag, len(r), [c.tag for c in r[6]], [c.text for c in r[6]])",
                         xml),
              "exp 12 ['Multiplier', 'Threes', 'Sevens'] ['7', '21', '49']\n");
}

TEST_F(DataGridTest, MarkupQuotesCommasAndLineBreaksSurviveEveryFormat) {
    // The query is bound first and opened afterwards, so the grid has to follow a data set that
    // opens later.
    Grid->AssignGrid(Get<TFDQuery>("FDQueryOrderLines"));
    Get<TFDQuery>("FDQueryOrderLines")->Open();
    std::vector<std::string> notes, nonEmpty;
    for (const std::string& n : TrickyNotes) {
        std::string lf = n;
        // The formats need different expectations. The CSV list has CR LF reduced to LF and keeps
        // empty notes; the XML list leaves the texts unchanged but drops the empty ones, which get
        // no element.
        for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.replace(p, 2, "\n");
        notes.push_back(lf);
        if (!n.empty()) nonEmpty.push_back(n);
    }
    const std::string csv = TempDir + "/lines.csv", xml = TempDir + "/lines.xml", html = TempDir + "/lines.html";
    ASSERT_EQ(Export(gefCSV, csv), "Exported @ " + csv);
    ASSERT_EQ(Export(gefXML, xml), "Exported @ " + xml);
    ASSERT_EQ(Export(gefHTML, html), "Exported @ " + html);

    // CSV: a quoted cell keeps its line breaks as LF.
    EXPECT_EQ(PythonRead("import csv,sys,json; r=list(csv.reader(open(sys.argv[1],encoding=\"utf-8-sig\",newline=\"\"))); "
                         "print(json.dumps([x[2] for x in r], ensure_ascii=False))",
                         csv),
              Json(notes));
    // XML: exact, CR included; empty cells are left out.
    std::string out;
    EXPECT_EQ(Run("xmllint --noout '" + xml + "'", &out), 0) << out;
    // An XML parser turns a raw CR LF into a single LF. A CR that comes back was therefore written
    // as a character reference.
    EXPECT_EQ(PythonRead("import sys,json,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
                         "print(json.dumps([c.text for rec in r for c in rec if c.tag==\"Note\"], ensure_ascii=False))",
                         xml),
              Json(nonEmpty));
    // HTML: an HTML parser finds one row per record with the texts; an empty cell is a no-break space.
    std::vector<std::string> htmlNotes;
    // The two bytes C2 A0 are the no-break space in UTF-8, the form in which Python's output
    // arrives here.
    for (const std::string& n : TrickyNotes) htmlNotes.push_back(n.empty() ? "\xC2\xA0" : n);
    // The parser may hand over a cell's text in several pieces, so they are joined until the
    // closing td. Only rows with three td cells are kept, and the third cell is the note. The file
    // is read as UTF-16, and the empty newline argument keeps Python from changing the line
    // breaks.
    EXPECT_EQ(PythonRead("import sys,json,html.parser\n"
                         "class P(html.parser.HTMLParser):\n"
                         "  rows=[]; cell=None\n"
                         "  def handle_starttag(s,t,a):\n"
                         "    if t==\"tr\": s.rows.append([])\n"
                         "    if t==\"td\": s.cell=\"\"\n"
                         "  def handle_endtag(s,t):\n"
                         "    if t==\"td\": s.rows[-1].append(s.cell); s.cell=None\n"
                         "  def handle_data(s,d):\n"
                         "    if s.cell is not None: s.cell+=d\n"
                         "p=P(convert_charrefs=True); p.feed(open(sys.argv[1],encoding=\"utf-16\",newline=\"\").read())\n"
                         "print(json.dumps([r[2] for r in p.rows if len(r)==3], ensure_ascii=False))",
                         html),
              Json(htmlNotes));
    for (const auto& entry : fs::directory_iterator(TempDir))
        EXPECT_TRUE(entry.path().filename().string().rfind("lines.", 0) == 0) << entry.path();  // no temporary files left
}

TEST_F(DataGridTest, ABigExportShowsProgressAndCancelsWithoutAFile) {
    // The recursive query makes 300000 rows without a table, enough for the export to be still
    // running when the test looks at its progress and cancels it.
    auto* query = OpenQuery("with recursive c(x) as (select 1 union all select x + 1 from c where x < 300000) "
                            "select x, 'row ' || x as label from c");
    Grid->AssignGrid(query);
    const std::string path = TempDir + "/big.csv";
    DialogPath = path;
    // Calls ExportTo directly, since the Export helper would wait for the end and leave nothing to
    // cancel.
    Grid->ExportTo(gefCSV);
    ASSERT_TRUE(Grid->Exporting());
    EXPECT_TRUE(Grid->PopupMenu()->Items()->Items(4)->Enabled());
    // Runs the message loop until a progress status arrives. Statuses is not empty at this point,
    // because AssignGrid has already reported "Grid Connected".
    ASSERT_TRUE(RunUntil([this] { return Statuses.back().find(" rows") != std::string::npos; }));
    EXPECT_EQ(Statuses.back().rfind("Exporting to " + path + ": ", 0), 0u) << Statuses.back();
    Grid->PopupMenu()->Items()->Items(4)->Click();  // Cancel Export
    // The click only asks for the end, so the loop runs on until the export has stopped and its
    // last status is in.
    ASSERT_TRUE(RunUntil([this] { return !Grid->Exporting(); }));
    EXPECT_EQ(Statuses.back(), "Export cancelled; nothing written to " + path);
    // The folder has to be empty, so neither a partial big.csv nor a temporary file may remain.
    EXPECT_TRUE(fs::is_empty(TempDir));
    EXPECT_FALSE(Grid->PopupMenu()->Items()->Items(4)->Enabled());
}

}  // namespace
}  // namespace tools_test
