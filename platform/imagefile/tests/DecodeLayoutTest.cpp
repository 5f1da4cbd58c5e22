// Layouts the encoder never writes, made here with libpng and libtiff directly: they decode
// to the documented form, or fail with a message when they are not supported.

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

// Checks DecodeImageFile against PNG, TIFF and JPEG fixtures built through libpng, libtiff and
// libjpeg, so that sample depths, palettes, interlacing, strip orders and inks can be chosen
// freely. A test writes its fixture into a TempFolder, closes it so that the bytes are on disk,
// and only then decodes it, through DecodeOrFail or directly. The result is compared with a table
// of expected values, with the wave image the fixture was made from, or with what libpng's own
// transformations give for the same file. The helpers record failures without stopping the test
// that called them, so later assertions still run.
struct PngLayout {
    uint32_t width, height;
    // bitDepth counts bits per sample, not per pixel, so 16-bit RGB takes 48 bits a pixel.
    int bitDepth, colourType;
    bool interlaced;
};

// Writes a PNG file whose stored rows (already packed to the file's bit depth, 16-bit
// samples big-endian) are given, with an optional palette and transparency.
void WritePng(const std::string& path, const PngLayout& layout,
              const std::vector<std::vector<uint8_t>>& rows,
              const std::vector<png_color>& palette = {},
              const png_color_16* transparentGrey = nullptr) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // A fatal assertion returns from the function it stands in, which therefore has to be void.
    // The calling test goes on and then fails at the decode as well.
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callbacks given, libpng prints its message and jumps back here, and the branch
    // then falls through to the shared cleanup. The file and both libpng pointers are set before
    // this call and not changed after it, so they still hold once it has jumped.
    if (setjmp(png_jmpbuf(png)) != 0) {
        ADD_FAILURE() << "libpng failed to write the fixture";
    } else {
        png_init_io(png, file);
        // The header goes in before the palette and transparency because libpng checks both
        // against its colour type and bit depth.
        png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colourType,
                     layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!palette.empty())
            png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        // For grey the chunk holds a single sample value instead of a list of alphas, so the list
        // is null with count 0 and the value goes in the last argument.
        if (transparentGrey != nullptr)
            png_set_tRNS(png, info, nullptr, 0, transparentGrey);
        png_write_info(png, info);
        std::vector<png_bytep> pointers;
        // The cast only satisfies libpng's pointer type: each row is copied into the library's own
        // buffer before it is filtered.
        for (const auto& row : rows)
            pointers.push_back(const_cast<png_bytep>(row.data()));
        // Takes full-width rows and makes the Adam7 passes itself, so interlaced fixtures need no
        // reordering. It reads as many pointers as the header has rows, so rows must hold exactly
        // layout.height entries of full packed length.
        png_write_image(png, pointers.data());
        png_write_end(png, info);
    }
    // Reached after success and failure alike. libpng does not close a file given through
    // png_init_io, and the fclose also flushes what stdio still buffers, which the decoder needs
    // to see.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// As WritePng, with a transparency chunk when asked: half-transparent alphas for the first
// two palette entries, or key as the transparent grey or RGB colour.
void WritePngWithTransparency(const std::string& path, const PngLayout& layout,
                              const std::vector<std::vector<uint8_t>>& rows,
                              const std::vector<png_color>& palette, bool transparency,
                              const png_color_16& key) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        ADD_FAILURE() << "libpng failed to write the fixture";
    } else {
        png_init_io(png, file);
        png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colourType,
                     layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!palette.empty())
            png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        // Entry 0 becomes half transparent and entry 1 fully transparent; libpng treats palette
        // entries beyond the list as opaque, so a third one must come out with alpha 255. Two is
        // also the size of the smallest palette the test passes, so the list is never longer than
        // the palette.
        const png_byte alphas[] = {128, 0};
        // A filled palette selects the alpha list. Otherwise the key is used, of which libpng
        // reads gray for grey images and red, green and blue for RGB, so the caller fills in all
        // four.
        if (transparency && !palette.empty())
            png_set_tRNS(png, info, alphas, 2, nullptr);
        else if (transparency)
            png_set_tRNS(png, info, nullptr, 0, &key);
        png_write_info(png, info);
        std::vector<png_bytep> pointers;
        for (const auto& row : rows)
            pointers.push_back(const_cast<png_bytep>(row.data()));
        png_write_image(png, pointers.data());
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The check is non-fatal because a function that returns a value cannot use the ASSERT macros.
// After a failed decode the caller gets the image as the decoder left it, so tests assert channels
// or depth before they read samples.
DecodedImage DecodeOrFail(const std::string& path) {
    DecodedImage image;
    const ImageFileStatus status = DecodeImageFile(path, image);
    EXPECT_TRUE(status.ok()) << status.error;
    return image;
}

// A 2-bit palette image of 4 colours becomes 8-bit RGB.
TEST(DecodeLayout, PalettePngBecomesRgb) {
    TempFolder folder;
    const std::vector<png_color> palette = {{0, 0, 0}, {255, 0, 0}, {0, 200, 0}, {10, 20, 250}};
    // Indices 0 1 2 3 | 3 2 1 0, four 2-bit indices per byte, first in the high bits.
    WritePng(folder.Path("palette.png"), {4, 2, 2, PNG_COLOR_TYPE_PALETTE, false},
             {{0b00011011}, {0b11100100}}, palette);
    const DecodedImage image = DecodeOrFail(folder.Path("palette.png"));
    ASSERT_EQ(image.channels, 3);
    EXPECT_EQ(image.bitsPerChannel, 8);
    EXPECT_TRUE(image.convertedToRgb);
    // Unpacked from the low bits first, the first row would read 3 2 1 0, so a wrong bit order
    // shows in both rows.
    const int indices[2][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}};
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            const png_color& colour = palette[indices[y][x]];
            EXPECT_EQ(DecodedSample(image, x, y, 0), colour.red);
            EXPECT_EQ(DecodedSample(image, x, y, 1), colour.green);
            EXPECT_EQ(DecodedSample(image, x, y, 2), colour.blue);
        }
    }
}

// 1-bit grey widens to 0 and 255; a transparent grey value becomes an alpha channel.
TEST(DecodeLayout, LowDepthGreyWidensAndTransparencyBecomesAlpha) {
    TempFolder folder;
    // Ten pixels of one bit take two bytes, and the last six bits are padding that must not turn
    // into pixels.
    WritePng(folder.Path("bits.png"), {10, 1, 1, PNG_COLOR_TYPE_GRAY, false},
             {{0b10110000, 0b01000000}});  // pixels 1 0 1 1 0 0 0 0 0 1
    const DecodedImage bits = DecodeOrFail(folder.Path("bits.png"));
    ASSERT_EQ(bits.channels, 1);
    ASSERT_EQ(bits.bitsPerChannel, 8);
    const int expected[10] = {255, 0, 255, 255, 0, 0, 0, 0, 0, 255};
    for (uint32_t x = 0; x < 10; ++x)
        EXPECT_EQ(DecodedSample(bits, x, 0, 0), expected[x]) << x;

    png_color_16 transparent{};
    transparent.gray = 77;
    WritePng(folder.Path("trns.png"), {3, 1, 8, PNG_COLOR_TYPE_GRAY, false}, {{10, 77, 200}}, {},
             &transparent);
    const DecodedImage trns = DecodeOrFail(folder.Path("trns.png"));
    ASSERT_EQ(trns.channels, 2);
    // Only a sample equal to the key turns transparent, and it keeps its grey: the middle pixel is
    // 77 with alpha 0, while its neighbours get alpha 255.
    const int greyAlpha[3][2] = {{10, 255}, {77, 0}, {200, 255}};
    for (uint32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(DecodedSample(trns, x, 0, 0), greyAlpha[x][0]);
        EXPECT_EQ(DecodedSample(trns, x, 0, 1), greyAlpha[x][1]);
    }
}

// An interlaced 16-bit RGB image comes back whole and in native byte order.
TEST(DecodeLayout, InterlacedPngIsPutTogether) {
    TempFolder folder;
    // Neither 13 nor 11 is a multiple of Adam7's 8 by 8 cell, so the passes end in partial cells
    // at the right and bottom edges.
    const TestImage source = MakeWaveImage(13, 11, 3, 16);
    std::vector<std::vector<uint8_t>> rows(11);
    for (uint32_t y = 0; y < 11; ++y) {
        for (uint32_t x = 0; x < 13; ++x) {
            for (int c = 0; c < 3; ++c) {
                // PNG stores the high byte first: a sample of 0x1234 goes in as 0x12, 0x34
                // whatever the machine's own order.
                rows[y].push_back(static_cast<uint8_t>(source.Sample(x, y, c) >> 8));
                rows[y].push_back(static_cast<uint8_t>(source.Sample(x, y, c)));
            }
        }
    }
    WritePng(folder.Path("interlaced.png"), {13, 11, 16, PNG_COLOR_TYPE_RGB, true}, rows);
    const DecodedImage image = DecodeOrFail(folder.Path("interlaced.png"));
    ASSERT_EQ(image.bitsPerChannel, 16);
    EXPECT_FALSE(image.convertedToRgb);  // RGB as stored
    EXPECT_EQ(CompareSamples(source, image).largest, 0);
}

// Decodes path the way the library's own transformations widen it, as a reference.
std::vector<uint8_t> DecodeWithLibraryTransforms(const std::string& path, uint32_t& rowBytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> pixels;
    if (setjmp(png_jmpbuf(png)) != 0) {
        ADD_FAILURE() << "libpng failed to read the fixture";
    } else {
        png_init_io(png, file);
        // Reads every chunk ahead of the image data, so the colour type, depth and transparency
        // are known before the transformations are chosen.
        png_read_info(png, info);
        // These conditions all see the stored layout, because asking for a transformation leaves
        // info unchanged until png_read_update_info. The order of the checks therefore does not
        // alter what they find.
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY &&
            png_get_bit_depth(png, info) < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
            png_set_tRNS_to_alpha(png);
        if (png_get_bit_depth(png, info) == 16)
            png_set_swap(png);  // the tests run little-endian
        // Must come before png_read_update_info, which settles the row size; png_read_image then
        // runs every pass into the same full-size rows.
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        // This is the widened row, not the stored one: 13 palette pixels with transparency become
        // RGBA and take 52 bytes.
        rowBytes = static_cast<uint32_t>(png_get_rowbytes(png, info));
        const uint32_t height = png_get_image_height(png, info);
        pixels.resize(size_t{rowBytes} * height);
        std::vector<png_bytep> rows;
        for (uint32_t y = 0; y < height; ++y)
            rows.push_back(pixels.data() + size_t{rowBytes} * y);
        png_read_image(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return pixels;
}

// Every stored layout, with and without transparency and interlacing, widens to the same bytes
// as the library's own transformations give.
TEST(DecodeLayout, PngWideningMatchesTheLibrarysTransforms) {
    TempFolder folder;
    // These fifteen pairs are all the combinations of depth and colour type that PNG allows. With
    // both switches, and without the transparency runs for the four alpha layouts, they make 52
    // fixtures.
    const struct {
        int bits, colourType;
    } layouts[] = {
        {1, PNG_COLOR_TYPE_GRAY},        {2, PNG_COLOR_TYPE_GRAY},
        {4, PNG_COLOR_TYPE_GRAY},        {8, PNG_COLOR_TYPE_GRAY},
        {16, PNG_COLOR_TYPE_GRAY},       {8, PNG_COLOR_TYPE_GRAY_ALPHA},
        {16, PNG_COLOR_TYPE_GRAY_ALPHA}, {8, PNG_COLOR_TYPE_RGB},
        {16, PNG_COLOR_TYPE_RGB},        {8, PNG_COLOR_TYPE_RGB_ALPHA},
        {16, PNG_COLOR_TYPE_RGB_ALPHA},  {1, PNG_COLOR_TYPE_PALETTE},
        {2, PNG_COLOR_TYPE_PALETTE},     {4, PNG_COLOR_TYPE_PALETTE},
        {8, PNG_COLOR_TYPE_PALETTE},
    };
    // The fixed seed gives the same samples in every run, so a failure can be repeated.
    uint32_t state = 99;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, the lowest one simply alternating. The
        // caller takes a remainder by 3 or 4, so they are shifted out first.
        return state >> 8;
    };
    for (const auto& l : layouts) {
        for (bool transparency : {false, true}) {
            for (bool interlaced : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "bits " << l.bits << " type " << l.colourType << " tRNS "
                             << transparency << " interlaced " << interlaced);
                const bool alpha = (l.colourType & PNG_COLOR_MASK_ALPHA) != 0;
                if (transparency && alpha)
                    continue;  // no transparency chunk beside an alpha channel
                constexpr uint32_t kWidth = 13, kHeight = 9;
                const int channels = l.colourType == PNG_COLOR_TYPE_GRAY_ALPHA  ? 2
                                     : l.colourType == PNG_COLOR_TYPE_RGB       ? 3
                                     : l.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                                                : 1;
                // Rounds the packed row up to whole bytes: 13 pixels at 1 bit give (13 + 7) / 8 =
                // 2, at 4 bits (52 + 7) / 8 = 7. The odd width leaves padding bits at the end of
                // every row below 8 bits.
                const size_t rowBytes = (size_t{kWidth} * channels * l.bits + 7) / 8;
                // Few distinct values, so that the transparent colour occurs.
                const uint32_t values = l.colourType == PNG_COLOR_TYPE_PALETTE ? 3 : 4;
                std::vector<std::vector<uint8_t>> rows(kHeight, std::vector<uint8_t>(rowBytes));
                for (auto& row : rows) {
                    for (uint32_t s = 0; s < kWidth * channels; ++s) {
                        const uint32_t v = next() % values;
                        const uint32_t bit = s * l.bits;
                        if (l.bits == 16) {
                            // The two bytes differ for every value but 0, so swapped bytes show. A
                            // value of 1 gives 0x5133, which is the transparent key below.
                            row[2 * s] = static_cast<uint8_t>(v * 0x51);
                            row[2 * s + 1] = static_cast<uint8_t>(v * 0x33);
                        } else if (l.bits == 8) {
                            const bool index = l.colourType == PNG_COLOR_TYPE_PALETTE;
                            // Palette indices are stored as they are, 0 to 2, since a scaled one
                            // would point past the palette; other samples spread over 0, 81, 162
                            // and 243.
                            row[s] = static_cast<uint8_t>(index ? v : v * 0x51);
                        } else {
                            // Packs the first sample into the highest bits: at 2 bits, sample 5
                            // starts at bit 10, so it goes into byte 1 shifted left by 8 - 2 - 2 =
                            // 4. The mask folds values to the depth, so a palette index of 2
                            // becomes 0 at 1 bit. The OR relies on the rows starting out as zeros.
                            row[bit / 8] |= static_cast<uint8_t>((v & ((1u << l.bits) - 1))
                                                                 << (8 - l.bits - bit % 8));
                        }
                    }
                }
                // Three entries (two at 1 bit), the first two with alphas when transparent.
                std::vector<png_color> palette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 7}};
                // libpng refuses a palette longer than the bit depth can index, so this only ever
                // shortens it.
                palette.resize(std::min<size_t>(palette.size(), size_t{1} << l.bits));
                png_color_16 key{};
                // Each key is what a drawn value of 1 is stored as at that depth, so grey pixels
                // often match it. An RGB pixel turns transparent only when all three samples
                // match, about one pixel in 64.
                key.gray = key.red = l.bits == 16 ? 0x5133 : l.bits == 8 ? 0x51 : 1;
                key.green = key.blue = key.red;
                const std::string path = folder.Path("layout.png");
                WritePngWithTransparency(
                    path, {kWidth, kHeight, l.bits, l.colourType, interlaced}, rows,
                    l.colourType == PNG_COLOR_TYPE_PALETTE ? palette : std::vector<png_color>{},
                    transparency, key);
                uint32_t referenceRowBytes = 0;
                const std::vector<uint8_t> reference =
                    DecodeWithLibraryTransforms(path, referenceRowBytes);
                const DecodedImage image = DecodeOrFail(path);
                // Fatal, so the first layout with a wrong row size ends the test, whereas a
                // difference in the pixels alone lets the other layouts run.
                ASSERT_EQ(image.rowBytes, referenceRowBytes);
                // Comparing whole vectors checks the length too, so the decoder's rows must be
                // tightly packed.
                EXPECT_EQ(image.pixels, reference);
            }
        }
    }
}

// The tags of one TIFF fixture. samples and bits have to agree with the source image, because
// WriteTiff takes its row size from the source and not from here. A mode of plain "w" writes the
// machine's own byte order.
struct TiffLayout {
    const char* mode;  // "wb" big-endian, "wl" little-endian
    int samples, bits;
    uint16_t photometric, planar, compression, sampleFormat;
    bool tiled;
};

// Writes source (interleaved, native order) as a TIFF of the given layout.
void WriteTiff(const std::string& path, const TiffLayout& layout, const TestImage& source) {
    TIFF* tiff = TIFFOpen(path.c_str(), layout.mode);
    ASSERT_NE(tiff, nullptr);
    const ImageLayout& l = source.layout;
    // The tags are set before any pixels are written, because libtiff works out strip, tile and
    // row sizes from them.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
    // Bytes of real samples in a row, leaving out any padding the source keeps in rowBytes: 21 RGB
    // pixels of 16 bits make 126.
    const size_t packed = size_t{l.width} * l.channels * (l.bitsPerChannel / 8);
    if (layout.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        // TIFFTileSize depends on the tags above: a 16 x 16 tile of 8-bit RGB holds 768 bytes. The
        // tiles are left zero and the source is not used, so this branch suits only fixtures that
        // are expected to be refused.
        std::vector<uint8_t> tile(TIFFTileSize(tiff));
        for (uint32_t t = 0; t < TIFFNumberOfTiles(tiff); ++t)
            TIFFWriteEncodedTile(tiff, t, tile.data(), static_cast<tmsize_t>(tile.size()));
    } else {
        // Splits the image into several strips: nine rows become strips of 4, 4 and 1.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
        std::vector<uint8_t> row(packed);
        for (uint32_t y = 0; y < l.height; ++y) {
            // The copy is needed because libtiff swaps bytes within the caller's buffer when the
            // file's order differs from the machine's, and the source is compared with the decode
            // afterwards.
            std::copy_n(source.bytes.data() + l.rowBytes * y, packed, row.data());
            TIFFWriteScanline(tiff, row.data(), y, 0);
        }
    }
    // Writes the directory as well; before this the file has no tags to decode by.
    TIFFClose(tiff);
}

// The same 16-bit image is written in both byte orders and uncompressed, with LZW and with
// PackBits. All of these are lossless, so each decode must equal the source exactly.
TEST(DecodeLayout, TiffByteOrderAndCompressionAreTheLibrarys) {
    TempFolder folder;
    const TestImage source = MakeWaveImage(21, 9, 3, 16);
    const TiffLayout layouts[] = {
        {"wb", 3, 16, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_NONE, SAMPLEFORMAT_UINT,
         false},
        {"wl", 3, 16, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_LZW, SAMPLEFORMAT_UINT,
         false},
        {"wb", 3, 16, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_PACKBITS, SAMPLEFORMAT_UINT,
         false},
    };
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.mode << " compression " << layout.compression);
        WriteTiff(folder.Path("a.tif"), layout, source);
        const DecodedImage image = DecodeOrFail(folder.Path("a.tif"));
        ASSERT_EQ(image.bitsPerChannel, 16);
        EXPECT_EQ(CompareSamples(source, image).largest, 0);
    }
}

// Each case departs from a plain RGB file in one property: tiles, separate planes, signed samples,
// or an ink photometric with three samples instead of four. The decoder has to name the lack of
// support rather than return wrong pixels.
TEST(DecodeLayout, UnsupportedTiffLayoutsAreRefused) {
    TempFolder folder;
    const TestImage source = MakeWaveImage(20, 20, 3, 8);
    const TiffLayout layouts[] = {
        {"w", 3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_NONE, SAMPLEFORMAT_UINT,
         true},
        {"w", 3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, SAMPLEFORMAT_UINT,
         false},
        {"w", 3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_NONE, SAMPLEFORMAT_INT,
         false},
        {"w", 3, 8, PHOTOMETRIC_SEPARATED, PLANARCONFIG_CONTIG, COMPRESSION_NONE, SAMPLEFORMAT_UINT,
         false},
    };
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(testing::Message()
                     << "tiled " << layout.tiled << " planar " << layout.planar << " format "
                     << layout.sampleFormat << " photometric " << layout.photometric);
        WriteTiff(folder.Path("a.tif"), layout, source);
        DecodedImage image;
        const ImageFileStatus status = DecodeImageFile(folder.Path("a.tif"), image);
        // Matching the word keeps a failure of another kind, such as a file that cannot be opened,
        // from passing; it is found in "not supported" and in "unsupported".
        EXPECT_NE(status.error.find("supported"), std::string::npos) << status.error;
    }
}

// Uncompressed strips are read many at a time where they follow one another in the file: strips
// stored out of order, one holding more bytes than its rows, and an image larger than what is
// read at once (16 MB) must still give every row where it belongs.
TEST(DecodeLayout, UncompressedStripsAreReadTogetherOnlyWhereTheyFollow) {
    TempFolder folder;
    const TestImage source = MakeWaveImage(5, 4, 3, 8);
    TIFF* tiff = TIFFOpen(folder.Path("strips.tif").c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 5);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One row per strip, so the strip number below is also the row number.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    std::vector<uint8_t> row(15 + 4, 0);  // a row, and 4 bytes the last strip holds beyond it
    // Raw strips land in the file in the order they are written. Strip 1 therefore comes before
    // strip 0, strip 2 does not directly follow strip 1, and only 2 and 3 are neighbours in both
    // senses.
    for (const uint32_t strip : {1u, 0u, 2u, 3u}) {
        for (uint32_t x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = static_cast<uint8_t>(source.Sample(x, strip, c));
        // Stores the bytes as given and records their count. The last strip claims 19 bytes for a
        // 15-byte row, and its four extra zeros must not reach the image.
        ASSERT_EQ(TIFFWriteRawStrip(tiff, strip, row.data(), strip == 3 ? 19 : 15),
                  strip == 3 ? 19 : 15);
    }
    TIFFClose(tiff);
    DecodedImage image = DecodeOrFail(folder.Path("strips.tif"));
    EXPECT_EQ(CompareSamples(source, image).largest, 0);

    // 3001 x 1400 x 4 is 16,805,600 bytes, just past the limit, so more than one read is needed. A
    // row takes 12,004 bytes, which does not divide the limit evenly, so a read cut at the limit
    // would split a row.
    const TestImage large = MakeWaveImage(3001, 1400, 2, 16);  // 16.8 MB
    EncodeOrFail(folder.Path("large.tif"), large);
    image = DecodeOrFail(folder.Path("large.tif"));
    EXPECT_EQ(CompareSamples(large, image).largest, 0);
}

// A file of several pages decodes its first and says how many it holds.
TEST(DecodeLayout, TiffPagesAreCounted) {
    TempFolder folder;
    const TestImage source = MakeWaveImage(8, 6, 1, 8);
    TIFF* tiff = TIFFOpen(folder.Path("pages.tif").c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    for (int page = 0; page < 3; ++page) {
        // Set on every pass because each page has a directory of its own and no tag carries over
        // from the one before.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 6);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 6);
        // The pages are filled with 0, 50 and 100, so any sample tells which page was decoded.
        std::vector<uint8_t> row(8, static_cast<uint8_t>(page * 50));
        for (uint32_t y = 0; y < 6; ++y)
            TIFFWriteScanline(tiff, row.data(), y, 0);
        // Finishes this page and begins an empty directory. Nothing is set after the last one, so
        // closing the file adds no fourth page.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    const DecodedImage image = DecodeOrFail(folder.Path("pages.tif"));
    EXPECT_EQ(image.pages, 3u);
    EXPECT_EQ(image.format, ImageFileFormat::Tiff);
    EXPECT_EQ(DecodedSample(image, 3, 3, 0), 0);  // the first page
}

// A CMYK JPEG (the library writes it with Adobe's marker, so its samples are read as stored
// inverted) decodes to RGB; without a profile in the file it reports none.
TEST(DecodeLayout, CmykJpegBecomesRgb) {
    TempFolder folder;
    // Four flat 8 x 8 blocks side by side: no ink, full cyan, full black, half black.
    const uint8_t inks[4][4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 128}};
    const uint8_t expected[4][3] = {{255, 255, 255}, {0, 255, 255}, {0, 0, 0}, {127, 127, 127}};
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Has to be in place before jpeg_create_compress, which already reports errors through it. The
    // standard handler ends the process on a fatal error, so there is no failure path to write
    // here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    FILE* file = std::fopen(folder.Path("cmyk.jpg").c_str(), "wb");
    jpeg_stdio_dest(&info, file);
    // 32 x 8 is exactly four of JPEG's 8 x 8 blocks, so each ink fills one block and only its
    // average has to survive compression.
    info.image_width = 32;
    info.image_height = 8;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // Must follow the input colour space, from which it picks the stored one. For CMYK it turns
    // the Adobe marker on and keeps all four components at full resolution, so neighbouring inks
    // do not mix.
    jpeg_set_defaults(&info);
    // Comes after the defaults, which would otherwise set a lower quality.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(32 * 4);
    // x / 8 selects the block's ink: full cyan, 255 0 0 0, is stored as 0 255 255 255.
    for (int x = 0; x < 32; ++x)
        for (int c = 0; c < 4; ++c)
            row[4 * x + c] = static_cast<uint8_t>(255 - inks[x / 8][c]);  // stored inverted
    for (int y = 0; y < 8; ++y) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);

    const DecodedImage image = DecodeOrFail(folder.Path("cmyk.jpg"));
    ASSERT_EQ(image.channels, 3);
    EXPECT_TRUE(image.convertedToRgb);
    EXPECT_TRUE(image.iccProfile.empty());
    for (int block = 0; block < 4; ++block) {
        // Samples near the middle of each block. The tolerance of 3 allows for rounding in the
        // JPEG transform and colour conversion, so half black may come out as 124 to 130.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(DecodedSample(image, 8 * block + 4, 4, c), expected[block][c], 3)
                << block << " " << c;
    }
}

// An 8-bit CMYK TIFF (0 no ink) decodes to RGB by the plain formula when it has no profile:
// the values are exact, computed as (255 - ink)(255 - black) / 255, rounded.
TEST(DecodeLayout, CmykTiffBecomesRgb) {
    TempFolder folder;
    const uint8_t inks[4][4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 255}, {128, 0, 0, 128}};
    // For the last ink, red is 127 x 127 / 255 = 63.25, rounded to 63, while green and blue are
    // 255 x 127 / 255 = 127.
    const uint8_t expected[4][3] = {{255, 255, 255}, {0, 255, 255}, {0, 0, 0}, {63, 127, 127}};
    TIFF* tiff = TIFFOpen(folder.Path("cmyk.tif").c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<uint8_t> row(16);
    for (int x = 0; x < 4; ++x)
        std::copy_n(inks[x], 4, row.begin() + 4 * x);
    for (uint32_t y = 0; y < 2; ++y)
        TIFFWriteScanline(tiff, row.data(), y, 0);
    TIFFClose(tiff);
    const DecodedImage image = DecodeOrFail(folder.Path("cmyk.tif"));
    ASSERT_EQ(image.channels, 3);
    EXPECT_TRUE(image.convertedToRgb);
    EXPECT_TRUE(image.iccProfile.empty());
    // Both rows hold the same pixels; reading the second one shows that decoding went past the
    // first.
    for (uint32_t x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(DecodedSample(image, x, 1, c), expected[x][c]) << x << " " << c;
}

// A 16-bit CMYK TIFF decodes to 16-bit RGB the same way: (65535 - ink)(65535 - black) / 65535,
// rounded; 16-bit samples stay R, G, B when 8-bit ones are asked for in B, G, R order.
TEST(DecodeLayout, SixteenBitCmykTiffBecomesRgb) {
    TempFolder folder;
    const uint16_t inks[4][4] = {
        {0, 0, 0, 0}, {65535, 0, 0, 0}, {0, 0, 0, 65535}, {32768, 0, 0, 32768}};
    // 32767 x 32767 / 65535 = 16383.5 - 0.25; 65535 x 32767 / 65535 = 32767.
    const uint16_t expected[4][3] = {
        {65535, 65535, 65535}, {0, 65535, 65535}, {0, 0, 0}, {16383, 32767, 32767}};
    TIFF* tiff = TIFFOpen(folder.Path("cmyk16.tif").c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    // Holds 16-bit values in the machine's order, which mode "w" also uses, so libtiff writes them
    // without swapping.
    std::vector<uint16_t> row(16);
    for (int x = 0; x < 4; ++x)
        std::copy_n(inks[x], 4, row.begin() + 4 * x);
    for (uint32_t y = 0; y < 2; ++y)
        TIFFWriteScanline(tiff, row.data(), y, 0);
    TIFFClose(tiff);
    DecodeOptions options;
    // Asks for the order that must not apply to 16-bit output. A swap would show in the last
    // pixel, where 16383 would move from red to blue.
    options.bgr8 = true;
    DecodedImage image;
    const ImageFileStatus status = DecodeImageFile(folder.Path("cmyk16.tif"), image, options);
    ASSERT_TRUE(status.ok()) << status.error;
    ASSERT_EQ(image.channels, 3);
    ASSERT_EQ(image.bitsPerChannel, 16);
    EXPECT_TRUE(image.convertedToRgb);
    EXPECT_TRUE(image.iccProfile.empty());
    for (uint32_t x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(DecodedSample(image, x, 1, c), expected[x][c]) << x << " " << c;
}

}  // namespace
}  // namespace qv::platform::test
