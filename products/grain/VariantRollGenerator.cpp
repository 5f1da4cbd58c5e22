#include "products/grain/VariantRollGenerator.h"

#include <algorithm>
#include <chrono>

namespace kelvadi {

int32_t VariantRollGenerator::Next() {
    // Unsigned arithmetic wraps by definition: the state is the product modulo 2^32.
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

uint32_t VariantRollGenerator::ClockSeed() {
    const auto ticks =
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return static_cast<uint32_t>(ticks ^ (ticks >> 32));
}

VariantRollGenerator& VariantRollGenerator::Shared() {
    static VariantRollGenerator shared(ClockSeed());
    return shared;
}

int32_t DrawVariantValue(int32_t v, int32_t lo, int32_t hi, VariantRollGenerator& generator) {
    if (hi < lo)
        return v;
    // 64-bit, since a full 32-bit range does not fit the differences.
    const int64_t base = std::clamp(v, lo, hi);
    const int64_t half = (int64_t{hi} - lo) / 2;
    const int64_t low = std::max(base - half, int64_t{lo});
    const int64_t high = std::min(base + half, int64_t{hi});
    const int64_t value = low + generator.Next() % (high - low + 1);
    return static_cast<int32_t>(std::clamp(value, int64_t{lo}, int64_t{hi}));
}

}  // namespace kelvadi
