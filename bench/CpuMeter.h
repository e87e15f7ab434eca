// Ratios between benchmarks of one run, from the thread CPU time of each loop: the machines are
// shared, and CPU time is what a busy neighbour disturbs least. A benchmark measures its loop with
// TCpuMeter under a key; a last benchmark prints the ratios of those keys with PrintRatio.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <map>
#include <string>

inline std::map<std::string, double>& BenchResults() {
    static std::map<std::string, double> results;  // key -> CPU seconds per iteration (or any figure)
    return results;
}

inline double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Thread CPU time of a benchmark's loop per iteration (or per AUnits units of each iteration), kept
// under AKey. Time spent while the timing is paused is taken out.
class TCpuMeter {
public:
    explicit TCpuMeter(std::string AKey, double AUnits = 1) : FKey(std::move(AKey)), FUnits(AUnits), FStart(ThreadSeconds()) {}
    void Pause() { FPausedAt = ThreadSeconds(); }
    void Resume() { FPaused += ThreadSeconds() - FPausedAt; }
    void Stop(const benchmark::State& AState) {
        if (AState.iterations() == 0) return;
        const double spent = ThreadSeconds() - FStart - FPaused;
        BenchResults()[FKey] = spent / static_cast<double>(AState.iterations()) / FUnits;
    }

private:
    std::string FKey;
    double FUnits;
    double FStart;
    double FPaused = 0;
    double FPausedAt = 0;
};

// Sets the counter AName to results[A] / results[B] (0 when either is missing).
inline void PrintRatio(benchmark::State& AState, const std::string& AName, const std::string& A, const std::string& B) {
    auto& r = BenchResults();
    AState.counters[AName] = r.count(A) && r.count(B) && r[B] > 0 ? r[A] / r[B] : 0.0;
}
