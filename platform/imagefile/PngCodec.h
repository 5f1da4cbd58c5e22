#pragma once
// PNG streams through libpng.

#include <cstdint>
#include <cstdio>

#include "platform/imagefile/ImageFile.h"

namespace qv::platform {

// Reads a PNG stream of fileSize bytes at its own depth of 8 or 16 bits; palette images
// become RGB, grey below 8 bits becomes 8-bit grey, and a transparency chunk becomes an alpha
// channel. The stream must be complete up to its end chunk. The embedded colour profile and
// the physical resolution are read too.
ImageFileStatus DecodePng(FILE* file, uint64_t fileSize, const DecodeOptions& options,
                          DecodedImage& image);

// Writes 1 to 4 channels of 8 or 16 bits, not interlaced, at the library's default
// compression, with the colour profile and the resolution of the options.
ImageFileStatus EncodePng(FILE* file, const ImageRows& image, const EncodeOptions& options);

}  // namespace qv::platform
