// The sample's start: from creating its data module and main form (what KIVO.VCL does after the
// platform is up) until the inspector is ready, its tree loaded and the application page open; the
// start-up component waits 250 ms first (goal: ready under 250 ms after that delay). And the whole
// recorded tour, KIVO.VCL --tour run as a process on the offscreen platform.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SampleUnits.h"
#include "dmKivoVCLU.h"
#include "frmKivoVCLU.h"
#include "inspector/VCL.NV.KIVO.DT.Sentro.h"
#include "inspector/VCL.NV.KIVO.Sentro.h"
#include "inspector/VCL.NVKIVO.SentroCV.DetailPane.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "rtl/IOUtils.h"
#include "tools/VCL.NVKIVO.Tools.h"
#include "vcl/Application.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double StartupDelayMs = 250;

std::string PrivateTemp(const std::string& AName) {
    const std::string dir = TPath::Combine(TPath::GetTempPath(), AName + "-" + std::to_string(getpid()));
    TDirectory::CreateDirectory(dir);
    return dir;
}

// The units KIVO.VCL initialises, in its order, once per process.
void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("TMPDIR", PrivateTemp("kivo-bench-startup").c_str(), 1);
    RunUnitInitializations({VCL_NV_Logger_Unit, VCL_NVKIVO_Registry_Unit});
    for (const TUnitInit* unit : KivoToolUnits()) RunUnitInitializations({*unit});
    RunUnitInitializations({VCL_NV_KIVO_DT_Sentro_Unit, KIVO_Sample_Unit});
}

bool InspectorReady() {
    TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
    return window && window->Visible() && window->UITools() && window->UITools()->Repository() &&
           window->UITools()->PageDisp()->AppDetailTab();
}

void BM_SampleStartToInspectorReady(benchmark::State& AState) {
    Setup();
    double afterDelay = 0;
    for (auto _ : AState) {
        const Clock::time_point start = Clock::now();
        Application->CreateForm(dmKIVO);
        Application->CreateForm(frmKIVOVCL);
        frmKIVOVCL->Show();
        const Clock::time_point limit = start + std::chrono::seconds(20);
        while (!InspectorReady() && Clock::now() < limit) Application->ProcessMessages();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!InspectorReady()) {
            AState.SkipWithError("the inspector did not get ready");
            break;
        }
        AState.SetIterationTime(ms / 1000);
        afterDelay += ms - StartupDelayMs;
    }
    delete TNVKIVOSentroAPI::FindSentroForm();
    delete frmKIVOVCL;
    delete dmKIVO;
    std::filesystem::remove_all(TPath::GetTempPath());  // the private folder Setup made
    AState.counters["ms_after_delay"] = benchmark::Counter(afterDelay, benchmark::Counter::kAvgIterations);
}
// Once per process, as a program starts once: run the benchmark several times for a spread.
BENCHMARK(BM_SampleStartToInspectorReady)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole tour as a user runs it: process start to the printed archive path.
void BM_SampleTourProcess(benchmark::State& AState) {
    const std::string dir = PrivateTemp("kivo-bench-tour");
    const std::string command = "TMPDIR='" + dir + "' QT_QPA_PLATFORM=offscreen '" KIVO_VCL_EXE "' --tour > /dev/null 2>&1";
    for (auto _ : AState) {
        if (std::system(command.c_str()) != 0) {
            AState.SkipWithError("KIVO.VCL --tour failed");
            break;
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SampleTourProcess)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
