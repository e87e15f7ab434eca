// Index
// [SECTION] Palette: the colours of an image with at most 256 of them
// [SECTION] libpng: one run over the rows, errors by longjmp
// [SECTION] Encoding
#include "vcl/PngEncoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "vcl/Graphics.h"

namespace {

// [SECTION] Palette: the colours of an image with at most 256 of them

// Maps every pixel to its colour's index, colours in order of first appearance. False as soon as a
// 257th colour shows up. Neighbouring pixels mostly share a colour, so the last one is kept at hand.
class TPaletteBuilder {
public:
    bool Build(const uint8_t* APixels, int AWidth, int AHeight, size_t AStride, uint8_t* AIndexes) {
        std::memset(FSlotIndex, 0xFF, sizeof FSlotIndex);
        FCount = 0;
        uint32_t last = 0xFFFFFFFFu;  // never a masked colour
        uint8_t lastIndex = 0;
        for (int y = 0; y < AHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(APixels + AStride * static_cast<size_t>(y));
            uint8_t* out = AIndexes + static_cast<size_t>(AWidth) * static_cast<size_t>(y);
            for (int x = 0; x < AWidth; ++x) {
                const uint32_t colour = row[x] & 0x00FFFFFFu;
                if (colour != last) {
                    const int index = IndexOf(colour);
                    if (index < 0) return false;
                    last = colour;
                    lastIndex = static_cast<uint8_t>(index);
                }
                out[x] = lastIndex;
            }
        }
        return true;
    }
    int Count() const { return FCount; }
    // Red, green, blue of the colour at AIndex.
    png_color Colour(int AIndex) const {
        const uint32_t c = FColours[AIndex];
        return {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)};
    }

private:
    static constexpr uint32_t Slots = 1024;  // a quarter full at most: short probes

    int IndexOf(uint32_t AColour) {
        uint32_t slot = (AColour * 2654435761u) >> 22;
        while (FSlotIndex[slot] != 0xFFFF) {
            if (FSlotColour[slot] == AColour) return FSlotIndex[slot];
            slot = (slot + 1) & (Slots - 1);
        }
        if (FCount == 256) return -1;
        FSlotColour[slot] = AColour;
        FSlotIndex[slot] = static_cast<uint16_t>(FCount);
        FColours[FCount] = AColour;
        return FCount++;
    }

    uint32_t FSlotColour[Slots];
    uint16_t FSlotIndex[Slots];
    uint32_t FColours[256];
    int FCount = 0;
};

// [SECTION] libpng: one run over the rows, errors by longjmp

// Everything libpng needs for one image. Rows come from Source, Stride bytes apart, or, with
// MakeRow, are converted into RowBuffer first.
struct TPngJob {
    int Width = 0;
    int Height = 0;
    int ColourType = PNG_COLOR_TYPE_RGB;
    int Filters = PNG_FILTER_NONE;
    int Level = 1;
    bool Bgr = false;  // source rows hold blue, green, red (and alpha)
    const png_color* Palette = nullptr;
    int PaletteSize = 0;
    const uint8_t* Source = nullptr;
    size_t Stride = 0;
    void (*MakeRow)(const uint8_t* ASource, int AWidth, uint8_t* AOut) = nullptr;
    uint8_t* RowBuffer = nullptr;
    std::string* Out = nullptr;
    char Error[160] = {};  // libpng leaves by longjmp: the message is kept in plain memory
};

void WriteData(png_structp APng, png_bytep AData, size_t ALength) {
    auto* job = static_cast<TPngJob*>(png_get_io_ptr(APng));
    try {
        job->Out->append(reinterpret_cast<const char*>(AData), ALength);
    } catch (...) {  // no C++ exception may run through libpng
        png_error(APng, "out of memory");
    }
}

void FlushData(png_structp) {}

[[noreturn]] void ErrorFn(png_structp APng, png_const_charp AMessage) {
    auto* job = static_cast<TPngJob*>(png_get_error_ptr(APng));
    std::snprintf(job->Error, sizeof job->Error, "%s", AMessage ? AMessage : "unknown error");
    png_longjmp(APng, 1);
}

void WarningFn(png_structp, png_const_charp) {}

// False when libpng reported an error (the message is in AJob.Error). Only trivially destructible
// objects live in this frame, since libpng returns to it by longjmp.
bool RunLibpng(TPngJob& AJob) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &AJob, ErrorFn, WarningFn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(AJob.Error, sizeof AJob.Error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &AJob, WriteData, FlushData);
    png_set_compression_level(png, AJob.Level);
    png_set_compression_buffer_size(png, 1 << 17);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, AJob.Filters);
    png_set_IHDR(png, info, static_cast<png_uint_32>(AJob.Width), static_cast<png_uint_32>(AJob.Height), 8,
                 AJob.ColourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (AJob.Palette) png_set_PLTE(png, info, AJob.Palette, AJob.PaletteSize);
    png_write_info(png, info);
    if (AJob.Bgr) png_set_bgr(png);
    for (int y = 0; y < AJob.Height; ++y) {
        const uint8_t* source = AJob.Source + AJob.Stride * static_cast<size_t>(y);
        if (AJob.MakeRow) {
            AJob.MakeRow(source, AJob.Width, AJob.RowBuffer);
            source = AJob.RowBuffer;
        }
        png_write_row(png, source);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Blue, green, red, alpha bytes to red, green, blue.
void BgraToRgb(const uint8_t* ASource, int AWidth, uint8_t* AOut) {
    for (int x = 0; x < AWidth; ++x, ASource += 4, AOut += 3) {
        AOut[0] = ASource[2];
        AOut[1] = ASource[1];
        AOut[2] = ASource[0];
    }
}

void Run(TPngJob& AJob) {
    const size_t start = AJob.Out->size();
    if (!RunLibpng(AJob)) {
        AJob.Out->resize(start);
        throw EInvalidGraphic(std::string("PNG encoding failed: ") + AJob.Error);
    }
}

// Qt's raster painting leaves the upper halves of the vector registers dirty (a single fillRect
// does). Until they are cleared, the SSE instructions of zlib, libpng and our own loops pay for the
// transition on this kind of processor: encoding right after a paint ran at half speed.
void ClearUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) __asm__ __volatile__("vzeroupper" ::: "memory");
#endif
}

}  // namespace

// [SECTION] Encoding

void EncodePng(const uint8_t* APixels, int AWidth, int AHeight, size_t AStride, bool AAlpha,
               const TPngEncodeOptions& AOptions, std::string& AOut) {
    if (!APixels || AWidth <= 0 || AHeight <= 0) throw EInvalidGraphic("Cannot save an empty image");
    ClearUpperVectorState();
    TPngJob job;
    job.Width = AWidth;
    job.Height = AHeight;
    job.Level = AOptions.Level;
    job.Out = &AOut;
    if (AAlpha) {
        job.ColourType = PNG_COLOR_TYPE_RGB_ALPHA;
        job.Filters = AOptions.AdaptiveFilter ? PNG_ALL_FILTERS : PNG_FILTER_PAETH;
        job.Bgr = true;
        job.Source = APixels;
        job.Stride = AStride;
        Run(job);
        return;
    }
    const size_t pixels = static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight);
    std::unique_ptr<uint8_t[]> indexes(new uint8_t[pixels]);
    auto palette = std::make_unique<TPaletteBuilder>();
    if (palette->Build(APixels, AWidth, AHeight, AStride, indexes.get())) {
        // Filters rarely help an indexed image; deflate finds the repeats in the indexes themselves.
        png_color colours[256];
        for (int i = 0; i < palette->Count(); ++i) colours[i] = palette->Colour(i);
        job.ColourType = PNG_COLOR_TYPE_PALETTE;
        job.Filters = PNG_FILTER_NONE;
        job.Palette = colours;
        job.PaletteSize = palette->Count();
        job.Source = indexes.get();
        job.Stride = static_cast<size_t>(AWidth);
        Run(job);
        return;
    }
    indexes.reset();
    // Paeth predicts each byte from its left, upper and upper-left neighbours: on photographs and
    // gradients it shrinks the rows several times more than Sub alone, for little more time.
    std::vector<uint8_t> row(static_cast<size_t>(AWidth) * 3);
    job.ColourType = PNG_COLOR_TYPE_RGB;
    job.Filters = AOptions.AdaptiveFilter ? PNG_ALL_FILTERS : PNG_FILTER_PAETH;
    job.Source = APixels;
    job.Stride = AStride;
    job.MakeRow = BgraToRgb;
    job.RowBuffer = row.data();
    Run(job);
}

bool PixelsOpaque(const uint8_t* APixels, int AWidth, int AHeight, size_t AStride) {
    for (int y = 0; y < AHeight; ++y) {
        const uint8_t* row = APixels + AStride * static_cast<size_t>(y);
        uint8_t all = 0xFF;
        for (int x = 0; x < AWidth; ++x) all &= row[4 * x + 3];
        if (all != 0xFF) return false;
    }
    return true;
}
