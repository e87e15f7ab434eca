// The program KIVO.VCL run as a separate process on the offscreen platform, with a private
// temporary folder: the recorded tour and the clean end on a signal, checked on the archive it leaves.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestSupport.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiff.h"
#include "session/VCL.NV.SupportSessionDiffWriter.h"
#include "session/VCL.NV.SupportSessionTypes.h"

// Starts the sample program as a child process, waits for it to end, and then judges it by its
// exit code, its two output files and the session archive it wrote. TSampleProcess owns the child
// and knows its folder, FinishedArchive checks the archive, and Position finds expected text and
// lets the tests compare the order of messages. Output and archive are examined after WaitForExit,
// since both are complete only then. Two tests run the tour, one undisturbed and one with the
// session folder blocked, and the last one ends a plain run by a signal.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing output file looks the same as
// an empty one.
std::string ReadFile(const fs::path& APath) {
    std::ifstream in(APath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Output of a shell command (only fixed commands with quoted paths of our own temporary folders).
std::string Shell(const std::string& ACommand, int* AExitCode = nullptr) {
    std::string out;
    FILE* pipe = popen(ACommand.c_str(), "r");
    // AExitCode stays untouched when the shell cannot be started, so a caller that needs it sets a
    // failing value beforehand, as FinishedArchive does with -1.
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // Comes after the output has been read to its end; closing earlier could stop a command that
    // is still writing. It waits for the command and returns its wait status.
    const int status = pclose(pipe);
    if (AExitCode) *AExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// KIVO.VCL with its own temporary folder, its output in files there.
class TSampleProcess {
public:
    // APrepare gets the private temporary folder before the program starts.
    explicit TSampleProcess(const std::vector<std::string>& AArgs,
                            const std::function<void(const std::string&)>& APrepare = {})
        : FDir(MakeTempDir("kivo-sample")) {
        // Runs once the folder exists and before the spawn, so the program finds whatever was put
        // there from its first moment.
        if (APrepare) APrepare(FDir);
        // Must be a path to the program, because posix_spawn does not search PATH.
        std::vector<std::string> args{KIVO_VCL_EXE};
        args.insert(args.end(), AArgs.begin(), AArgs.end());
        std::vector<std::string> env{"TMPDIR=" + FDir, "QT_QPA_PLATFORM=offscreen"};
        // Copies the caller's environment except the two variables set above, which would
        // otherwise appear twice. The lengths 7 and 16 include the equals sign, so a longer name
        // such as TMPDIR2 is still passed on.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.push_back(*e);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child opens files as its descriptors 1 and 2, so nobody has to drain a pipe while it
        // runs. With two files, the order between a line on stdout and one on stderr cannot be
        // told.
        posix_spawn_file_actions_addopen(&actions, 1, (FDir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (FDir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both arrays point into the strings of args and env, so those vectors must not change
        // from here until the spawn. Each array ends with a null pointer, as the call requires.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn returns 0 on success and an error number otherwise; FPid means something
        // only in the first case.
        FSpawned = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TSampleProcess() {
        // Ends a child that a failed check or a timeout left running. FExited keeps a child that
        // was already waited for out of this, as its process id may belong to another process by
        // then.
        if (FSpawned && !FExited) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    bool Spawned() const { return FSpawned; }
    pid_t Pid() const { return FPid; }
    fs::path SessionDir() const { return fs::path(FDir) / "KIVO"; }
    std::string Stdout() const { return ReadFile(fs::path(FDir) / "stdout.txt"); }
    std::string Stderr() const { return ReadFile(fs::path(FDir) / "stderr.txt"); }

    // The archives in the session folder with that extension.
    std::vector<fs::path> Archives(const std::string& AExtension) const {
        std::vector<fs::path> found;
        std::error_code ec;
        // With the error code, a folder that does not exist yet gives an empty list instead of an
        // exception. The signal test relies on this, since it polls while the program is still
        // starting.
        for (const auto& entry : fs::directory_iterator(SessionDir(), ec))
            if (entry.path().extension() == AExtension) found.push_back(entry.path());
        return found;
    }
    // Waits until the condition holds or the time is up.
    static bool WaitUntil(const std::function<bool()>& ACondition, int ASeconds) {
        // The steady clock is not affected by changes of the system time. The condition is tested
        // before the time, so it runs at least once even with a limit of 0 seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(ASeconds);
        while (!ACondition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // The exit code, or -1 (killed by a signal) / -2 (still running after ASeconds).
    int WaitForExit(int ASeconds) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs and its id once it has ended. That
        // success also removes the child's status, so a second call after it would only run into
        // the timeout.
        const bool done = WaitUntil([&] { return waitpid(FPid, &status, WNOHANG) == FPid; }, ASeconds);
        // FExited stays false here, which leaves the child to the destructor.
        if (!done) return -2;
        FExited = true;
        FTermSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int TermSignal() const { return FTermSignal; }

private:
    std::string FDir;
    pid_t FPid = 0;
    bool FSpawned = false;
    bool FExited = false;
    int FTermSignal = 0;
};

// A finished archive: one ".kivosess" file, nothing live left, and a clean test by unzip.
fs::path FinishedArchive(const TSampleProcess& AProcess) {
    EXPECT_TRUE(AProcess.Archives(".kivoinsp").empty()) << "the live archive was renamed";
    const auto finished = AProcess.Archives(".kivosess");
    EXPECT_EQ(finished.size(), 1u);
    // The fatal ASSERT macros need a function returning void, so a wrong count is recorded above
    // and reported to the caller as an empty path.
    if (finished.size() != 1) return {};
    int rc = -1;
    const std::string test = Shell("unzip -t '" + finished[0].string() + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << test;
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    return finished[0];
}

std::size_t Position(const std::string& AText, const std::string& ALine) {
    const std::size_t at = AText.find(ALine);
    // A missing text yields npos, the largest value, which can satisfy a later order comparison by
    // itself. The failure recorded here is what makes the test fail in that case.
    EXPECT_NE(at, std::string::npos) << "missing: " << ALine << "\n" << AText;
    return at;
}

TEST(SampleProcess, TourDrivesTheSampleAndLeavesAFinishedArchive) {
    TSampleProcess tour({"--tour"});
    ASSERT_TRUE(tour.Spawned());
    const int rc = tour.WaitForExit(120);
    const std::string out = tour.Stdout();
    const std::string err = tour.Stderr();
    ASSERT_EQ(rc, 0) << out << err;
    const fs::path archive = FinishedArchive(tour);
    ASSERT_FALSE(archive.empty());
    EXPECT_NE(out.find("Tour: finished session archive " + archive.string() + "\n"), std::string::npos) << out;
    // Named after the program, KIVO.VCL, with its start time.
    EXPECT_EQ(archive.filename().string().rfind("KVS.KIVO.VCL.", 0), 0u) << archive;

    // Each step printed, in order; none skipped, none failed.
    const std::vector<std::string> tourSteps = {"the inspector window is open",
                                                "look at the sample's Label page",
                                                "press Add Memo on the RT Comps page",
                                                "refresh the main form in the inspector's tree",
                                                "open the memo's detail tab",
                                                "edit the memo's Color in the object inspector",
                                                "revert the Color from the Changes list",
                                                "export the memo with Object Plus",
                                                "add a bookmark",
                                                "export the memory table's DataSet grid to CSV",
                                                "run \"select * from [Multiply_Quiz]\" in the query tool",
                                                "open the database browser on the connection",
                                                "press Button1 on the framed page",
                                                "look at the SalesData grid",
                                                "press Alt+F1",
                                                "close the sample"};
    std::size_t last = 0;
    for (const std::string& step : tourSteps) {
        const std::size_t at = Position(out, "Tour: " + step + "\n");
        // The first step may stand at position 0, which is not greater than the initial value of
        // last, so it is left out of the order check.
        if (step != tourSteps.front()) {
            EXPECT_GT(at, last) << step;
        }
        last = at;
    }
    // The whole output is searched, so no step's text may itself contain "failed" or "skipped".
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    EXPECT_EQ(out.find("skipped"), std::string::npos) << out;

    // The archive: its manifest, the model's first step, the main form's first screenshot, the tour.
    const std::string entries = Shell("unzip -Z1 '" + archive.string() + "'");
    EXPECT_NE(entries.find("manifest.json"), std::string::npos) << entries;
    // Writes the contents of all entries one after another, so the searches below do not depend on
    // which entry holds the text.
    const std::string contents = Shell("unzip -p '" + archive.string() + "'");
    Position(contents, "Repository Loaded and Transformed");
    Position(contents, "Session Started");
    Position(contents, "frmKIVOVCL");

    // Read back as the session viewer does.
    TNVSSession stored(archive.string(), false);
    std::vector<std::string> messages;
    std::vector<TNVSSessionStepInspector*> edits;
    TNVSSessionBookmark* bookmark = nullptr;
    TNVSSessionCompExport* memoText = nullptr;
    TNVSSessionCompExport* gridExport = nullptr;
    int captures = 0;
    // Sorts the steps by class with separate tests rather than an else chain, so a step that is
    // both a log step and something more specific is counted under each. Of several bookmarks or
    // exports of one kind, the last would be kept.
    for (int i = 0; i < stored.Steps()->Count(); ++i) {
        TNVSSessionStepBase* step = stored.Steps()->Items(i);
        auto* log = As<TNVSSessionStepLog>(step);
        if (log) messages.push_back(log->StepMessage());
        if (auto* edit = As<TNVSSessionStepInspector>(step)) edits.push_back(edit);
        if (auto* b = As<TNVSSessionBookmark>(step)) bookmark = b;
        if (auto* e = As<TNVSSessionCompExport>(step))
            (e->StepMessage().find("DataSet grid") != std::string::npos ? gridExport : memoText) = e;
        if (log && log->StepMessage().rfind("Img Capture of ", 0) == 0) ++captures;
    }
    // Each message gets a line break, so the search below finds a step only where its message ends
    // with exactly that text.
    const std::string allMessages = [&] {
        std::string text;
        for (const std::string& m : messages) text += m + "\n";
        return text;
    }();
    // The closing step is looked for only in the printed output above, not among the recorded
    // messages.
    for (const std::string& step : tourSteps)
        if (step != "close the sample") Position(allMessages, "Tour: " + step + "\n");

    // The colour edited in the object inspector, then reverted from the changes list: two recorded
    // modifications, each with both screenshots of the main form and the analysis of the pair.
    ASSERT_EQ(edits.size(), 2u) << allMessages;
    struct TEdit {
        const char* Before;
        const char* After;
    };
    // The second pair starts with the value the first one ended with, which shows that the revert
    // was recorded as a change of its own.
    const TEdit expected[] = {{"clWindow", "clYellow"}, {"clYellow", "clWindow"}};
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(i);
        TNVSSessionStepInspector* edit = edits[i];
        EXPECT_EQ(edit->StepMessage(), "Object Inspector Modification");
        EXPECT_EQ(edit->PropertyName(), "Color");
        EXPECT_EQ(edit->PreviousValue(), expected[i].Before);
        EXPECT_EQ(edit->PropertyValue(), expected[i].After);
        EXPECT_NE(edit->CompPath().find("frmKIVOVCL"), std::string::npos) << edit->CompPath();
        EXPECT_NE(edit->CompPath().find("TMemo"), std::string::npos) << edit->CompPath();
        // Fatal as well, since the next line takes the first item.
        ASSERT_EQ(edit->ScreenDiffs()->Count(), 1);  // the main form, the only form root
        TNVSSessionScreenDiff* diff = edit->ScreenDiffs()->Items(0);
        EXPECT_NE(diff->ScreenName().find("frmKIVOVCL"), std::string::npos);
        for (const TGUID& guid : {diff->BeforeGuid(), diff->AfterGuid()}) {
            TTMSFNCBitmap* image = stored.BitmapByGuid(guid);
            ASSERT_NE(image, nullptr);
            EXPECT_FALSE(image->IsEmpty());
        }
        // The entry name is derived from the id of the step, so each edit needs an analysis of its
        // own in the archive.
        EXPECT_NE(entries.find(ScreenDiffAnalysisEntryName(edit->IDGUID())), std::string::npos) << entries;
        TNVStepDiffAnalysis* analysis = nullptr;
        ASSERT_TRUE(stored.StepDiffAnalysis(edit->IDGUID(), analysis));
        TNVSScreenDiffInfo* info = nullptr;
        ASSERT_TRUE(analysis->ScreenDiffInfo(diff->ScreenName(), info));
        // The memo fills the page: yellow against the window colour is a difference.
        EXPECT_TRUE(info->Diffs && !info->Diffs->empty());
    }

    // The memo exported as form text, the bookmark with the main form's capture, the grid's CSV.
    ASSERT_NE(memoText, nullptr) << allMessages;
    EXPECT_NE(memoText->TxtExport().find("TMemo"), std::string::npos) << memoText->TxtExport();
    ASSERT_NE(bookmark, nullptr) << allMessages;
    EXPECT_NE(bookmark->StepMessage().find("colour was changed and reverted"), std::string::npos);
    EXPECT_EQ(captures, 1);
    ASSERT_NE(gridExport, nullptr) << allMessages;
    const std::string csv = gridExport->TxtExport();
    int rows = 0;
    // Adds 1 for each line break. A heading line above 24 terminated rows would give 25.
    for (char ch : csv) rows += ch == '\n';
    EXPECT_EQ(rows, 24) << csv;  // the memory table: 2018 and 2019
    EXPECT_NE(csv.find("2019"), std::string::npos) << csv;

    // The debug output of the shutdown, in its order: the main form, then the data module.
    EXPECT_LT(Position(err, "VCL form destroyed\n"), Position(err, "DataModule destroyed\n")) << err;
    EXPECT_EQ(err.find("Destroy after thread sleep"), std::string::npos);
    EXPECT_EQ(err.find("Unexpected Memory Leak"), std::string::npos) << err;
}

TEST(SampleProcess, ATourStepThatFailsSaysSoAndTheTourGoesOn) {
    // A file stands where the session folder has to be: the inspector opens without a model.
    TSampleProcess tour({"--tour"}, [](const std::string& ADir) { std::ofstream(fs::path(ADir) / "KIVO") << "x"; });
    ASSERT_TRUE(tour.Spawned());
    const int rc = tour.WaitForExit(120);
    const std::string out = tour.Stdout();
    const std::string err = tour.Stderr();
    // Not fatal, so a wrong exit code does not hide the checks of the output that follow.
    EXPECT_EQ(rc, 1) << out << err;
    // Unlike in the full tour, no exception for the first line is needed: the tour prints other
    // steps before Add Memo, so its position is greater than 0.
    std::size_t last = 0;
    for (const std::string line : {"Tour: press Add Memo on the RT Comps page\n",
                                   "Tour: \"refresh the main form in the inspector's tree\" failed: the inspector window has no model\n",
                                   "Tour: \"add a bookmark\" failed: the inspector window has no model\n",
                                   "Tour: \"open the database browser on the connection\" failed: the inspector window has no model\n",
                                   "Tour: press Button1 on the framed page\n", "Tour: close the sample\n"}) {
        const std::size_t at = Position(out, line);
        EXPECT_GT(at, last) << line;
        last = at;
    }
    EXPECT_NE(err.find("Tour: no finished session archive"), std::string::npos) << err;
    EXPECT_LT(Position(err, "VCL form destroyed\n"), Position(err, "DataModule destroyed\n")) << err;
}

class SampleSignal : public ::testing::TestWithParam<int> {};

TEST_P(SampleSignal, EndsCleanlyThroughTheMessageLoop) {
    // Without arguments there is no tour, so the program keeps running until the signal arrives.
    TSampleProcess sample({});
    ASSERT_TRUE(sample.Spawned());
    // The live archive in the folder is the sign that the inspector is up. A signal sent straight
    // after the spawn would meet a program that is still starting.
    ASSERT_TRUE(TSampleProcess::WaitUntil([&] { return !sample.Archives(".kivoinsp").empty(); }, 60))
        << "the inspector did not open\n"
        << sample.Stderr();
    kill(sample.Pid(), GetParam());
    // The default action of these signals would kill the process and give -1 here. Exit code 0
    // means the program took the signal and left by its normal way out, and the order of the
    // shutdown messages below confirms it.
    EXPECT_EQ(sample.WaitForExit(60), 0) << sample.Stderr();
    EXPECT_EQ(sample.TermSignal(), 0);
    EXPECT_FALSE(FinishedArchive(sample).empty());
    const std::string err = sample.Stderr();
    EXPECT_LT(Position(err, "VCL form destroyed\n"), Position(err, "DataModule destroyed\n")) << err;
}

// Makes one test for each signal, named by its abbreviation, TERM, INT or HUP. Test names allow no
// spaces or punctuation, which these short forms respect.
INSTANTIATE_TEST_SUITE_P(Signals, SampleSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& AInfo) { return std::string(sigabbrev_np(AInfo.param)); });

}  // namespace
