// Additions to a live session archive, next to the same additions done by Python's zipfile in
// append mode (bench/zip_append_anchor.py, run from here) in the same run.
//
// Steps: the 10th, 1,000th and 5,000th addition of a step record (median of a 10-addition window
// around it). Images: 100 KB images added up to the 500th, the 10th, 100th and 500th addition; and
// images added after 5,000 steps (median of 21).
// The last benchmark prints the ratios: Python / ours for steps, 500th / 10th for images.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rtl/IOUtils.h"
#include "session/VCL.NV.SupportSession.h"

namespace {

using Clock = std::chrono::steady_clock;
// Besides setting the loop length, this is the divisor for the mean time per addition and equals
// the last entry of kStepPoints, so that point's window is the final ten additions.
constexpr int kSteps = 5000;
constexpr int kImages = 500;
constexpr size_t kImageSize = 100 * 1024;
// The Python benchmark passes these three numbers to its script as literal text, so a change here
// has to be made there too.
const int kStepPoints[] = {10, 1000, 5000};
const int kImagePoints[] = {10, 100, 500};

// Filled by the measuring benchmarks and read by BM_Ratios. Keys end in the point number, so they
// must match the names BM_Ratios puts together.
std::map<std::string, double> gResults;  // "ours.step5000" -> seconds

// Takes a copy, so sorting leaves the caller's times in the order they were measured. With an even
// count it picks the upper of the two middle values: for ten times, index 5, the sixth smallest.
double Median(std::vector<double> AValues) {
    if (AValues.empty()) return 0;
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

// Median of the additions in a 10-wide window around the Nth (1-based), within [1, count].
double WindowMedian(const std::vector<double>& ATimes, int AN) {
    const int count = static_cast<int>(ATimes.size());
    // With 5,000 times, N = 10 gives additions 5 to 14, and N = 5000 gives min(4995, 4991) = 4991
    // up to 5000, so the last point still gets ten samples. With fewer than ten times the window
    // is all of them.
    const int first = std::max(1, std::min(AN - 5, count - 9)), last = std::min(count, first + 9);
    // The bounds are 1-based and inclusive, iterators 0-based with an open end, hence the -1 on
    // the first bound only.
    return Median(std::vector<double>(ATimes.begin() + first - 1, ATimes.begin() + last));
}

std::string TempFolder() {
    // The process id keeps benchmark processes running side by side out of each other's archives.
    std::string dir = TPath::Combine(TPath::GetTempPath(), "kivo-bench-" + std::to_string(getpid()));
    TDirectory::CreateDirectory(dir);
    return dir;
}

std::string AnchorScript() {
    std::filesystem::path source(__FILE__);
    if (source.is_relative()) {  // relative to the build folder, two levels above this executable
        source = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / source;
    }
    // For an executable in /b/build/bench and a source given as ../bench/SessionStoreBench.cpp,
    // this folds /b/build/../bench into /b/bench/zip_append_anchor.py.
    return (source.parent_path() / "zip_append_anchor.py").lexically_normal().string();
}

// Runs the anchor script; false (with the reason) when python3 or the script is missing.
bool RunAnchor(const std::string& AArgs, std::map<std::string, double>& AOut, std::string& AWhy) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        AWhy = "python3 not found: anchor skipped";
        return false;
    }
    const std::string script = AnchorScript();
    if (!TFile::Exists(script)) {
        AWhy = "anchor script not found at " + script;
        return false;
    }
    // The quotes keep a script path with spaces in one piece. AArgs stays unquoted so that the
    // shell splits it into separate arguments.
    FILE* pipe = popen(("python3 '" + script + "' " + AArgs).c_str(), "r");
    if (!pipe) {
        AWhy = "cannot run python3";
        return false;
    }
    // One byte more than the 63 characters the scan below may store, for the terminating zero.
    char key[64];
    double value;
    while (std::fscanf(pipe, "%63s %lf", key, &value) == 2) AOut[key] = value;
    // pclose waits for the script and returns its exit status, so figures printed before a failure
    // are not accepted. The empty check catches a script that ends normally without printing a
    // pair.
    if (pclose(pipe) != 0 || AOut.empty()) {
        AWhy = "anchor script failed";
        return false;
    }
    return true;
}

std::unique_ptr<TTMSFNCBitmap> RandomImage(std::mt19937& ARng) {
    TBytes data(kImageSize);
    // Random bytes hardly shrink under compression, so the images keep their size in an archive.
    // The generator is passed by reference, which makes successive images differ.
    for (auto& b : data) b = static_cast<uint8_t>(ARng());
    return std::make_unique<TTMSFNCBitmap>(std::move(data));
}

// [SECTION] Steps

void BM_StepAddition_Ours(benchmark::State& state) {
    // One list per point, gaining one window median per iteration. The reported figure is the
    // median of those.
    std::vector<std::vector<double>> samples(std::size(kStepPoints));
    for (auto _ : state) {
        const std::string path = TPath::Combine(TempFolder(), "KVS.Bench.steps.kivoinsp");
        auto store = std::make_unique<TNVSupSessionStore>(path, "Bench");
        std::vector<double> times;
        times.reserve(kSteps);
        double total = 0;
        for (int i = 1; i <= kSteps; ++i) {
            // Built before the clock is read, so only AddStep is timed.
            TNVSSessionStepLog step("Property changed on frmMain", false);
            const auto t0 = Clock::now();
            store->AddStep(&step);
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            times.push_back(t);
            total += t;
        }
        for (size_t k = 0; k < std::size(kStepPoints); ++k) samples[k].push_back(WindowMedian(times, kStepPoints[k]));
        // The benchmark's own time is the mean over the whole run, while the counters show medians
        // at single points.
        state.SetIterationTime(total / kSteps);
        store.reset();
        // Cuts the nine characters of ".kivoinsp" to get the archive's other name. The store is
        // released first, and the next iteration uses the same path again.
        TFile::Delete(path.substr(0, path.size() - 9) + ".kivosess");
    }
    for (size_t k = 0; k < std::size(kStepPoints); ++k) {
        const double t = Median(samples[k]);
        gResults["ours.step" + std::to_string(kStepPoints[k])] = t;
        state.counters["at" + std::to_string(kStepPoints[k]) + "_us"] = t * 1e6;
    }
}
BENCHMARK(BM_StepAddition_Ours)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StepAddition_PythonZipfileAppend(benchmark::State& state) {
    std::map<std::string, double> out;
    std::string why;
    if (!RunAnchor("steps 10,1000,5000 7", out, why)) {
        // The loop below makes no pass after this call. No Python step results are stored either,
        // so their ratios come out as 0.
        state.SkipWithError(why.c_str());
        for (auto _ : state) {
        }
        return;
    }
    // The script has done the timing already; its figure for the 5,000th step is handed over as
    // the iteration time.
    for (auto _ : state) state.SetIterationTime(out["step5000"]);
    for (int n : kStepPoints) {
        const double t = out["step" + std::to_string(n)];
        gResults["python.step" + std::to_string(n)] = t;
        state.counters["at" + std::to_string(n) + "_us"] = t * 1e6;
    }
}
BENCHMARK(BM_StepAddition_PythonZipfileAppend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// [SECTION] Images

void BM_ImageAddition_Ours(benchmark::State& state) {
    std::vector<std::vector<double>> samples(std::size(kImagePoints));
    // A fixed seed gives the same image bytes in each run.
    std::mt19937 rng(1);
    for (auto _ : state) {
        const std::string path = TPath::Combine(TempFolder(), "KVS.Bench.images.kivoinsp");
        auto store = std::make_unique<TNVSupSessionStore>(path, "Bench");
        std::vector<double> times;
        double total = 0;
        for (int i = 1; i <= kImages; ++i) {
            std::unique_ptr<TTMSFNCBitmap> image = RandomImage(rng);
            const TGUID id = TGUID::NewGuid();
            const auto t0 = Clock::now();
            store->AddBitmap(id, std::move(image));
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            times.push_back(t);
            total += t;
        }
        for (size_t k = 0; k < std::size(kImagePoints); ++k) samples[k].push_back(WindowMedian(times, kImagePoints[k]));
        state.SetIterationTime(total / kImages);
        store.reset();
        TFile::Delete(path.substr(0, path.size() - 9) + ".kivosess");
    }
    for (size_t k = 0; k < std::size(kImagePoints); ++k) {
        const double t = Median(samples[k]);
        gResults["ours.image" + std::to_string(kImagePoints[k])] = t;
        state.counters["at" + std::to_string(kImagePoints[k]) + "_ms"] = t * 1e3;
    }
}
BENCHMARK(BM_ImageAddition_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Images late in a long session: after 5,000 steps the manifest is far longer than the comment it
// is written into, and each image rewrites that comment.
void BM_ImageAfterSteps_Ours(benchmark::State& state) {
    // An odd count, so the median is the true middle value, the eleventh of 21.
    constexpr int kLateImages = 21;
    std::mt19937 rng(2);
    std::vector<double> samples;
    for (auto _ : state) {
        const std::string path = TPath::Combine(TempFolder(), "KVS.Bench.late.kivoinsp");
        auto store = std::make_unique<TNVSupSessionStore>(path, "Bench");
        // Untimed preparation: these steps only make the session long before the images arrive.
        for (int i = 1; i <= kSteps; ++i) {
            TNVSSessionStepLog step("Property changed on frmMain", false);
            store->AddStep(&step);
        }
        std::vector<double> times;
        for (int i = 1; i <= kLateImages; ++i) {
            std::unique_ptr<TTMSFNCBitmap> image = RandomImage(rng);
            const TGUID id = TGUID::NewGuid();
            const auto t0 = Clock::now();
            store->AddBitmap(id, std::move(image));
            times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
        samples.push_back(Median(times));
        state.SetIterationTime(samples.back());
        store.reset();
        TFile::Delete(path.substr(0, path.size() - 9) + ".kivosess");
    }
    gResults["ours.imageAfterSteps"] = Median(samples);
    state.counters["image_ms"] = Median(samples) * 1e3;
}
BENCHMARK(BM_ImageAfterSteps_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImageAddition_PythonZipfileAppend(benchmark::State& state) {
    std::map<std::string, double> out;
    std::string why;
    // Count and size come from the constants above, so both sides add the same amount of data.
    if (!RunAnchor("images " + std::to_string(kImages) + " " + std::to_string(kImageSize), out, why)) {
        state.SkipWithError(why.c_str());
        for (auto _ : state) {
        }
        return;
    }
    std::vector<double> times;
    // Puts image N at index N - 1, the layout WindowMedian expects, so both sides are reduced in
    // the same way.
    for (int i = 1; i <= kImages; ++i) times.push_back(out["image" + std::to_string(i)]);
    double total = 0;
    for (double t : times) total += t;
    for (auto _ : state) state.SetIterationTime(total / kImages);
    for (int n : kImagePoints) {
        const double t = WindowMedian(times, n);
        gResults["python.image" + std::to_string(n)] = t;
        state.counters["at" + std::to_string(n) + "_ms"] = t * 1e3;
    }
}
BENCHMARK(BM_ImageAddition_PythonZipfileAppend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// [SECTION] Ratios

void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    auto ratio = [](const std::string& A, const std::string& B) {
        // The count checks come first because operator[] would insert a missing key. A result of 0
        // therefore means not measured, as when a filter leaves out a benchmark; otherwise 0.002 s
        // over 0.0005 s gives 4.
        return gResults.count(A) && gResults.count(B) && gResults[B] > 0 ? gResults[A] / gResults[B] : 0.0;
    };
    for (int n : kStepPoints) state.counters["step" + std::to_string(n) + "_python_over_ours"] = ratio("python.step" + std::to_string(n), "ours.step" + std::to_string(n));
    // Near 1 means that an image costs about the same however many are already stored.
    state.counters["image500_over_image10_ours"] = ratio("ours.image500", "ours.image10");
    state.counters["image_after_steps_over_image10_ours"] = ratio("ours.imageAfterSteps", "ours.image10");
    state.counters["image500_over_image10_python"] = ratio("python.image500", "python.image10");
    state.counters["image500_python_over_ours"] = ratio("python.image500", "ours.image500");
}
// Registered last because benchmarks run in order of registration and this one needs the others'
// results.
BENCHMARK(BM_Ratios)->Iterations(1);

}  // namespace
