#pragma once
// The film look of a pixel depends only on its colour, the look's settings and the tables,
// and a photo repeats its colours many times (a 24-megapixel photo holds well under a million
// of them), so each worker of a film-look launch remembers the working pixel of every colour
// it computes and takes it again for the next pixel of that colour. The alpha word is not
// part of it: the reader puts each pixel's own into the pixel.
//
// A cache is a direct-mapped table in memory its user provides: header words, then 2^bits
// entries. Both kinds keep a working pixel the same way, in 49 bits: word 0 (|Y|) in bits
// 0-15, word 2 (Cr) in bits 16-31, word 3 (Cb) in bits 32-47 and the sign of Y in bit 48.
//
// FilmLookColourCache serves 8-bit sources: one header word and entries of 64 bits. The
// colour r | g << 8 | b << 16 times an odd constant modulo 2^24 maps the colours one to
// one; the top `bits` bits of that product pick the entry and the rest, the tag, is kept in
// bits 49-63 with a marker bit above it, so an entry names exactly one colour, and a colour
// that lands on another's entry takes it over. An entry of 0 is empty.
//
// FilmLookWideColourCache serves 16-bit sources, whose 48-bit colours leave no room for a
// tag beside the pixel: four header words and entries of two words, the colour r | g << 16 |
// b << 32 with a marker bit 48 above it, then the pixel. The top `bits` bits of the colour
// times an odd 64-bit constant pick the entry. A 16-bit photo may also repeat its colours
// seldom (sensor noise), where the look through the cache would only add the cache's
// reads: the second header word counts the rows a worker still takes by the plain path
// after a row that found too few of its colours, the third how many rows that rest was
// (FilmLookKernel.cpp); the fourth is unused, so that the entries lie on 16 bytes.
//
// The entries are those of one set of settings and tables, so a cache's memory serves one
// launch, on one thread: the first header word is 0 until that thread clears the table at
// its first use.

#include <cstdint>

namespace qv::filter::processor::kd {

// The 49 bits of a working pixel an entry keeps, and the pixel back with the alpha word
// (its low 15 bits) the reader gives.
inline uint64_t PackLookPixel(const uint16_t* pixel) {
    const uint64_t sign = pixel[1] >> 15;
    return sign << 48 | uint64_t{pixel[0]} | uint64_t{pixel[2]} << 16 | uint64_t{pixel[3]} << 32;
}
inline void UnpackLookPixel(uint64_t packed, int32_t alphaWord, uint16_t* pixel) {
    pixel[0] = static_cast<uint16_t>(packed);
    pixel[1] = static_cast<uint16_t>((alphaWord & 0x7FFF) | ((packed >> 48) & 1) << 15);
    pixel[2] = static_cast<uint16_t>(packed >> 16);
    pixel[3] = static_cast<uint16_t>(packed >> 32);
}

// Sizes shared by both kinds.
struct FilmLookCacheSize {
    static constexpr int kMinBits = 12;
    static constexpr int kMaxBits = 18;  // 2 MiB of 8-bit entries

    // The table for a worker's share of `pixels` pixels: the least power of two that holds
    // them, within 2^kMinBits .. 2^maxBits entries.
    static int BitsFor(int64_t pixels, int maxBits = kMaxBits);
};

class FilmLookColourCache : public FilmLookCacheSize {
public:
    using Entry = uint64_t;

    // 64-bit words of a cache's memory: the header and the entries.
    static constexpr uint64_t WordsOf(int bits) { return (uint64_t{1} << bits) + 1; }

    // A cache over `words` words of memory; usable when words is WordsOf(bits) for a bits
    // within range. Clears the entries when the header says the memory is fresh.
    FilmLookColourCache(uint64_t* memory, uint64_t words);

    bool Usable() const { return entries_ != nullptr; }

    // Where the entry of a colour lies and the mark an entry of that colour carries.
    struct Slot {
        Entry* entry;
        uint64_t mark;
    };
    Slot Find(uint32_t r, uint32_t g, uint32_t b) const {
        const uint32_t h = ((r | g << 8 | b << 16) * kSpread) & kColourMask;
        const uint32_t tag = h & tagMask_;
        return {entries_ + (h >> tagBits_), uint64_t{tag | (tagMask_ + 1)} << kMarkShift};
    }
    static bool Holds(Entry entry, uint64_t mark) { return (entry & kMarkMask) == mark; }

    // The entry of a working pixel's words 0, 2 and 3 and its sign (bit 15 of word 1).
    static Entry EntryOf(uint64_t mark, const uint16_t* pixel) {
        return mark | PackLookPixel(pixel);
    }
    // The working pixel of an entry with the alpha word (its low 15 bits) into `pixel`.
    static void Store(Entry entry, int32_t alphaWord, uint16_t* pixel) {
        UnpackLookPixel(entry, alphaWord, pixel);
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

class FilmLookWideColourCache : public FilmLookCacheSize {
public:
    // The colour with its marker, then the packed pixel.
    struct Entry {
        uint64_t colour;
        uint64_t pixel;
    };
    // Entries of 16 bytes: at most as many bytes as the 8-bit cache's largest table.
    static constexpr int kMaxWideBits = kMaxBits - 1;
    static constexpr uint64_t kHeaderWords = 4;

    static constexpr uint64_t WordsOf(int bits) { return (uint64_t{2} << bits) + kHeaderWords; }

    // As FilmLookColourCache's, for bits within kMinBits .. kMaxWideBits.
    FilmLookWideColourCache(uint64_t* memory, uint64_t words);

    bool Usable() const { return entries_ != nullptr; }

    struct Slot {
        Entry* entry;
        uint64_t mark;
    };
    Slot Find(uint32_t r, uint32_t g, uint32_t b) const {
        const uint64_t colour = uint64_t{r} | uint64_t{g} << 16 | uint64_t{b} << 32;
        return {entries_ + ((colour * kSpread) >> shift_), colour | kMarker};
    }
    static bool Holds(const Entry& entry, uint64_t mark) { return entry.colour == mark; }
    static Entry EntryOf(uint64_t mark, const uint16_t* pixel) {
        return {mark, PackLookPixel(pixel)};
    }
    static void Store(const Entry& entry, int32_t alphaWord, uint16_t* pixel) {
        UnpackLookPixel(entry.pixel, alphaWord, pixel);
    }

    // The plain rows a worker has still to take before it tries the cache again, and the
    // length of the last such rest (0: the last try found enough).
    uint64_t& PlainRows() const { return plainRows_[0]; }
    uint64_t& RestRows() const { return plainRows_[1]; }

private:
    static constexpr uint64_t kSpread = 0x9E3779B97F4A7C15ull;
    static constexpr uint64_t kMarker = uint64_t{1} << 48;

    Entry* entries_ = nullptr;
    uint64_t* plainRows_ = nullptr;
    int shift_ = 64;
};

}  // namespace qv::filter::processor::kd
