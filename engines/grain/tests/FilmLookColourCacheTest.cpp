// The film look's colour cache: its sizes, when it clears its memory, that no two colours
// share an entry's name, and what an entry keeps of a working pixel.

#include "engines/grain/FilmLookColourCache.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace kd = qv::filter::processor::kd;
using Cache = kd::FilmLookColourCache;
using WideCache = kd::FilmLookWideColourCache;

namespace {

// The least power of two holding a worker's pixels, 2^12 .. 2^18.
TEST(FilmLookColourCache, BitsForAWorkersShare) {
    const std::pair<int64_t, int> cases[] = {
        {0, 12},      {1, 12},      {4096, 12},   {4097, 13},    {8192, 13},
        {131073, 18}, {262144, 18}, {262145, 18}, {1600000, 18},  // a 24-megapixel photo on 15
                                                                  // workers
    };
    for (const auto& [pixels, bits] : cases) {
        EXPECT_EQ(Cache::BitsFor(pixels), bits) << pixels;
    }
    EXPECT_EQ(Cache::WordsOf(12), 4097u);
    EXPECT_EQ(Cache::WordsOf(18), 262145u);
    // The wide cache: two header words, entries of two words, at most 2^17 of them.
    EXPECT_EQ(Cache::BitsFor(1600000, WideCache::kMaxWideBits), 17);
    EXPECT_EQ(Cache::BitsFor(5000, WideCache::kMaxWideBits), 13);
    EXPECT_EQ(WideCache::WordsOf(12), 8196u);
    EXPECT_EQ(WideCache::WordsOf(17), 262148u);
}

TEST(FilmLookColourCache, UsableOnlyOverTheMemoryOfATable) {
    std::vector<uint64_t> memory(Cache::WordsOf(19) + 1, 0);
    for (int bits = 12; bits <= 18; ++bits) {
        memory[0] = 0;
        EXPECT_TRUE(Cache(memory.data(), Cache::WordsOf(bits)).Usable()) << bits;
        EXPECT_EQ(memory[0], static_cast<uint64_t>(bits)) << "cleared, header set";
    }
    for (uint64_t words : {uint64_t{0}, uint64_t{1}, Cache::WordsOf(12) - 1, Cache::WordsOf(12) + 1,
                           Cache::WordsOf(11), Cache::WordsOf(19)}) {
        memory[0] = 0;
        EXPECT_FALSE(Cache(memory.data(), words).Usable()) << words;
        EXPECT_EQ(memory[0], 0u) << "untouched";
    }
    EXPECT_FALSE(Cache(nullptr, Cache::WordsOf(12)).Usable());

    for (int bits = 12; bits <= 17; ++bits) {
        memory.assign(memory.size(), 7);
        memory[0] = 0;
        EXPECT_TRUE(WideCache(memory.data(), WideCache::WordsOf(bits)).Usable()) << bits;
        EXPECT_EQ(memory[0], static_cast<uint64_t>(bits)) << "cleared, header set";
        EXPECT_EQ(memory[1], 0u) << "no plain rows due";
        EXPECT_EQ(memory[2], 0u) << "no rest taken";
        EXPECT_EQ(memory[4], 0u) << "entries cleared";
    }
    for (uint64_t words : {uint64_t{2}, WideCache::WordsOf(12) - 1, WideCache::WordsOf(12) + 1,
                           WideCache::WordsOf(11), WideCache::WordsOf(18), Cache::WordsOf(13)}) {
        memory[0] = 0;
        EXPECT_FALSE(WideCache(memory.data(), words).Usable()) << words;
        EXPECT_EQ(memory[0], 0u) << "untouched";
    }
    EXPECT_FALSE(WideCache(nullptr, WideCache::WordsOf(12)).Usable());
}

// Fresh memory (header 0) is cleared, whatever it held; memory a cache has cleared keeps its
// entries for the next view of the same launch's thread.
TEST(FilmLookColourCache, ClearsFreshMemoryOnly) {
    std::vector<uint64_t> memory(Cache::WordsOf(12), 0);
    const uint16_t pixel[4] = {1234, 0x8000 | 99, 0xFFF0, 7};
    {
        Cache first(memory.data(), memory.size());
        const Cache::Slot slot = first.Find(10, 20, 30);
        ASSERT_FALSE(Cache::Holds(*slot.entry, slot.mark));
        *slot.entry = Cache::EntryOf(slot.mark, pixel);
    }
    Cache again(memory.data(), memory.size());
    const Cache::Slot kept = again.Find(10, 20, 30);
    EXPECT_TRUE(Cache::Holds(*kept.entry, kept.mark));

    memory[0] = 0;  // the memory handed to a new launch
    Cache fresh(memory.data(), memory.size());
    const Cache::Slot cleared = fresh.Find(10, 20, 30);
    EXPECT_FALSE(Cache::Holds(*cleared.entry, cleared.mark));
    EXPECT_EQ(*cleared.entry, 0u);
}

// The wide cache keeps what it has stored while its header is set, and names the whole 48-bit
// colour: a colour one step away in any channel, or the same colour with its channels
// exchanged, is not held by its entry.
TEST(FilmLookColourCache, WideEntriesNameTheWholeColour) {
    std::vector<uint64_t> memory(WideCache::WordsOf(12), 0);
    const uint16_t pixel[4] = {43983, 0x8000 | 1, 0x8001, 0x7FFF};
    const uint32_t r = 0x1234, g = 0xFFFF, b = 0x0001;
    {
        const WideCache first(memory.data(), memory.size());
        const WideCache::Slot slot = first.Find(r, g, b);
        ASSERT_FALSE(WideCache::Holds(*slot.entry, slot.mark));
        *slot.entry = WideCache::EntryOf(slot.mark, pixel);
    }
    const WideCache again(memory.data(), memory.size());
    const WideCache::Slot kept = again.Find(r, g, b);
    ASSERT_TRUE(WideCache::Holds(*kept.entry, kept.mark));
    uint16_t out[4] = {};
    WideCache::Store(*kept.entry, 77, out);
    EXPECT_EQ(out[0], 43983);
    EXPECT_EQ(out[1], 0x8000 | 77);
    EXPECT_EQ(out[2], 0x8001);
    EXPECT_EQ(out[3], 0x7FFF);
    const uint32_t others[][3] = {{r + 1, g, b}, {r - 1, g, b},      {r, g - 1, b},  {r, g, b + 1},
                                  {g, r, b},     {r | 0x8000, g, b}, {r, g, b << 8}, {0, 0, 0}};
    for (const auto& o : others) {
        const WideCache::Slot slot = again.Find(o[0], o[1], o[2]);
        EXPECT_FALSE(WideCache::Holds(*slot.entry, slot.mark))
            << o[0] << " " << o[1] << " " << o[2];
    }
    // Black is a colour like any other: an empty entry (all 0) does not hold it.
    const WideCache::Slot black = again.Find(0, 0, 0);
    EXPECT_FALSE(WideCache::Holds(WideCache::Entry{0, 0}, black.mark));
}

// Where a colour's entry lies and its tag, as one number; marked tells whether the mark
// carries its marker and the entry lies in the table.
uint64_t NameOf(const Cache& cache, const uint64_t* memory, int bits, uint32_t c, bool& marked) {
    const Cache::Slot slot = cache.Find(c & 255, (c >> 8) & 255, c >> 16);
    const int tagBits = 24 - bits;
    const auto index = static_cast<uint64_t>(slot.entry - (memory + 1));
    const uint64_t mark = slot.mark >> 49;
    marked = (mark >> tagBits) == 1 && index < (uint64_t{1} << bits);
    return index << tagBits | (mark & ((uint64_t{1} << tagBits) - 1));
}

// A cache answers with another colour's pixel only if two colours had the same entry and the
// same mark. So every colour must name a place of its own (entry index and tag), and every
// mark carry its marker (an empty entry of 0 holds no colour). The mapping is one to one by
// construction; 65536 colours drawn at random at every size check it (a tag that lost a bit
// would pair every colour with another and show here some hundred times).
TEST(FilmLookColourCache, EveryColourHasANameOfItsOwn) {
    for (int bits = Cache::kMinBits; bits <= Cache::kMaxBits; ++bits) {
        std::vector<uint64_t> memory(Cache::WordsOf(bits), 0);
        const Cache cache(memory.data(), memory.size());
        std::vector<uint8_t> seen(size_t{1} << 24, 0);
        std::vector<uint8_t> drawn(size_t{1} << 24, 0);
        uint32_t random = 12345;
        int repeats = 0;
        int unmarked = 0;
        for (int i = 0; i < 65536; ++i) {
            random = random * 1664525u + 1013904223u;
            const uint32_t c = random >> 8;
            if (std::exchange(drawn[c], 1) != 0) {
                continue;  // drawn before
            }
            bool marked = false;
            const uint64_t name = NameOf(cache, memory.data(), bits, c, marked);
            unmarked += marked ? 0 : 1;
            repeats += seen[name];
            seen[name] = 1;
        }
        EXPECT_EQ(repeats, 0) << bits;
        EXPECT_EQ(unmarked, 0) << bits;
    }
}

// An entry keeps words 0, 2 and 3 and the sign of word 1; the reader's alpha word (its low 15
// bits) completes word 1.
TEST(FilmLookColourCache, EntryKeepsThePixelButItsAlpha) {
    std::vector<uint64_t> memory(Cache::WordsOf(12), 0);
    const Cache cache(memory.data(), memory.size());
    const Cache::Slot slot = cache.Find(255, 0, 128);
    struct Case {
        std::array<uint16_t, 4> pixel;
        int32_t alphaWord;
        std::array<uint16_t, 4> stored;
    };
    const Case cases[] = {
        {{43983, 0x8000 | 5, 0x8001, 0x7FFF}, 32640, {43983, 0x8000 | 32640, 0x8001, 0x7FFF}},
        {{0, 32767, 0xFFFF, 0}, 0, {0, 0, 0xFFFF, 0}},
        {{17, 0, 3, 4}, 0x1FFFF, {17, 0x7FFF, 3, 4}},  // only 15 bits of alpha
    };
    for (const Case& c : cases) {
        const uint64_t entry = Cache::EntryOf(slot.mark, c.pixel.data());
        EXPECT_TRUE(Cache::Holds(entry, slot.mark));
        std::array<uint16_t, 4> out{};
        Cache::Store(entry, c.alphaWord, out.data());
        EXPECT_EQ(out, c.stored);
    }
}

}  // namespace
