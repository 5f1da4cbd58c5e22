#pragma once
// How the generic kernels read a source row of any layout. A buffer's format code picks
// one of the layouts below; VisitSourceLayout turns the code into a small typed reader
// once per row and hands it to the kernel's pixel loop, so each layout gets its own loop
// with constant channel offsets that the compiler can vectorise.
//
// A reader's operator[](x) gives the pixel's R, G, B and a raw alpha `a`:
//   RGB layouts   the alpha sample, or the full scale (255 / 65535) when there is none;
//   grey layouts  R = G = B = the one sample, alpha at full scale;
//   YCC pixels    R = the signed first component, G and B the signed words 2 and 3,
//                 a = twice the alpha (word 1 x 2 mod 65536).
// 16-bit samples are little-endian words, as the host stores them.

#include <cstdint>

#include "compute/YccPixel.h"

namespace qv::filter::generic {

enum class SampleDepth { k8, k16, kYcc };

struct Rgba {
    int32_t r, g, b, a;
};

template <typename T>
inline constexpr SampleDepth kDepthOf = sizeof(T) == 1 ? SampleDepth::k8 : SampleDepth::k16;
template <typename T>
inline constexpr int32_t kFullScaleOf = sizeof(T) == 1 ? 255 : 65535;

// Interleaved samples; N channels per pixel at offsets R, G, B and A (A < 0: no alpha).
template <typename T, int N, int R, int G, int B, int A>
struct InterleavedLayout {
    using Sample = T;
    static constexpr SampleDepth kDepth = kDepthOf<T>;
    const T* p;
    Rgba operator[](int64_t x) const {
        const T* q = p + x * N;
        if constexpr (A < 0) {
            return {q[R], q[G], q[B], kFullScaleOf<T>};
        } else {
            return {q[R], q[G], q[B], q[A]};
        }
    }
};

// One plane per channel in the order R, G, B (and A when HasAlpha).
template <typename T, bool HasAlpha>
struct PlanarLayout {
    using Sample = T;
    static constexpr SampleDepth kDepth = kDepthOf<T>;
    const T* r;
    const T* g;
    const T* b;
    const T* a;
    Rgba operator[](int64_t x) const {
        if constexpr (HasAlpha) {
            return {r[x], g[x], b[x], a[x]};
        } else {
            return {r[x], g[x], b[x], kFullScaleOf<T>};
        }
    }
};

// One grey sample per pixel, read as R = G = B.
template <typename T>
struct GreyLayout {
    using Sample = T;
    static constexpr SampleDepth kDepth = kDepthOf<T>;
    const T* p;
    Rgba operator[](int64_t x) const {
        const int32_t v = p[x];
        return {v, v, v, kFullScaleOf<T>};
    }
};

// Working pixels read as R, G, B.
struct YccLayout {
    using Sample = uint16_t;
    static constexpr SampleDepth kDepth = SampleDepth::kYcc;
    const uint16_t* p;
    Rgba operator[](int64_t x) const {
        const uint16_t* q = p + x * kYccWords;
        return {SignedFirst(q), static_cast<int16_t>(q[2]), static_cast<int16_t>(q[3]),
                TwiceAlpha(q)};
    }
};

// 8-bit samples enter the colour matrix multiplied by 256 (not 257): 8-bit white gives
// Y 43812, 16-bit white 43983.
template <SampleDepth D>
constexpr int32_t MatrixInput(int32_t v) {
    return D == SampleDepth::k8 ? v * 256 : v;
}

template <SampleDepth D>
constexpr int32_t LumaOfPixel(const Rgba& c) {
    return LumaOf(MatrixInput<D>(c.r), MatrixInput<D>(c.g), MatrixInput<D>(c.b));
}

// The alpha word of a reader's raw alpha.
template <SampleDepth D>
constexpr int32_t AlphaWordOfPixel(const Rgba& c) {
    return D == SampleDepth::k8 ? AlphaWordOf8(c.a) : AlphaWordOf16(c.a);
}

// Calls fn(reader) for the layout of `format` over the row at `row`, whose planes (planar
// layouts) lie planeBytes apart. Returns false, calling nothing, for a code that is not a
// source layout.
template <class Fn>
bool VisitSourceLayout(int32_t format, const uint8_t* row, int64_t planeBytes, Fn&& fn) {
    const auto* p8 = row;
    const auto* p16 = reinterpret_cast<const uint16_t*>(row);
    const auto plane8 = [&](int k) { return row + k * planeBytes; };
    const auto plane16 = [&](int k) {
        return reinterpret_cast<const uint16_t*>(row + k * planeBytes);
    };
    switch (format) {
        case 0x501:
            fn(InterleavedLayout<uint8_t, 3, 2, 1, 0, -1>{p8});
            return true;
        case 0x502:
            fn(InterleavedLayout<uint8_t, 3, 0, 1, 2, -1>{p8});
            return true;
        case 0x603:
            fn(PlanarLayout<uint8_t, false>{plane8(0), plane8(1), plane8(2), nullptr});
            return true;
        case 0x909:
            fn(InterleavedLayout<uint16_t, 3, 2, 1, 0, -1>{p16});
            return true;
        case 0x90a:
            fn(InterleavedLayout<uint16_t, 3, 0, 1, 2, -1>{p16});
            return true;
        case 0xa0b:
            fn(PlanarLayout<uint16_t, false>{plane16(0), plane16(1), plane16(2), nullptr});
            return true;
        case 0x1504:
            fn(InterleavedLayout<uint8_t, 4, 1, 2, 3, 0>{p8});
            return true;
        case 0x1505:
            fn(InterleavedLayout<uint8_t, 4, 0, 1, 2, 3>{p8});
            return true;
        case 0x1506:
            fn(InterleavedLayout<uint8_t, 4, 3, 2, 1, 0>{p8});
            return true;
        case 0x1507:
            fn(InterleavedLayout<uint8_t, 4, 2, 1, 0, 3>{p8});
            return true;
        case 0x1608:
            fn(PlanarLayout<uint8_t, true>{plane8(0), plane8(1), plane8(2), plane8(3)});
            return true;
        case 0x190c:
            fn(InterleavedLayout<uint16_t, 4, 1, 2, 3, 0>{p16});
            return true;
        case 0x190d:
            fn(InterleavedLayout<uint16_t, 4, 0, 1, 2, 3>{p16});
            return true;
        case 0x190e:
            fn(InterleavedLayout<uint16_t, 4, 3, 2, 1, 0>{p16});
            return true;
        case 0x190f:
            fn(InterleavedLayout<uint16_t, 4, 2, 1, 0, 3>{p16});
            return true;
        case 0x1a10:
            fn(PlanarLayout<uint16_t, true>{plane16(0), plane16(1), plane16(2), plane16(3)});
            return true;
        case kYccFormat:
            fn(YccLayout{p16});
            return true;
        // Grey masks and luma images: converted as R = G = B so that no kernel leaves
        // its output unwritten for them.
        case 0x413:
            fn(GreyLayout<uint8_t>{p8});
            return true;
        case 0x814:
        case 0x818:
            fn(GreyLayout<uint16_t>{p16});
            return true;
        default:
            return false;
    }
}

}  // namespace qv::filter::generic
