#pragma once
// The metadata of an image file beside its pixels: EXIF (with GPS and interoperability data),
// IPTC, XMP and the file's comment, read and written through exiv2. The colour profile and
// the resolution travel with the pixels instead (ImageFile.h).
//
// Items are named as exiv2 names them ("Exif.Image.Orientation", "Exif.GPSInfo.GPSLatitude",
// "Iptc.Application2.Caption", "Xmp.xmp.CreatorTool"). EXIF and IPTC values are kept as the
// bytes they are stored as, so that they are written back unchanged; the XMP packet is kept
// whole. Errors are reported by the returned status; nothing here throws or prints. Every
// call is independent of the others.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/imagefile/ImageFile.h"

namespace qv::platform {

enum class MetadataFamily { Exif, Iptc, Xmp };

struct MetadataItem {
    MetadataFamily family = MetadataFamily::Exif;
    std::string key;  // the full name, as above
    std::string
        group;         // its middle part: "Image", "Photo", "GPSInfo", "Iop", "Application2", "xmp"
    std::string name;  // its last part: "Orientation", "CreatorTool"
    uint16_t tag = 0;  // EXIF tag or IPTC data set number; 0 for XMP
    uint32_t type = 0;   // EXIF: the stored TIFF type (3 short, 2 text ...); others: the library's
    uint32_t count = 0;  // number of components
    // EXIF and IPTC: the value's bytes (EXIF numbers little-endian); XMP: the value's text.
    std::vector<uint8_t> bytes;
    // A JPEG file's maker note that the library cannot read: the offset of its bytes in the
    // file's EXIF structure, where a save puts it back (its own offsets point from there), and
    // that structure's byte order; 0 for every other item.
    uint32_t storedOffset = 0;
    bool storedBigEndian = false;

    // The value as text (numbers separated by spaces, rationals as "n/d").
    std::string Text() const;
    // The first number of a numeric value; 0 when there is none.
    int64_t Number() const;
};

struct ImageMetadata {
    std::vector<MetadataItem> items;  // in the order the file holds them
    std::string xmpPacket;            // the XMP packet as read; empty when there is none
    std::string comment;              // the JPEG comment; empty when there is none

    bool empty() const { return items.empty() && xmpPacket.empty() && comment.empty(); }
    // The first item of the given name, or null.
    const MetadataItem* Find(const std::string& key) const;
};

// Reads the metadata of the file at path. Fails with a message when the file cannot be read
// or its metadata is malformed (a block longer than the file, a broken structure). Damage the
// library steps over is reported in the status's damage text.
ImageFileStatus ReadImageMetadata(const std::string& path, ImageMetadata& metadata);

// What writing changes about the metadata it copies.
struct MetadataWriteOptions {
    uint32_t width = 0;  // the pixels written, for the EXIF pixel dimensions
    uint32_t height = 0;
    std::string software;  // the Software tag and an existing XMP creator tool; empty: kept
    std::vector<uint8_t> iccProfile;  // a TIFF file's profile, which its metadata holds
};

// Writes metadata into the image file at path (as written by EncodeImageFile), replacing the
// metadata it holds. The EXIF thumbnail is left out, since it would show the old pixels, and
// the EXIF pixel dimensions are set to the new size. Every IPTC data set is written with its
// repetitions, the envelope (which names the text's character set) included. A JPEG file's
// maker note that the library cannot read keeps its bytes, its offset and its byte order
// (MakerNote.h), so that the offsets it holds stay true.
ImageFileStatus WriteImageMetadata(const std::string& path, const ImageMetadata& metadata,
                                   const MetadataWriteOptions& options);

}  // namespace qv::platform
