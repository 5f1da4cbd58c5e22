#pragma once
// Opening an image file as an engine image for the standalone program: the full picture with
// everything saving it needs (ImageFileInfo), or an 8-bit thumbnail.
//
// Files are read through the image-file layer whatever their name says (JPEG, PNG, TIFF). The
// engine image is upright (the EXIF orientation of JPEG files applied) and has three channels:
// 8 bits in B, G, R order (format 0x0501) for files of 8-bit RGB colour and every thumbnail,
// else 16 bits in R, G, B order (0x090A): grey repeated into the three, palette and CMYK
// colours converted to RGB and widened. Failures give null; the image
// is owned by the caller. Any thread may decode, one info per call.

#include <cstdint>
#include <functional>
#include <string>

#include "app/shell/ImageFileInfo.h"
#include "platform/imagefile/ImageFile.h"

namespace qv::parallel {
class x_device;
class FinishedRows;
}  // namespace qv::parallel
namespace qv::filter {
class xImage;
}

inline constexpr int32_t kImageFormatBgr8 = 0x0501;
inline constexpr int32_t kImageFormatRgb16 = 0x090A;

// thumbnailSize 0: the full picture, metadata and profile read into info (Reset first);
// otherwise an 8-bit picture whose longer side is thumbnailSize (smaller pictures are
// enlarged), with only info's orientation and resolution set. Null at once for an empty path
// or no device, and for a file this process may not write (read-only), since every picture
// opened is saved over its file. A file that decodes with damage reported, or that holds several
// pages, opens, and info says why it must not be saved over.
qv::filter::xImage* DecodeImageFile(const std::u16string& path, ImageFileInfo& info,
                                    qv::parallel::x_device* device, uint32_t thumbnailSize);

// A full decode whose picture is handed over while its rows still arrive, so that a filter can
// start on them. Once the engine image is made with its final size and format, before its
// first row, and info holds all it will but keepOriginalReason, the picture is offered to
// handOver (on the decoding thread): when it takes it (true), the caller owns the image from
// then on, rows (reset to its height) has its rows marked as they are decoded, and info is
// not written again, since a save may read it meanwhile. Only pictures decoded straight into
// their engine image are offered: three channels of 8-bit colour as stored, or of 16 bits,
// shown as stored (no orientation to apply), from a file whose metadata showed no damage.
// The others, and a picture declined, decode whole as without it.
struct ArrivingRows {
    qv::parallel::FinishedRows* rows = nullptr;
    std::function<bool(qv::filter::xImage& image)> handOver;
    // Set by the decode once the picture was handed over. It then concludes rows: with
    // success when the picture decoded whole and may be saved over; otherwise with failure,
    // and what the end of the decode would have put in info goes here instead.
    bool handedOver = false;
    std::string error;               // info.lastError's text for a decode that failed
    std::string keepOriginalReason;  // info.keepOriginalReason's for a file to keep
};

// DecodeImageFile of the full picture, with its rows arriving as above. Returns the picture
// as DecodeImageFile does; one handed over is returned on success and null on failure (the
// caller owns it either way).
qv::filter::xImage* DecodeArrivingImageFile(const std::u16string& path, ImageFileInfo& info,
                                            qv::parallel::x_device* device, ArrivingRows& arriving);

// The engine image of decoded pixels (decoded with 8-bit colour in B, G, R order): depth 1
// (8-bit B, G, R) or 2 (16-bit R, G, B), three channels, turned upright by orientation and,
// for a thumbnail, scaled (nearest pixel) so that its longer side is thumbnailSize. Null for
// missing pixels, another depth or channel count, or when the image cannot be made.
qv::filter::xImage* CreateXImageFromDecoded(const qv::platform::DecodedImage& source, int depth,
                                            int channels, qv::parallel::x_device* device,
                                            uint32_t thumbnailSize, int32_t orientation);

// Converts 8-bit B, G, R rows from info's colour context to sRGB into target (same layout).
// False for missing buffers or sizes, or when info has no colour context.
bool TransformToSrgb(int32_t width, int32_t height, int32_t rowBytes, const uint8_t* source,
                     uint8_t* target, const ImageFileInfo& info);
