#pragma once
// The pseudo-random generator the grain planes are made from: the classic linear
// congruential generator with a 32-bit state,
//   state := state x 214013 + 2531011 (mod 2^32),  draw = (state >> 16) & 32767.
// The planes depend on every draw and on their order, so the constants and the seeding are
// written out here instead of taken from a library whose sequence may change. Each user
// owns its generator: no random state is shared between threads or between planes.

#include <cstdint>

namespace qv::filter::processor::kd {

class GrainRandom {
public:
    // The largest draw.
    static constexpr int32_t kMax = 32767;
    static constexpr uint32_t kMultiplier = 214013u;
    static constexpr uint32_t kIncrement = 2531011u;

    constexpr explicit GrainRandom(uint32_t seed = 0) : state_(seed) {}

    constexpr void Seed(uint32_t seed) { state_ = seed; }

    // The next draw, 0 .. 32767. Unsigned arithmetic gives the modulo 2^32 wrap.
    constexpr int32_t Next() {
        state_ = state_ * kMultiplier + kIncrement;
        return static_cast<int32_t>((state_ >> 16) & 32767u);
    }

    constexpr uint32_t State() const { return state_; }

    // The step applied `draws` times, as one map state -> a x state + c (mod 2^32), so that a
    // generator can start further along its sequence without drawing the values between.
    struct Jump {
        uint32_t a = 1;
        uint32_t c = 0;
    };
    static constexpr Jump JumpOf(uint64_t draws) {
        Jump total;                           // the identity
        Jump power{kMultiplier, kIncrement};  // one step, then 2, 4, 8, ... steps
        for (; draws != 0; draws >>= 1) {
            if (draws & 1) {
                total = {power.a * total.a, power.a * total.c + power.c};
            }
            power = {power.a * power.a, power.a * power.c + power.c};
        }
        return total;
    }
    constexpr void Skip(const Jump& jump) { state_ = state_ * jump.a + jump.c; }

private:
    uint32_t state_;
};

}  // namespace qv::filter::processor::kd
