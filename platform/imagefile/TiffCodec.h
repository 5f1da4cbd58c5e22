#pragma once
// TIFF files through libtiff, read and written through a stdio stream rather than a memory
// map, so that a file shrinking while it is read gives an error instead of a fault.

#include <cstdint>
#include <cstdio>

#include "platform/imagefile/ImageFile.h"

namespace qv::platform {

// Reads the first image of a TIFF file: 8- or 16-bit unsigned grey or RGB samples, with at
// most one extra sample taken as alpha, stored in strips with interleaved samples, under any
// compression the library knows; 8-bit CMYK images become RGB (ColourProfile.h). Other layouts
// (tiles, separate planes, palette, 16-bit CMYK, YCbCr, other depths or sample formats) are
// refused. A strip missing from the file (fileSize bytes)
// fails; tag data that cannot be read is reported as damage. The embedded colour profile and
// the resolution are read too.
ImageFileStatus DecodeTiff(FILE* file, uint64_t fileSize, const DecodeOptions& options,
                           DecodedImage& image);

// Writes 1 to 4 channels of 8 or 16 bits in the machine's byte order, alpha marked as
// unassociated, compressed as the options say, with their colour profile and resolution.
ImageFileStatus EncodeTiff(FILE* file, const ImageRows& image, const EncodeOptions& options);

}  // namespace qv::platform
