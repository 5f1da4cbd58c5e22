#pragma once
// The pixel layouts the noise kernels write: the 8- and 16-bit RGB orders with three or four
// channels (interleaved or planar) and the working pixel record. VisitDestinationLayout
// turns a format code into a small typed writer once per row, so that each layout gets its
// own pixel loop. A writer's Get(x) reads R, G, B as 16-bit values (8-bit samples x 256);
// Put(x, rgb) stores 16-bit values (8-bit samples the nearest byte, v / 256 rounded) and
// leaves the fourth channel of four-channel layouts as it is: the kernels write into the
// source picture itself, whose alpha a run must not lose.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "compute/TargetLayout.h"
#include "compute/YccPixel.h"
#include "engines/noise/WorkingPixel.h"

namespace qv::filter::processor::dm {

template <typename T>
constexpr int32_t ToSample(int32_t v16) {
    return sizeof(T) == 1 ? std::min((v16 + 128) >> 8, 255) : v16;
}
template <typename T>
constexpr int32_t FromSample(int32_t v) {
    return sizeof(T) == 1 ? v * 256 : v;
}

// N channels per pixel; R, G, B at those offsets, Z the offset of the fourth channel (< 0
// none), which is neither read nor written.
template <typename T, int N, int R, int G, int B, int Z>
struct InterleavedOut {
    static constexpr bool kYcc = false;
    T* p;
    Rgb16 Get(int64_t x) const {
        const T* q = p + x * N;
        return {FromSample<T>(q[R]), FromSample<T>(q[G]), FromSample<T>(q[B])};
    }
    void Put(int64_t x, const Rgb16& c) const {
        T* q = p + x * N;
        q[R] = static_cast<T>(ToSample<T>(c.r));
        q[G] = static_cast<T>(ToSample<T>(c.g));
        q[B] = static_cast<T>(ToSample<T>(c.b));
    }
};

template <typename T, bool Four>
struct PlanarOut {
    static constexpr bool kYcc = false;
    T* r;
    T* g;
    T* b;
    T* z;
    Rgb16 Get(int64_t x) const {
        return {FromSample<T>(r[x]), FromSample<T>(g[x]), FromSample<T>(b[x])};
    }
    void Put(int64_t x, const Rgb16& c) const {
        r[x] = static_cast<T>(ToSample<T>(c.r));
        g[x] = static_cast<T>(ToSample<T>(c.g));
        b[x] = static_cast<T>(ToSample<T>(c.b));
    }
};

struct YccOut {
    static constexpr bool kYcc = true;
    uint16_t* p;
};

// The writers VisitTargetLayout builds for the noise kernels.
struct DestinationWriters {
    template <typename T, int N, int R, int G, int B, int Z>
    using Interleaved = InterleavedOut<T, N, R, G, B, Z>;
    template <typename T, bool Four>
    using Planar = PlanarOut<T, Four>;
    using Ycc = YccOut;
};

// Calls fn(writer) for the layout of `format` over the row at `row`, whose planes lie
// planeBytes apart; false, calling nothing, for any other code.
template <class Fn>
bool VisitDestinationLayout(int32_t format, uint8_t* row, int64_t planeBytes, Fn&& fn) {
    return generic::VisitTargetLayout<DestinationWriters>(format, row, planeBytes,
                                                          std::forward<Fn>(fn));
}

}  // namespace qv::filter::processor::dm
