/*
 * Keeps an image as its encoded bytes and works out the pixel size only when asked. Loading and
 * assigning from another bitmap go through SetData, which drops the cached size; Width and Height
 * then call MeasureSize, which fills it again. PNG headers are read directly, other formats
 * through Qt's image reader.
 */
#include "fnc/TMSFNCBitmap.h"

#include <QByteArray>
#include <QBuffer>
#include <QImageReader>

#include "rtl/IOUtils.h"
#include "rtl/Streaming.h"

KIVO_IMPLEMENT_CLASS(TTMSFNCBitmap, "VCL.TMSFNCGraphics")

void TTMSFNCBitmap::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCBitmap*>(ASource)) {
        if (other != this) SetData(other->FData);
        return;
    }
    if (!ASource) {
        Clear();
        return;
    }
    TPersistent::Assign(ASource);
}

bool TTMSFNCBitmap::Equals(const TObject* AObject) const {
    auto* other = dynamic_cast<const TTMSFNCBitmap*>(AObject);
    // The encoded bytes are compared, so the same picture encoded in two ways is not equal.
    return other && other->FData == FData;
}

void TTMSFNCBitmap::DefineProperties(TFiler* AFiler) {
    AFiler->DefineBinaryProperty(
        "Data", [this](TStream* AStream) { LoadFromStream(AStream); }, [this](TStream* AStream) { SaveToStream(AStream); },
        !FData.empty());
}

void TTMSFNCBitmap::SetData(TBytes AData) {
    FData = std::move(AData);
    FMeasured = false;
    FWidth = FHeight = 0;
}

void TTMSFNCBitmap::LoadFromStream(TStream* AStream) { SetData(AStream->ReadRemaining()); }

void TTMSFNCBitmap::SaveToStream(TStream* AStream) const { AStream->WriteBuffer(FData); }

void TTMSFNCBitmap::LoadFromFile(const std::string& AFileName) { SetData(TFile::ReadAllBytes(AFileName)); }

void TTMSFNCBitmap::SaveToFile(const std::string& AFileName) const { TFile::WriteAllBytes(AFileName, FData); }

bool TTMSFNCBitmap::IsPNG() const {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return FData.size() >= 8 && std::equal(sig, sig + 8, FData.begin());
}

void TTMSFNCBitmap::MeasureSize() const {
    if (FMeasured) return;
    // Set before the work, so data without a readable size is not examined again on each call.
    FMeasured = true;
    FWidth = FHeight = 0;
    if (FData.empty()) return;
    // A PNG says its size in the header chunk that follows the signature.
    if (IsPNG() && FData.size() >= 24 && std::equal(FData.begin() + 12, FData.begin() + 16, "IHDR")) {
        // The 8-byte signature and 4-byte chunk length put the type at 12, width at 16 and height
        // at 20, hence the 24 bytes required. Big-endian bytes 0, 0, 1, 0 give 256.
        auto be32 = [&](size_t at) { return (uint32_t(FData[at]) << 24) | (FData[at + 1] << 16) | (FData[at + 2] << 8) | FData[at + 3]; };
        const uint32_t w = be32(16), h = be32(20);
        if (w <= INT32_MAX && h <= INT32_MAX) {
            FWidth = static_cast<int>(w);
            FHeight = static_cast<int>(h);
        }
        return;
    }
    // The array borrows FData without copying, so FData must stay unchanged while the reader is in
    // use.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(FData.data()), static_cast<qsizetype>(FData.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid()) {
        FWidth = size.width();
        FHeight = size.height();
    }
}

int TTMSFNCBitmap::Width() const {
    MeasureSize();
    return FWidth;
}

int TTMSFNCBitmap::Height() const {
    MeasureSize();
    return FHeight;
}
