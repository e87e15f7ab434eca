// Saving and loading one step record in the record JSON form, next to a bare snprintf of the same
// fields (the least any writer of this record must do).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "fnc/TMSFNCPersistence.h"
#include "session/VCL.NV.SupportSession.h"

namespace {

TNVSSessionStepLog& SampleStep() {
    static TNVSSessionStepLog step("Property changed on frmMain", false);
    step.SetDTS(45291.5428240741);
    return step;
}

void BM_StepRecord_Save(benchmark::State& state) {
    TNVSSessionStepLog& step = SampleStep();
    for (auto _ : state) {
        std::string json = TTMSFNCPersistence::SaveSettingsToString(&step);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_StepRecord_Save);

void BM_StepRecord_Load(benchmark::State& state) {
    const std::string json = TTMSFNCPersistence::SaveSettingsToString(&SampleStep());
    TNVSSessionStepLog target("", false);
    for (auto _ : state) {
        TTMSFNCPersistence::LoadSettingsFromString(&target, json);
        benchmark::DoNotOptimize(target.StepMessage().data());
    }
}
BENCHMARK(BM_StepRecord_Load);

// Anchor: the same text from the same fields with one snprintf.
void BM_StepRecord_BareSnprintf(benchmark::State& state) {
    TNVSSessionStepLog& step = SampleStep();
    char buffer[512];
    for (auto _ : state) {
        const std::string id = step.ID();
        const int n = std::snprintf(buffer, sizeof buffer,
                                    "{\"$type\":\"%s\",\"DTS\":%.15g,\"ID\":\"%s\",\"StepMessage\":\"%s\",\"SysGenerated\":%s}",
                                    "TNVSSessionStepLog", static_cast<double>(step.DTS()), id.c_str(), step.StepMessage().c_str(),
                                    step.SysGenerated() ? "true" : "false");
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_StepRecord_BareSnprintf);

}  // namespace
