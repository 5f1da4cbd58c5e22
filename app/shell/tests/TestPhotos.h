#pragma once
// Photos the product's tests write for themselves: smooth pictures of 8 or 16 bits saved as
// JPEG, TIFF or PNG with EXIF, IPTC and XMP metadata, a colour profile and a resolution.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imagefile/ColourProfile.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/ImageMetadata.h"

namespace testphotos {

namespace fs = std::filesystem;
using qv::platform::EncodeOptions;
using qv::platform::ImageMetadata;
using qv::platform::ImageRows;
using qv::platform::MetadataFamily;
using qv::platform::MetadataItem;

inline std::vector<uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline MetadataItem TextItem(MetadataFamily family, const char* key, const char* group,
                             const char* name, uint16_t tag, uint32_t type, const std::string& text,
                             bool terminate) {
    MetadataItem item;
    item.family = family;
    item.key = key;
    item.group = group;
    item.name = name;
    item.tag = tag;
    item.type = type;
    item.bytes.assign(text.begin(), text.end());
    if (terminate) {
        item.bytes.push_back(0);
    }
    item.count = static_cast<uint32_t>(item.bytes.size());
    return item;
}

// EXIF, IPTC and XMP, each with a value the test looks for afterwards.
inline ImageMetadata PhotoMetadata() {
    ImageMetadata metadata;
    metadata.items.push_back(TextItem(MetadataFamily::Exif, "Exif.Image.Make", "Image", "Make", 271,
                                      2, "Qorvane Test Camera", true));
    metadata.items.push_back(TextItem(MetadataFamily::Exif, "Exif.Image.Artist", "Image", "Artist",
                                      315, 2, "A. Photographer", true));
    metadata.items.push_back(TextItem(MetadataFamily::Iptc, "Iptc.Application2.Caption",
                                      "Application2", "Caption", 120, 0, "Harbour at dawn", false));
    metadata.xmpPacket =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Camera firmware\">"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Morning boats</rdf:li></rdf:Alt>"
        "</dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    return metadata;
}

// A photo-like picture: smooth gradients with some texture, 8 or 16 bits, R, G, B.
inline std::vector<uint8_t> MakePixels(uint32_t width, uint32_t height, int bits, ImageRows& rows) {
    const size_t sample = static_cast<size_t>(bits / 8);
    rows.width = width;
    rows.height = height;
    rows.channels = 3;
    rows.bitsPerChannel = bits;
    rows.rowBytes = size_t{width} * 3 * sample;
    std::vector<uint8_t> bytes(rows.rowBytes * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double wave = 0.5 + 0.25 * std::sin(x * 0.05) * std::cos(y * 0.07);
            const double values[3] = {wave * x / width + 0.2, 0.3 + 0.5 * y / height, wave * 0.8};
            for (int c = 0; c < 3; ++c) {
                const double v = std::clamp(values[c], 0.0, 1.0);
                uint8_t* at = bytes.data() + rows.rowBytes * y + (size_t{x} * 3 + c) * sample;
                if (bits == 8) {
                    *at = static_cast<uint8_t>(v * 255);
                } else {
                    const auto s = static_cast<uint16_t>(v * 65535);
                    std::memcpy(at, &s, 2);
                }
            }
        }
    }
    rows.pixels = bytes.data();
    return bytes;
}

// The photo's options: quality 0.9, the sRGB profile, 300 dots per inch.
inline EncodeOptions PhotoOptions() {
    EncodeOptions options;
    options.jpegQuality = 0.9f;
    options.iccProfile = qv::platform::SrgbProfile();
    options.dpiX = options.dpiY = 300;
    return options;
}

// Writes the photo's pixels with options, its format by the path's extension.
inline void WritePhotoWith(const fs::path& path, uint32_t width, uint32_t height, int bits,
                           const EncodeOptions& options) {
    ImageRows rows;
    const std::vector<uint8_t> pixels = MakePixels(width, height, bits, rows);
    const auto status = qv::platform::EncodeImageFile(path.string(), rows, options);
    ASSERT_TRUE(status.ok()) << status.error;
}

inline void WritePhoto(const fs::path& path, uint32_t width, uint32_t height, int bits,
                       bool withMetadata = true) {
    const ImageMetadata metadata = PhotoMetadata();
    EncodeOptions options = PhotoOptions();
    if (withMetadata) {
        options.metadata = &metadata;
    }
    WritePhotoWith(path, width, height, bits, options);
}

// How a photo lays out its pixels, for the layouts the programs open differently: colour as
// WritePhoto writes it, grey (one channel: the colour photo's green samples), or colour
// stored turned a quarter to the left (EXIF orientation 6).
enum class PhotoLayout { Colour, Grey, Turned };

// WritePhoto's photo with its metadata, in the layout.
inline void WritePhotoLaidOut(const fs::path& path, uint32_t width, uint32_t height, int bits,
                              PhotoLayout layout) {
    ImageRows rows;
    std::vector<uint8_t> pixels = MakePixels(width, height, bits, rows);
    if (layout == PhotoLayout::Grey) {
        const size_t sample = static_cast<size_t>(bits / 8);
        for (size_t i = 0; i < size_t{width} * height; ++i) {
            std::memmove(pixels.data() + sample * i, pixels.data() + sample * (3 * i + 1), sample);
        }
        rows.channels = 1;
        rows.rowBytes = size_t{width} * sample;
    }
    ImageMetadata metadata = PhotoMetadata();
    if (layout == PhotoLayout::Turned) {
        MetadataItem item;
        item.family = MetadataFamily::Exif;
        item.key = "Exif.Image.Orientation";
        item.group = "Image";
        item.name = "Orientation";
        item.tag = 274;
        item.type = 3;  // short
        item.count = 1;
        item.bytes = {6, 0};
        metadata.items.push_back(item);
    }
    EncodeOptions options = PhotoOptions();
    options.metadata = &metadata;
    const auto status = qv::platform::EncodeImageFile(path.string(), rows, options);
    ASSERT_TRUE(status.ok()) << status.error;
}

}  // namespace testphotos
