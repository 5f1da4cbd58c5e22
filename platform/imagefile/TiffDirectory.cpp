/*
 * Appends metadata to a little-endian classic TIFF by writing a block at its end and then turning
 * the header's directory offset to it. AppendTiffMetadata reads the file's first directory into a
 * map, works out where each part will land, and has Relocate raise the offsets inside a copy of
 * the EXIF structure to those places. The merged tags are then stored in one write. Checks that
 * give nullopt all come before the first write, so the caller gets the file back untouched; keep
 * that order.
 */
#include "platform/imagefile/TiffDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/imagefile/ImageFileSupport.h"

namespace qv::platform {

namespace {

constexpr uint16_t kExifPointer = 34665, kGpsPointer = 34853, kInteropPointer = 40965;
constexpr uint16_t kIptcTag = 33723, kXmpTag = 700;
constexpr uint16_t kByte = 1, kLong = 4;
// Offsets in this format are 32 bits wide, so the new directory has to end below this.
constexpr uint64_t kLimit = uint64_t{1} << 32;

uint16_t Get16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// The top byte is widened first: as an int, a byte of 128 or more shifted by 24 would not fit.
uint32_t Get32(const uint8_t* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | uint32_t{at[3]} << 24;
}

// One 12-byte directory entry. The value stays as raw bytes because its meaning depends on type
// and count: two values of type 3 (4 bytes) sit in it, three (6 bytes) are stored elsewhere and it
// holds their offset.
struct Entry {
    uint16_t tag = 0, type = 0;
    uint32_t count = 0;
    uint8_t value[4] = {};  // the value itself, or the offset of its data

    uint32_t Offset() const { return Get32(value); }
    // Keeps the low 32 bits; the kLimit check in AppendTiffMetadata is what makes the offsets fit.
    void SetOffset(uint64_t offset) {
        for (int i = 0; i < 4; ++i)
            value[i] = static_cast<uint8_t>(offset >> (8 * i));
    }
};

void Put16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& bytes, uint64_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Entry ParseEntry(const uint8_t* at) {
    Entry entry;
    entry.tag = Get16(at);
    entry.type = Get16(at + 2);
    entry.count = Get32(at + 4);
    std::memcpy(entry.value, at + 8, 4);
    return entry;
}

void StoreEntry(const Entry& entry, uint8_t* at) {
    at[0] = static_cast<uint8_t>(entry.tag);
    at[1] = static_cast<uint8_t>(entry.tag >> 8);
    at[2] = static_cast<uint8_t>(entry.type);
    at[3] = static_cast<uint8_t>(entry.type >> 8);
    for (int i = 0; i < 4; ++i)
        at[4 + i] = static_cast<uint8_t>(entry.count >> (8 * i));
    std::memcpy(at + 8, entry.value, 4);
}

// Moves the directory at offset of the structure in blob (and the directories it points to)
// to where the blob will start in the file (base): every offset is raised by base. The
// entries of the first directory are returned moved. False for a structure that is not sound.
bool Relocate(std::vector<uint8_t>& blob, uint32_t offset, uint64_t base, int depth,
              std::vector<Entry>* entries) {
    // The depth limit ends the recursion for directories that point back to themselves. The sums
    // are done in 64 bits, so a large offset cannot wrap round and pass.
    if (depth > 4 || offset + 2ull > blob.size())
        return false;
    const uint16_t count = Get16(&blob[offset]);
    if (offset + 2ull + 12ull * count + 4 > blob.size())
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t* at = &blob[offset + 2 + 12 * size_t{i}];
        Entry entry = ParseEntry(at);
        const uint64_t bytes = TiffTypeBytes(entry.type) * entry.count;
        // Without a size it is unknown whether the value is an offset to be raised, so the whole
        // structure is refused.
        if (TiffTypeBytes(entry.type) == 0)
            return false;
        const bool pointer =
            entry.tag == kExifPointer || entry.tag == kGpsPointer || entry.tag == kInteropPointer;
        // Recurses with the offset still relative to the blob, so this must come before SetOffset.
        // The blob is never resized, which keeps the pointer to this entry valid.
        if (pointer && !Relocate(blob, entry.Offset(), base, depth + 1, nullptr))
            return false;
        // A pointer is a single 4-byte value and would pass for inline data, yet it holds an
        // offset and has to be raised too.
        if (pointer || bytes > 4) {
            if (entry.Offset() + bytes > blob.size())
                return false;
            entry.SetOffset(base + entry.Offset());
        }
        StoreEntry(entry, at);
        if (entries != nullptr)
            entries->push_back(entry);
    }
    // One directory each: the structure has no thumbnail directory after the first.
    std::memset(&blob[offset + 2 + 12 * size_t{count}], 0, 4);
    return true;
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Rounds up to an even offset, where TIFF wants its directories: 101 becomes 102, 100 stays.
uint64_t Even(uint64_t offset) {
    return (offset + 1) / 2 * 2;
}

}  // namespace

// Relocate relies on the 0 for unknown types to refuse them. Types 5 and 10 take 8 bytes because
// each value is a pair of 4-byte integers.
uint64_t TiffTypeBytes(uint16_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
        case 13:
            return 4;
        case 5:
        case 10:
        case 12:
            return 8;
        default:
            return 0;
    }
}

std::optional<ImageFileStatus> AppendTiffMetadata(const std::string& path,
                                                  const std::vector<uint8_t>& exifTiff,
                                                  const std::vector<uint8_t>& iptc,
                                                  const std::string& xmp) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "r+be"));
    if (file == nullptr)
        return Failure("metadata: cannot open the file: ", ErrnoText(errno));
    uint8_t header[8];
    if (std::fread(header, 1, 8, file.get()) != 8 || header[0] != 'I' || header[1] != 'I' ||
        Get16(header + 2) != 42)
        return std::nullopt;
    // The file's own first directory, as the TIFF library wrote it.
    const uint32_t first = Get32(header + 4);
    uint8_t countBytes[2];
    if (::fseeko(file.get(), first, SEEK_SET) != 0 || std::fread(countBytes, 1, 2, file.get()) != 2)
        return std::nullopt;
    // Twelve bytes an entry plus the 4-byte offset of the next directory: 2 entries make 28 bytes,
    // and the loop below stops at 24.
    std::vector<uint8_t> directory(12 * size_t{Get16(countBytes)} + 4);
    if (std::fread(directory.data(), 1, directory.size(), file.get()) != directory.size())
        return std::nullopt;
    // Keyed by tag, so that the directory is written in ascending tag order, as TIFF requires.
    std::map<uint16_t, Entry> entries;
    for (size_t i = 0; i + 4 < directory.size(); i += 12) {
        const Entry entry = ParseEntry(&directory[i]);
        entries[entry.tag] = entry;
    }
    // Carried over to the new directory, so that further images in the file stay reachable.
    const uint32_t next = Get32(&directory[directory.size() - 4]);
    // Besides finding the end, this is the repositioning C demands between reading and writing one
    // stream; the tail is later written from here.
    if (::fseeko(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const uint64_t end = static_cast<uint64_t>(::ftello(file.get()));

    // Where each part goes: the EXIF structure, the IPTC block (in whole longs), the XMP packet,
    // then the new first directory.
    const uint64_t exifAt = Even(end);
    // With a file of 101 bytes, 51 of EXIF, 10 of IPTC and 5 of XMP: EXIF goes to 102, IPTC to 156
    // (padded to 12 bytes, a count of 3 longs), XMP to 168 and the directory to 174.
    const uint64_t iptcAt = (exifAt + exifTiff.size() + 3) / 4 * 4;
    const uint64_t iptcBytes = (iptc.size() + 3) / 4 * 4;
    const uint64_t xmpAt = iptcAt + iptcBytes;
    const uint64_t directoryAt = Even(xmpAt + xmp.size());
    // The added tags are not counted yet, so room for 64 is allowed for. The size check also
    // covers the read of the EXIF structure's directory offset at byte 4.
    if (directoryAt + 2 + 12 * (entries.size() + 64) + 4 >= kLimit || exifTiff.size() < 8 ||
        exifTiff[0] != 'I' || exifTiff[1] != 'I')
        return std::nullopt;
    std::vector<uint8_t> exif = exifTiff;
    std::vector<Entry> added;
    if (!Relocate(exif, Get32(&exif[4]), exifAt, 0, &added))
        return std::nullopt;
    for (const Entry& entry : added)
        entries.emplace(entry.tag, entry);  // the file's own tags stay as they are
    // Assigned rather than emplaced: the given IPTC block, like the XMP packet below, replaces an
    // entry of that tag from the file or the EXIF structure.
    if (!iptc.empty()) {
        Entry entry{kIptcTag, kLong, static_cast<uint32_t>(iptcBytes / 4)};
        entry.SetOffset(iptcAt);
        entries[kIptcTag] = entry;
    }
    if (!xmp.empty()) {
        Entry entry{kXmpTag, kByte, static_cast<uint32_t>(xmp.size())};
        entry.SetOffset(xmpAt);
        entries[kXmpTag] = entry;
    }
    if (entries.size() > 0xFFFF)
        return std::nullopt;

    // The tail begins at the old end of the file, so positions in it are file offsets less end.
    // The zero fill supplies the padding between parts, and its size puts the directory exactly at
    // directoryAt.
    std::vector<uint8_t> tail(directoryAt - end, 0);
    std::copy(exif.begin(), exif.end(), tail.begin() + static_cast<std::ptrdiff_t>(exifAt - end));
    std::copy(iptc.begin(), iptc.end(), tail.begin() + static_cast<std::ptrdiff_t>(iptcAt - end));
    std::copy(xmp.begin(), xmp.end(), tail.begin() + static_cast<std::ptrdiff_t>(xmpAt - end));
    Put16(tail, static_cast<uint16_t>(entries.size()));
    for (const auto& [tag, entry] : entries) {
        const size_t at = tail.size();
        tail.resize(at + 12);
        StoreEntry(entry, &tail[at]);
    }
    Put32(tail, next);
    errno = 0;
    std::vector<uint8_t> start;
    Put32(start, directoryAt);
    // The header is changed last: the seek first pushes out the buffered tail, and if that fails
    // the header still points to the old directory. The flush brings late errors here, since
    // FileCloser drops the result of fclose.
    const bool written = std::fwrite(tail.data(), 1, tail.size(), file.get()) == tail.size() &&
                         ::fseeko(file.get(), 4, SEEK_SET) == 0 &&
                         std::fwrite(start.data(), 1, 4, file.get()) == 4 &&
                         std::fflush(file.get()) == 0;
    if (!written)
        return Failure("metadata: cannot write the file: ", ErrnoText(errno));
    return ImageFileStatus{};
}

}  // namespace qv::platform
