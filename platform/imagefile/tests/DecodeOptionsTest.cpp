// 8-bit rows in B, G, R order and rows in memory the caller gives: the same samples as a plain
// decode, in every format and layout, and the same files when encoding.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/ImageFileSupport.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

TEST(DecodeOptions, GivenRowsInBlueFirstOrderHoldThePlainDecode) {
    TempFolder folder;
    const struct {
        const char* name;
        int channels, bits;
    } cases[] = {
        {"a.jpg", 3, 8},  {"g.jpg", 1, 8}, {"a.png", 4, 16}, {"b.png", 3, 8},
        {"a.tif", 3, 16}, {"b.tif", 4, 8}, {"g.tif", 2, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncodeOrFail(folder.Path(c.name), MakeWaveImage(37, 11, c.channels, c.bits));
        DecodedImage plain;
        ASSERT_TRUE(DecodeImageFile(folder.Path(c.name), plain).ok());

        std::vector<uint8_t> memory;
        size_t pitch = 0;
        DecodeOptions options;
        options.bgr8 = true;
        options.rows = [&](const ImageLayout& layout, size_t& rowBytes) {
            pitch = layout.rowBytes + 10;  // padded, as engine images are
            memory.assign(pitch * layout.height, 0xEE);
            rowBytes = pitch;
            return memory.data();
        };
        DecodedImage given;
        const ImageFileStatus status = DecodeImageFile(folder.Path(c.name), given, options);
        ASSERT_TRUE(status.ok()) << status.error;
        EXPECT_EQ(given.givenRows, memory.data());
        EXPECT_TRUE(given.pixels.empty());
        EXPECT_EQ(given.rowBytes, pitch);
        for (uint32_t y = 0; y < plain.height; ++y) {
            std::vector<uint8_t> expected(plain.pixels.begin() + plain.rowBytes * y,
                                          plain.pixels.begin() + plain.rowBytes * (y + 1));
            if (c.channels >= 3 && c.bits == 8)
                SwapRedAndBlue(expected.data(), plain.width, plain.channels, plain.bitsPerChannel);
            ASSERT_EQ(std::memcmp(memory.data() + pitch * y, expected.data(), expected.size()), 0)
                << y;
            EXPECT_EQ(memory[pitch * y + plain.rowBytes], 0xEE);  // the padding is not written
        }
    }
}

// A header claiming far more than the file holds is not given the caller's memory: the rows
// grow as they decode, and the decode fails at the end of the data.
TEST(DecodeOptions, ShortFilesAreNotGivenRows) {
    TempFolder folder;
    EncodeOrFail(folder.Path("a.tif"), MakeWaveImage(16, 16, 3, 8));
    std::vector<uint8_t> bytes = ReadBytes(folder.Path("a.tif"));
    bytes.resize(bytes.size() / 3);
    WriteBytes(folder.Path("cut.tif"), bytes);
    bool asked = false;
    DecodeOptions options;
    options.rows = [&](const ImageLayout&, size_t&) -> uint8_t* {
        asked = true;
        return nullptr;  // declined
    };
    DecodedImage image;
    EXPECT_FALSE(DecodeImageFile(folder.Path("cut.tif"), image, options).ok());
    EXPECT_FALSE(asked);
}

// A thumbnail's JPEG is decoded at the smallest eighth that keeps the longer side wanted.
TEST(DecodeOptions, JpegScalesByEighths) {
    TempFolder folder;
    EncodeOrFail(folder.Path("a.jpg"), MakeWaveImage(800, 400, 3, 8));
    EncodeOrFail(folder.Path("a.png"), MakeWaveImage(80, 40, 3, 8));
    const struct {
        uint32_t minLongerSide, width, height;
    } cases[] = {
        {0, 800, 400},   {100, 100, 50},    // exactly one eighth
        {101, 200, 100}, {480, 500, 250},   // five eighths: four would give 400
        {800, 800, 400}, {2000, 800, 400},  // never enlarged
    };
    for (const auto& c : cases) {
        DecodeOptions options;
        options.minLongerSide = c.minLongerSide;
        DecodedImage image;
        ASSERT_TRUE(DecodeImageFile(folder.Path("a.jpg"), image, options).ok());
        EXPECT_EQ(image.width, c.width) << c.minLongerSide;
        EXPECT_EQ(image.height, c.height) << c.minLongerSide;
        EXPECT_EQ(image.fileWidth, 800u);
        EXPECT_EQ(image.fileHeight, 400u);
    }
    DecodeOptions options;
    options.minLongerSide = 10;
    DecodedImage png;
    ASSERT_TRUE(DecodeImageFile(folder.Path("a.png"), png, options).ok());
    EXPECT_EQ(png.width, 80u);  // other formats come whole
}

TEST(EncodeOptions, BlueFirstRowsWriteTheSameFiles) {
    TempFolder folder;
    for (const char* name : {"a.jpg", "a.png", "a.tif"}) {
        SCOPED_TRACE(name);
        const TestImage rgb = MakeWaveImage(21, 9, 3, 8);
        TestImage bgr = rgb;
        for (uint32_t y = 0; y < 9; ++y)
            SwapRedAndBlue(bgr.bytes.data() + bgr.layout.rowBytes * y, 21, 3, 8);
        EncodeOrFail(folder.Path(std::string("rgb-") + name), rgb);
        EncodeOptions options;
        options.bgr8 = true;
        EncodeOrFail(folder.Path(std::string("bgr-") + name), bgr, options);
        DecodedImage a, b;
        ASSERT_TRUE(DecodeImageFile(folder.Path(std::string("rgb-") + name), a).ok());
        ASSERT_TRUE(DecodeImageFile(folder.Path(std::string("bgr-") + name), b).ok());
        EXPECT_EQ(a.pixels, b.pixels);
    }
}

}  // namespace
}  // namespace qv::platform::test
