#pragma once
// A maker note the metadata library cannot read (one of a maker it does not know) is copied
// as the bytes it is, but those bytes often hold offsets counted from the start of the EXIF
// structure around it: moved elsewhere in a rewritten structure, they point at the wrong
// data. So its place is remembered when read, and a JPEG file's rewritten EXIF structure puts
// it back at the same offset, in the same byte order, with the rest of the structure laid
// around it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::platform {

inline constexpr uint16_t kMakerNoteTag = 37500;
// A JPEG segment holds 65533 bytes after its length, six of them the EXIF segment's header.
inline constexpr size_t kMaxJpegExifBytes = 65533 - 6;

struct MakerNotePlace {
    uint32_t offset = 0;     // of its bytes from the start of the EXIF structure
    uint32_t count = 0;      // its bytes
    bool bigEndian = false;  // the structure's byte order
};

// The maker note's place in the EXIF structure of the JPEG or TIFF file at path; none when the
// file has none or its structure cannot be followed.
std::optional<MakerNotePlace> FindMakerNote(const std::string& path);

// Puts note at offset of exif, a TIFF structure (as the metadata library laid it out) whose
// EXIF directory holds a maker note entry: the entry then names note's bytes at that offset,
// and the other parts of the structure are moved behind it where they would overlap it.
// False, with exif unchanged, when the structure cannot be followed or has no such entry.
bool PlaceMakerNote(std::vector<uint8_t>& exif, const std::vector<uint8_t>& note, uint32_t offset);

// Writes exif into the JPEG file at path as its EXIF segment, after the start of image and the
// JFIF segment when there is one. False when the file is no JPEG file or cannot be rewritten.
bool InsertJpegExif(const std::string& path, const std::vector<uint8_t>& exif);

}  // namespace qv::platform
