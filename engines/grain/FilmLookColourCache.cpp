#include "engines/grain/FilmLookColourCache.h"

#include <algorithm>

namespace qv::filter::processor::kd {

int FilmLookColourCache::BitsFor(int64_t pixels) {
    int bits = kMinBits;
    while (bits < kMaxBits && (int64_t{1} << bits) < pixels) {
        ++bits;
    }
    return bits;
}

FilmLookColourCache::FilmLookColourCache(uint64_t* memory, uint64_t words) {
    int bits = kMinBits;
    while (bits < kMaxBits && WordsOf(bits) < words) {
        ++bits;
    }
    if (memory == nullptr || WordsOf(bits) != words) {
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

}  // namespace qv::filter::processor::kd
