// The kivo-session-viewer program, run as a user runs it (offscreen): a finished archive, a torn
// ".kivoinsp", files that are no archive (exit code 2 and a clear message), and the HTML report.
#include <sys/wait.h>

#include <cstdio>

#include "SessionArchives.h"
#include "ViewsFixture.h"

namespace {

// Result of one run of the viewer. ExitCode keeps -1 when the pipe could not be opened or the
// command did not end by a normal exit, so such a run cannot pass for the 0, 1 or 2 the tests
// expect.
struct TRun {
    int ExitCode = -1;
    std::string Output;  // standard output and error together
};

// Runs the viewer through the shell and waits for it. AArguments reaches the shell as written, so
// callers put paths through Quoted first; an empty string runs the program with no arguments.
TRun RunViewer(const std::string& AArguments) {
    TRun run;
    FILE* pipe = popen((std::string("'") + KIVO_SESSION_VIEWER + "' " + AArguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Output.append(buffer, n);
    // The output is read to its end before this call, which waits for the command. The result is a
    // wait status and not the exit code itself, hence the WIFEXITED and WEXITSTATUS step.
    const int status = pclose(pipe);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Single quotes keep spaces and shell characters literal. A path that holds a single quote would
// end the quoting early, so APath must have none.
std::string Quoted(const std::string& APath) { return "'" + APath + "'"; }

// Whether a line of the output starts with AText (the toolkit may add lines of its own).
bool HasLine(const std::string& AOutput, const std::string& AText) {
    // The rfind from position 0 tests only the very start of the output; later lines are found by
    // the newline before them. AText is a prefix, so more text may follow on the same line.
    return AOutput.rfind(AText, 0) == 0 || AOutput.find("\n" + AText) != std::string::npos;
}

using SessionViewerProgram = ViewsFixture;

// The finished archive holds a log step, screenshot, export, tree, inspector step and bookmark: 6.
// The torn copy is taken before the bookmark and cut inside the inspector step's image, which
// leaves 4.
TEST_F(SessionViewerProgram, ShowsAFinishedArchiveAndATornOneWithoutWritingThem) {
    const std::string finished = TSessionArchives::Record();
    const std::string torn = TSessionArchives::RecordTorn(FDir);
    const struct {
        std::string Archive;
        std::string Shot;
        std::string Expected;
    } cases[] = {
        {finished, "session-viewer-program.png", "shown 6 steps in "},
        {torn, "session-viewer-program-torn.png", "shown 4 steps in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Archive);
        const TFileSnapshot untouched(c.Archive);
        const std::string shot = TestOutputDir() + "/" + c.Shot;
        // A picture left by an earlier run would satisfy the Exists check below, so it goes first.
        // Removing a file that is not there is no error.
        std::filesystem::remove(shot);
        const TRun run = RunViewer("--screenshot " + Quoted(shot) + " " + Quoted(c.Archive));
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_NE(run.Output.find(c.Expected), std::string::npos) << run.Output;
        EXPECT_TRUE(TFile::Exists(shot));
        EXPECT_TRUE(TFileSnapshot(c.Archive) == untouched) << "bytes or modification time changed";
        if (c.Archive == torn) {
            EXPECT_NE(run.Output.find("Damaged archive, read as far as it goes. Unfinished session: killed.kivoinsp"), std::string::npos)
                << run.Output;
        }
    }
}

TEST_F(SessionViewerProgram, RefusesWhatIsNoArchiveWithExitCodeTwo) {
    const std::string notes = TSessionArchives::NotAnArchive(FDir);
    const struct {
        std::string Arguments;
        std::string Message;
    } cases[] = {
        {Quoted(notes), "kivo-session-viewer: Not a session archive: " + notes},
        {Quoted(FDir + "/missing.kivosess"), "kivo-session-viewer: Session archive not found: " + FDir + "/missing.kivosess"},
        {"--html " + Quoted(FDir + "/out.html") + " " + Quoted(notes), "kivo-session-viewer: Not a session archive: " + notes},
        {"", "kivo-session-viewer: no archive given"},
        {"--frobnicate " + Quoted(notes), "kivo-session-viewer: unknown option or missing value: --frobnicate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const TRun run = RunViewer(c.Arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(HasLine(run.Output, c.Message)) << run.Output;
    }
    // One case above asks for this report from a file that is no archive; the refusal must come
    // without leaving an output file.
    EXPECT_FALSE(TFile::Exists(FDir + "/out.html"));
}

TEST_F(SessionViewerProgram, HtmlWritesTheReportAndExits) {
    const std::string archive = TSessionArchives::Record();
    const std::string out = FDir + "/report.html";
    const TFileSnapshot untouched(archive);
    TRun run = RunViewer("--html " + Quoted(out) + " " + Quoted(archive));
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_TRUE(HasLine(run.Output, "Report written: " + out + "\n")) << run.Output;
    const std::string html = TFile::ReadAllText(out);
    EXPECT_NE(html.find("<h1>Session report: Viewer</h1>"), std::string::npos);
    // The screenshots are embedded in the page as base64 data.
    EXPECT_NE(html.find("data:image/png;base64,"), std::string::npos);
    EXPECT_TRUE(TFileSnapshot(archive) == untouched) << "bytes or modification time changed";

    // The folder does not exist, so the archive is readable but the report cannot be written. That
    // gives exit code 1, while an unusable archive or argument gives 2.
    run = RunViewer("--html " + Quoted(FDir + "/no/such/folder/r.html") + " " + Quoted(archive));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(HasLine(run.Output, "kivo-session-viewer: Could not write the report")) << run.Output;
}

}  // namespace
