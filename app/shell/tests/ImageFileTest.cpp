// Opening image files as engine images and saving them back over their files: orientation,
// formats, thumbnails, metadata and colour profile kept, files that must not be written over.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/ImageFileDecoding.h"
#include "app/shell/ImageFileEncoding.h"
#include "app/shell/ImageOrientation.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ColourProfile.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/ImageMetadata.h"

namespace {

namespace fs = std::filesystem;
using qv::platform::DecodedImage;
using qv::platform::EncodeOptions;
using qv::platform::ImageMetadata;
using qv::platform::ImageRows;
using qv::platform::MetadataFamily;
using qv::platform::MetadataItem;

const ProductInfo kKelvadi{u"Kelvadi", u"KD",  u"3.0", u"2.1", 3155, "D",
                           131,        "KDLR", "LR",   320,    ""};

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "shell-image-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    std::u16string Wide(const std::string& name) const { return AnsiToWide(Path(name)); }

private:
    fs::path path_;
};

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture whose every pixel differs: R from x, G from y, B from both.
struct Picture {
    ImageRows rows;
    std::vector<uint8_t> bytes;
};

Picture MakePicture(uint32_t width, uint32_t height, int channels, int bits) {
    Picture picture;
    const size_t sampleBytes = static_cast<size_t>(bits / 8);
    picture.rows.width = width;
    picture.rows.height = height;
    picture.rows.channels = channels;
    picture.rows.bitsPerChannel = bits;
    picture.rows.rowBytes = size_t{width} * channels * sampleBytes;
    picture.bytes.resize(picture.rows.rowBytes * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const uint32_t v = c == 0 ? x * 8 : c == 1 ? y * 8 : c == 2 ? (x + y) * 4 : 200;
                uint8_t* at = picture.bytes.data() + picture.rows.rowBytes * y +
                              (size_t{x} * channels + c) * sampleBytes;
                if (bits == 8) {
                    *at = static_cast<uint8_t>(v);
                } else {
                    const auto wide = static_cast<uint16_t>(v * 257 + 3);
                    std::memcpy(at, &wide, 2);
                }
            }
        }
    }
    picture.rows.pixels = picture.bytes.data();
    return picture;
}

MetadataItem ShortItem(const char* key, const char* group, const char* name, uint16_t tag,
                       uint16_t value) {
    MetadataItem item;
    item.family = MetadataFamily::Exif;
    item.key = key;
    item.group = group;
    item.name = name;
    item.tag = tag;
    item.type = 3;  // short
    item.count = 1;
    item.bytes = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return item;
}

// A text item: EXIF text ends in a zero byte; IPTC text has none, and the library's string
// type 0.
MetadataItem TextItem(const char* key, const char* group, const char* name, uint16_t tag,
                      const std::string& text, MetadataFamily family = MetadataFamily::Exif) {
    MetadataItem item;
    item.family = family;
    item.key = key;
    item.group = group;
    item.name = name;
    item.tag = tag;
    item.type = family == MetadataFamily::Exif ? 2 : 0;
    item.bytes.assign(text.begin(), text.end());
    if (family == MetadataFamily::Exif)
        item.bytes.push_back(0);
    item.count = static_cast<uint32_t>(item.bytes.size());
    return item;
}

// EXIF with an orientation, GPS data and a Software tag.
ImageMetadata CameraMetadata(uint16_t orientation) {
    ImageMetadata metadata;
    metadata.items.push_back(
        ShortItem("Exif.Image.Orientation", "Image", "Orientation", 274, orientation));
    metadata.items.push_back(TextItem("Exif.Image.Make", "Image", "Make", 271, "Qorvane Test"));
    metadata.items.push_back(TextItem("Exif.Image.Software", "Image", "Software", 305, "fw 1.0"));
    metadata.items.push_back(
        TextItem("Exif.GPSInfo.GPSLatitudeRef", "GPSInfo", "GPSLatitudeRef", 1, "N"));
    return metadata;
}

void Write(const std::string& path, const Picture& picture, const EncodeOptions& options = {}) {
    const qv::platform::ImageFileStatus status =
        qv::platform::EncodeImageFile(path, picture.rows, options);
    ASSERT_TRUE(status.ok()) << status.error;
}

DecodedImage Read(const std::string& path) {
    DecodedImage image;
    const qv::platform::ImageFileStatus status = qv::platform::DecodeImageFile(path, image);
    EXPECT_TRUE(status.ok()) << status.error;
    return image;
}

class ImageFile : public ::testing::Test {
protected:
    ImageFile() : device_(qv::parallel::CreateCpuDevice("test")) {}

    std::unique_ptr<qv::filter::xImage> Decode(const std::string& name, ImageFileInfo& info,
                                               uint32_t thumbnailSize = 0) {
        return std::unique_ptr<qv::filter::xImage>(
            DecodeImageFile(dir_.Wide(name), info, device_.get(), thumbnailSize));
    }

    std::unique_ptr<qv::parallel::xcpu_device> device_;
    TempDir dir_;
};

// Sample c of pixel (x, y) of an engine image in R, G, B order, as 16 bits.
uint16_t EngineSample(const qv::filter::xImage& image, uint64_t x, uint64_t y, int c) {
    const uint8_t* row = image.Data() + image.GetRowBytes() * y;
    if (image.GetFormat() == kImageFormatBgr8)
        return row[3 * x + (2 - c)] * 257;
    uint16_t value;
    std::memcpy(&value, row + 6 * x + 2 * c, 2);
    return value;
}

uint16_t DecodedSample16(const DecodedImage& image, uint64_t x, uint64_t y, int c) {
    const uint8_t* pixel = image.pixels.data() + image.rowBytes * y +
                           (x * image.channels + c) * (image.bitsPerChannel / 8);
    if (image.bitsPerChannel == 8)
        return *pixel * 257;
    uint16_t value;
    std::memcpy(&value, pixel, 2);
    return value;
}

// Upright position -> stored position of a 3 x 2 stored image (columns 0..2, rows 0..1),
// worked out by drawing each turn on paper.
TEST(ImageOrientation, StoredPositionsOfEveryOrientation) {
    const struct {
        int32_t orientation;
        PixelPosition upright, stored;
    } cases[] = {
        {1, {1, 2}, {1, 2}},
        {0, {1, 2}, {1, 2}},
        {9, {0, 1}, {0, 1}},
        {2, {0, 0}, {0, 2}},
        {3, {0, 0}, {1, 2}},
        {4, {0, 2}, {1, 2}},
        // Upright 2 wide, 3 high from here on.
        {5, {2, 1}, {1, 2}},
        {6, {0, 1}, {0, 0}},
        {6, {2, 0}, {1, 2}},
        {7, {0, 0}, {1, 2}},
        {7, {2, 1}, {0, 0}},
        {8, {2, 0}, {0, 0}},
        {8, {0, 1}, {1, 2}},
    };
    for (const auto& c : cases) {
        const PixelPosition at = StoredPosition(c.orientation, c.upright, 3, 2);
        EXPECT_EQ(at.row, c.stored.row) << c.orientation;
        EXPECT_EQ(at.column, c.stored.column) << c.orientation;
    }
    EXPECT_FALSE(SwapsSides(4));
    EXPECT_TRUE(SwapsSides(5));
    EXPECT_FALSE(SwapsSides(0));
}

// Every orientation decodes upright and saves back to the stored pixels with its tag.
TEST_F(ImageFile, JpegOrientationIsAppliedAndRestored) {
    const Picture picture = MakePicture(24, 16, 3, 8);
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const ImageMetadata metadata = CameraMetadata(orientation);
        EncodeOptions options;
        options.metadata = &metadata;
        Write(dir_.Path("a.jpg"), picture, options);
        const DecodedImage stored = Read(dir_.Path("a.jpg"));

        ImageFileInfo info;
        const auto image = Decode("a.jpg", info);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(info.orientation, orientation);
        EXPECT_EQ(image->GetFormat(), kImageFormatBgr8);
        ASSERT_EQ(image->GetWidth(), SwapsSides(orientation) ? 16u : 24u);
        for (uint64_t y = 0; y < image->GetHeight(); ++y) {
            for (uint64_t x = 0; x < image->GetWidth(); ++x) {
                const PixelPosition at = StoredPosition(orientation, {y, x}, 24, 16);
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(EngineSample(*image, x, y, c),
                              DecodedSample16(stored, at.column, at.row, c));
                }
            }
        }

        ASSERT_TRUE(EncodeImageFile(dir_.Wide("a.jpg"), info, image.get(), kKelvadi));
        const DecodedImage saved = Read(dir_.Path("a.jpg"));
        ASSERT_EQ(saved.width, 24u);
        ImageMetadata after;
        ASSERT_TRUE(qv::platform::ReadImageMetadata(dir_.Path("a.jpg"), after).ok());
        ASSERT_NE(after.Find("Exif.Image.Orientation"), nullptr);
        EXPECT_EQ(after.Find("Exif.Image.Orientation")->Number(), orientation);
        // Saved again through the JPEG coder: close to the stored pixels, never turned.
        int largest = 0;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 24; ++x)
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, std::abs(DecodedSample16(saved, x, y, c) / 257 -
                                                         DecodedSample16(stored, x, y, c) / 257));
        EXPECT_LT(largest, 24);
    }
}

// The metadata tree goes back whole, stamped; the embedded profile is the same bytes.
TEST_F(ImageFile, MetadataAndProfileAreKept) {
    const ImageMetadata metadata = CameraMetadata(6);
    EncodeOptions options;
    options.metadata = &metadata;
    options.iccProfile = qv::platform::SrgbProfile();
    options.dpiX = options.dpiY = 300;
    Write(dir_.Path("photo.JPG"), MakePicture(32, 20, 3, 8), options);

    ImageFileInfo info;
    const auto image = Decode("photo.JPG", info);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(info.sourceColorContext.has_value());
    EXPECT_EQ(info.sourceColorContext->iccProfile, options.iccProfile);
    EXPECT_TRUE(info.displayColorContext.has_value());
    EXPECT_EQ(info.dpiX, 300);
    ASSERT_NE(FindMetadataNode(info.metadata, u"/app1/ifd/{ushort=274}"), nullptr);
    ASSERT_NE(FindMetadataNode(info.metadata, u"/app1/{ushort=0}/gps/{ushort=1}"), nullptr);
    EXPECT_TRUE(info.keepOriginalReason.empty()) << info.keepOriginalReason;

    ASSERT_TRUE(EncodeImageFile(dir_.Wide("photo.JPG"), info, image.get(), kKelvadi));
    ImageMetadata after;
    ASSERT_TRUE(qv::platform::ReadImageMetadata(dir_.Path("photo.JPG"), after).ok());
    EXPECT_EQ(after.Find("Exif.Image.Software")->Text(), "Qorvane Kelvadi (build 3155)");
    EXPECT_EQ(after.Find("Exif.Image.Make")->Text(), "Qorvane Test");
    EXPECT_EQ(after.Find("Exif.GPSInfo.GPSLatitudeRef")->Text(), "N");
    const DecodedImage saved = Read(dir_.Path("photo.JPG"));
    EXPECT_EQ(saved.iccProfile, options.iccProfile);
    EXPECT_EQ(saved.width, 32u);  // stored orientation, as before
    EXPECT_EQ(saved.dpiX, 300);
}

// 16-bit TIFF files stay 16-bit and exact; a deflated file is saved deflated when the
// preference keeps the file's compression.
TEST_F(ImageFile, SixteenBitTiffRoundTripsExactly) {
    const Picture picture = MakePicture(20, 12, 3, 16);
    const ImageMetadata metadata = CameraMetadata(6);  // ignored in TIFF files
    EncodeOptions options;
    options.tiffCompression = qv::platform::TiffCompression::Deflate;
    options.metadata = &metadata;
    Write(dir_.Path("a.tif"), picture, options);
    ImageFileInfo info;
    const auto image = Decode("a.tif", info);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetFormat(), kImageFormatRgb16);
    EXPECT_EQ(info.orientation, 1);
    EXPECT_EQ(GetTiffCompressionTag(info.metadata), 8);
    ASSERT_TRUE(EncodeImageFile(dir_.Wide("a.Tiff"), info, image.get(), kKelvadi));
    EXPECT_EQ(info.tiffCompression, 8);
    const DecodedImage saved = Read(dir_.Path("a.Tiff"));
    EXPECT_EQ(saved.bitsPerChannel, 16);
    EXPECT_EQ(saved.pixels, picture.bytes);
    ImageMetadata after;
    ASSERT_TRUE(qv::platform::ReadImageMetadata(dir_.Path("a.Tiff"), after).ok());
    EXPECT_EQ(after.Find("Exif.Image.Compression")->Number(), 8);
}

TEST_F(ImageFile, FormatsChosenFromTheSource) {
    const struct {
        const char* name;
        int channels, bits;
        int32_t format;
    } cases[] = {
        {"grey.jpg", 1, 8, kImageFormatRgb16},    {"rgba.png", 4, 8, kImageFormatBgr8},
        {"rgba16.png", 4, 16, kImageFormatRgb16}, {"rgb.tif", 3, 8, kImageFormatBgr8},
        {"grey16.tif", 1, 16, kImageFormatRgb16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(dir_.Path(c.name), MakePicture(10, 6, c.channels, c.bits));
        ImageFileInfo info;
        const auto image = Decode(c.name, info);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetFormat(), c.format);
        EXPECT_EQ(info.pixelFormat, c.format);
        EXPECT_EQ(info.dpiX, 96);  // no resolution in the file
        // Grey is repeated into the three colours.
        if (c.channels == 1) {
            EXPECT_EQ(EngineSample(*image, 3, 2, 0), EngineSample(*image, 3, 2, 2));
        }
    }
}

TEST_F(ImageFile, ThumbnailsAreEightBitWithTheLongerSideGiven) {
    Write(dir_.Path("wide.tif"), MakePicture(200, 100, 3, 16));
    ImageFileInfo info;
    info.pixelFormat = 1234;  // a thumbnail leaves it alone
    auto image = Decode("wide.tif", info, 480);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 480u);
    EXPECT_EQ(image->GetHeight(), 240u);
    EXPECT_EQ(image->GetFormat(), kImageFormatBgr8);
    EXPECT_EQ(info.pixelFormat, 1234);
    EXPECT_TRUE(info.metadata.empty());
    // Nearest pixel: target column 479 shows source column 199 (R = 199 x 8 = 1592 & 0xFF...).
    EXPECT_EQ(EngineSample(*image, 0, 0, 1), EngineSample(*image, 479, 0, 1));

    Write(dir_.Path("tall.jpg"), MakePicture(30, 90, 3, 8));
    image = Decode("tall.jpg", info, 480);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 160u);
    EXPECT_EQ(image->GetHeight(), 480u);

    // A large JPEG is decoded at a smaller eighth first; the size still follows the file's:
    // 1999 x 1001 at 480 / 1999 gives 480 x 240 (240.36 truncated).
    Write(dir_.Path("large.jpg"), MakePicture(1999, 1001, 3, 8));
    image = Decode("large.jpg", info, 480);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 480u);
    EXPECT_EQ(image->GetHeight(), 240u);
}

// The nearest-pixel scale of a decoded picture: 4000 x 3000 to a longer side of 480 gives
// 480 x 360, each target pixel the source pixel under its centre: column (2x + 1) 4000 / 960,
// row (2y + 1) 3000 / 720, truncated. The source pixel (x, y) holds R = x % 251, G = y % 241.
TEST_F(ImageFile, ScaledDecodeTakesTheNearestPixel) {
    DecodedImage source;
    source.width = 4000;
    source.height = 3000;
    source.channels = 3;
    source.bitsPerChannel = 8;
    source.rowBytes = 4000 * 3;
    source.pixels.resize(size_t{4000} * 3000 * 3);
    for (uint32_t y = 0; y < 3000; ++y) {
        for (uint32_t x = 0; x < 4000; ++x) {
            uint8_t* pixel = &source.pixels[(size_t{y} * 4000 + x) * 3];
            // Decoded 8-bit colour comes in B, G, R order.
            pixel[0] = 7;
            pixel[1] = static_cast<uint8_t>(y % 241);
            pixel[2] = static_cast<uint8_t>(x % 251);
        }
    }
    const std::unique_ptr<qv::filter::xImage> image(
        CreateXImageFromDecoded(source, 1, 3, device_.get(), 480, 1));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 480u);
    EXPECT_EQ(image->GetHeight(), 360u);
    struct Case {
        uint64_t x, y;
        uint16_t r, g;
    };
    const Case cases[] = {
        {0, 0, 4, 4},          // column 4000 / 960 = 4.17, row 3000 / 720 = 4.17
        {479, 359, 230, 103},  // column 3995 (3995 % 251 = 230), row 2995 (2995 % 241 = 103)
        {240, 180, 247, 58},   // column 2004 (% 251 = 247), row 1504 (% 241 = 58)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(EngineSample(*image, c.x, c.y, 0), c.r * 257);
        EXPECT_EQ(EngineSample(*image, c.x, c.y, 1), c.g * 257);
        EXPECT_EQ(EngineSample(*image, c.x, c.y, 2), 7 * 257);
    }
}

// Saving over a TIFF with alpha keeps the alpha the file had; JPEG files hold none.
TEST_F(ImageFile, AlphaIsKeptInTiffFiles) {
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const Picture picture = MakePicture(12, 7, 4, bits);
        Write(dir_.Path("alpha.tif"), picture);
        ImageFileInfo info;
        const auto image = Decode("alpha.tif", info);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(info.alpha.size(), 12u * 7u);
        ASSERT_TRUE(EncodeImageFile(dir_.Wide("alpha.tif"), info, image.get(), kKelvadi));
        const DecodedImage saved = Read(dir_.Path("alpha.tif"));
        ASSERT_EQ(saved.channels, 4);
        EXPECT_EQ(saved.bitsPerChannel, bits);
        EXPECT_EQ(saved.pixels, picture.bytes);  // colour and alpha as they were
        ASSERT_TRUE(EncodeImageFile(dir_.Wide("copy.jpg"), info, image.get(), kKelvadi));
        EXPECT_EQ(Read(dir_.Path("copy.jpg")).channels, 3);
        // The TIFF's own layout tags stay out of the JPEG's EXIF.
        ImageMetadata copied;
        ASSERT_TRUE(qv::platform::ReadImageMetadata(dir_.Path("copy.jpg"), copied).ok());
        EXPECT_EQ(copied.Find("Exif.Image.StripOffsets"), nullptr);
        EXPECT_EQ(copied.Find("Exif.Image.ExtraSamples"), nullptr);
    }
}

// The header of a grey profile (colour space "GRAY" at byte 16) with no tags: enough for the
// save to tell which pixels it describes.
std::vector<uint8_t> GreyProfileHeader() {
    std::vector<uint8_t> profile(132, 0);
    profile[3] = 132;  // size, big-endian
    std::memcpy(profile.data() + 12, "mntrGRAYXYZ ", 12);
    std::memcpy(profile.data() + 36, "acsp", 4);
    return profile;
}

// Grey files are saved over as grey, at the depth they stored and with their alpha (TIFF);
// a JPEG's orientation is restored on the way.
TEST_F(ImageFile, GreyFilesStayGrey) {
    const std::vector<uint8_t> grey = GreyProfileHeader();
    const struct {
        const char* name;
        int channels, bits;
        uint16_t orientation;  // 0: no metadata
    } cases[] = {
        {"g8.tif", 1, 8, 0},    {"g16.tif", 1, 16, 0}, {"ga8.tif", 2, 8, 0},
        {"ga16.tif", 2, 16, 0}, {"g.jpg", 1, 8, 0},    {"g6.jpg", 1, 8, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageMetadata metadata = CameraMetadata(c.orientation);
        EncodeOptions options;
        options.iccProfile = grey;
        options.metadata = c.orientation != 0 ? &metadata : nullptr;
        const Picture picture = MakePicture(14, 9, c.channels, c.bits);
        Write(dir_.Path(c.name), picture, options);
        const DecodedImage original = Read(dir_.Path(c.name));
        ImageFileInfo info;
        const auto image = Decode(c.name, info);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(info.storedChannels, 1);
        EXPECT_EQ(info.storedBitsPerChannel, c.bits);
        ASSERT_TRUE(EncodeImageFile(dir_.Wide(c.name), info, image.get(), kKelvadi))
            << info.lastError;
        const DecodedImage saved = Read(dir_.Path(c.name));
        ASSERT_EQ(saved.channels, c.channels);
        EXPECT_EQ(saved.bitsPerChannel, c.bits);
        ASSERT_EQ(saved.width, 14u);  // as stored
        EXPECT_EQ(saved.iccProfile, grey);
        if (saved.format == qv::platform::ImageFileFormat::Tiff) {
            EXPECT_EQ(saved.pixels, picture.bytes);
            continue;
        }
        int largest = 0;
        for (uint32_t y = 0; y < 9; ++y)
            for (uint32_t x = 0; x < 14; ++x)
                largest = std::max(largest, std::abs(DecodedSample16(saved, x, y, 0) / 257 -
                                                     DecodedSample16(original, x, y, 0) / 257));
        EXPECT_LT(largest, 6);
    }
}

// A grey file whose colour the filter changed gets one channel weighted 0.299, 0.587, 0.114;
// a profile of another colour space than the pixels written is left out.
TEST_F(ImageFile, GreyIsWeightedFromTheColour) {
    const struct {
        const char* name;
        int bits;
        uint16_t r, g, b;
        uint16_t expected;
    } cases[] = {
        {"w16.tif", 16, 1000, 2000, 3000, 1815},  // 299 + 1174 + 342
        {"r16.tif", 16, 65535, 0, 0, 19595},      // 19595 x 65535 / 65536, rounded
        {"r8.tif", 8, 65535, 0, 0, 76},           // 0.299 x 255 = 76.2
        {"b8.tif", 8, 0, 0, 65535, 29},           // 0.114 x 255 = 29.1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncodeOptions options;
        options.iccProfile = qv::platform::SrgbProfile();  // an RGB profile on grey pixels
        Write(dir_.Path(c.name), MakePicture(3, 2, 1, c.bits), options);
        ImageFileInfo info;
        const auto image = Decode(c.name, info);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetFormat(), kImageFormatRgb16);
        const uint16_t rgb[3] = {c.r, c.g, c.b};
        std::memcpy(image->Data() + image->GetRowBytes() + 6 * 2, rgb, 6);  // pixel (2, 1)
        ASSERT_TRUE(EncodeImageFile(dir_.Wide(c.name), info, image.get(), kKelvadi));
        const DecodedImage saved = Read(dir_.Path(c.name));
        ASSERT_EQ(saved.channels, 1);
        EXPECT_EQ(DecodedSample16(saved, 2, 1, 0), c.bits == 8 ? c.expected * 257 : c.expected);
        EXPECT_TRUE(saved.iccProfile.empty());
    }
}

// PNG files, grey or colour, open but are never saved: neither over themselves nor under
// another PNG name.
TEST_F(ImageFile, GreyPngFilesAreNotSaved) {
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        Write(dir_.Path("g.png"), MakePicture(6, 4, channels, 8));
        const std::vector<uint8_t> original = Bytes(dir_.Path("g.png"));
        ImageFileInfo info;
        const auto image = Decode("g.png", info);
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(EncodeImageFile(dir_.Wide("g.png"), info, image.get(), kKelvadi));
        EXPECT_FALSE(EncodeImageFile(dir_.Wide("other.PNG"), info, image.get(), kKelvadi));
        EXPECT_FALSE(info.lastError.empty());
        EXPECT_EQ(Bytes(dir_.Path("g.png")), original);
        EXPECT_FALSE(fs::exists(dir_.Path("other.PNG")));
    }
}

// A 2 x 2 PNG of palette indices 0 1 / 1 0, colour 0 (200, 10, 20) and colour 1 (5, 60, 250).
const std::vector<uint8_t> kPalettePng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x03, 0x00, 0x00, 0x00, 0x45,
    0x68, 0xFD, 0x16, 0x00, 0x00, 0x00, 0x06, 0x50, 0x4C, 0x54, 0x45, 0xC8, 0x0A, 0x14, 0x05,
    0x3C, 0xFA, 0xE5, 0x47, 0x5D, 0x69, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
    0xDA, 0x63, 0x60, 0x60, 0x04, 0x42, 0x00, 0x00, 0x0C, 0x00, 0x03, 0x15, 0x9E, 0x18, 0xFC,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A 2 x 1 uncompressed 8-bit CMYK TIFF: no ink, then full cyan with black 128.
std::vector<uint8_t> CmykTiff() {
    const uint32_t pixelsAt = 8 + 2 + 10 * 12 + 4 + 8;  // after the directory and the depths
    const uint32_t entries[10][4] = {
        {256, 3, 1, 2}, {257, 3, 1, 1}, {258, 3, 4, pixelsAt - 8},
        {259, 3, 1, 1}, {262, 3, 1, 5}, {273, 4, 1, pixelsAt},
        {277, 3, 1, 4}, {278, 3, 1, 1}, {279, 4, 1, 8},
        {284, 3, 1, 1},
    };
    std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0, 10, 0};
    const auto put = [&](uint32_t value, int count) {
        for (int b = 0; b < count; ++b)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
    };
    for (const auto& entry : entries) {
        put(entry[0], 2);
        put(entry[1], 2);
        put(entry[2], 4);
        put(entry[3], 4);  // shorts sit in the low half, little-endian
    }
    put(0, 4);
    for (int i = 0; i < 4; ++i)
        put(8, 2);
    bytes.insert(bytes.end(), {0, 0, 0, 0, 255, 0, 0, 128});
    return bytes;
}

// Palette and CMYK files decode to the 16-bit format like grey ones, their converted colours
// widened; saved as TIFF they keep the depth the file had.
TEST_F(ImageFile, ConvertedColoursDecodeToSixteenBits) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t width, height;
        std::vector<uint8_t> rgb;  // the file's colours as 8-bit R, G, B, row by row
    } cases[] = {
        {"palette.png", kPalettePng, 2, 2, {200, 10, 20, 5, 60, 250, 5, 60, 250, 200, 10, 20}},
        // (255 - 255) x 127 / 255 = 0; 255 x 127 / 255 = 127.
        {"cmyk.tif", CmykTiff(), 2, 1, {255, 255, 255, 0, 127, 127}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_.Path(c.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        ImageFileInfo info;
        const auto image = Decode(c.name, info);
        ASSERT_NE(image, nullptr) << info.lastError;
        ASSERT_EQ(image->GetFormat(), kImageFormatRgb16);
        EXPECT_EQ(info.pixelFormat, kImageFormatRgb16);
        ASSERT_EQ(image->GetWidth(), c.width);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(EngineSample(*image, x, y, ch),
                              c.rgb[3 * (c.width * y + x) + ch] * 257);
        ASSERT_TRUE(EncodeImageFile(dir_.Wide("saved.tif"), info, image.get(), kKelvadi));
        const DecodedImage saved = Read(dir_.Path("saved.tif"));
        ASSERT_EQ(saved.channels, 3);
        EXPECT_EQ(saved.bitsPerChannel, 8);
        EXPECT_EQ(saved.pixels, c.rgb);
    }
}

// A file decoded with damage reported opens, but is never written over.
TEST_F(ImageFile, DamagedFilesAreNotSavedOver) {
    Write(dir_.Path("a.jpg"), MakePicture(16, 16, 3, 8));
    std::vector<uint8_t> bytes = Bytes(dir_.Path("a.jpg"));
    const size_t next = 4 + (size_t{bytes[4]} << 8 | bytes[5]);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(next), {0x00, 0x00});
    std::ofstream(dir_.Path("a.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ImageFileInfo info;
    const auto image = Decode("a.jpg", info);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(info.keepOriginalReason.find("Corrupt JPEG data"), std::string::npos);
    EXPECT_FALSE(EncodeImageFile(dir_.Wide("a.jpg"), info, image.get(), kKelvadi));
    EXPECT_NE(info.lastError.find("kept as it is"), std::string::npos) << info.lastError;
    EXPECT_EQ(Bytes(dir_.Path("a.jpg")), bytes);
}

// Saving over a file of several pages would drop all but the first.
TEST_F(ImageFile, MultiPageFilesAreNotSavedOver) {
    Write(dir_.Path("one.tif"), MakePicture(8, 8, 3, 8));
    const std::vector<uint8_t> page = Bytes(dir_.Path("one.tif"));
    // Two pages: the file's one directory points on to a copy of itself placed after it.
    std::vector<uint8_t> two = page;
    const uint32_t firstDirectory = two[4] | two[5] << 8 | two[6] << 16 | uint32_t{two[7]} << 24;
    const uint16_t entries =
        static_cast<uint16_t>(two[firstDirectory] | two[firstDirectory + 1] << 8);
    const size_t nextField = firstDirectory + 2 + 12 * size_t{entries};
    const auto copyAt = static_cast<uint32_t>(two.size());
    two.insert(two.end(), page.begin() + firstDirectory,
               page.begin() + static_cast<std::ptrdiff_t>(nextField + 4));
    for (int i = 0; i < 4; ++i)
        two[nextField + i] = static_cast<uint8_t>(copyAt >> (8 * i));
    std::ofstream(dir_.Path("two.tif"), std::ios::binary)
        .write(reinterpret_cast<const char*>(two.data()), static_cast<std::streamsize>(two.size()));
    ImageFileInfo info;
    const auto image = Decode("two.tif", info);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(info.keepOriginalReason.find("2 pages"), std::string::npos)
        << info.keepOriginalReason;
    EXPECT_FALSE(EncodeImageFile(dir_.Wide("two.tif"), info, image.get(), kKelvadi));
    EXPECT_EQ(Bytes(dir_.Path("two.tif")), two);
}

TEST_F(ImageFile, RefusalsLeaveTheFileUntouched) {
    Write(dir_.Path("a.png"), MakePicture(8, 8, 3, 8));
    const std::vector<uint8_t> original = Bytes(dir_.Path("a.png"));
    ImageFileInfo info;
    const auto image = Decode("a.png", info);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(EncodeImageFile(dir_.Wide("a.png"), info, image.get(), kKelvadi));
    EXPECT_FALSE(EncodeImageFile(dir_.Wide("a.jpg"), info, nullptr, kKelvadi));
    info.pixelFormat = kImageFormatRgb16;  // not the image's
    EXPECT_FALSE(EncodeImageFile(dir_.Wide("a.jpg"), info, image.get(), kKelvadi));
    EXPECT_EQ(Bytes(dir_.Path("a.png")), original);
    EXPECT_FALSE(fs::exists(dir_.Path("a.jpg")));

    EXPECT_EQ(DecodeImageFile(u"", info, device_.get(), 0), nullptr);
    EXPECT_EQ(DecodeImageFile(dir_.Wide("a.png"), info, nullptr, 0), nullptr);
    EXPECT_FALSE(IsJpegFileName(u""));
    EXPECT_TRUE(IsJpegFileName(u"x.JPEG"));
    EXPECT_TRUE(IsTiffFileName(u"x.Tiff"));
    EXPECT_FALSE(IsTiffFileName(u"x.png"));
}

// Hostile and broken files open as nothing, with the reason, and nothing is written.
TEST_F(ImageFile, HostileFilesFailWithAReason) {
    Write(dir_.Path("whole.jpg"), MakePicture(64, 64, 3, 8));
    const std::vector<uint8_t> jpeg = Bytes(dir_.Path("whole.jpg"));
    // A TIFF header whose one directory claims 2^31 rows of 16 pixels.
    std::vector<uint8_t> rows = {'I', 'I', 42, 0, 8, 0, 0, 0, 3, 0};
    const uint16_t tags[3][2] = {{256, 4}, {257, 4}, {258, 3}};
    const uint32_t values[3] = {16, 1u << 31, 8};
    for (int i = 0; i < 3; ++i) {
        for (uint32_t v : {uint32_t{tags[i][0]}, uint32_t{tags[i][1]}})
            for (int b = 0; b < 2; ++b)
                rows.push_back(static_cast<uint8_t>(v >> (8 * b)));
        for (uint32_t v : {1u, values[i]})
            for (int b = 0; b < 4; ++b)
                rows.push_back(static_cast<uint8_t>(v >> (8 * b)));
    }
    rows.insert(rows.end(), {0, 0, 0, 0});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "JPEG"},
        {"magic.jpg", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, ""},
        {"rows.tif", rows, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_.Path(c.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        ImageFileInfo info;
        EXPECT_EQ(Decode(c.name, info), nullptr);
        EXPECT_FALSE(info.lastError.empty());
        EXPECT_NE(info.lastError.find(c.reason), std::string::npos) << info.lastError;
        EXPECT_EQ(Bytes(dir_.Path(c.name)), c.bytes);
    }
}

// Display conversion needs the file's colour context; from sRGB nothing changes.
TEST_F(ImageFile, TransformToSrgbFollowsTheColourContext) {
    const std::vector<uint8_t> source = {10, 20, 30, 200, 100, 50, 0, 0};  // two pixels, padded
    std::vector<uint8_t> target(source.size(), 0);
    ImageFileInfo info;
    EXPECT_FALSE(TransformToSrgb(2, 1, 8, source.data(), target.data(), info));
    info.sourceColorContext = ImageColorContext{qv::platform::SrgbProfile(), 0};
    info.displayColorContext = ImageColorContext{{}, 1};
    EXPECT_FALSE(TransformToSrgb(0, 1, 8, source.data(), target.data(), info));
    EXPECT_FALSE(TransformToSrgb(2, 1, 8, nullptr, target.data(), info));
    ASSERT_TRUE(TransformToSrgb(2, 1, 8, source.data(), target.data(), info));
    for (size_t i = 0; i < 6; ++i)
        EXPECT_LE(std::abs(target[i] - source[i]), 1) << i;
}

// Without a tree the save writes no metadata, no resolution and no stamp.
TEST(ImageFileMetadata, EmptyTreeCopiesNothing) {
    ImageFileInfo info;
    EncodeOptions frame;
    ImageMetadata writer;
    CopyImageMetadata(frame, writer, info, true, false, kKelvadi);
    EXPECT_EQ(frame.metadata, nullptr);
    EXPECT_TRUE(frame.software.empty());
    EXPECT_EQ(frame.dpiX, 0);
    info.metadata = BuildMetadataTree(CameraMetadata(3), true);
    info.dpiX = info.dpiY = 240;
    CopyImageMetadata(frame, writer, info, false, true, kKelvadi);
    EXPECT_EQ(frame.metadata, &writer);
    EXPECT_TRUE(frame.software.empty());  // not stamped
    EXPECT_EQ(frame.dpiX, 240);
    ASSERT_NE(writer.Find("Exif.Image.Make"), nullptr);
}

// A file the program may not write is not opened: saving over it is all the program does with
// it, and read-only is how a user keeps a file as it is.
TEST_F(ImageFile, ReadOnlyFilesAreNotOpened) {
    Write(dir_.Path("locked.jpg"), MakePicture(8, 8, 3, 8));
    fs::permissions(dir_.Path("locked.jpg"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Write(dir_.Path("open.jpg"), MakePicture(8, 8, 3, 8));
    fs::permissions(dir_.Path("open.jpg"), fs::perms::all);
    // The locked file is refused while a writable one beside it opens.
    const auto refused = [&] {
        ImageFileInfo info;
        const bool locked = Decode("locked.jpg", info) == nullptr &&
                            info.lastError.find("read-only") != std::string::npos;
        return locked && Decode("open.jpg", info) != nullptr;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(refused());
        return;
    }
    // The superuser may write any file: the check runs as an ordinary user in a child.
    fs::permissions(fs::path(dir_.Path("")).parent_path(), fs::perms::all);
    const pid_t pid = ::fork();
    if (pid == 0) {
        constexpr uid_t kNobody = 65534;
        const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        ::_exit(dropped && refused() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A backslash is part of a file name here: the path is used as given.
TEST_F(ImageFile, BackslashesStayInTheName) {
    Write(dir_.Path("a\\b.jpg"), MakePicture(8, 8, 3, 8));
    ImageFileInfo info;
    EXPECT_NE(Decode("a\\b.jpg", info), nullptr);
}

// A save writes the format the file holds, whatever its name: a JPEG named ".tif" stays a
// JPEG, a TIFF named ".jpg" a TIFF; a PNG, which cannot be saved as itself, is refused as
// savable and left untouched, whatever its name.
TEST_F(ImageFile, FormatIsJudgedByTheFilesContent) {
    using qv::platform::ImageFileFormat;
    const struct {
        const char* name;
        ImageFileFormat holds;
        bool savable;
    } cases[] = {
        {"jpeg.tif", ImageFileFormat::Jpeg, true},   {"tiff.jpg", ImageFileFormat::Tiff, true},
        {"png.jpg", ImageFileFormat::Png, false},    {"png.TIFF", ImageFileFormat::Png, false},
        {"plain.jpeg", ImageFileFormat::Jpeg, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncodeOptions options;
        options.format = c.holds;
        Write(dir_.Path(c.name), MakePicture(8, 6, 3, 8), options);
        const std::vector<uint8_t> original = Bytes(dir_.Path(c.name));
        EXPECT_EQ(IsSavableImagePath(dir_.Wide(c.name)), c.savable);
        ImageFileInfo info;
        const auto image = Decode(c.name, info);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(EncodeImageFile(dir_.Wide(c.name), info, image.get(), kKelvadi), c.savable)
            << info.lastError;
        EXPECT_EQ(qv::platform::ImageFileFormatOfContent(dir_.Path(c.name)), c.holds);
        if (!c.savable) {
            EXPECT_EQ(Bytes(dir_.Path(c.name)), original);
        }
    }
    // Text named as a photo is not savable; a missing file is judged by its name, and opening
    // it says what is wrong.
    std::ofstream(dir_.Path("text.jpg")) << "not a picture";
    EXPECT_FALSE(IsSavableImagePath(dir_.Wide("text.jpg")));
    EXPECT_TRUE(IsSavableImagePath(dir_.Wide("missing.jpg")));
    EXPECT_FALSE(IsSavableImagePath(dir_.Wide("missing.gif")));
}

// With the preference that keeps the file's compression, a TIFF is saved with the
// compression and the predictor it had; the pixels come back exactly.
TEST_F(ImageFile, TiffKeepsItsCompressionAndPredictor) {
    using qv::platform::TiffCompression;
    const struct {
        TiffCompression compression;
        bool predictor;
        int bits;
        int64_t tag;           // the Compression tag written
        int64_t predictorTag;  // the Predictor tag, 1 when none
    } cases[] = {
        {TiffCompression::None, false, 8, 1, 1},    {TiffCompression::Lzw, false, 8, 5, 1},
        {TiffCompression::Lzw, true, 8, 5, 2},      {TiffCompression::Lzw, true, 16, 5, 2},
        {TiffCompression::Deflate, true, 16, 8, 2}, {TiffCompression::PackBits, false, 8, 32773, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " predictor " << c.predictor << " " << c.bits);
        const Picture picture = MakePicture(20, 12, 3, c.bits);
        EncodeOptions options;
        options.tiffCompression = c.compression;
        options.tiffPredictor = c.predictor;
        Write(dir_.Path("a.tif"), picture, options);
        ImageFileInfo info;
        const auto image = Decode("a.tif", info);
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(EncodeImageFile(dir_.Wide("a.tif"), info, image.get(), kKelvadi))
            << info.lastError;
        EXPECT_EQ(info.tiffCompression, c.tag);
        ImageMetadata after;
        ASSERT_TRUE(qv::platform::ReadImageMetadata(dir_.Path("a.tif"), after).ok());
        const MetadataItem* compression = after.Find("Exif.Image.Compression");
        const MetadataItem* predictor = after.Find("Exif.Image.Predictor");
        EXPECT_EQ(compression != nullptr ? compression->Number() : 1, c.tag);
        EXPECT_EQ(predictor != nullptr ? predictor->Number() : 1, c.predictorTag);
        EXPECT_EQ(Read(dir_.Path("a.tif")).pixels, picture.bytes);
    }
}

// A JPEG file without other metadata keeps the resolution its JFIF header gives; one that
// gives none is saved without one.
TEST_F(ImageFile, JpegWithoutExifKeepsItsJfifDensity) {
    for (const double dpi : {300.0, 0.0}) {
        SCOPED_TRACE(dpi);
        EncodeOptions options;
        options.dpiX = options.dpiY = dpi;
        Write(dir_.Path("a.jpg"), MakePicture(16, 8, 3, 8), options);
        ImageFileInfo info;
        const auto image = Decode("a.jpg", info);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(info.metadata.empty());
        ASSERT_TRUE(EncodeImageFile(dir_.Wide("a.jpg"), info, image.get(), kKelvadi));
        EXPECT_EQ(Read(dir_.Path("a.jpg")).dpiX, dpi);
    }
}

// A file replaced, moved or deleted after it was read is not written over (nor made anew):
// the save fails and says so. A file saved and unchanged since is saved over again.
TEST_F(ImageFile, FileChangedAfterItWasReadIsLeftAsItIs) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> changes = {
        {"replaced",
         [&](const std::string& path) {
             Write(path + ".new.jpg", MakePicture(8, 8, 3, 8));
             fs::rename(path + ".new.jpg", path);
         }},
        {"moved", [&](const std::string& path) { fs::rename(path, path + ".moved"); }},
        {"deleted", [&](const std::string& path) { fs::remove(path); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Write(dir_.Path("a.jpg"), MakePicture(16, 8, 3, 8));
        ImageFileInfo info;
        const auto image = Decode("a.jpg", info);
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(EncodeImageFile(dir_.Wide("a.jpg"), info, image.get(), kKelvadi));
        ASSERT_TRUE(EncodeImageFile(dir_.Wide("a.jpg"), info, image.get(), kKelvadi))
            << info.lastError;
        change(dir_.Path("a.jpg"));
        const bool existed = fs::exists(dir_.Path("a.jpg"));
        const std::vector<uint8_t> now =
            existed ? Bytes(dir_.Path("a.jpg")) : std::vector<uint8_t>{};
        EXPECT_FALSE(EncodeImageFile(dir_.Wide("a.jpg"), info, image.get(), kKelvadi));
        EXPECT_NE(info.lastError.find("replaced, moved or deleted"), std::string::npos)
            << info.lastError;
        EXPECT_EQ(fs::exists(dir_.Path("a.jpg")), existed);
        if (existed) {
            EXPECT_EQ(Bytes(dir_.Path("a.jpg")), now);
        }
        fs::remove(dir_.Path("a.jpg"));
        fs::remove(dir_.Path("a.jpg.moved"));
    }
}

MetadataItem IptcItem(const char* key, const char* group, const char* name, uint16_t tag,
                      const std::string& text) {
    return TextItem(key, group, name, tag, text, MetadataFamily::Iptc);
}

// Every IPTC data set survives a save with its repetitions, in their order and after its first
// value, and the envelope's
// character set (data set 1:90, whose number the city 2:90 shares) beside the city, so that
// UTF-8 text reads back as written.
TEST_F(ImageFile, RepeatedIptcDataSetsAndTheEnvelopeAreKept) {
    ImageMetadata metadata;
    metadata.items = {
        IptcItem("Iptc.Envelope.CharacterSet", "Envelope", "CharacterSet", 90, "\x1B%G"),
        IptcItem("Iptc.Application2.Keywords", "Application2", "Keywords", 25, "ikw1"),
        IptcItem("Iptc.Application2.City", "Application2", "City", 90, "Z\xC3\xBCrich"),
        IptcItem("Iptc.Application2.Keywords", "Application2", "Keywords", 25, "ikw2"),
        IptcItem("Iptc.Application2.Keywords", "Application2", "Keywords", 25, "ikw3"),
    };
    EncodeOptions options;
    options.metadata = &metadata;
    Write(dir_.Path("a.jpg"), MakePicture(16, 8, 3, 8), options);
    ImageFileInfo info;
    const auto image = Decode("a.jpg", info);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(EncodeImageFile(dir_.Wide("a.jpg"), info, image.get(), kKelvadi));
    ImageMetadata after;
    ASSERT_TRUE(qv::platform::ReadImageMetadata(dir_.Path("a.jpg"), after).ok());
    std::vector<std::string> iptc;
    for (const MetadataItem& item : after.items) {
        if (item.family == MetadataFamily::Iptc)
            iptc.push_back(item.key + "=" + item.Text());
    }
    EXPECT_EQ(iptc, (std::vector<std::string>{
                        "Iptc.Envelope.CharacterSet=\x1B%G",
                        "Iptc.Application2.Keywords=ikw1",
                        "Iptc.Application2.Keywords=ikw2",
                        "Iptc.Application2.Keywords=ikw3",
                        "Iptc.Application2.City=Z\xC3\xBCrich",
                    }));
}

TEST(MetadataTree, QueryPathAliases) {
    EXPECT_EQ(NormalizeQueryPath(u"/app1/{ushort=0}"), u"/app1/ifd");
    EXPECT_EQ(NormalizeQueryPath(u"/app13/irb/{ulonglong=61857348781060}"), u"/app13/irb/8bimiptc");
    EXPECT_EQ(NormalizeQueryPath(u"/ifd/{ushort=34853}"), u"/ifd/gps");
    EXPECT_EQ(NormalizeQueryPath(u"/app1/{ushort=0} "), u"/app1/{ushort=0} ");  // whole path only
    EXPECT_EQ(NormalizeQueryPath(u"/APP1/{ushort=0}"), u"/APP1/{ushort=0}");    // case counts
}

TEST(MetadataTree, CreatorStamps) {
    EXPECT_EQ(BuildCreatorStamp(kKelvadi), u"Qorvane Kelvadi (build 3155)");
    const ProductInfo dusmere{u"Dusmere", u"DQ",  u"6.0", u"5.0", 6155, "D",
                              1,          "DQLR", "LR",   320,    ""};
    EXPECT_EQ(BuildCreatorStampA(dusmere), "Qorvane Dusmere (build 6155)");
}

}  // namespace
