// Files that are truncated, corrupt, not images at all or that declare absurd sizes: every
// one fails with a message (or, for damage no format can detect, decodes), and none crashes
// or allocates for pixels it does not hold. These run under AddressSanitizer in CI.

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

class DamagedFile : public ::testing::Test {
protected:
    // The bytes of a small valid file of the given name and options.
    std::vector<uint8_t> ValidFile(const std::string& name, int channels, int bits,
                                   const EncodeOptions& options = {}) {
        EncodeOrFail(folder_.Path(name), MakeWaveImage(40, 30, channels, bits), options);
        return ReadBytes(folder_.Path(name));
    }

    // Decodes bytes and expects a failure with a message and an empty image.
    void ExpectFailure(const std::vector<uint8_t>& bytes, const std::string& errorPart = "") {
        WriteBytes(folder_.Path("damaged"), bytes);
        DecodedImage image;
        image.width = 7;  // must be reset by the failed decode
        const ImageFileStatus status = DecodeImageFile(folder_.Path("damaged"), image);
        EXPECT_FALSE(status.ok());
        EXPECT_FALSE(status.error.empty());
        EXPECT_NE(status.error.find(errorPart), std::string::npos) << status.error;
        EXPECT_EQ(image.width, 0u);
        EXPECT_TRUE(image.pixels.empty());
    }

    // Decodes bytes, which may succeed or fail; a success must be a consistent image.
    void DecodeWithoutCrash(const std::vector<uint8_t>& bytes) {
        WriteBytes(folder_.Path("damaged"), bytes);
        DecodedImage image;
        const ImageFileStatus status = DecodeImageFile(folder_.Path("damaged"), image);
        if (status.ok())
            EXPECT_EQ(image.pixels.size(), image.rowBytes * image.height);
        else
            EXPECT_TRUE(image.pixels.empty());
    }

    TempFolder folder_;
};

std::vector<uint8_t> Truncated(const std::vector<uint8_t>& bytes, size_t size) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
}

void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * (count - 1 - i)));
}

// Sets the size (and optionally the interlace flag) in a PNG file's header chunk, which
// follows the 8-byte signature, and recomputes the chunk's checksum.
std::vector<uint8_t> WithPngHeader(std::vector<uint8_t> png, uint32_t width, uint32_t height,
                                   bool interlaced) {
    PutBigEndian(png, 16, width, 4);
    PutBigEndian(png, 20, height, 4);
    png[28] = interlaced ? 1 : 0;
    PutBigEndian(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)), 4);
    return png;
}

// Sets the size in a JPEG file's baseline frame header (marker FF C0: length, precision,
// height, width).
std::vector<uint8_t> WithJpegSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            PutBigEndian(jpeg, i + 5, height, 2);
            PutBigEndian(jpeg, i + 7, width, 2);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no baseline frame header";
    return jpeg;
}

// A little-endian, single-strip 8-bit grey TIFF of width x height whose pixel data holds only
// dataBytes bytes (compression 1 none, 8 deflate). Its directory comes first, so truncation
// hits the pixels.
std::vector<uint8_t> MinimalGreyTiff(uint32_t width, uint32_t height, size_t dataBytes,
                                     uint16_t compression = 1) {
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    constexpr uint16_t kShort = 3, kLong = 4;
    constexpr uint32_t kEntries = 9;
    constexpr uint32_t kDataOffset = 8 + 2 + kEntries * 12 + 4;
    const Entry entries[kEntries] = {
        {256, kLong, width}, {257, kLong, height}, {258, kShort, 8},
        {259, kShort, 1},    {262, kShort, 1},     {273, kLong, kDataOffset},
        {277, kShort, 1},    {278, kLong, height}, {279, kLong, width * height},
    };
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, kEntries, 0};
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            tiff.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    for (const Entry& entry : entries) {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(1, 4);  // count
        put(entry.value, 4);
    }
    put(0, 4);  // no next directory
    for (size_t i = 0; i < dataBytes; ++i)
        tiff.push_back(static_cast<uint8_t>(i * 7));
    return tiff;
}

TEST_F(DamagedFile, TruncatedFilesFail) {
    EncodeOptions deflate;
    deflate.tiffCompression = TiffCompression::Deflate;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } files[] = {
        {"jpeg", ValidFile("a.jpg", 3, 8)},
        {"png", ValidFile("a.png", 4, 16)},
        {"tiff", ValidFile("a.tif", 3, 8)},
        {"tiff deflate", ValidFile("b.tif", 1, 16, deflate)},
    };
    // The cuts stop 5 bytes short of the end: the last 4 bytes of a TIFF file written here
    // only say that no further image follows, and the image is whole without them.
    for (const auto& file : files) {
        const size_t n = file.bytes.size();
        for (size_t size : {size_t{0}, size_t{1}, size_t{3}, size_t{8}, size_t{20}, size_t{60},
                            n / 4, n / 2, n - 20, n - 5}) {
            SCOPED_TRACE(testing::Message() << file.name << " cut to " << size << " of " << n);
            ExpectFailure(Truncated(file.bytes, size));
        }
    }
}

TEST_F(DamagedFile, TiffWhosePixelDataIsCutShortFails) {
    // Sanity check of the handmade file: complete, it decodes.
    WriteBytes(folder_.Path("whole.tif"), MinimalGreyTiff(16, 8, 16 * 8));
    DecodedImage image;
    const ImageFileStatus status = DecodeImageFile(folder_.Path("whole.tif"), image);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_EQ(DecodedSample(image, 3, 1, 0), (19 * 7) & 0xFF);  // byte 16 + 3 holds i x 7

    for (size_t present : {0, 1, 16 * 4, 16 * 8 - 1}) {
        SCOPED_TRACE(present);
        ExpectFailure(MinimalGreyTiff(16, 8, present));
    }
}

TEST_F(DamagedFile, SignatureFollowedByGarbageFails) {
    const std::vector<std::vector<uint8_t>> signatures = {
        {0xFF, 0xD8, 0xFF, 0xE0},
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
        {'I', 'I', 42, 0},
        {'M', 'M', 0, 42},
    };
    for (const auto& signature : signatures) {
        SCOPED_TRACE(signature.size());
        std::vector<uint8_t> bytes = signature;
        uint32_t state = 12345;
        for (int i = 0; i < 4000; ++i) {
            state = state * 214013u + 2531011u;
            bytes.push_back(static_cast<uint8_t>(state >> 16));
        }
        ExpectFailure(bytes);
    }
}

TEST_F(DamagedFile, FilesThatAreNoImagesFail) {
    ExpectFailure({}, "not a JPEG, PNG or TIFF image");
    ExpectFailure({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "not a JPEG, PNG or TIFF image");

    DecodedImage image;
    EXPECT_NE(DecodeImageFile(folder_.Path("missing.png"), image).error.find("cannot open"),
              std::string::npos);
    EXPECT_FALSE(DecodeImageFile(folder_.Path(""), image).ok());  // the folder itself
}

// A header may claim any size. Beyond the pixel limit the decode fails at once; below it, a
// file holding far fewer pixels than it claims fails when its data runs out, having
// allocated no more than the rows it decoded (the failure comes quickly, with no
// gigabyte-sized buffer filled).
TEST_F(DamagedFile, DeclaredSizesBeyondTheDataFail) {
    const std::vector<uint8_t> png = ValidFile("a.png", 4, 16);
    ExpectFailure(WithPngHeader(png, 100000, 100000, false), "limit");
    ExpectFailure(WithPngHeader(png, 16000, 16000, false));
    // An interlaced image needs all its rows at once, so its claim is weighed against the
    // file's size first.
    ExpectFailure(WithPngHeader(png, 16000, 16000, true), "too short");

    const std::vector<uint8_t> jpeg = ValidFile("a.jpg", 3, 8);
    ExpectFailure(WithJpegSize(jpeg, 65000, 65000), "limit");
    // The entropy-coded data meets the end marker long before the image is complete.
    ExpectFailure(WithJpegSize(jpeg, 16000, 16000));

    ExpectFailure(MinimalGreyTiff(100000, 100000, 100), "limit");
    ExpectFailure(MinimalGreyTiff(16000, 16000, 100));
    ExpectFailure(MinimalGreyTiff(16000, 16000, 100, 8));  // one compressed strip of 16000 rows
    ExpectFailure(MinimalGreyTiff(0, 8, 100));
}

// A byte changed anywhere in a file either gives an error or an image of consistent size.
TEST_F(DamagedFile, ChangedBytesNeverCrash) {
    EncodeOptions deflate;
    deflate.tiffCompression = TiffCompression::Deflate;
    const std::vector<uint8_t> files[] = {
        ValidFile("a.jpg", 3, 8),
        ValidFile("a.png", 2, 8),
        ValidFile("a.tif", 4, 16),
        ValidFile("b.tif", 3, 8, deflate),
    };
    for (const auto& file : files) {
        for (size_t at = 0; at < file.size(); at += 1 + file.size() / 150) {
            SCOPED_TRACE(at);
            for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t(file[at] ^ 0x55)}) {
                std::vector<uint8_t> changed = file;
                changed[at] = value;
                DecodeWithoutCrash(changed);
            }
        }
    }
}

// A big-endian 16-bit RGB TIFF in deflate strips of 4 rows whose rows are stored as
// differences (predictor 2), written by the library: its strips inflate to other bytes than
// the decoded rows.
std::vector<uint8_t> PredictedDeflateTiff(const std::string& path) {
    const TestImage source = MakeWaveImage(21, 9, 3, 16);
    TIFF* tiff = TIFFOpen(path.c_str(), "wb");
    EXPECT_NE(tiff, nullptr);
    if (tiff == nullptr)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, source.layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, source.layout.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
    std::vector<uint8_t> row(size_t{source.layout.width} * 6);
    for (uint32_t y = 0; y < source.layout.height; ++y) {
        std::copy_n(source.bytes.data() + source.layout.rowBytes * y, row.size(), row.data());
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
    return ReadBytes(path);
}

// Where the strips of the TIFF file at path lie: [offset, offset + bytes) each.
std::vector<std::pair<uint64_t, uint64_t>> StripRanges(const std::string& path) {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr)
        return ranges;
    for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip)
        ranges.emplace_back(TIFFGetStrileOffset(tiff, strip), TIFFGetStrileByteCount(tiff, strip));
    TIFFClose(tiff);
    return ranges;
}

// One flipped bit in a deflate strip decoded "ok" with wrong pixels in about one flip of six:
// the strip's stream was inflated only as far as its rows needed, so its checksum went unread.
// Every flip there now fails, is reported as damage or leaves the pixels as they were: in
// strips that inflate to the rows themselves, and in strips whose rows are rebuilt from
// differences and swapped into the machine's byte order after inflating.
TEST_F(DamagedFile, FlippedBitInADeflateStripIsNeverHidden) {
    EncodeOptions deflate;
    deflate.tiffCompression = TiffCompression::Deflate;
    ValidFile("plain.tif", 3, 8, deflate);
    PredictedDeflateTiff(folder_.Path("predicted.tif"));
    for (const char* name : {"plain.tif", "predicted.tif"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = ReadBytes(folder_.Path(name));
        DecodedImage whole;
        const ImageFileStatus status = DecodeImageFile(folder_.Path(name), whole);
        ASSERT_TRUE(status.ok()) << status.error;
        EXPECT_FALSE(status.damaged()) << status.damage;
        const auto strips = StripRanges(folder_.Path(name));
        ASSERT_FALSE(strips.empty());
        int reported = 0;
        for (const auto& [offset, bytes] : strips) {
            for (uint64_t at = offset; at < offset + bytes; ++at) {
                const int bit = static_cast<int>(at % 8);
                std::vector<uint8_t> flipped = file;
                flipped[at] ^= static_cast<uint8_t>(1u << bit);
                WriteBytes(folder_.Path("flipped.tif"), flipped);
                DecodedImage image;
                const ImageFileStatus read = DecodeImageFile(folder_.Path("flipped.tif"), image);
                if (!read.ok() || read.damaged())
                    ++reported;
                else
                    EXPECT_EQ(image.pixels, whole.pixels) << "bit " << bit << " of byte " << at;
            }
        }
        EXPECT_GT(reported, 0);
    }
}

TEST_F(DamagedFile, PngWithAChangedByteInItsPixelDataFailsItsChecksum) {
    std::vector<uint8_t> png = ValidFile("a.png", 3, 8);
    png[png.size() / 2] ^= 0x01;
    ExpectFailure(png, "PNG: ");
}

}  // namespace
}  // namespace qv::platform::test
