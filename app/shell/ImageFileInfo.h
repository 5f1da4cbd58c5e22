#pragma once
// What the standalone program keeps of an image file between opening and saving it:
// resolution, the whole metadata tree, the embedded colour profile, the EXIF orientation and
// the pixel format chosen, the save options, and why the file must not be written over.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/MetadataTree.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/safesave/FileIdentity.h"

// A colour description of pixels: an ICC profile, or (with no profile) the EXIF colour space
// number (1 sRGB).
struct ImageColorContext {
    std::vector<uint8_t> iccProfile;
    uint16_t exifColorSpace = 0;

    bool operator==(const ImageColorContext&) const = default;
};

class ImageFileInfo {
public:
    virtual ~ImageFileInfo() = default;

    // Before every full decode: releases the colour contexts, empties the metadata tree and
    // forgets why the file was kept. The other fields are set by each decode, and the save
    // options by the caller.
    void Reset();

    double dpiX = 0;  // dots per inch; 0 until decoded
    double dpiY = 0;
    // The file gave the resolution (JFIF density, TIFF resolution), rather than the default.
    bool resolutionFromFile = false;
    // The file read by the last full decode (UTF-8), its format judged by its content, and
    // which file it was (device, inode, size, modification time): a save over that path
    // writes the format the file holds, and nothing when the path names another file by then.
    std::string decodedPath;
    std::optional<qv::platform::ImageFileFormat> fileFormat;
    std::optional<qv::platform::FileIdentity> fileIdentity;
    MetadataTree metadata;  // empty until a full decode
    // The file's colour context, and sRGB beside it; both present or both absent.
    std::optional<ImageColorContext> sourceColorContext;
    std::optional<ImageColorContext> displayColorContext;
    int32_t pixelFormat = 0;  // engine format of the decoded pixels: 0x0501 or 0x090A; 0 none
    int32_t orientation = 1;  // EXIF orientation 1..8 of the file
    // 0 keep the file's (none, LZW, deflate or PackBits, with its predictor), 1 none,
    // 8 deflate (with the file's predictor)
    int32_t tiffCompression = 0;
    float jpegQuality = 0.95f;  // 0..1

    // How the file stores its colour: 1 channel (grey) or 3, at 8 or 16 bits; 0 until a full
    // decode. The engine image holds three channels, so a grey file is written back as grey.
    int32_t storedChannels = 0;
    int32_t storedBitsPerChannel = 0;

    // The file's alpha channel, kept for saving as 16-bit samples row by row (width x height of
    // the picture as shown); empty when the file has none. The engine image holds colour only.
    std::vector<uint16_t> alpha;

    // Why saving over the file would lose what it holds: the decoder's report of damage it
    // stepped over, or a file of several pages of which one is read. Empty when it may be
    // saved. Saving refuses while it is not empty.
    std::string keepOriginalReason;
    // Why the last decode or save with this info failed, for the message the program shows;
    // empty after one that succeeded.
    std::string lastError;
};
