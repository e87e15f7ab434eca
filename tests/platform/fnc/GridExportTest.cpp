// The grid's exports, read back by the tools people open them with: Python's csv module, xmllint,
// and an XML parser for the XHTML page. Values with markup characters, quotes, commas, line
// breaks and characters beyond Latin-1 must come back as the format promises.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "TestSupport.h"
#include "data/FDDataSet.h"
#include "fnc/TMSFNCGrid.h"
#include "fnc/TMSFNCGridDatabaseAdapter.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Timer.h"

namespace fs = std::filesystem;

namespace {

// A value as stored, and as each reader gets it back.
struct TrickyValue {
    const char* Stored;  // nullptr: NULL
    const char* Csv;     // Python's csv module
    const char* Xml;     // an XML parser on the XML export
    const char* Html;    // an XML parser on the XHTML export
};

// The no-break space, U+00A0, in UTF-8: what the XHTML page holds in a cell whose value is empty
// or NULL.
const char* const Nbsp = "\xC2\xA0";
const char* const Fffd = "\xEF\xBF\xBD";

const std::vector<TrickyValue>& TrickyValues() {
    // The order counts: the CSV test spells out the first four records byte by byte. The bell
    // character is not allowed in XML 1.0, so both markup exports give U+FFFD in its place while
    // CSV keeps it. The literal with the euro sign is split before the 5, which would otherwise be
    // read as a further digit of the hexadecimal escape.
    static const std::vector<TrickyValue> values{
        {"plain", "plain", "plain", "plain"},
        {"", "", "", Nbsp},
        {nullptr, "", "", Nbsp},
        {"a,b", "a,b", "a,b", "a,b"},
        {"say \"hi\"", "say \"hi\"", "say \"hi\"", "say \"hi\""},
        {"a \"b\", c", "a \"b\", c", "a \"b\", c", "a \"b\", c"},
        // Line breaks without a comma or quote become vertical tabs; with one, CR LF becomes LF.
        {"line1\r\nline2", "line1\vline2", "line1\r\nline2", "line1\r\nline2"},
        {"one\ntwo\rthree", "one\vtwo\vthree", "one\ntwo\rthree", "one\ntwo\rthree"},
        {"x,\r\ny", "x,\ny", "x,\r\ny", "x,\r\ny"},
        {"<tag> & \"q\"", "<tag> & \"q\"", "<tag> & \"q\"", "<tag> & \"q\""},
        {"caf\xC3\xA9 \xE2\x82\xAC" "5 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC" "5 \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x82\xAC" "5 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC" "5 \xF0\x9F\x98\x80"},
        {"tab\there", "tab\there", "tab\there", "tab\there"},
        {" lead and trail ", " lead and trail ", " lead and trail ", " lead and trail "},
        {"bell\a", "bell\a", "bell\xEF\xBF\xBD", "bell\xEF\xBF\xBD"},
        {"\"quoted\"", "\"quoted\"", "\"quoted\"", "\"quoted\""},
    };
    return values;
}

std::string JsonString(const std::string& AText) {
    std::string out = "\"";
    for (const char ch : AText) {
        // Where char is signed, the bytes of an accented letter are negative and would pass for
        // control characters in the comparison below.
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') out += std::string("\\") + ch;
        else if (u < 0x20) {
            // The escape takes six characters and the closing zero, seven in all.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else out += ch;
    }
    return out + "\"";
}

std::string ReadFile(const std::string& APath) {
    // Binary, so that line ends and byte-order marks arrive as they are in the file. A file that
    // cannot be opened reads as an empty text.
    std::ifstream in(APath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether a command runs; asked once per process (starting Python is slow).
bool HaveTool(const std::string& ACheck) {
    static std::map<std::string, bool> known;
    // The entry is inserted as false, and added is true only the first time a command is asked
    // about; later calls return the stored answer without starting a process.
    auto [it, added] = known.emplace(ACheck, false);
    if (added) it->second = std::system((ACheck + " > /dev/null 2>&1").c_str()) == 0;
    return it->second;
}

// Runs a command; its exit code, with what it printed in AOutput.
int RunCommand(const std::string& ACommand, std::string& AOutput, const std::string& ADir) {
    const std::string out = ADir + "/command-output.txt";
    // Both output streams go to one file, so a Python traceback ends up in the failure message.
    // The result is the value of std::system, which callers compare with 0 only.
    const int rc = std::system((ACommand + " > '" + out + "' 2>&1").c_str());
    AOutput = ReadFile(out);
    // Removed again so that it does not turn up among the exports in the same folder.
    fs::remove(out);
    return rc;
}

// Reads an export back and compares every row with the expected values.
const char* const CheckScript = R"PY(
import csv, json, sys
import xml.etree.ElementTree as ET

fmt, path, expected_path = sys.argv[1:4]
expected = json.load(open(expected_path, encoding='utf-8'))
raw = open(path, 'rb').read()

def fail(message):
    print(message)
    sys.exit(1)

if fmt == 'csv':
    if not raw.startswith(b'\xef\xbb\xbf'):
        fail('no UTF-8 byte-order mark')
    with open(path, newline='', encoding='utf-8-sig') as f:
        rows = list(csv.reader(f))
    got = [row for row in rows]
    want = [[e['id'], e['csv'], e['amount']] for e in expected]
elif fmt == 'xml':
    root = ET.fromstring(raw)
    if root.tag != 'exp':
        fail('root element is ' + root.tag)
    got = []
    for rec in root.findall('rec'):
        if rec.tag != 'rec':
            fail('record element is ' + rec.tag)
        cells = {child.tag: child.text or '' for child in rec}
        got.append([cells.get('id', ''), cells.get('text', ''), cells.get('amount', '')])
    want = [[e['id'], e['xml'], e['amount']] for e in expected]
else:
    if not raw.startswith(b'\xff\xfe'):
        fail('no UTF-16 LE byte-order mark')
    root = ET.fromstring(raw.decode('utf-16'))
    ns = '{http://www.w3.org/1999/xhtml}'
    got = [[''.join(td.itertext()) for td in tr.findall(ns + 'td')] for tr in root.iter(ns + 'tr')]
    want = [[e['id'], e['html'], e['amount']] for e in expected]

if len(got) != len(want):
    fail('rows: %d, expected %d' % (len(got), len(want)))
for i, (g, w) in enumerate(zip(got, want)):
    if g != w:
        fail('row %d: %r, expected %r' % (i, g, w))
print('ok', len(got))
)PY";

// More than the query loads at first, and enough for ten progress reports: nine full steps of 1024
// make 9216, and the tenth covers the rest.
constexpr int ExportRows = 10000;

// Wires a form the way data reaches the grid: data set to data source, data source to adapter,
// adapter to grid. The data source starts without a data set; a test attaches one with
// ShowTrickyTable, ShowNumbers or its own query. Exports go to a temporary folder of the test's
// own, so its listing shows whatever an export leaves behind.
class GridExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = MakeTempDir("kivo-grid-export");
        Form = TForm::CreateNew(nullptr);
        Form->SetBounds(100, 100, 480, 300);
        Grid = new TTMSFNCGrid(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(alClient);
        Adapter = new TTMSFNCGridDatabaseAdapter(Form);
        Adapter->SetParent(Form);
        Adapter->SetGrid(Grid);
        Adapter->SetVisible(false);
        Source = new TDataSource(Form);
        Adapter->SetDataSource(Source);
        Adapter->SetActive(true);
        Conn = new TFDConnection(Form);
        // The database lives in memory and ends with the connection, so each test can create its
        // table afresh.
        Conn->Params()->SetText("DriverID=SQLite\nDatabase=:memory:");
    }
    void TearDown() override {
        // The form owns the grid, the adapter, the data source, the connection and the data sets,
        // so this one delete frees them all, and it comes before the folder goes.
        delete Form;
        fs::remove_all(Dir);
    }

    // ExportRows records cycling through the tricky values; writes what each reader should get.
    void ShowTrickyTable() {
        auto* mem = new TFDMemTable(Form);
        mem->FieldDefs()->Add("id", ftInteger);
        mem->FieldDefs()->Add("text", ftWideString, 100);
        mem->FieldDefs()->Add("amount", ftFloat);
        mem->CreateDataSet();
        mem->DisableControls();
        std::string json = "[";
        for (int i = 0; i < ExportRows; ++i) {
            // Cycles through the fifteen values, so record 15 is plain again.
            const TrickyValue& v = TrickyValues()[static_cast<size_t>(i) % TrickyValues().size()];
            // A null pointer becomes an empty field value, stored as NULL and kept apart from the
            // empty string in the record before it.
            mem->AppendRecord({int64_t(i), v.Stored ? TFieldValue(std::string(v.Stored)) : TFieldValue(), i * 0.5});
            if (i > 0) json += ",\n";
            // Taken from the field of the record just appended, so the expected amount has the
            // data set's own formatting: 0.5 for record 1, and 1 without decimals for record 2.
            const std::string amount = mem->FieldByName("amount")->DisplayText();
            json += "{\"id\": " + JsonString(std::to_string(i)) + ", \"amount\": " + JsonString(amount) +
                    ", \"csv\": " + JsonString(v.Csv) + ", \"xml\": " + JsonString(v.Xml) +
                    ", \"html\": " + JsonString(v.Html) + "}";
        }
        mem->First();
        mem->EnableControls();
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // Python opens it. Expected must hold a path by now, which the derived fixture sees to.
        std::ofstream(Expected, std::ios::binary) << json << "]";
        std::ofstream(Dir + "/check.py", std::ios::binary) << CheckScript;
        // Attached last, when the table is full and stands on its first record, so the grid does
        // not follow the appending.
        Source->SetDataSet(mem);
    }
    void CheckWithPython(const char* AFormat, const std::string& AFile) {
        std::string out;
        const int rc = RunCommand("python3 '" + Dir + "/check.py' " + AFormat + " '" + AFile + "' '" + Expected + "'", out, Dir);
        EXPECT_EQ(rc, 0) << out;
        // The number of rows is checked along with the exit code, so a script that ended early
        // without an error would not pass.
        EXPECT_EQ(out, "ok " + std::to_string(ExportRows) + "\n");
    }
    void CheckWithXmllint(const std::string& AFile) {
        std::string out;
        // Checks for well-formedness without printing the document, and nonet keeps xmllint from
        // fetching anything over the network.
        EXPECT_EQ(RunCommand("xmllint --noout --nonet '" + AFile + "'", out, Dir), 0) << out;
        EXPECT_EQ(out, "");  // not even a recovered error
    }
    // A query over a table of ARows rows, shown in the grid.
    TFDQuery* ShowNumbers(int ARows) {
        Conn->ExecSQL("CREATE TABLE nums (id INTEGER PRIMARY KEY, label TEXT)");
        // The recursive query counts from 1 to the bound number and adds one row for each. SQLite
        // numbers the primary key itself, so in the new table the last of 10000 rows reads 10000
        // and n10000.
        Conn->ExecSQL("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?1) "
                      "INSERT INTO nums (label) SELECT 'n' || x FROM c",
                      {int64_t(ARows)});
        auto* q = new TFDQuery(Form);
        q->SetConnection(Conn);
        q->SQL()->SetText("select id, label from nums order by id");
        q->Open();
        Source->SetDataSet(q);
        return q;
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
        // The order of a directory listing is unspecified; sorted, it can be compared with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Dir;
    std::string Expected;
    TForm* Form = nullptr;
    // Owned by the form. A test that deletes the grid itself sets this to null.
    TTMSFNCGrid* Grid = nullptr;
    TTMSFNCGridDatabaseAdapter* Adapter = nullptr;
    TDataSource* Source = nullptr;
    TFDConnection* Conn = nullptr;
};

class GridExportReadBack : public GridExportTest {
protected:
    // The order is fixed: the base creates the folder and the data source, the path is built from
    // that folder, and ShowTrickyTable writes to that path.
    void SetUp() override {
        GridExportTest::SetUp();
        Expected = Dir + "/expected.json";
        ShowTrickyTable();
    }
};

TEST_F(GridExportReadBack, CsvOpensInPythonsCsvModule) {
    if (!HaveTool("python3 -c 'import csv, json'")) GTEST_SKIP() << "python3 is not installed";
    const std::string file = Dir + "/export.csv";
    ASSERT_TRUE(Grid->SaveToCSV(file));
    const std::string raw = ReadFile(file);
    // The byte-order mark, then the records with no header line. Empty and NULL both come out as a
    // pair of quotes, and the comma forces quotes around the fourth value. The mark is a literal
    // of its own, since the 0 after it would be read as part of the escape.
    const std::string start = "\xEF\xBB\xBF" "0,plain,0\r\n1,\"\",0.5\r\n2,\"\",1\r\n3,\"a,b\",1.5\r\n";
    EXPECT_EQ(raw.substr(0, start.size()), start);
    CheckWithPython("csv", file);
}

TEST_F(GridExportReadBack, XmlPassesXmllintAndKeepsEveryValue) {
    const std::string file = Dir + "/export.xml";
    ASSERT_TRUE(Grid->SaveToXML(file));
    const std::string raw = ReadFile(file);
    const std::string start =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<exp>\r\n<rec>\r\n<id>0</id>\r\n"
        "<text>plain</text>\r\n<amount>0</amount>\r\n</rec>\r\n";
    EXPECT_EQ(raw.substr(0, start.size()), start);
    // Latin-1 bytes for Latin-1 characters, references beyond it; markup characters as entities.
    EXPECT_NE(raw.find("caf\xE9 &#8364;5 &#128512;"), std::string::npos);
    // Quotes are written as entities in element text too, where XML would not require it.
    EXPECT_NE(raw.find("<text>&lt;tag&gt; &amp; &quot;q&quot;</text>"), std::string::npos);
    // The whole element is missing, not just its content. The Python script reads a missing
    // element as an empty text, which is why its comparison still holds.
    EXPECT_NE(raw.find("<rec>\r\n<id>1</id>\r\n<amount>0.5</amount>"), std::string::npos);  // empty cell left out
    // A missing tool leaves out just its own check; the comparisons above need none and have
    // already run.
    if (HaveTool("xmllint --version")) CheckWithXmllint(file);
    else std::printf("[  SKIPPED ] xmllint is not installed\n");
    if (HaveTool("python3 -c 'import xml'")) CheckWithPython("xml", file);
    else std::printf("[  SKIPPED ] python3 is not installed\n");
}

TEST_F(GridExportReadBack, HtmlIsAWellFormedPageWithEscapedValues) {
    const std::string file = Dir + "/export.html";
    ASSERT_TRUE(Grid->SaveToHTML(file));
    const std::string raw = ReadFile(file);
    ASSERT_EQ(raw.substr(0, 2), "\xFF\xFE");
    std::string ascii;  // the page's ASCII characters, to look for the escapes
    // Walks the UTF-16 LE units after the two-byte mark, low byte first, and keeps those below
    // 0x80 with a zero high byte: 3C 00 becomes a less-than sign. The bound i + 1 keeps an odd
    // last byte from being read as half a unit.
    for (size_t i = 2; i + 1 < raw.size(); i += 2)
        if (raw[i + 1] == 0 && static_cast<unsigned char>(raw[i]) < 0x80) ascii += raw[i];
    EXPECT_NE(ascii.find("<td>&lt;tag&gt; &amp; &quot;q&quot;</td>"), std::string::npos);
    EXPECT_EQ(ascii.find("<tag>"), std::string::npos);
    if (HaveTool("xmllint --version")) CheckWithXmllint(file);
    else std::printf("[  SKIPPED ] xmllint is not installed\n");
    if (HaveTool("python3 -c 'import xml'")) CheckWithPython("html", file);
    else std::printf("[  SKIPPED ] python3 is not installed\n");
}

TEST(GridExportFormat, CsvCellRules) {
    struct Case {
        std::string Cell;
        // The delimiter 0 stands for the comma here: cells with a comma are quoted under it, while
        // under a semicolon they are not.
        char Delimiter;
        bool Always;
        bool QuoteEmpty;
        std::string Written;
    };
    // Three rules meet here. Quotes go around a cell that holds the delimiter, a quote or a line
    // break, and around an empty one if the setting asks for it. Quotes inside are doubled. Line
    // breaks become vertical tabs in a cell without delimiter or quote; otherwise, or when quotes
    // are always on, CR LF shrinks to LF and a lone CR stays.
    const std::vector<Case> cases{
        {"plain", 0, false, true, "plain"},
        {"", 0, false, true, "\"\""},
        {"", 0, false, false, ""},
        {"a,\"b\"\"", 0, false, true, "\"a,\"\"b\"\"\"\"\""},  // a comma and quotes: quoted, quotes doubled
        {"say \"x\"", 0, false, true, "\"say \"\"x\"\"\""},
        {"a\r\nb", 0, false, true, "\"a\vb\""},
        {"a\nb\rc\r\n", 0, false, true, "\"a\vb\vc\v\""},
        {"a,\r\nb\rc", 0, false, true, "\"a,\nb\rc\""},
        {"a;b", ';', false, true, "\"a;b\""},
        {"a,b", ';', false, true, "a,b"},
        {"x", 0, true, true, "\"x\""},
        {"x\r\ny", 0, true, true, "\"x\ny\""},
    };
    for (const Case& c : cases) {
        TTMSFNCGridExportSettings s;
        s.Delimiter = c.Delimiter;
        s.AlwaysQuotes = c.Always;
        s.QuoteEmptyCells = c.QuoteEmpty;
        EXPECT_EQ(CSVCellText(c.Cell, s), c.Written) << c.Cell;
    }
}

TEST(GridExportFormat, XmlElementNames) {
    // An empty name takes the column number, a first character that may not start a name gets an
    // underscore in front, and one not allowed at all is replaced by an underscore. The
    // replacement goes by character, not by byte: the three bytes of the euro sign give a single
    // underscore. An accented letter is allowed and stays.
    const std::vector<std::tuple<std::string, int, std::string>> cases{
        {"amount", 0, "amount"}, {"", 3, "FIELD3"},     {"1", 0, "_1"},          {"a b", 0, "a_b"},
        {"-x", 0, "_-x"},        {"COUNT(*)", 0, "COUNT___"}, {"caf\xC3\xA9", 0, "caf\xC3\xA9"},
        {"x\xE2\x82\xAC", 0, "x_"}, {"<a>", 0, "_a_"},
    };
    for (const auto& [name, col, element] : cases) EXPECT_EQ(XMLElementName(name, col), element) << name;
}

TEST_F(GridExportTest, OwnCellsExportWithoutTheFixedRowAndColumnAndNameUnnamedColumns) {
    // Detached from the adapter, the grid exports the cells set below instead of a data set.
    Adapter->SetGrid(nullptr);
    Grid->SetColumnCount(3);
    Grid->SetRowCount(3);
    // Row 0 and column 0 are the fixed ones, so the export holds the four cells a, b, c and an
    // empty one. The names made up for the XML count from the first exported column, so grid
    // column 1 is FIELD0.
    const std::vector<std::vector<std::string>> cells{{"", "H1", "H2"}, {"1", "a", "b"}, {"2", "c", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Grid->SetCells(c, r, cells[static_cast<size_t>(r)][static_cast<size_t>(c)]);
    ASSERT_TRUE(Grid->SaveToCSV(Dir + "/own.csv"));
    EXPECT_EQ(ReadFile(Dir + "/own.csv"), "\xEF\xBB\xBF" "a,b\r\nc,\"\"\r\n");
    ASSERT_TRUE(Grid->SaveToXML(Dir + "/own.xml"));
    EXPECT_EQ(ReadFile(Dir + "/own.xml"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<exp>\r\n"
              "<rec>\r\n<FIELD0>a</FIELD0>\r\n<FIELD1>b</FIELD1>\r\n</rec>\r\n"
              "<rec>\r\n<FIELD0>c</FIELD0>\r\n</rec>\r\n</exp>\r\n");
    Grid->IOOptions()->SetXMLEncoding("UTF-8");
    // In the default encoding the euro sign would be written as a numeric reference; in UTF-8 its
    // own bytes must appear.
    Grid->SetCells(1, 1, "\xE2\x82\xAC");
    ASSERT_TRUE(Grid->SaveToXML(Dir + "/own8.xml"));
    EXPECT_NE(ReadFile(Dir + "/own8.xml").find("<FIELD0>\xE2\x82\xAC</FIELD0>"), std::string::npos);
    // An encoding that is not supported has to be refused without leaving a file behind.
    Grid->IOOptions()->SetXMLEncoding("EBCDIC");
    EXPECT_THROW(Grid->SaveToXML(Dir + "/bad.xml"), EConvertError);
    EXPECT_FALSE(fs::exists(Dir + "/bad.xml"));
}

TEST_F(GridExportTest, QueryColumnNamedByNumbersGiveValidXml) {
    if (!HaveTool("xmllint --version")) GTEST_SKIP() << "xmllint is not installed";
    auto* q = new TFDQuery(Form);
    q->SetConnection(Conn);
    // SQLite names these columns after their expressions, 1, 2 and 3, which cannot start an XML
    // name; the elements become _1, _2 and _3.
    q->SQL()->SetText("select 1, 2, 3");
    q->Open();
    Source->SetDataSet(q);
    ASSERT_TRUE(Grid->SaveToXML(Dir + "/numbers.xml"));
    EXPECT_NE(ReadFile(Dir + "/numbers.xml").find("<_1>1</_1>\r\n<_2>2</_2>"), std::string::npos);
    CheckWithXmllint(Dir + "/numbers.xml");
}

TEST_F(GridExportTest, ExportsEveryRecordNotOnlyTheFetchedOnesAndLeavesTheCursor) {
    TFDQuery* q = ShowNumbers(ExportRows);
    q->SetRecNo(3);
    // A precondition: if the query had fetched all its records already, the test could not show
    // that the export reaches beyond the loaded ones.
    ASSERT_LT(Adapter->LoadedRowCount(), 1000);
    std::vector<std::pair<int64_t, int64_t>> progress;
    ASSERT_TRUE(Grid->SaveToCSV(Dir + "/all.csv", [&](int64_t ADone, int64_t ATotal) {
        progress.emplace_back(ADone, ATotal);
        return true;
    }));
    const std::string csv = ReadFile(Dir + "/all.csv");
    size_t lines = 0;
    // The labels hold no line breaks, so each CR LF ends one record. The search goes on two
    // characters further, behind the pair just found.
    for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, size_t(ExportRows));
    EXPECT_NE(csv.find("\r\n10000,n10000\r\n"), std::string::npos);
    EXPECT_EQ(q->RecNo(), 3);
    ASSERT_GE(progress.size(), 10u);
    EXPECT_EQ(progress.front(), std::make_pair(int64_t(1024), int64_t(ExportRows)));
    EXPECT_EQ(progress.back(), std::make_pair(int64_t(ExportRows), int64_t(ExportRows)));
    // All records now count as rows, with the fixed row on top.
    EXPECT_EQ(Grid->RowCount(), ExportRows + 1);
}

TEST_F(GridExportTest, CancelLeavesNoFileAndKeepsAnOlderOne) {
    ShowNumbers(ExportRows);
    const std::string file = Dir + "/cancelled.csv";
    for (const auto format : {gefCSV, gefXML, gefHTML}) {
        // Cancelled at the first progress report, in all three formats. The folder must be empty,
        // so a partly written file under another name would be found too.
        EXPECT_FALSE(Grid->SaveTo(format, file, [](int64_t, int64_t) { return false; })) << format;
        EXPECT_EQ(Entries(), std::vector<std::string>{}) << format;
    }
    std::ofstream(file) << "older";
    // Goes on through 1024, 2048 and 3072 and cancels at 4096, when a good part of the data has
    // been read. The older file must still have its content.
    EXPECT_FALSE(Grid->SaveToCSV(file, [](int64_t ADone, int64_t) { return ADone < 4096; }));
    EXPECT_EQ(ReadFile(file), "older");
    EXPECT_EQ(Entries(), std::vector<std::string>{"cancelled.csv"});
}

TEST_F(GridExportTest, FailuresLeaveNoFile) {
    ShowNumbers(100);
    EXPECT_THROW(Grid->SaveToCSV(Dir + "/missing/folder.csv"), EFCreateError);
    EXPECT_THROW(Grid->SaveToCSV(""), EFCreateError);
    EXPECT_EQ(Entries(), std::vector<std::string>{});
}

TEST_F(GridExportTest, ExportInSlicesKeepsTheLoopRunningAndWritesTheSameFile) {
    ShowNumbers(200000);
    ASSERT_TRUE(Grid->SaveToCSV(Dir + "/whole.csv"));
    // The first export has fetched all records; closing and opening lets the sliced one start from
    // a fresh query as well.
    Source->DataSet()->Close();
    Source->DataSet()->Open();

    int ticks = 0;
    // Shows that the message loop runs between slices: the ticks arrive only while messages are
    // processed.
    auto* timer = new TTimer(Form);
    timer->SetInterval(5);
    timer->OnTimer.Bind([&](TObject*) { ++ticks; });
    int progressCalls = 0;
    TTMSFNCGridExportState state = gesRunning;
    // The call returns with the job still running; the slices are worked off while the loop below
    // processes messages. The handlers refer to local variables, which therefore have to outlive
    // the job's last call.
    auto job = Grid->ExportInSlices(
        gefCSV, Dir + "/sliced.csv", [&](int64_t, int64_t) { return ++progressCalls > 0; },
        [&](TTMSFNCGridExportState AState, const std::string&) { state = AState; });
    EXPECT_EQ(job->State(), gesRunning);
    // A time limit makes an export that never ends fail the test instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (state == gesRunning && std::chrono::steady_clock::now() < limit) Application->ProcessMessagesFor(1);
    EXPECT_EQ(state, gesDone);
    EXPECT_GT(progressCalls, 3);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(job->RowsDone(), 200000);
    EXPECT_EQ(ReadFile(Dir + "/sliced.csv"), ReadFile(Dir + "/whole.csv"));
}

TEST_F(GridExportTest, ExportInSlicesStopsWhenTheDataSetCloses) {
    TFDQuery* q = ShowNumbers(200000);
    std::string message;
    TTMSFNCGridExportState state = gesRunning;
    auto job = Grid->ExportInSlices(gefHTML, Dir + "/closed.html", {},
                                    [&](TTMSFNCGridExportState AState, const std::string& AMessage) {
                                        state = AState;
                                        message = AMessage;
                                    });
    Application->ProcessMessages();
    // The data set must be closed in the middle of the export: with 200000 records one round of
    // messages is not enough to finish.
    ASSERT_EQ(state, gesRunning);
    q->Close();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (state == gesRunning && std::chrono::steady_clock::now() < limit) Application->ProcessMessagesFor(1);
    EXPECT_EQ(state, gesFailed);
    EXPECT_EQ(message, "The data set was closed or replaced during the export");
    EXPECT_EQ(Entries(), std::vector<std::string>{});

    // A failing progress handler fails the export; cancelled by the caller, and abandoned with
    // the grid: no file in any case.
    q->Open();
    // The exception is thrown while messages are processed. It must end in the job as its failure
    // message and not escape through the loop.
    auto broken = Grid->ExportInSlices(
        gefCSV, Dir + "/broken.csv", [](int64_t, int64_t) -> bool { throw EConvertError("progress broke"); },
        [&](TTMSFNCGridExportState AState, const std::string& AMessage) {
            state = AState;
            message = AMessage;
        });
    Application->ProcessMessagesFor(20);
    // Asks the job itself, since the variable state still holds the failure of the previous export
    // and would prove nothing.
    EXPECT_EQ(broken->State(), gesFailed);
    EXPECT_EQ(message, "progress broke");
    EXPECT_EQ(Entries(), std::vector<std::string>{});
    auto cancelled = Grid->ExportInSlices(gefXML, Dir + "/cancelled.xml", {}, [&](TTMSFNCGridExportState AState, const std::string&) {
        state = AState;
    });
    Application->ProcessMessages();
    cancelled->Cancel();
    // Checked without processing messages in between: Cancel calls the completion handler before
    // it returns.
    EXPECT_EQ(state, gesCancelled);
    auto abandoned = Grid->ExportInSlices(gefCSV, Dir + "/abandoned.csv", {}, {});
    Application->ProcessMessages();
    // Deleting the grid during an export must cancel the job. The handle is held here and outlives
    // the grid, so its state can still be read.
    delete Grid;
    Grid = nullptr;
    EXPECT_EQ(abandoned->State(), gesCancelled);
    EXPECT_EQ(Entries(), std::vector<std::string>{});
}

}  // namespace
