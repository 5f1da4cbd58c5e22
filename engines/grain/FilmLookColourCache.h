#pragma once
// The film look of a pixel depends only on its colour, the look's settings and the tables,
// and a photo repeats its colours many times (a 24-megapixel photo holds well under a million
// of them), so for 8-bit sources each worker of a film-look launch remembers the working
// pixel of every colour it computes and takes it again for the next pixel of that colour.
// The alpha word is not part of it: the reader puts each pixel's own into the pixel.
//
// A cache is a direct-mapped table in memory its user provides: one header word, then 2^bits
// entries of 64 bits. The colour r | g << 8 | b << 16 times an odd constant modulo 2^24 maps
// the colours one to one; the top `bits` bits of that product pick the entry and the rest,
// the tag, is kept in it, so an entry names exactly one colour, and a colour that lands on
// another's entry takes it over. An entry holds word 0 (|Y|) in bits 0-15, word 2 (Cr) in
// bits 16-31, word 3 (Cb) in bits 32-47, the sign of Y in bit 48, and in bits 49-63 the tag
// with a marker bit above it; an entry of 0 is empty.
//
// The entries are those of one set of settings and tables, so a cache's memory serves one
// launch, on one thread: the header word is 0 until that thread clears the table at its
// first use.

#include <cstdint>

namespace qv::filter::processor::kd {

class FilmLookColourCache {
public:
    static constexpr int kMinBits = 12;
    static constexpr int kMaxBits = 18;  // 2 MiB of entries

    // The table for a worker's share of `pixels` pixels: the least power of two that holds
    // them, within 2^kMinBits .. 2^kMaxBits entries.
    static int BitsFor(int64_t pixels);
    // 64-bit words of a cache's memory: the header and the entries.
    static constexpr uint64_t WordsOf(int bits) { return (uint64_t{1} << bits) + 1; }

    // A cache over `words` words of memory; usable when words is WordsOf(bits) for a bits
    // within range. Clears the entries when the header says the memory is fresh.
    FilmLookColourCache(uint64_t* memory, uint64_t words);

    bool Usable() const { return entries_ != nullptr; }

    // Where the entry of a colour lies and the mark an entry of that colour carries.
    struct Slot {
        uint64_t* entry;
        uint64_t mark;
    };
    Slot Find(uint32_t r, uint32_t g, uint32_t b) const {
        const uint32_t h = ((r | g << 8 | b << 16) * kSpread) & kColourMask;
        const uint32_t tag = h & tagMask_;
        return {entries_ + (h >> tagBits_), uint64_t{tag | (tagMask_ + 1)} << kMarkShift};
    }
    static bool Holds(uint64_t entry, uint64_t mark) { return (entry & kMarkMask) == mark; }

    // The entry of a working pixel's words 0, 2 and 3 and its sign (bit 15 of word 1).
    static uint64_t EntryOf(uint64_t mark, const uint16_t* pixel) {
        const uint64_t sign = pixel[1] >> 15;
        return mark | sign << 48 | uint64_t{pixel[0]} | uint64_t{pixel[2]} << 16 |
               uint64_t{pixel[3]} << 32;
    }
    // The working pixel of an entry with the alpha word (its low 15 bits) into `pixel`.
    static void Store(uint64_t entry, int32_t alphaWord, uint16_t* pixel) {
        pixel[0] = static_cast<uint16_t>(entry);
        pixel[1] = static_cast<uint16_t>((alphaWord & 0x7FFF) | ((entry >> 48) & 1) << 15);
        pixel[2] = static_cast<uint16_t>(entry >> 16);
        pixel[3] = static_cast<uint16_t>(entry >> 32);
    }

private:
    static constexpr uint32_t kSpread = 0x9E3779B1u;  // odd: one to one modulo 2^24
    static constexpr uint32_t kColourMask = 0xFFFFFFu;
    static constexpr int kMarkShift = 49;
    static constexpr uint64_t kMarkMask = ~((uint64_t{1} << kMarkShift) - 1);

    uint64_t* entries_ = nullptr;
    int tagBits_ = 0;
    uint32_t tagMask_ = 0;
};

}  // namespace qv::filter::processor::kd
