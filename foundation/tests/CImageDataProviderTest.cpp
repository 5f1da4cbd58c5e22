/*
 * Checks what a freshly made image data provider answers through its base class: -1 for sizes,
 * false or 0 for tile work, true for progress.
 */
#include "foundation/CImageDataProvider.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(CImageDataProvider, Defaults) {
    std::unique_ptr<CImageDataProviderBase> provider = std::make_unique<CImageDataProvider>();
    EXPECT_EQ(provider->GetWidth(), -1);
    EXPECT_EQ(provider->GetHeight(), -1);
    EXPECT_EQ(provider->GetBitsPerPixel(), -1);
    EXPECT_EQ(provider->GetBytesPerChannel(), -1);
    EXPECT_FALSE(provider->HasMask());
    EXPECT_FALSE(provider->HasTransparency());
    EXPECT_FALSE(provider->HasAlpha());
    EXPECT_FALSE(provider->ReadHostTile(nullptr, 0, 0, 1, 1, true));
    EXPECT_FALSE(provider->WriteHostTile(nullptr, nullptr, nullptr, 0, 0, 1, 1, 1, 1, 1));
    EXPECT_TRUE(provider->ReportProgress(0, 0));
    EXPECT_EQ(provider->DrawTile(nullptr, nullptr, 0, 0, 1, 1, true), 0);
    // GetPixelColor hands its result back through the pointer, so a recognisable start value shows
    // whether the call wrote to it.
    uint32_t colour = 0x123456;
    provider->GetPixelColor(nullptr, 0, 0, &colour);
    EXPECT_EQ(colour, 0x123456u);
}

}  // namespace
