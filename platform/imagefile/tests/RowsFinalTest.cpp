// Decoders that tell the rows as they are final (DecodeOptions::rowsFinal): the counts grow to
// the height, a row told holds its final pixels then (the decoder writes it no more), the
// pixels are those of a plain decode, and a file cut short fails after telling the rows it
// held.

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/imagefile/ColourProfile.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/ImageFileSupport.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

// 70 x 53: odd sides, and a height that is no multiple of a JPEG row of blocks or a strip.
constexpr uint32_t kWidth = 70;
constexpr uint32_t kHeight = 53;

enum class Writer { Encoder, ProgressiveJpeg, InterlacedPng, BigEndianTiff };

// A progressive JPEG of 8-bit RGB rows, written by the library itself (the encoder never
// writes one).
void WriteProgressiveJpeg(const std::string& path, const TestImage& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = image.layout.width;
    info.image_height = image.layout.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    for (uint32_t y = 0; y < image.layout.height; ++y) {
        JSAMPROW row = const_cast<uint8_t*>(image.bytes.data() + image.layout.rowBytes * y);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// An interlaced 8-bit RGB PNG.
void WriteInterlacedPng(const std::string& path, const TestImage& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, image.layout.width, image.layout.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < image.layout.height; ++y)
        rows.push_back(const_cast<uint8_t*>(image.bytes.data() + image.layout.rowBytes * y));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Writes packed rows of interleaved samples as a TIFF in strips of rowsPerStrip rows; mode "wb"
// is big-endian.
void WriteTiffRows(const std::string& path, const char* mode, uint32_t width, uint32_t height,
                   int bits, int samples, uint16_t photometric, uint32_t rowsPerStrip,
                   const uint8_t* rows, size_t rowBytes) {
    TIFF* tiff = TIFFOpen(path.c_str(), mode);
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    std::vector<uint8_t> row(size_t{width} * samples * (bits / 8));
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), rows + rowBytes * y, row.size());
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
}

// A big-endian TIFF of 16-bit RGB in strips of 5 rows: each strip is decoded and swapped by the
// library, then the strips follow one another.
void WriteBigEndianTiff(const std::string& path, const TestImage& image) {
    WriteTiffRows(path, "wb", image.layout.width, image.layout.height, 16, 3, PHOTOMETRIC_RGB, 5,
                  image.bytes.data(), image.layout.rowBytes);
}

void Write(Writer writer, const std::string& path, const TestImage& image,
           const EncodeOptions& options) {
    switch (writer) {
        case Writer::Encoder:
            return EncodeOrFail(path, image, options);
        case Writer::ProgressiveJpeg:
            return WriteProgressiveJpeg(path, image);
        case Writer::InterlacedPng:
            return WriteInterlacedPng(path, image);
        case Writer::BigEndianTiff:
            return WriteBigEndianTiff(path, image);
    }
}

// What a decode told: the counts in order and, for each row, its bytes as they were when it
// was told.
struct ToldRows {
    std::vector<uint32_t> counts;
    std::vector<uint8_t> rows;  // packed, as told
    std::vector<uint8_t> memory;
    size_t rowBytes = 0;
    size_t packedBytes = 0;

    DecodeOptions Options() {
        DecodeOptions options;
        options.bgr8 = true;  // the 8-bit colour rows are swapped after the decoder wrote them
        options.rows = [this](const DecodedImage& image, size_t& pitch) {
            packedBytes = image.rowBytes;
            rowBytes = pitch = image.rowBytes + 8;  // padded, as engine images are
            memory.assign(rowBytes * image.height, 0xEE);
            return memory.data();
        };
        options.rowsFinal = [this](uint32_t count) {
            const uint32_t before = counts.empty() ? 0 : counts.back();
            counts.push_back(count);
            for (uint32_t y = before; y < count; ++y)
                rows.insert(rows.end(), memory.begin() + rowBytes * y,
                            memory.begin() + rowBytes * y + packedBytes);
        };
        return options;
    }
};

struct RowsCase {
    const char* name;
    Writer writer;
    int channels, bits;
    TiffCompression compression;
    bool oneCall;  // every row comes together only at the end
};
const RowsCase kRowsCases[] = {
    {"baseline.jpg", Writer::Encoder, 3, 8, TiffCompression::None, false},
    {"grey.jpg", Writer::Encoder, 1, 8, TiffCompression::None, false},
    {"progressive.jpg", Writer::ProgressiveJpeg, 3, 8, TiffCompression::None, false},
    {"strips8.tif", Writer::Encoder, 3, 8, TiffCompression::None, false},
    {"strips16.tif", Writer::Encoder, 3, 16, TiffCompression::Deflate, false},
    {"alpha.tif", Writer::Encoder, 4, 8, TiffCompression::Lzw, false},
    {"big-endian.tif", Writer::BigEndianTiff, 3, 16, TiffCompression::None, false},
    {"rgb8.png", Writer::Encoder, 3, 8, TiffCompression::None, false},
    {"rgb16.png", Writer::Encoder, 3, 16, TiffCompression::None, false},
    {"interlaced.png", Writer::InterlacedPng, 3, 8, TiffCompression::None, true},
};

TEST(RowsFinal, RowsAreToldInOrderWithThePlainDecodesPixels) {
    TempFolder folder;
    for (const RowsCase& c : kRowsCases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(c.name);
        EncodeOptions encode;
        encode.tiffCompression = c.compression;
        Write(c.writer, path, MakeWaveImage(kWidth, kHeight, c.channels, c.bits), encode);
        DecodeOptions plainOptions;
        plainOptions.bgr8 = true;
        DecodedImage plain;
        ASSERT_TRUE(DecodeImageFile(path, plain, plainOptions).ok());

        ToldRows told;
        DecodedImage given;
        const ImageFileStatus status = DecodeImageFile(path, given, told.Options());
        ASSERT_TRUE(status.ok()) << status.error;
        ASSERT_FALSE(told.counts.empty());
        EXPECT_EQ(told.counts.back(), kHeight);
        for (size_t i = 1; i < told.counts.size(); ++i)
            EXPECT_GT(told.counts[i], told.counts[i - 1]) << i;
        if (c.oneCall)
            EXPECT_EQ(told.counts.size(), 1u);
        else
            EXPECT_GT(told.counts.size(), 1u);  // in bands as they come
        EXPECT_EQ(told.rows, plain.pixels);
    }
}

// A reader that starts on the rows as they arrive takes what describes them from the image it
// is shown when asked for the memory: all of it is there then, as the finished decode has it.
TEST(RowsFinal, TheImageAskedForRowsIsDescribedAsTheDecodeEnds) {
    TempFolder folder;
    EncodeOptions described;
    described.iccProfile = SrgbProfile();
    described.dpiX = 300;
    described.dpiY = 240;
    for (const char* name : {"a.jpg", "a.png", "a.tif"})
        EncodeOrFail(folder.Path(name), MakeWaveImage(kWidth, kHeight, 3, 8), described);
    const std::vector<uint8_t> inks(32 * 4, 40);
    WriteTiffRows(folder.Path("cmyk.tif"), "w", 8, 4, 8, 4, PHOTOMETRIC_SEPARATED, 2, inks.data(),
                  32);

    for (const char* name : {"a.jpg", "a.png", "a.tif", "cmyk.tif"}) {
        SCOPED_TRACE(name);
        DecodedImage shown;
        std::vector<uint8_t> memory;
        DecodeOptions options;
        options.rows = [&](const DecodedImage& image, size_t& rowBytes) {
            shown = image;
            rowBytes = image.rowBytes;
            memory.resize(rowBytes * image.height);
            return memory.data();
        };
        DecodedImage decoded;
        ASSERT_TRUE(DecodeImageFile(folder.Path(name), decoded, options).ok());
        ASSERT_EQ(decoded.givenRows, memory.data());
        EXPECT_EQ(shown.format, decoded.format);
        EXPECT_EQ(shown.convertedToRgb, decoded.convertedToRgb);
        EXPECT_EQ(shown.width, decoded.width);
        EXPECT_EQ(shown.height, decoded.height);
        EXPECT_EQ(shown.channels, decoded.channels);
        EXPECT_EQ(shown.bitsPerChannel, decoded.bitsPerChannel);
        EXPECT_EQ(shown.dpiX, decoded.dpiX);
        EXPECT_EQ(shown.dpiY, decoded.dpiY);
        EXPECT_EQ(shown.iccProfile, decoded.iccProfile);
        EXPECT_TRUE(shown.identity == decoded.identity);
    }
}

// Rows that grow in the image's own buffer may move as it grows: they are never told.
TEST(RowsFinal, RowsGrownByTheDecoderAreNotTold) {
    TempFolder folder;
    EncodeOrFail(folder.Path("a.jpg"), MakeWaveImage(kWidth, kHeight, 3, 8));
    DecodeOptions options;
    bool told = false;
    options.rowsFinal = [&](uint32_t) { told = true; };
    DecodedImage image;
    ASSERT_TRUE(DecodeImageFile(folder.Path("a.jpg"), image, options).ok());
    EXPECT_FALSE(told);
}

// A file cut in half fails, having told some of its rows but never all. (Noise, so that the
// PNG's data spans several chunks: a chunk's rows come out only once it is whole.)
TEST(RowsFinal, AFileCutShortFailsAfterTellingTheRowsItHeld) {
    TempFolder folder;
    constexpr uint32_t kTall = 4 * kHeight;
    TestImage noise = MakeWaveImage(kWidth, kTall, 3, 8);
    uint32_t state = 12345;
    for (uint8_t& byte : noise.bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    for (const char* name : {"cut.jpg", "cut.png"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.Path(name);
        EncodeOrFail(path, noise);
        std::vector<uint8_t> bytes = ReadBytes(path);
        bytes.resize(bytes.size() / 2);
        WriteBytes(path, bytes);
        ToldRows told;
        DecodedImage image;
        EXPECT_FALSE(DecodeImageFile(path, image, told.Options()).ok());
        ASSERT_FALSE(told.counts.empty());
        EXPECT_LT(told.counts.back(), kTall);
    }
}

}  // namespace
}  // namespace qv::platform::test
