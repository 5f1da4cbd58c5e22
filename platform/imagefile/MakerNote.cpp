/*
 * Locates the maker note in a JPEG file's EXIF structure, puts a note back at a given offset of a
 * rewritten structure, and writes such a structure into a JPEG file. Reading goes from the file's
 * segments to the TIFF bytes, then from the first directory through its EXIF pointer to the note's
 * entry. Placing works on a copy in a fixed order: offsets are raised while the data still lies in
 * its old place, then room is inserted behind the eight-byte header, and last the note and its
 * entry are written.
 */
#include "platform/imagefile/MakerNote.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/imagefile/TiffDirectory.h"

namespace qv::platform {

namespace {

constexpr uint16_t kExifPointer = 34665, kGpsPointer = 34853, kInteropPointer = 40965;
constexpr uint16_t kUndefined = 7;
constexpr uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr int kMaxDirectories = 16;

// A TIFF structure in memory, read and written in its own byte order, every access checked.
class TiffBytes {
public:
    explicit TiffBytes(std::vector<uint8_t>& bytes) : bytes_(bytes) {
        // The byte order must be set first: Get16 in the next statement already reads through it.
        big_ = bytes.size() >= 8 && bytes[0] == 'M' && bytes[1] == 'M';
        sound_ =
            bytes.size() >= 8 && (big_ || (bytes[0] == 'I' && bytes[1] == 'I')) && Get16(2) == 42;
    }

    bool Sound() const { return sound_; }
    bool BigEndian() const { return big_; }
    // The sum is made in 64 bits, so a 32-bit offset and count taken from the file cannot wrap
    // round to a small value.
    bool Holds(uint64_t at, uint64_t count) const { return at + count <= bytes_.size(); }

    uint32_t Get(size_t at, int count) const {
        // A read past the end gives 0 rather than failing. FindEntry on a directory offset beyond
        // the data thus sees no entries, and its own Holds test then turns it down.
        if (!Holds(at, static_cast<uint64_t>(count)))
            return 0;
        uint32_t value = 0;
        // Builds the value from its lowest byte up: in a big-endian structure the bytes 00 2A give
        // 2A at i = 0 and 00 at i = 1, hence 42.
        for (int i = 0; i < count; ++i)
            value |= uint32_t{bytes_[at + (big_ ? count - 1 - i : i)]} << (8 * i);
        return value;
    }
    uint16_t Get16(size_t at) const { return static_cast<uint16_t>(Get(at, 2)); }
    uint32_t Get32(size_t at) const { return Get(at, 4); }
    void Put(size_t at, uint32_t value, int count) {
        // Writes the whole value or nothing, as Holds tests all count bytes each time.
        for (int i = 0; i < count && Holds(at, static_cast<uint64_t>(count)); ++i)
            bytes_[at + (big_ ? count - 1 - i : i)] = static_cast<uint8_t>(value >> (8 * i));
    }

    // Where the entry of tag starts in the directory at offset; none when it has none.
    std::optional<size_t> FindEntry(uint32_t directory, uint16_t tag) const {
        // A directory is a 2-byte count followed by entries of 12 bytes: tag at 0, type at 2,
        // number of values at 4, and the value or its offset at 8.
        const uint16_t count = Get16(directory);
        if (!Holds(directory, 2 + 12ull * count))
            return std::nullopt;
        for (uint16_t i = 0; i < count; ++i) {
            const size_t at = directory + 2 + 12 * size_t{i};
            if (Get16(at) == tag)
                return at;
        }
        return std::nullopt;
    }

    // The maker note entry of the EXIF directory.
    std::optional<size_t> MakerNoteEntry() const {
        const std::optional<size_t> pointer = FindEntry(Get32(4), kExifPointer);
        if (!pointer)
            return std::nullopt;
        return FindEntry(Get32(*pointer + 8), kMakerNoteTag);
    }

    // Raises by delta every offset of the directory at offset, of the directories it points
    // to and of those after it, but the entry at kept. False for a structure not sound.
    bool Shift(uint32_t directory, uint32_t delta, size_t kept, std::set<uint32_t>& seen) {
        // A directory reached twice, through a loop or a shared pointer, would have its offsets
        // raised twice, so it ends the walk. The limit on directories also bounds the recursion.
        if (!seen.insert(directory).second || seen.size() > kMaxDirectories)
            return false;
        const uint16_t count = Get16(directory);
        // The last 4 bytes are the offset of the next directory, read after the loop.
        if (!Holds(directory, 2 + 12ull * count + 4))
            return false;
        for (uint16_t i = 0; i < count; ++i) {
            const size_t at = directory + 2 + 12 * size_t{i};
            const uint16_t tag = Get16(at);
            const uint64_t bytes = TiffTypeBytes(Get16(at + 2)) * uint64_t{Get32(at + 4)};
            const bool pointer =
                tag == kExifPointer || tag == kGpsPointer || tag == kInteropPointer;
            // The kept entry is skipped before its type and size are looked at, because
            // PlaceMakerNote rewrites all of it but the tag.
            if (at == kept)
                continue;
            // Without a known size there is no telling whether the field holds a value or an
            // offset to raise.
            if (bytes == 0 && !pointer)
                return false;
            // The recursion needs the old offset, since the bytes have not moved yet; the field is
            // raised only afterwards.
            if (pointer && !Shift(Get32(at + 8), delta, kept, seen))
                return false;
            // Values of up to 4 bytes sit in the entry itself and must stay as they are: two
            // 16-bit numbers are left alone, while an 8-byte value lies elsewhere and has its
            // offset raised.
            if (pointer || bytes > 4)
                Put(at + 8, Get32(at + 8) + delta, 4);
        }
        const size_t nextAt = directory + 2 + 12 * size_t{count};
        const uint32_t next = Get32(nextAt);
        if (next != 0) {
            if (!Shift(next, delta, kept, seen))
                return false;
            Put(nextAt, next + delta, 4);
        }
        return true;
    }

private:
    std::vector<uint8_t>& bytes_;
    bool big_ = false;
    bool sound_ = false;
};

uint32_t BigEndian16(const uint8_t* at) {
    return uint32_t{at[0]} << 8 | at[1];
}

// The JPEG file's bytes, or nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// The EXIF structure of the JPEG file's EXIF segment, found among the segments before its
// image data; empty when there is none.
std::vector<uint8_t> JpegExif(const std::string& path) {
    // The e in the mode is the C library's close-on-exec flag, which keeps the descriptor out of
    // programs started meanwhile.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
        return {};
    std::vector<uint8_t> exif;
    uint8_t marker[4];
    if (std::fread(marker, 1, 2, file) == 2 && marker[0] == 0xFF && marker[1] == 0xD8) {
        while (std::fread(marker, 1, 4, file) == 4 && marker[0] == 0xFF && marker[1] != 0xDA &&
               marker[1] != 0xD9) {
            // The length counts its own two bytes, so 2 means an empty segment and anything less
            // is malformed.
            const uint32_t length = BigEndian16(marker + 2);
            if (length < 2)
                break;
            std::vector<uint8_t> segment(length - 2);
            if (std::fread(segment.data(), 1, segment.size(), file) != segment.size())
                break;
            if (marker[1] == 0xE1 && segment.size() > sizeof(kExifHeader) &&
                std::memcmp(segment.data(), kExifHeader, sizeof(kExifHeader)) == 0) {
                exif.assign(segment.begin() + sizeof(kExifHeader), segment.end());
                break;
            }
        }
    }
    std::fclose(file);
    return exif;
}

}  // namespace

std::optional<MakerNotePlace> FindMakerNote(const std::string& path) {
    std::vector<uint8_t> exif = JpegExif(path);
    const TiffBytes tiff(exif);
    if (!tiff.Sound())
        return std::nullopt;
    const std::optional<size_t> entry = tiff.MakerNoteEntry();
    if (!entry)
        return std::nullopt;
    MakerNotePlace place;
    place.count = tiff.Get32(*entry + 4);
    // A note of up to 4 bytes lies in the entry's value field, so its place is that field's own
    // position.
    place.offset = place.count > 4 ? tiff.Get32(*entry + 8) : static_cast<uint32_t>(*entry + 8);
    place.bigEndian = tiff.BigEndian();
    // The count is a number of values, which equals the number of bytes only for one-byte types.
    if (TiffTypeBytes(tiff.Get16(*entry + 2)) != 1 || !tiff.Holds(place.offset, place.count))
        return std::nullopt;
    return place;
}

bool PlaceMakerNote(std::vector<uint8_t>& exif, const std::vector<uint8_t>& note, uint32_t offset) {
    // Changes are made to a copy, so that exif is untouched on every return of false.
    std::vector<uint8_t> placed = exif;
    TiffBytes tiff(placed);
    const std::optional<size_t> entry = tiff.Sound() ? tiff.MakerNoteEntry() : std::nullopt;
    // An offset below 8 would overwrite the TIFF header, and a note of 4 bytes or fewer would
    // belong inside the entry instead of at an offset.
    if (!entry || offset < 8 || note.size() <= 4 || offset + uint64_t{note.size()} > UINT32_MAX)
        return false;
    size_t entryAt = *entry;
    // Delta takes the byte at 8 to the first even position behind the note: for offset 1000 and
    // 301 bytes the note ends at 1301, delta is 1294, and the old byte 8 lands at 1302.
    if (placed.size() > offset) {
        // The rest of the structure moves behind the note, its offsets raised by as much.
        const uint32_t delta = (offset + static_cast<uint32_t>(note.size()) + 1) / 2 * 2 - 8;
        std::set<uint32_t> seen;
        if (!tiff.Shift(tiff.Get32(4), delta, entryAt, seen))
            return false;
        // The header's pointer to the first directory is raised last, as Shift starts from its old
        // value.
        tiff.Put(4, tiff.Get32(4) + delta, 4);
        // Inserting at 8 leaves the header in front and opens the zero-filled gap that takes the
        // note.
        placed.insert(placed.begin() + 8, delta, 0);
        entryAt += delta;
    }
    // Applies when the structure ended at or before offset: nothing moves, and zeros fill the
    // space up to the note.
    if (placed.size() < offset + note.size())
        placed.resize(offset + note.size(), 0);
    std::copy(note.begin(), note.end(), placed.begin() + offset);
    TiffBytes moved(placed);
    // The entry becomes one of single bytes, so its count is the note's size whatever type the
    // library had given it.
    moved.Put(entryAt + 2, kUndefined, 2);
    moved.Put(entryAt + 4, static_cast<uint32_t>(note.size()), 4);
    moved.Put(entryAt + 8, offset, 4);
    exif = std::move(placed);
    return true;
}

bool InsertJpegExif(const std::string& path, const std::vector<uint8_t>& exif) {
    const std::optional<std::vector<uint8_t>> read = ReadWhole(path);
    if (!read || read->size() < 4 || (*read)[0] != 0xFF || (*read)[1] != 0xD8 ||
        exif.size() > kMaxJpegExifBytes)
        return false;
    const std::vector<uint8_t>& file = *read;
    size_t at = 2;
    // The JFIF length sits at byte 4 and counts itself, so a length of 16 puts the insertion point
    // at 20. A length running past the end is capped to the file's size.
    if (file[2] == 0xFF && file[3] == 0xE0 && file.size() >= 6)
        at = std::min(file.size(), 4 + size_t{BigEndian16(&file[4])});  // after the JFIF segment
    // The limit on exif keeps this within the 16-bit field: 2 + 6 + 65527 = 65535.
    const size_t length = 2 + sizeof(kExifHeader) + exif.size();
    std::vector<uint8_t> segment = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8),
                                    static_cast<uint8_t>(length)};
    segment.insert(segment.end(), std::begin(kExifHeader), std::end(kExifHeader));
    segment.insert(segment.end(), exif.begin(), exif.end());
    // Opened for update, the file keeps its bytes before the insertion point; the rest is written
    // again from memory behind the new segment. The file only grows, so no old tail is left to cut
    // off.
    std::FILE* out = std::fopen(path.c_str(), "r+be");
    if (out == nullptr)
        return false;
    const bool written =
        std::fseek(out, static_cast<long>(at), SEEK_SET) == 0 &&
        std::fwrite(segment.data(), 1, segment.size(), out) == segment.size() &&
        std::fwrite(file.data() + at, 1, file.size() - at, out) == file.size() - at;
    // Closing comes first in the test so that it happens even after a failed write; it also
    // reports errors in flushing buffered data.
    return std::fclose(out) == 0 && written;
}

}  // namespace qv::platform
