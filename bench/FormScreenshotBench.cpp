// A 960 by 720 form's screenshot: painting it into a bitmap, and painting plus PNG encoding (what a
// session step stores), next to the anchors: painting alone, Qt's PNG writer on the same image, and
// a raw copy of the same pixels. BM_Ratios prints paint + encode over paint alone and our PNG's size
// over Qt's, from the thread CPU time of each run (the machines are shared).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CpuMeter.h"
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
    TCpuMeter cpu("paint");
    for (auto _ : state) {
        std::unique_ptr<TBitmap> image = holder.Form->GetFormImage();
        benchmark::DoNotOptimize(image.get());
    }
    cpu.Stop(state);
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 4);
}
BENCHMARK(BM_FormImage)->Unit(benchmark::kMillisecond);

void BM_FormScreenshotPng(benchmark::State& state) {
    TFormHolder holder;
    int64_t pngSize = 0;
    TCpuMeter cpu("paint_encode");
    for (auto _ : state) {
        std::unique_ptr<TBitmap> image = holder.Form->GetFormImage();
        TMemoryStream png;
        image->SaveToStream(&png);
        pngSize = png.Size();
    }
    cpu.Stop(state);
    BenchResults()["png_bytes"] = static_cast<double>(pngSize);
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 4);
    state.counters["png_bytes"] = static_cast<double>(pngSize);
}
BENCHMARK(BM_FormScreenshotPng)->Unit(benchmark::kMillisecond);

// The encoding alone, of an image already painted.
void BM_PngEncode(benchmark::State& state) {
    TFormHolder holder;
    std::unique_ptr<TBitmap> image = holder.Form->GetFormImage();
    TCpuMeter cpu("encode");
    for (auto _ : state) {
        TMemoryStream png;
        image->SaveToStream(&png);
        benchmark::DoNotOptimize(png.Memory());
    }
    cpu.Stop(state);
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 4);
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond);

// Qt's PNG writer at the quality that stands for zlib level 1; the size of what it wrote.
qint64 QtWriterPngSize(const QImage& AImage) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(100 - 1 * 100 / 9);
    writer.write(AImage);
    return data.size();
}

// Anchor: Qt's PNG writer on the same image, at the quality that stands for zlib level 1 (the
// encoder the bitmap used before; it always runs libpng's adaptive filtering).
void BM_PngEncodeQtWriter(benchmark::State& state) {
    TFormHolder holder;
    std::unique_ptr<TBitmap> image = holder.Form->GetFormImage();
    qint64 size = 0;
    TCpuMeter cpu("qt_encode");
    for (auto _ : state) size = QtWriterPngSize(image->Image());
    cpu.Stop(state);
    BenchResults()["qt_png_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 4);
    state.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngEncodeQtWriter)->Unit(benchmark::kMillisecond);

// Anchor: painting and Qt's writer, what a screenshot cost before.
void BM_FormScreenshotPngQtWriter(benchmark::State& state) {
    TFormHolder holder;
    TCpuMeter cpu("paint_qt_encode");
    for (auto _ : state) {
        std::unique_ptr<TBitmap> image = holder.Form->GetFormImage();
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(100 - 1 * 100 / 9);
        writer.write(image->Image());
        benchmark::DoNotOptimize(data.data());
    }
    cpu.Stop(state);
    state.SetBytesProcessed(state.iterations() * FormWidth * FormHeight * 4);
}
BENCHMARK(BM_FormScreenshotPngQtWriter)->Unit(benchmark::kMillisecond);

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

// An image of more than 256 colours (gradients, photographs) takes the true-colour path: ours and
// Qt's writer on the same pixels.
std::unique_ptr<TBitmap> ManyColours() {
    auto image = std::make_unique<TBitmap>(FormWidth, FormHeight);
    for (int y = 0; y < FormHeight; ++y) {
        uint8_t* p = image->ScanLine(y);
        for (int x = 0; x < FormWidth; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x * 255 / FormWidth);
            p[1] = static_cast<uint8_t>(y * 255 / FormHeight);
            p[2] = static_cast<uint8_t>((x + y) / 8);
        }
    }
    return image;
}

void BM_PngEncodeManyColours(benchmark::State& state) {
    std::unique_ptr<TBitmap> image = ManyColours();
    int64_t size = 0;
    TCpuMeter cpu("many_encode");
    for (auto _ : state) {
        TMemoryStream png;
        image->SaveToStream(&png);
        size = png.Size();
    }
    cpu.Stop(state);
    BenchResults()["many_png_bytes"] = static_cast<double>(size);
    state.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngEncodeManyColours)->Unit(benchmark::kMillisecond);

void BM_PngEncodeManyColoursQtWriter(benchmark::State& state) {
    std::unique_ptr<TBitmap> image = ManyColours();
    qint64 size = 0;
    TCpuMeter cpu("many_qt_encode");
    for (auto _ : state) size = QtWriterPngSize(image->Image());
    cpu.Stop(state);
    BenchResults()["many_qt_png_bytes"] = static_cast<double>(size);
    state.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngEncodeManyColoursQtWriter)->Unit(benchmark::kMillisecond);

// Goals: paint + encode under 3x the paint alone; our PNG at most 1.15x the size of Qt's.
void BM_Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    PrintRatio(state, "paint_encode_over_paint", "paint_encode", "paint");
    PrintRatio(state, "paint_qt_encode_over_paint", "paint_qt_encode", "paint");
    PrintRatio(state, "encode_over_qt_encode", "encode", "qt_encode");
    PrintRatio(state, "png_bytes_over_qt", "png_bytes", "qt_png_bytes");
    PrintRatio(state, "many_encode_over_qt", "many_encode", "many_qt_encode");
    PrintRatio(state, "many_png_bytes_over_qt", "many_png_bytes", "many_qt_png_bytes");
}
BENCHMARK(BM_Ratios)->Iterations(1);

}  // namespace
