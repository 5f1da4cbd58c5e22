#pragma once
// The pixel layouts the noise kernels write: the 8- and 16-bit RGB orders with three or four
// channels (interleaved or planar) and the working pixel record. VisitDestinationLayout
// turns a format code into a small typed writer once per row, so that each layout gets its
// own pixel loop. A writer's Get(x) reads R, G, B as 16-bit values (8-bit samples x 256);
// Put(x, rgb) stores 16-bit values (8-bit samples take the high byte) and writes the fourth
// channel of four-channel layouts as 0.

#include <cstdint>

#include "compute/YccPixel.h"
#include "engines/noise/WorkingPixel.h"

namespace qv::filter::processor::dm {

template <typename T>
constexpr int32_t ToSample(int32_t v16) {
    return sizeof(T) == 1 ? v16 >> 8 : v16;
}
template <typename T>
constexpr int32_t FromSample(int32_t v) {
    return sizeof(T) == 1 ? v * 256 : v;
}

// N channels per pixel; R, G, B at those offsets, Z the offset of the zero channel (< 0 none).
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
        if constexpr (Z >= 0) {
            q[Z] = 0;
        }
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
        if constexpr (Four) {
            z[x] = 0;
        }
    }
};

struct YccOut {
    static constexpr bool kYcc = true;
    uint16_t* p;
};

// Calls fn(writer) for the layout of `format` over the row at `row`, whose planes lie
// planeBytes apart; false, calling nothing, for any other code.
template <class Fn>
bool VisitDestinationLayout(int32_t format, uint8_t* row, int64_t planeBytes, Fn&& fn) {
    auto* p8 = row;
    auto* p16 = reinterpret_cast<uint16_t*>(row);
    const auto plane8 = [&](int k) { return row + k * planeBytes; };
    const auto plane16 = [&](int k) { return reinterpret_cast<uint16_t*>(row + k * planeBytes); };
    switch (format) {
        case 0x501:
            fn(InterleavedOut<uint8_t, 3, 2, 1, 0, -1>{p8});
            return true;
        case 0x502:
            fn(InterleavedOut<uint8_t, 3, 0, 1, 2, -1>{p8});
            return true;
        case 0x603:
            fn(PlanarOut<uint8_t, false>{plane8(0), plane8(1), plane8(2), nullptr});
            return true;
        case 0x909:
            fn(InterleavedOut<uint16_t, 3, 2, 1, 0, -1>{p16});
            return true;
        case 0x90a:
            fn(InterleavedOut<uint16_t, 3, 0, 1, 2, -1>{p16});
            return true;
        case 0xa0b:
            fn(PlanarOut<uint16_t, false>{plane16(0), plane16(1), plane16(2), nullptr});
            return true;
        case 0x1504:
            fn(InterleavedOut<uint8_t, 4, 1, 2, 3, 0>{p8});
            return true;
        case 0x1505:
            fn(InterleavedOut<uint8_t, 4, 0, 1, 2, 3>{p8});
            return true;
        case 0x1506:
            fn(InterleavedOut<uint8_t, 4, 3, 2, 1, 0>{p8});
            return true;
        case 0x1507:
            fn(InterleavedOut<uint8_t, 4, 2, 1, 0, 3>{p8});
            return true;
        case 0x1608:
            fn(PlanarOut<uint8_t, true>{plane8(0), plane8(1), plane8(2), plane8(3)});
            return true;
        case 0x190c:
            fn(InterleavedOut<uint16_t, 4, 1, 2, 3, 0>{p16});
            return true;
        case 0x190d:
            fn(InterleavedOut<uint16_t, 4, 0, 1, 2, 3>{p16});
            return true;
        case 0x190e:
            fn(InterleavedOut<uint16_t, 4, 3, 2, 1, 0>{p16});
            return true;
        case 0x190f:
            fn(InterleavedOut<uint16_t, 4, 2, 1, 0, 3>{p16});
            return true;
        case 0x1a10:
            fn(PlanarOut<uint16_t, true>{plane16(0), plane16(1), plane16(2), plane16(3)});
            return true;
        case generic::kYccFormat:
            fn(YccOut{p16});
            return true;
        default:
            return false;
    }
}

}  // namespace qv::filter::processor::dm
