// The pack's bitmap (PNG data with its size) and the bitmap container.
#include <gtest/gtest.h>

#include "fnc/TMSFNCBitmapContainer.h"
#include "fnc/TMSFNCPersistence.h"

namespace {
// A 3 x 2 red PNG.
TBytes RedPng() {
    const std::string hex =
        "89504E470D0A1A0A0000000D49484452000000030000000208020000001216F14D0000001049444154789C63F8CFC000410C70160041D"
        "205FB87F0B9480000000049454E44AE426082";
    TBytes out;
    // Each pair of hex digits makes one byte, so the loop steps by two and the digit string needs
    // an even length.
    for (size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}
}  // namespace

TEST(TMSFNCBitmap, HoldsImageDataAndKnowsItsSize) {
    // A default-constructed bitmap counts as empty and reports width 0, so callers can ask for its
    // size without checking first.
    TTMSFNCBitmap empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Width(), 0);

    TTMSFNCBitmap bitmap(RedPng());
    EXPECT_TRUE(bitmap.IsPNG());
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);

    TBytesStream stream;
    bitmap.SaveToStream(&stream);
    // Back to the start, so that the load begins with the first byte just saved.
    stream.SetPosition(0);
    TTMSFNCBitmap copy;
    copy.LoadFromStream(&stream);
    EXPECT_TRUE(copy.Equals(&bitmap));
    TTMSFNCBitmap assigned;
    assigned.Assign(&bitmap);
    EXPECT_EQ(assigned.Data(), bitmap.Data());
    EXPECT_EQ(assigned.Width(), 3);

    // Three bytes that form no image are still accepted by the constructor; the size then reads 0.
    TTMSFNCBitmap junk(TBytes{1, 2, 3});
    EXPECT_EQ(junk.Width(), 0) << "data that is no image has no size";
}

TEST(TMSFNCBitmap, ContainerFindsItemsByNameAndKeepsCopies) {
    TTMSFNCBitmapContainer container(nullptr);
    auto original = std::make_unique<TTMSFNCBitmap>(RedPng());
    container.AddBitmap("{ABC}", original.get());
    // Emptying the source after the add tells a copy from a kept pointer: a shared bitmap would
    // now have lost its width of 3.
    original->Clear();
    // Added in upper case and looked up in lower case, so names match regardless of case.
    ASSERT_NE(container.FindBitmap("{abc}"), nullptr);
    EXPECT_EQ(container.FindBitmap("{ABC}")->Width(), 3) << "the container holds its own copy";
    EXPECT_EQ(container.FindBitmap("{DEF}"), nullptr);
    EXPECT_EQ(container.BitmapCount(), 1);

    // Pictures travel through the JSON form as hexadecimal text.
    const std::string json = TTMSFNCPersistence::SaveSettingsToString(&container);
    EXPECT_NE(json.find("\"Bitmap\":\"89504E47"), std::string::npos) << json.substr(0, 200);
    TTMSFNCBitmapContainer back(nullptr);
    TTMSFNCPersistence::LoadSettingsFromString(&back, json);
    // An assertion, because the next line dereferences the result.
    ASSERT_NE(back.FindBitmap("{ABC}"), nullptr);
    EXPECT_EQ(back.FindBitmap("{ABC}")->Data(), RedPng());
}
