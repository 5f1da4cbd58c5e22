#pragma once
// JPEG streams through libjpeg-turbo.

#include <cstdint>
#include <cstdio>

#include "platform/imagefile/ImageFile.h"

namespace qv::platform {

// Reads a baseline or progressive JPEG stream of fileSize bytes as 8-bit grey or RGB; CMYK and
// YCCK streams are converted to RGB (ColourProfile.h). A stream whose image data
// ends early (at the end of the file or at a marker) or lacks scans fails. The embedded
// colour profile and the JFIF resolution are read too.
ImageFileStatus DecodeJpeg(FILE* file, uint64_t fileSize, const DecodeOptions& options,
                           DecodedImage& image);

// Fails when a JPEG file cannot hold image (alpha, a side over the format's limit) or quality
// lies outside 0..1.
ImageFileStatus CheckJpegEncodable(const ImageRows& image, float quality);

// Writes 1 (grey) or 3 (RGB) channels; 16-bit samples are rounded to 8 bits. The quality runs
// from 0 to 1 and becomes the library's quality scale of 1 to 100; the colour profile and the
// resolution of the options are recorded.
ImageFileStatus EncodeJpeg(FILE* file, const ImageRows& image, const EncodeOptions& options);

}  // namespace qv::platform
