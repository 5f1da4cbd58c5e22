// Files that are truncated, corrupt, not images at all or that declare absurd sizes: every
// one fails with a message (or, for damage no format can detect, decodes), and none crashes
// or allocates for pixels it does not hold. These run under AddressSanitizer in CI.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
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

TEST_F(DamagedFile, PngWithAChangedByteInItsPixelDataFailsItsChecksum) {
    std::vector<uint8_t> png = ValidFile("a.png", 3, 8);
    png[png.size() / 2] ^= 0x01;
    ExpectFailure(png, "PNG: ");
}

}  // namespace
}  // namespace qv::platform::test
