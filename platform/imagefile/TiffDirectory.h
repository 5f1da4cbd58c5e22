#pragma once
// Adds metadata to a TIFF file just written, without rewriting its pixels: the EXIF directories
// (laid out by the metadata library as a small TIFF structure of their own), the IPTC block and
// the XMP packet are appended to the file, and a new first directory holding the file's own
// tags and theirs replaces the old one (whose bytes stay behind unused). Rewriting the whole
// file for its metadata costs as much again as writing it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/imagefile/ImageFile.h"

namespace qv::platform {

// Bytes of one value of a classic TIFF type; 0 for a type not known.
uint64_t TiffTypeBytes(uint16_t type);

// exifTiff is a little-endian TIFF structure whose first directory holds the tags to add
// (with its EXIF, GPS and interoperability directories); iptc and xmp are added as tags 33723
// and 700 when not empty. Nothing when the file's layout does not allow it (another byte order,
// BigTIFF, beyond 4 GB, a tag type not known): the caller then rewrites the file. Otherwise the
// status of the change.
std::optional<ImageFileStatus> AppendTiffMetadata(const std::string& path,
                                                  const std::vector<uint8_t>& exifTiff,
                                                  const std::vector<uint8_t>& iptc,
                                                  const std::string& xmp);

}  // namespace qv::platform
