// Building the whole repository (roots, transforms applied, session started with its screenshots)
// for an application with one form of 10,000 components, its time split into model, transforms and
// screenshots, next to the anchor: the bare walk over the same components reading name and parent.
// Also one form screenshot (960 x 720, painted and encoded as PNG) next to a raw copy of its pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "ModelBenchSupport.h"
#include "fnc/TMSFNCBitmap.h"
#include "model/VCL.NV.SupportProvider.h"
#include "model/VCL.NVKIVO.Repository.h"

namespace {

// A descriptor standing for a tool.
class TBenchTool : public TNVSInspectToolBase {
    KIVO_CLASS(TBenchTool, TNVSInspectToolBase)
public:
    using TNVSInspectToolBase::TNVSInspectToolBase;
};
// One tool on every item, as the object inspector's transform does.
class TTxBenchObject : public TNVSTransformBase {
    KIVO_CLASS(TTxBenchObject, TNVSTransformBase)
public:
    TTxBenchObject() : TNVSTransformBase(TObject::ClassInfo()) {}

protected:
    void DoTransform() override { FRepoComponent->ToolAdd(std::make_unique<TBenchTool>(FRepoComponent)); }
};
// A tool and a folder on every panel.
class TTxBenchPanel : public TNVSTransformBase {
    KIVO_CLASS(TTxBenchPanel, TNVSTransformBase)
public:
    TTxBenchPanel() : TNVSTransformBase(TPanel::ClassInfo()) {}

protected:
    void DoTransform() override {
        FRepoComponent->ToolAdd(std::make_unique<TBenchTool>(FRepoComponent));
        AddRepoLabel("Controls");
    }
};
KIVO_IMPLEMENT_CLASS(TBenchTool, "Bench.Repository")
KIVO_IMPLEMENT_CLASS(TTxBenchObject, "Bench.Repository")
KIVO_IMPLEMENT_CLASS(TTxBenchPanel, "Bench.Repository")

constexpr int Components = 10000;

TForm* BigForm() {
    static TForm* form = [] {
        EnsureModelUnits();
        // The session's archives go to a folder of their own.
        static const std::string dir = (std::filesystem::temp_directory_path() / "kivo-bench-repository").string();
        std::filesystem::create_directories(dir);
        setenv("TMPDIR", dir.c_str(), 1);
        return BuildBigForm(Components, "frmBig");
    }();
    return form;
}

void BM_RepositoryBuild(benchmark::State& state) {
    BigForm();
    double model = 0, transforms = 0, shots = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PluginRegistry()->AddTransform(std::make_unique<TTxBenchObject>());
        PluginRegistry()->AddTransform(std::make_unique<TTxBenchPanel>());
        state.ResumeTiming();
        auto repository = std::make_unique<TNVSRepository>();
        model += repository->LoadTimings().Model;
        transforms += repository->LoadTimings().Transforms;
        shots += repository->LoadTimings().ScreenShots;
        state.PauseTiming();
        repository.reset();
        DrainLog();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["model_ms"] = model / n * 1e3;
    state.counters["transforms_ms"] = transforms / n * 1e3;
    state.counters["screenshots_ms"] = shots / n * 1e3;
    state.counters["components"] = Components;
}
BENCHMARK(BM_RepositoryBuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AnchorBareWalk(benchmark::State& state) {
    TForm* form = BigForm();
    size_t sum = 0;
    for (auto _ : state) {
        for (TComponent* c : form->ComponentList()) {
            sum += c->Name().size();
            benchmark::DoNotOptimize(c->HasParent() ? c->GetParentComponent() : c->Owner());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["components"] = form->ComponentCount();
}
BENCHMARK(BM_AnchorBareWalk)->Unit(benchmark::kMillisecond);

TForm* ScreenForm() {
    static TForm* form = [] {
        EnsureModelUnits();
        TForm* f = BuildBigForm(200, "frmScreen");
        f->SetBounds(0, 0, 960, 720);
        f->Show();
        return f;
    }();
    return form;
}

// Ours: the form painted into a bitmap, encoded as PNG, loaded into a pack bitmap.
void BM_FormScreenShot(benchmark::State& state) {
    TNVSRepoForm root(ScreenForm());
    DrainLog();
    size_t bytes = 0;
    for (auto _ : state) {
        std::unique_ptr<TTMSFNCBitmap> shot = root.ScreenShot();
        bytes = shot->Data().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
    state.counters["width"] = ScreenForm()->Width();
    state.counters["height"] = ScreenForm()->Height();
}
BENCHMARK(BM_FormScreenShot)->Unit(benchmark::kMillisecond);

// The anchor: a raw copy of the pixels of an image of the same size.
void BM_AnchorRawPixelCopy(benchmark::State& state) {
    std::unique_ptr<TBitmap> image = ScreenForm()->GetFormImage();
    const int rows = image->Height();
    const size_t rowBytes = static_cast<size_t>(image->Width()) * 4;
    std::vector<uint8_t> copy(rowBytes * static_cast<size_t>(rows));
    for (auto _ : state) {
        for (int y = 0; y < rows; ++y) std::memcpy(copy.data() + rowBytes * y, image->ScanLine(y), rowBytes);
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["bytes"] = static_cast<double>(copy.size());
}
BENCHMARK(BM_AnchorRawPixelCopy)->Unit(benchmark::kMillisecond);

}  // namespace
