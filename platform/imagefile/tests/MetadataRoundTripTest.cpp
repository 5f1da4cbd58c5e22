// Metadata read from a file and written with new pixels comes back whole: every EXIF (GPS
// included), IPTC and XMP item with its value, the colour profile byte for byte, the comment;
// the Software tag and an existing XMP creator tool carry the stamp, the stale EXIF thumbnail
// is gone and the EXIF pixel dimensions follow the new size.

#include <gtest/gtest.h>
#include <lcms2.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/ImageMetadata.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qv::platform::test {
namespace {

constexpr const char* kStamp = "Qorvane Kelvadi (build 3155)";

std::vector<uint8_t> SrgbProfile() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Writes a photo's worth of metadata into the file at path with the library directly.
void AddFixtureMetadata(const std::string& path, bool withThumbnail) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Qorvane Test Camera";
    exif["Exif.Image.Orientation"] = uint16_t{6};
    exif["Exif.Image.Software"] = "Camera firmware 1.0";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:11:12";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.PixelXDimension"] = uint32_t{999};
    exif["Exif.Photo.PixelYDimension"] = uint32_t{888};
    exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    Exiv2::URationalValue latitude;
    latitude.read("48/1 51/1 2930/100");
    exif["Exif.GPSInfo.GPSLatitude"] = latitude;
    if (withThumbnail) {
        // A tiny JPEG standing for the camera's thumbnail.
        const std::vector<uint8_t> thumb = {0xFF, 0xD8, 0xFF, 0xD9};
        Exiv2::ExifThumb(exif).setJpegThumbnail(thumb.data(), static_cast<long>(thumb.size()));
    }
    Exiv2::IptcData& iptc = image->iptcData();
    iptc["Iptc.Application2.Caption"] = "A caption, with \xc3\xbc";
    iptc["Iptc.Application2.Keywords"] = "grain";
    Exiv2::XmpData& xmp = image->xmpData();
    xmp["Xmp.xmp.CreatorTool"] = "Some Editor 2.0";
    xmp["Xmp.dc.title"] = "lang=\"x-default\" Test title";
    xmp["Xmp.photoshop.City"] = "Paris";
    if (image->supportsMetadata(Exiv2::mdComment))
        image->setComment("a comment");
    image->writeMetadata();
}

std::map<std::string, std::string> ItemTexts(const ImageMetadata& metadata) {
    std::map<std::string, std::string> texts;
    for (const MetadataItem& item : metadata.items)
        texts[item.key] = item.Text();
    return texts;
}

class MetadataRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(MetadataRoundTrip, EveryBlockIsKept) {
    TempFolder folder;
    const std::string extension = GetParam();
    const std::string source = folder.Path("source" + extension);
    const std::string saved = folder.Path("saved" + extension);
    EncodeOptions sourceOptions;
    sourceOptions.iccProfile = SrgbProfile();
    EncodeOrFail(source, MakeWaveImage(40, 30, 3, 8), sourceOptions);
    AddFixtureMetadata(source, extension == ".jpg");

    DecodedImage decoded;
    ImageFileStatus status = DecodeImageFile(source, decoded);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_EQ(decoded.iccProfile, sourceOptions.iccProfile);
    ImageMetadata metadata;
    status = ReadImageMetadata(source, metadata);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_FALSE(status.damaged()) << status.damage;
    ASSERT_NE(metadata.Find("Exif.Image.Orientation"), nullptr);
    EXPECT_EQ(metadata.Find("Exif.Image.Orientation")->Number(), 6);

    // New pixels of another size, saved with the metadata as read.
    const TestImage pixels = MakeWaveImage(24, 20, 3, 8);
    EncodeOptions options;
    options.iccProfile = decoded.iccProfile;
    options.metadata = &metadata;
    options.software = kStamp;
    EncodeOrFail(saved, pixels, options);

    DecodedImage reread;
    ASSERT_TRUE(DecodeImageFile(saved, reread).ok());
    EXPECT_EQ(reread.width, 24u);
    EXPECT_EQ(reread.iccProfile, sourceOptions.iccProfile);
    ImageMetadata after;
    status = ReadImageMetadata(saved, after);
    ASSERT_TRUE(status.ok()) << status.error;

    std::map<std::string, std::string> expected = ItemTexts(metadata);
    std::map<std::string, std::string> actual = ItemTexts(after);
    EXPECT_EQ(actual["Exif.Image.Software"], kStamp);
    EXPECT_EQ(actual["Xmp.xmp.CreatorTool"], kStamp);
    EXPECT_EQ(actual["Exif.Photo.PixelXDimension"], "24");
    EXPECT_EQ(actual["Exif.Photo.PixelYDimension"], "20");
    EXPECT_EQ(actual["Exif.Image.Orientation"], "6");
    EXPECT_EQ(actual["Exif.GPSInfo.GPSLatitude"], "48/1 51/1 2930/100");
    for (const auto& [key, text] : expected) {
        SCOPED_TRACE(key);
        const bool changed = key == "Exif.Image.Software" || key == "Xmp.xmp.CreatorTool" ||
                             key.starts_with("Exif.Photo.PixelXDimension") ||
                             key.starts_with("Exif.Photo.PixelYDimension");
        // A TIFF file's own layout tags describe the new pixels.
        static const std::set<std::string> kLayout = {
            "Exif.Image.ImageWidth",          "Exif.Image.ImageLength",
            "Exif.Image.RowsPerStrip",        "Exif.Image.StripOffsets",
            "Exif.Image.StripByteCounts",     "Exif.Image.BitsPerSample",
            "Exif.Image.Compression",         "Exif.Image.SamplesPerPixel",
            "Exif.Image.PlanarConfiguration", "Exif.Image.PhotometricInterpretation",
            "Exif.Image.XResolution",         "Exif.Image.YResolution",
            "Exif.Image.ResolutionUnit",
        };
        const bool structural =
            kLayout.count(key) != 0 || key.starts_with("Exif.Thumbnail.") ||
            key == "Exif.Image.InterColorProfile" || key.starts_with("Exif.Image.ExifTag") ||
            key.starts_with("Exif.Image.GPSTag") || key.starts_with("Exif.Image.IPTCNAA") ||
            key.starts_with("Exif.Image.XMLPacket");
        if (key.starts_with("Exif.Thumbnail.")) {
            EXPECT_EQ(actual.count(key), 0u) << "the stale thumbnail is left out";
        } else if (!changed && !structural) {
            EXPECT_EQ(actual[key], text);
        }
    }
    EXPECT_EQ(after.comment, extension == ".jpg" ? "a comment" : after.comment);
    if (extension == ".tif") {
        // The metadata was appended, not the file rewritten: the new first directory is the
        // last thing in the file.
        const std::vector<uint8_t> bytes = ReadBytes(saved);
        const uint32_t first = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t{bytes[7]} << 24;
        const uint32_t entries = bytes[first] | bytes[first + 1] << 8;
        EXPECT_EQ(first + 2 + 12 * entries + 4, bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MetadataRoundTrip, ::testing::Values(".jpg", ".tif"));

// A file without metadata is saved without any, and without the stamp.
TEST(MetadataWrite, NoMetadataNoStamp) {
    TempFolder folder;
    EncodeOrFail(folder.Path("plain.jpg"), MakeWaveImage(16, 16, 3, 8));
    ImageMetadata metadata;
    ASSERT_TRUE(ReadImageMetadata(folder.Path("plain.jpg"), metadata).ok());
    EXPECT_TRUE(metadata.empty());
    EncodeOptions options;
    options.metadata = &metadata;
    options.software = kStamp;
    EncodeOrFail(folder.Path("saved.jpg"), MakeWaveImage(16, 16, 3, 8), options);
    ImageMetadata after;
    ASSERT_TRUE(ReadImageMetadata(folder.Path("saved.jpg"), after).ok());
    EXPECT_EQ(after.Find("Exif.Image.Software"), nullptr);
}

// Metadata blocks that claim more bytes than the file holds fail with a message.
TEST(MetadataRead, BlockLongerThanTheFileFails) {
    TempFolder folder;
    const std::string path = folder.Path("a.jpg");
    EncodeOrFail(path, MakeWaveImage(16, 16, 3, 8));
    AddFixtureMetadata(path, false);
    std::vector<uint8_t> bytes = ReadBytes(path);
    // The first APP1 (EXIF) segment: its length now runs far past the end of the file, and
    // the file ends inside it.
    size_t at = 2;
    while (at + 4 < bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] == 0xE1))
        at += 2 + (size_t{bytes[at + 2]} << 8 | bytes[at + 3]);
    ASSERT_LT(at + 4, bytes.size());
    bytes.resize(at + 40);
    bytes[at + 2] = 0xFF;
    bytes[at + 3] = 0xF0;
    WriteBytes(path, bytes);
    ImageMetadata metadata;
    const ImageFileStatus status = ReadImageMetadata(path, metadata);
    EXPECT_TRUE(!status.ok() || status.damaged());
    EXPECT_FALSE(status.error.empty() && status.damage.empty());
    DecodedImage image;
    EXPECT_FALSE(DecodeImageFile(path, image).ok());
}

}  // namespace
}  // namespace qv::platform::test
