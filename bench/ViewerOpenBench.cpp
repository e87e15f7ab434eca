// Opening a 5,000-step session archive in the viewer until its step list is shown (goal: within 2x
// of the anchor), next to Python's zipfile reading and JSON-parsing the same entries
// (bench/viewer_open_anchor.py, run from here) in the same run.
//
// Ours, two ways: the viewer window in this process (open, list, show, paint), and the
// kivo-session-viewer program run whole (--exit-when-shown: process start to the list painted).
// The anchor likewise: inside Python, and the python3 process run whole. The in-process figures are
// processor time (this thread; Python's process), steady on a busy machine; whole runs are elapsed.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "fnc/TMSFNCTableView.h"
#include "model/VCL.NV.Logger.h"
#include "rtl/IOUtils.h"
#include "rtl/UnitInit.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "vcl/Application.h"
#include "views/VCL.NV.CV.InspectLog.h"
#include "views/VCL.NV.CV.SessionViewerWindow.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSteps = 5000;

double Seconds(Clock::time_point AStart) { return std::chrono::duration<double>(Clock::now() - AStart).count(); }

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A finished archive of kSteps log steps, recorded once for all benchmarks.
const std::string& Archive() {
    static const std::string path = [] {
        RunUnitInitializations({VCL_NV_Logger_Unit});
        const std::string folder = TPath::Combine(TPath::GetTempPath(), "kivo-bench-open-" + std::to_string(getpid()));
        TDirectory::CreateDirectory(folder);
        setenv("TMPDIR", folder.c_str(), 1);
        std::string live;
        {
            TNVSSession session("OpenBench");
            live = session.SessionPath();
            for (int i = 0; i < kSteps; ++i)
                session.StepAdd(std::make_unique<TNVSSessionStepLog>("Property changed on frmMain: edtCustomer" + std::to_string(i) + ".Text", false));
        }
        return live.substr(0, live.size() - 9) + ".kivosess";
    }();
    return path;
}

std::string BenchSource(const std::string& AFile) {
    std::filesystem::path source(__FILE__);
    if (source.is_relative()) source = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / source;
    return (source.parent_path() / AFile).lexically_normal().string();
}

// Runs a command; its "key value" lines (other lines skipped) into AOut. False when it failed.
bool RunCommand(const std::string& ACommand, std::map<std::string, double>& AOut, double& AWallSeconds) {
    const auto t0 = Clock::now();
    FILE* pipe = popen(ACommand.c_str(), "r");
    if (!pipe) return false;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char key[64];
        double value;
        if (std::sscanf(line, "shown %*d steps in %lf ms", &value) == 1)
            AOut["shown_ms"] = value;
        else if (std::sscanf(line, "%63s %lf", key, &value) == 2)
            AOut[key] = value;
    }
    const bool ok = pclose(pipe) == 0;
    AWallSeconds = Seconds(t0);
    return ok;
}

void BM_ViewerOpen_OursWindow(benchmark::State& state) {
    const std::string& archive = Archive();
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        auto* window = new TNVCVSessionViewerWindow(nullptr);
        window->AfterConstruction();
        window->OpenArchive(archive);
        window->Show();
        Application->ProcessMessages();
        state.SetIterationTime(ThreadSeconds() - t0);
        if (window->Viewer()->TableView()->Items()->Count() != kSteps) state.SkipWithError("the list is not complete");
        delete window;
    }
}
BENCHMARK(BM_ViewerOpen_OursWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ViewerOpen_OursProgram(benchmark::State& state) {
    const std::string command = std::string("'") + KIVO_SESSION_VIEWER + "' --exit-when-shown '" + Archive() + "' 2>/dev/null";
    for (auto _ : state) {
        std::map<std::string, double> out;
        double wall = 0;
        if (!RunCommand(command, out, wall)) {
            state.SkipWithError("kivo-session-viewer failed");
            break;
        }
        state.SetIterationTime(wall);
        state.counters["shown_in_process_ms"] = out["shown_ms"];
    }
}
BENCHMARK(BM_ViewerOpen_OursProgram)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ViewerOpen_PythonZipfileJson(benchmark::State& state) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        state.SkipWithError("python3 not found: anchor skipped");
        for (auto _ : state) {
        }
        return;
    }
    const std::string command = "python3 '" + BenchSource("viewer_open_anchor.py") + "' '" + Archive() + "' 1";
    for (auto _ : state) {
        std::map<std::string, double> out;
        double wall = 0;
        if (!RunCommand(command, out, wall) || out["steps"] != kSteps) {
            state.SkipWithError("anchor script failed");
            break;
        }
        state.SetIterationTime(wall);
        state.counters["read_in_process_ms"] = out["read"] * 1e3;
    }
}
BENCHMARK(BM_ViewerOpen_PythonZipfileJson)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
