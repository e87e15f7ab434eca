// Benchmark main: the real application object on the offscreen platform, then Google Benchmark.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "rtl/UnitInit.h"
#include "init/PlatformInit.h"
#include "vcl/Application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitializePlatform(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunUnitFinalizations();
    FinalizePlatform();
    return 0;
}
