// The pack's bitmap: an image kept as its encoded data (PNG for every image of this system), with
// its size readable without decoding the pixels.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Classes.h"
#include "rtl/Streams.h"

class TTMSFNCBitmap : public TPersistent {
    KIVO_CLASS(TTMSFNCBitmap, TPersistent)
public:
    TTMSFNCBitmap() = default;
    explicit TTMSFNCBitmap(TBytes AData) { SetData(std::move(AData)); }

    void Assign(TPersistent* ASource) override;
    bool Equals(const TObject* AObject) const override;  // same data
    // Form texts carry the data as the binary property "Data".
    void DefineProperties(TFiler* AFiler) override;

    bool IsEmpty() const { return FData.empty(); }
    const TBytes& Data() const { return FData; }
    void SetData(TBytes AData);
    void Clear() { SetData({}); }

    // Loading reads from the stream's position to its end; saving writes the data at the position.
    void LoadFromStream(TStream* AStream);
    void SaveToStream(TStream* AStream) const;
    void LoadFromFile(const std::string& AFileName);
    void SaveToFile(const std::string& AFileName) const;

    // Pixel size of the image (0 when empty or not a readable image).
    int Width() const;
    int Height() const;
    // True when the data is a PNG image.
    bool IsPNG() const;

private:
    void MeasureSize() const;
    TBytes FData;
    mutable bool FMeasured = false;
    mutable int FWidth = 0;
    mutable int FHeight = 0;
};
