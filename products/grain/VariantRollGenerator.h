#pragma once
// The random numbers of the variant rolls and how a rolled value is drawn from them. UI
// thread only.

#include <cstdint>

namespace kelvadi {

// The generator the rolls draw from: a linear congruential generator with a 32-bit state
// (state = state x 214013 + 2531011) whose numbers are bits 16 to 30 of the state
// (0..32767). One generator serves the program's UI thread; it is seeded from the clock on
// first use, so that every start rolls other variants, and continues across openings of the
// dialog.
class VariantRollGenerator {
public:
    explicit VariantRollGenerator(uint32_t seed) : state(seed) {}
    int32_t Next();
    void Seed(uint32_t seed) { state = seed; }
    // The program's generator, seeded with ClockSeed on first use.
    static VariantRollGenerator& Shared();
    // A seed from the system clock's nanoseconds, folded to 32 bits.
    static uint32_t ClockSeed();

private:
    uint32_t state;
};

// A drawn value for an entry with base value v in [lo, hi]: low + r mod (high - low + 1) with
// low = max(v - half, lo), high = min(v + half, hi) and half = (hi - lo) / 2. A base outside
// the range is taken at the nearest end, so the window is never empty; an empty range
// (hi < lo) keeps v and draws nothing.
int32_t DrawVariantValue(int32_t v, int32_t lo, int32_t hi, VariantRollGenerator& generator);

}  // namespace kelvadi
