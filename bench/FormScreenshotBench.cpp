// A 960 by 720 form's screenshot: painting it into a bitmap, and painting plus PNG encoding (what a
// session step stores), next to the anchor: a raw copy of the same pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "rtl/Streams.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

constexpr int FormWidth = 960;
constexpr int FormHeight = 720;

// A form with the usual furniture: a top panel, a page control with a memo, a list and labels.
TForm* MakeForm() {
    TForm* form = TForm::CreateNew(nullptr);
    form->SetBounds(0, 0, FormWidth, FormHeight);
    auto* top = new TPanel(form);
    top->SetParent(form);
    top->SetAlign(alTop);
    top->SetCaption("Tool bar");
    auto* pages = new TPageControl(form);
    pages->SetParent(form);
    pages->SetAlign(alClient);
    auto* sheet = new TTabSheet(form);
    sheet->SetCaption("Details");
    sheet->SetPageControl(pages);
    auto* list = new TListBox(form);
    list->SetParent(sheet);
    list->SetAlign(alLeft);
    list->SetWidth(250);
    for (int i = 0; i < 60; ++i) list->Items()->Add("Item " + std::to_string(i));
    auto* memo = new TMemo(form);
    memo->SetParent(sheet);
    memo->SetAlign(alClient);
    for (int i = 0; i < 40; ++i) memo->Lines()->Add("Line " + std::to_string(i) + " of the session log with some text");
    for (int i = 0; i < 10; ++i) {
        auto* label = new TLabel(form);
        label->SetParent(top);
        label->SetLeft(100 + i * 80);
        label->SetTop(12);
        label->SetCaption("Label " + std::to_string(i));
    }
    form->Show();
    return form;
}

struct TFormHolder {
    TFormHolder() : Form(MakeForm()) {}
    ~TFormHolder() { delete Form; }
    TForm* Form;
};

void BM_FormImage(benchmark::State& state) {
    TFormHolder holder;
    for (auto _ : state) {
        std::unique_ptr<TBitmap> image = holder.Form->GetFormImage();
        benchmark::DoNotOptimize(image.get());
    }
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 4);
}
BENCHMARK(BM_FormImage)->Unit(benchmark::kMillisecond);

void BM_FormScreenshotPng(benchmark::State& state) {
    TFormHolder holder;
    int64_t pngSize = 0;
    for (auto _ : state) {
        std::unique_ptr<TBitmap> image = holder.Form->GetFormImage();
        TMemoryStream png;
        image->SaveToStream(&png);
        pngSize = png.Size();
    }
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 4);
    state.counters["png_bytes"] = static_cast<double>(pngSize);
}
BENCHMARK(BM_FormScreenshotPng)->Unit(benchmark::kMillisecond);

// The encoding alone, of an image already painted.
void BM_PngEncode(benchmark::State& state) {
    TFormHolder holder;
    std::unique_ptr<TBitmap> image = holder.Form->GetFormImage();
    for (auto _ : state) {
        TMemoryStream png;
        image->SaveToStream(&png);
        benchmark::DoNotOptimize(png.Memory());
    }
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 4);
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond);

// The same encoding through TPngImage at zlib levels 1 (the bitmap's), 6 (TPngImage's default) and 9.
void BM_PngEncodeLevel(benchmark::State& state) {
    TFormHolder holder;
    std::unique_ptr<TBitmap> image = holder.Form->GetFormImage();
    TPngImage png;
    png.Assign(image.get());
    png.SetCompressionLevel(static_cast<int>(state.range(0)));
    int64_t size = 0;
    for (auto _ : state) {
        TMemoryStream out;
        png.SaveToStream(&out);
        size = out.Size();
    }
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 4);
    state.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngEncodeLevel)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// Anchor: copying the screenshot's pixels row by row into a buffer, no painting and no encoding.
void BM_RawPixelCopy(benchmark::State& state) {
    TFormHolder holder;
    std::unique_ptr<TBitmap> image = holder.Form->GetFormImage();
    std::vector<uint8_t> buffer(static_cast<size_t>(FormWidth) * FormHeight * 4);
    for (auto _ : state) {
        for (int y = 0; y < image->Height(); ++y)
            std::memcpy(buffer.data() + static_cast<size_t>(y) * FormWidth * 4, image->ScanLine(y), FormWidth * 4);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 4);
}
BENCHMARK(BM_RawPixelCopy)->Unit(benchmark::kMillisecond);

}  // namespace
