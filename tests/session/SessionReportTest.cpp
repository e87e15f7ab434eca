// The HTML report of a session archive: read back by Python's HTML parser (it parses, its tags
// balance, every embedded image is a valid PNG, nothing from the program became mark-up), the
// steps in order, a torn archive reported as far as it goes, and clear refusals.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "FormShots.h"
#include "SessionFixture.h"
#include "session/VCL.NV.SupportSessionDiffWriter.h"
#include "session/VCL.NV.SupportSessionReport.h"

namespace {

// Records a session full of awkward texts, writes its HTML report and checks that file twice: by
// searching the raw HTML, then by feeding it to this Python script. Record builds the archive and
// lets the session end, the tests hand the resulting path to WriteSessionHtmlReport, and
// CheckWithPython turns the script's output into a map of named counts. The script prints parsed=1
// last, so a run that dies early leaves that key out, and callers must look at it before they
// trust the other values. The raw searches come first because the parser stage is skipped where
// python3 is not installed.
const char* const kCheckScript = R"PY(
import base64, binascii, struct, sys, zlib
from html.parser import HTMLParser

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}

def png_problem(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "signature"
    pos, idat, header, ended = 8, b"", None, False
    while pos + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            return "checksum of " + kind.decode("latin-1")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
            break
        pos += 12 + length
    if header is None or not ended:
        return "structure"
    width, height, depth, colour = header[:4]
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if len(zlib.decompress(idat)) != height * (1 + (width * channels * depth + 7) // 8):
        return "pixel data"
    return None

class Report(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open, self.problems, self.images, self.text = [], [], [], []
        self.tags, self.rects, self.external = set(), 0, 0

    def start(self, tag, attrs, closed):
        self.tags.add(tag)
        values = dict(attrs)
        for name in ("src", "href"):
            if name in values and not (values[name] or "").startswith("data:"):
                self.external += 1
        if tag == "img":
            self.images.append(values.get("src") or "")
        if tag == "rect":
            self.rects += 1
        if tag not in VOID and not closed:
            self.open.append(tag)

    def handle_starttag(self, tag, attrs):
        self.start(tag, attrs, False)

    def handle_startendtag(self, tag, attrs):
        self.start(tag, attrs, True)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if self.open and self.open[-1] == tag:
            self.open.pop()
        else:
            self.problems.append("unexpected </%s> on line %d" % (tag, self.getpos()[0]))

    def handle_data(self, data):
        self.text.append(data)

with open(sys.argv[1], encoding="utf-8") as f:
    report = Report()
    report.feed(f.read())
    report.close()
bad = 0
for src in report.images:
    prefix = "data:image/png;base64,"
    try:
        problem = None if src.startswith(prefix) else "not a PNG data URI"
        problem = problem or png_problem(base64.b64decode(src[len(prefix):], validate=True))
    except (binascii.Error, zlib.error, struct.error, KeyError) as e:
        problem = str(e)
    if problem:
        bad += 1
        print("problem=image: " + problem)
for problem in report.problems[:5]:
    print("problem=" + problem)
text = "".join(report.text)
print("unbalanced=%d" % (len(report.problems) + len(report.open)))
print("images=%d" % len(report.images))
print("bad_images=%d" % bad)
print("rects=%d" % report.rects)
print("external=%d" % report.external)
print("script_tags=%d" % int("script" in report.tags))
print("script_text=%d" % text.count("<script>"))
print("parsed=1")
)PY";

// The script's "key=value" lines; empty when python3 is missing.
std::map<std::string, std::string> CheckWithPython(const std::string& ADir, const std::string& AHtml, std::string& AOutput) {
    // The script is written into the test's own folder on each call, overwriting the previous
    // copy, and gets the report's path as its only argument.
    const std::string script = ADir + "/check_report.py";
    TFile::WriteAllText(script, kCheckScript);
    std::map<std::string, std::string> values;
    // Standard error is merged into the pipe, so a Python traceback ends up in AOutput and is
    // shown with the failed expectation.
    FILE* pipe = popen(("python3 '" + script + "' '" + AHtml + "' 2>&1").c_str(), "r");
    if (!pipe) return values;
    char line[4096];
    // fgets keeps the newline and hands over at most 4095 characters at a time, so a longer line
    // would arrive in pieces, each treated as a line of its own.
    while (std::fgets(line, sizeof line, pipe)) {
        AOutput += line;
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // Splits at the first '=' only: "images=5" gives images -> 5, and a value may itself hold
        // '='. Repeated keys such as "problem" keep just their last value in the map; the full
        // list is in AOutput.
        if (const size_t eq = text.find('='); eq != std::string::npos) values[text.substr(0, eq)] = text.substr(eq + 1);
    }
    pclose(pipe);
    return values;
}

// The shell's "command -v" exits with 0 when it finds the program, and its output is discarded.
bool HavePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// Nine is the length of ".kivoinsp", so "KVS.x.kivoinsp" becomes "KVS.x.kivosess". The argument
// must end in that extension, as nothing here checks it.
std::string FinishedPath(const std::string& ALivePath) { return ALivePath.substr(0, ALivePath.size() - 9) + ".kivosess"; }

// Positions of the texts in the report, in the order given; npos where one is missing.
std::vector<size_t> Positions(const std::string& AHtml, const std::vector<std::string>& ATexts) {
    // Each search starts at the beginning of the report and yields the first occurrence. The order
    // is therefore not enforced here; the caller has to compare the positions.
    std::vector<size_t> at;
    for (const std::string& text : ATexts) at.push_back(AHtml.find(text));
    return at;
}

}  // namespace

// Adds to the common fixture a recorded sample session and the parser check. The numbers the tests
// expect (six steps, five images, three "<script>" texts) all follow from what Record adds, so a
// change there must be carried over to them.
class SessionReport : public SessionFixture {
protected:
    // A live session with one step of every kind whose texts carry mark-up; FLivePath is its
    // archive while it runs. AKeepLive copies the live archive before the session ends.
    std::string Record(const std::string& AKeepLive = {}) {
        // The form is drawn before and after its caption changes, which gives the first screen
        // pair a real difference to report.
        TDiffForm form;
        std::unique_ptr<TBitmap> before = form.Image();
        form.Label->SetCaption("Supplier <address>");
        std::unique_ptr<TBitmap> after = form.Image();

        TNVSSession session("ReportApp");
        // The path holds '<', '>', '&' and quotes, so the application record is tested for
        // escaping as well as the steps. It must be set before SaveAppInfo, which is the call that
        // writes this record.
        session.AppInfo()->AppPath = "/opt/app/<bin>&\"x\"";
        session.SaveAppInfo();
        session.AddStep("<script>alert(\"step\")</script> & more", false);
        session.AddScreenShot("frmMain", Stored(*before), true, "<b>shot</b>");
        auto bookmark = std::make_unique<TNVSSessionBookmark>("Saved <i>here</i>");
        bookmark->SetLevel(sblWarn);
        session.AddBookmark(std::move(bookmark));
        TRecording recording;
        recording.AddPair(session, "frmMain", before.get(), after.get());
        // The same image on both sides makes a pair without differences, for the report's "No
        // differences." branch. Its name carries angle brackets to test the escaping of screen
        // headings.
        recording.AddPair(session, "Second <screen>", before.get(), before.get());
        TNVSSessionStepInspector* step = recording.AddStep(session, [](TNVSSessionStepInspector& S) {
            S.SetStepMessage("Caption changed");
            S.SetPropertyName("Caption");
            S.SetPreviousValue("<img src=x onerror=alert(1)>");
            S.SetPropertyValue("New & improved");
            S.SetCompPath("frmMain|Panel1|}TLabel{");
        });
        // Runs on the step already added to the session, through the pointer that AddStep
        // returned. Both outcomes are expected in the report: a "differing region" for frmMain and
        // none for the second screen.
        WriteStepScreenDiffAnalysis(session, *step);
        auto tree = std::make_unique<TNVSSessionStepInfoTree>("Tree exported", "json");
        TStringStream json("{\"a\":\"</pre><script>x</script>\"}");
        // The stream is stored under the header owned by the step, so this has to happen before
        // the step is moved into the session and the local pointer becomes null. The content
        // closes a pre element and opens a script, which would break out of the block if it were
        // not escaped.
        session.AddInfoStream(&json, tree->InfoStreamHeader());
        session.StepAdd(std::move(tree));
        auto text = std::make_unique<TNVSSessionCompExport>("Component exported", false);
        text->SetTxtExport("object Label1: TLabel\n  Caption = '<script>'\nend");
        session.StepAdd(std::move(text));
        // The copy has to be taken while the session is alive: its end turns the live archive into
        // the finished one, and the live path is gone afterwards.
        if (!AKeepLive.empty()) TFile::Copy(session.SessionPath(), AKeepLive, true);
        // The return value is computed first and the session destroyed after it, so the finished
        // archive exists by the time the caller receives its path.
        return FinishedPath(session.SessionPath());
    }

    // Runs the parser on the report; fails the test on any problem it finds.
    void ExpectParses(const std::string& AHtml, int AImages, int AMinRects) {
        std::string output;
        auto v = CheckWithPython(FDir, AHtml, output);
        // A missing key reads as an empty string and fails here. Leaving at this point also
        // protects the std::stoi below, which would throw on an empty "rects".
        ASSERT_EQ(v["parsed"], "1") << output;
        EXPECT_EQ(v["unbalanced"], "0") << output;
        EXPECT_EQ(v["images"], std::to_string(AImages)) << output;
        EXPECT_EQ(v["bad_images"], "0") << output;
        EXPECT_GE(std::stoi(v["rects"]), AMinRects) << output;
        // Counts src and href values that do not start with "data:", so a link to another file or
        // site would show up here.
        EXPECT_EQ(v["external"], "0") << "self-contained\n" << output;
        EXPECT_EQ(v["script_tags"], "0") << output;
        // The parser decodes the entities, so escaped mark-up comes back as plain text. "<script>"
        // occurs once in each of three recorded texts, and the closing "</script>" does not match;
        // fewer than 3 would mean that a text was lost or became a tag.
        EXPECT_EQ(v["script_text"], "3") << "the step message, the export and the component text, as text\n" << output;
    }
};

// Follows one finished archive through the whole report: the progress calls, the escaping, the
// order of the steps and finally the parser.
TEST_F(SessionReport, FinishedArchiveReportsEveryStepEscaped) {
    const std::string archive = Record();
    const std::string out = FDir + "/report.html";
    std::vector<std::pair<int, int>> progress;
    WriteSessionHtmlReport(archive, out, [&](int ADone, int ATotal) { progress.emplace_back(ADone, ATotal); });
    // Progress is called once for each stored step, with the total known from the first call.
    // Record adds six: message, screenshot, bookmark, inspector, tree and component export. The
    // "Session started" step exists only in the live session's memory and is not counted.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
    const std::string html = TFile::ReadAllText(out);
    TFile::WriteAllText(TestOutputDir() + "/session-report.html", html);

    // This looks for the raw opening of the tag, so it also rules out a script element of the
    // report's own.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    EXPECT_NE(html.find("/opt/app/&lt;bin&gt;&amp;&quot;x&quot;"), std::string::npos) << "records are escaped too";
    EXPECT_NE(html.find("<FONT color=\"#993366\"><B>Before:</B> &lt;img src=x onerror=alert(1)&gt;</FONT>"), std::string::npos);
    EXPECT_NE(html.find("frmMain <FONT color=\"#FF0000\">\\</FONT> Panel1 <FONT color=\"#FF0000\">\\</FONT> "
                        "<FONT color=\"#800000\">TLabel</FONT>"),
              std::string::npos);
    // One or two texts for each step, in the order Record added them, written as they must look
    // after escaping. Since Positions finds first occurrences, none of them may also appear
    // further up in the report.
    const std::vector<size_t> at = Positions(html, {" : &lt;script&gt;alert(&quot;step&quot;)&lt;/script&gt; &amp; more",
                                                    " : frmMain Screen Shot &lt;b&gt;shot&lt;/b&gt;",
                                                    "level-Warn\">Warn</span>", " : Saved &lt;i&gt;here&lt;/i&gt;",
                                                    "Caption changed<BR>", "<h4>Second &lt;screen&gt;</h4>\n<p>No differences.</p>",
                                                    " : Tree exported", "&lt;/pre&gt;&lt;script&gt;x&lt;/script&gt;",
                                                    " : Component exported", "Caption = &#39;&lt;script&gt;&#39;"});
    for (size_t i = 0; i < at.size(); ++i) {
        // npos is the largest size_t, so a missing text would pass the "less than" comparison with
        // its predecessor. It has to be ruled out first.
        ASSERT_NE(at[i], std::string::npos) << "text " << i;
        if (i) {
            EXPECT_LT(at[i - 1], at[i]) << "steps in order, text " << i;
        }
    }
    EXPECT_NE(html.find("differing region"), std::string::npos);

    // Skipping ends the test here, but failures already recorded above still make it fail.
    if (!HavePython()) GTEST_SKIP() << "python3 is not installed: the report was not read by an HTML parser";
    ExpectParses(out, 5, 1);  // the screenshot, and two screens' before and after
}

// Simulates a program that died while writing: the report must show the part before the damage,
// say that it is incomplete, and still be well-formed HTML.
TEST_F(SessionReport, TornArchiveIsReportedAsFarAsItGoes) {
    const std::string live = FDir + "/copy.kivoinsp";
    Record(live);
    // Cut the live copy in the middle of its first image, the screenshot's.
    int64_t cut = 0;
    {
        // The inner block closes the reader before the file is shortened below.
        TZipFile zip;
        zip.Open(live, zmRead);
        for (int i = 0; i < zip.FileCount(); ++i) {
            const TZipHeader h = zip.FileInfo(i);
            // A local file header in a ZIP has 30 fixed bytes followed by the entry name, then the
            // data. With an offset of 1000, a name of 45 characters and 400 compressed bytes, the
            // cut falls at 1000 + 30 + 45 + 200 = 1275. Testing !cut keeps the first image found;
            // later ones do not move the cut.
            if (!cut && StartsText("BM/", h.FileName)) cut = h.LocalHeaderOffset + 30 + h.FileName.size() + h.CompressedSize / 2;
        }
    }
    // Without an image the cut would stay 0, and the resize would empty the file instead of
    // tearing it.
    ASSERT_GT(cut, 0);
    // Everything behind the cut goes, including the central directory at the end of the file, so
    // the entries have to be found without it.
    std::filesystem::resize_file(live, cut);

    const std::string out = FDir + "/torn.html";
    WriteSessionHtmlReport(live, out);
    const std::string html = TFile::ReadAllText(out);
    TFile::WriteAllText(TestOutputDir() + "/session-report-torn.html", html);
    EXPECT_NE(html.find("The archive is damaged and was read as far as it goes"), std::string::npos);
    EXPECT_NE(html.find("The session was not finished"), std::string::npos);
    EXPECT_NE(html.find(" : &lt;script&gt;alert"), std::string::npos) << "steps before the cut are there";
    // The screenshot's step is stored ahead of its image, so the step survives although the image
    // is torn. The search for the notice starts at that step, so that it cannot match an earlier
    // place.
    const size_t shot = html.find(" : frmMain Screen Shot ");
    ASSERT_NE(shot, std::string::npos);
    EXPECT_NE(html.find("is not in the archive", shot), std::string::npos) << "the torn image";
    // The bookmark was added right after the screenshot and therefore lies beyond the cut.
    EXPECT_EQ(html.find("Saved &lt;i&gt;"), std::string::npos) << "nothing after the cut";

    if (!HavePython()) GTEST_SKIP() << "python3 is not installed: the report was not read by an HTML parser";
    std::string output;
    // ExpectParses does not fit here, because its fixed count of three script texts needs the
    // later steps; only the step message's text is left. A torn image must be replaced by the
    // notice, not embedded half, hence bad_images stays 0.
    auto v = CheckWithPython(FDir, out, output);
    ASSERT_EQ(v["parsed"], "1") << output;
    EXPECT_EQ(v["unbalanced"], "0") << output;
    EXPECT_EQ(v["bad_images"], "0") << output;
}

// Each refusal must be an ESessionReportError with a message that names the path concerned, and
// must leave no output behind.
TEST_F(SessionReport, RefusesWhatItCannotReport) {
    const std::string archive = Record();
    const std::string text = FDir + "/notes.txt";
    TFile::WriteAllText(text, "hello, not a zip");
    const std::string otherZip = FDir + "/other.zip";
    {
        // The block closes the archive, so a complete ZIP is on disk before the report is asked to
        // read it. It opens well but holds no session entries, unlike the text file, which is no
        // ZIP at all.
        TZipFile zip;
        zip.Open(otherZip, zmWrite);
        zip.Add(std::string("x"), "readme.txt");
    }
    const std::string out = FDir + "/out.html";
    // Prefix marks the one message that ends in a reason this test does not pin down; only its
    // beginning is compared.
    const struct {
        std::string Archive, Output, Message;
        bool Prefix;
    } cases[] = {
        {FDir + "/missing.kivosess", out, "Session archive not found: " + FDir + "/missing.kivosess", false},
        {text, out, "Not a session archive: " + text + " (", true},
        {otherZip, out, "Not a session archive: " + otherZip + " (it holds no session)", false},
        {archive, archive, "The report would replace the session archive: " + archive, false},
        {archive, FDir + "/no/such/folder/r.html", "Could not write the report " + FDir + "/no/such/folder/r.html: No such file or directory",
         false},
    };
    for (auto& c : cases) {
        try {
            WriteSessionHtmlReport(c.Archive, c.Output);
            // Reached only when the call returned without throwing; the loop then goes on with the
            // next case.
            ADD_FAILURE() << "no error for " << c.Archive << " -> " << c.Output;
        } catch (const ESessionReportError& e) {
            EXPECT_EQ(c.Prefix ? e.Message.substr(0, c.Message.size()) : e.Message, c.Message);
        }
        // Checked after every case, so a refusal that had already created the output file would be
        // noticed at once.
        EXPECT_FALSE(TFile::Exists(out));
    }
    // One case named the archive as its own output, so this shows that the refusal came before
    // anything was written to it.
    EXPECT_TRUE(TZipFile::IsValid(archive)) << "the archive is left as it was";
}

// Uses the overload that takes the session object instead of a path. It reports from memory, so
// the "Session started" step appears, which an archive does not hold, and the unsaved application
// record is not announced as missing.
TEST_F(SessionReport, LiveSessionReportsItselfAndEscapesItsName) {
    TNVSSession session("Live");
    session.AddStep("first <step>", false);
    const std::string out = FDir + "/live.html";
    WriteSessionHtmlReport(session, out);
    const std::string html = TFile::ReadAllText(out);
    EXPECT_NE(html.find(" : Session started"), std::string::npos);
    EXPECT_NE(html.find(" : first &lt;step&gt;"), std::string::npos);
    EXPECT_EQ(html.find("Not in the archive"), std::string::npos) << "a live session's records are its own";
    // The session's own live archive is refused as the output too, since the report would
    // overwrite a file still in use.
    EXPECT_THROW(WriteSessionHtmlReport(session, session.SessionPath()), ESessionReportError);
    // All five special characters in one string. The '&' of an entity just produced must not be
    // escaped again, or "&lt;" would turn into "&amp;lt;".
    EXPECT_EQ(HtmlEscape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
}
