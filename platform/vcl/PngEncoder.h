// PNG encoding with libpng, for TBitmap and TPngImage. Screenshots want speed: an opaque image of at
// most 256 colours (most forms) is written with a palette, one byte per pixel and no row filter;
// others as RGB or RGBA with one fixed row filter. Both at zlib level 1 cost a fraction of the
// adaptive filtering that image writers run by default. Platform-private; the interface is free of Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TPngEncodeOptions {
    int Level = 1;                // zlib level, 0 (store) to 9 (smallest)
    bool AdaptiveFilter = false;  // libpng tries every row filter on true-colour rows (slow)
};

// APixels: AHeight rows of AWidth 32-bit pixels (blue, green, red, alpha bytes), AStride bytes apart.
// AAlpha false writes the image as opaque (the alpha bytes are ignored). The PNG is appended to AOut.
// Raises EInvalidGraphic when the image is empty or libpng refuses.
void EncodePng(const uint8_t* APixels, int AWidth, int AHeight, size_t AStride, bool AAlpha,
               const TPngEncodeOptions& AOptions, std::string& AOut);

// Whether every alpha byte of such pixels is 255.
bool PixelsOpaque(const uint8_t* APixels, int AWidth, int AHeight, size_t AStride);
