/*
 * Lays the two colour caches over memory the caller provides. Each constructor recovers the table
 * size from the word count alone, and clears the table only while the first header word is 0, then
 * stores the bit count there, so a later cache over the same memory keeps the entries.
 */
#include "engines/grain/FilmLookColourCache.h"

#include <algorithm>

namespace qv::filter::processor::kd {

namespace {

// The bits of a table over `words` words of memory of `header` words and entries of
// `entryWords` words, within kMinBits .. maxBits; 0 when the words fit no such table.
int TableBits(uint64_t words, uint64_t header, uint64_t entryWords, int maxBits) {
    for (int bits = FilmLookCacheSize::kMinBits; bits <= maxBits; ++bits) {
        if ((entryWords << bits) + header == words) {
            return bits;
        }
    }
    return 0;
}

}  // namespace

int FilmLookCacheSize::BitsFor(int64_t pixels, int maxBits) {
    int bits = kMinBits;
    // 5000 pixels give 13 bits, as 2^12 = 4096 is too few and 2^13 = 8192 holds them.
    while (bits < maxBits && (int64_t{1} << bits) < pixels) {
        ++bits;
    }
    return bits;
}

FilmLookColourCache::FilmLookColourCache(uint64_t* memory, uint64_t words) {
    const int bits = TableBits(words, 1, 1, kMaxBits);
    if (memory == nullptr || bits == 0) {
        return;
    }
    entries_ = memory + 1;
    tagBits_ = 24 - bits;
    tagMask_ = (uint32_t{1} << tagBits_) - 1;
    if (memory[0] == 0) {
        std::fill_n(entries_, uint64_t{1} << bits, 0);
        memory[0] = static_cast<uint64_t>(bits);
    }
}

FilmLookWideColourCache::FilmLookWideColourCache(uint64_t* memory, uint64_t words) {
    const int bits = TableBits(words, kHeaderWords, 2, kMaxWideBits);
    if (memory == nullptr || bits == 0) {
        return;
    }
    entries_ = reinterpret_cast<Entry*>(memory + kHeaderWords);
    plainRows_ = memory + 1;
    shift_ = 64 - bits;
    if (memory[0] == 0) {
        // A zero colour matches no mark, since each mark has bit 48 set.
        std::fill_n(entries_, uint64_t{1} << bits, Entry{0, 0});
        memory[0] = static_cast<uint64_t>(bits);
        // With no plain rows pending, the worker's first row tries the cache.
        std::fill_n(plainRows_, kHeaderWords - 1, 0);
    }
}

}  // namespace qv::filter::processor::kd
