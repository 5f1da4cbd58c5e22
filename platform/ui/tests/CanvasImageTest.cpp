/*
 * Builds small device-independent bitmaps byte by byte and checks what CanvasImage makes of them.
 * Dib lays out the header, palette and rows, using PutLe for the little-endian header fields. The
 * first test decodes valid bitmaps and compares single pixels; the second starts from a valid
 * bitmap, damages one thing per copy and expects null.
 */
#include "platform/ui/CanvasImage.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/WidgetApplication.h"

namespace qv::platform {
namespace {

// Writes the low size bytes of value, lowest first, so 54 in four bytes becomes 54, 0, 0, 0. The
// at() call throws if a field would run past the end of the vector.
void PutLe(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
}

// A device-independent bitmap as a bitmap resource holds it: the 40-byte header, the
// palette, then rows padded to four bytes.
std::vector<uint8_t> Dib(int width, int height, int bits, const std::vector<uint8_t>& palette,
                         const std::vector<uint8_t>& pixels) {
    // Fields not written below stay zero, among them the compression field at offset 16, which
    // marks the rows as uncompressed.
    std::vector<uint8_t> bytes(40 + palette.size() + pixels.size(), 0);
    PutLe(bytes, 0, 40, 4);
    PutLe(bytes, 4, static_cast<uint32_t>(width), 4);
    // A negative height keeps its two's complement bits through the cast: -1 is stored as FF FF FF
    // FF and means that the top row comes first.
    PutLe(bytes, 8, static_cast<uint32_t>(height), 4);
    PutLe(bytes, 12, 1, 2);
    PutLe(bytes, 14, static_cast<uint32_t>(bits), 2);
    // Each palette entry takes four bytes, so the 8-byte palette below counts as 2 colours.
    PutLe(bytes, 32, static_cast<uint32_t>(palette.size() / 4), 4);
    for (size_t i = 0; i < palette.size(); ++i)
        bytes[40 + i] = palette[i];
    for (size_t i = 0; i < pixels.size(); ++i)
        bytes[40 + palette.size() + i] = pixels[i];
    return bytes;
}

TEST(CanvasImageTest, BitmapsOfEachDepthDecodeBottomUpRowsInBgrOrder) {
    ASSERT_TRUE(EnsureWidgetApplication());
    // 2 x 2, 24 bits: the bottom row comes first; rows of 6 bytes padded to 8.
    const auto rgb = Dib(2, 2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    auto image = CanvasImage::DecodeBitmap(rgb);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->SourceBitsPerPixel(), 24);
    // The top row is the second one stored, 7, 8, 9, ..., and B, G, R order turns its first pixel
    // into red 9, green 8, blue 7.
    EXPECT_EQ(image->PixelAt(0, 0), (CanvasColor{9, 8, 7, 255}));
    EXPECT_EQ(image->PixelAt(1, 1), (CanvasColor{6, 5, 4, 255}));

    // 1 x 1, 32 bits: B, G, R, A.
    auto alpha = CanvasImage::DecodeBitmap(Dib(1, -1, 32, {}, {50, 100, 200, 128}));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->PixelAt(0, 0), (CanvasColor{200, 100, 50, 128}));

    // 3 x 1, 4 bits with a two-colour palette: pixels 1, 0, 1 in nibbles.
    auto indexed =
        CanvasImage::DecodeBitmap(Dib(3, 1, 4, {0, 0, 255, 0, 255, 0, 0, 0}, {0x10, 0x10, 0, 0}));
    ASSERT_NE(indexed, nullptr);
    // The high nibble of the first byte is 1, which picks the second entry, 255, 0, 0, 0: blue.
    // The entry's fourth byte is 0, yet the pixel must come out opaque.
    EXPECT_EQ(indexed->PixelAt(0, 0), (CanvasColor{0, 0, 255, 255}));
    EXPECT_EQ(indexed->PixelAt(1, 0), (CanvasColor{255, 0, 0, 255}));
    EXPECT_EQ(indexed->PixelAt(2, 0), (CanvasColor{0, 0, 255, 255}));

    // The same bitmap behind a file header.
    std::vector<uint8_t> file(14 + rgb.size(), 0);
    file[0] = 'B';
    file[1] = 'M';
    // Offset of the pixel rows from the start of the file: 14 bytes of file header and 40 of
    // bitmap header, with no palette between.
    PutLe(file, 10, 14 + 40, 4);
    for (size_t i = 0; i < rgb.size(); ++i)
        file[14 + i] = rgb[i];
    auto fromFile = CanvasImage::DecodeBitmap(file);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->PixelAt(0, 0), (CanvasColor{9, 8, 7, 255}));
}

TEST(CanvasImageTest, DamagedOrUnsupportedDataDecodesToNothing) {
    ASSERT_TRUE(EnsureWidgetApplication());
    auto rgb = Dib(2, 2, 24, {}, std::vector<uint8_t>(16, 0));
    // The full bitmap is 40 + 16 = 56 bytes; one less leaves the last row incomplete.
    std::vector<uint8_t> shortRows(rgb.begin(), rgb.end() - 1);
    auto compressed = rgb;
    PutLe(compressed, 16, 1, 4);  // run-length compression
    auto huge = rgb;
    // At three bytes a pixel such a row needs over 3 billion bytes, more than a signed 32-bit
    // integer holds.
    PutLe(huge, 4, 1u << 30, 4);
    auto zeroWidth = rgb;
    PutLe(zeroWidth, 4, 0, 4);
    auto oddDepth = rgb;
    PutLe(oddDepth, 14, 16, 2);
    // The last two inputs end before the 40-byte header is complete.
    for (const auto& bytes : {shortRows, compressed, huge, zeroWidth, oddDepth,
                              std::vector<uint8_t>{}, std::vector<uint8_t>(39, 0)})
        EXPECT_EQ(CanvasImage::DecodeBitmap(bytes), nullptr);
    EXPECT_EQ(CanvasImage::DecodePng(rgb), nullptr);
    EXPECT_EQ(CanvasImage::DecodePng({}), nullptr);
}

}  // namespace
}  // namespace qv::platform
