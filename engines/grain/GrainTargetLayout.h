#pragma once
// How the grain kernel writes a finished pixel into the target's own layout. A target's
// format code picks one of the writers below; VisitGrainTargetLayout turns the code into a
// small typed writer once per row and hands it to the kernel's pixel loop, so each layout
// gets its own loop with constant channel offsets.
//
// A writer's Put(x, r, g, b, a15) takes 16-bit red, green and blue (0 .. 65535) and the
// working pixel's 15-bit alpha. 8-bit samples take the value >> 8 and alpha a15 >> 7;
// 16-bit samples take the value and alpha a15 x 2; the working-pixel container stores red,
// a15, green, blue as its four words. kBytesPerPixel is what one pixel takes in the row the
// writer starts at (one plane's sample for planar layouts). 16-bit samples are host words.

#include <cstdint>
#include <utility>

#include "compute/TargetLayout.h"
#include "compute/YccPixel.h"

namespace qv::filter::processor::kd {

template <typename T>
constexpr T GrainSampleOf(int32_t v) {
    if constexpr (sizeof(T) == 1) {
        return static_cast<T>(v >> 8);
    } else {
        return static_cast<T>(v);
    }
}

template <typename T>
constexpr T GrainAlphaOf(int32_t a15) {
    if constexpr (sizeof(T) == 1) {
        return static_cast<T>(a15 >> 7);
    } else {
        return static_cast<T>(a15 * 2);
    }
}

// Interleaved samples; N channels per pixel at offsets R, G, B and A (A < 0: no alpha).
template <typename T, int N, int R, int G, int B, int A>
struct InterleavedGrainTarget {
    static constexpr int64_t kBytesPerPixel = N * sizeof(T);
    T* p;
    void Put(int64_t x, int32_t r, int32_t g, int32_t b, int32_t a15) const {
        T* q = p + x * N;
        q[R] = GrainSampleOf<T>(r);
        q[G] = GrainSampleOf<T>(g);
        q[B] = GrainSampleOf<T>(b);
        if constexpr (A >= 0) {
            q[A] = GrainAlphaOf<T>(a15);
        }
    }
};

// One plane per channel in the order R, G, B (and A when HasAlpha).
template <typename T, bool HasAlpha>
struct PlanarGrainTarget {
    static constexpr int64_t kBytesPerPixel = sizeof(T);
    T* r;
    T* g;
    T* b;
    T* a;
    void Put(int64_t x, int32_t rv, int32_t gv, int32_t bv, int32_t a15) const {
        r[x] = GrainSampleOf<T>(rv);
        g[x] = GrainSampleOf<T>(gv);
        b[x] = GrainSampleOf<T>(bv);
        if constexpr (HasAlpha) {
            a[x] = GrainAlphaOf<T>(a15);
        }
    }
};

// The working-pixel container: red, alpha (sign bit clear), green, blue.
struct ContainerGrainTarget {
    static constexpr int64_t kBytesPerPixel = generic::kYccWords * sizeof(uint16_t);
    uint16_t* p;
    void Put(int64_t x, int32_t r, int32_t g, int32_t b, int32_t a15) const {
        uint16_t* q = p + x * generic::kYccWords;
        q[0] = static_cast<uint16_t>(r);
        q[1] = static_cast<uint16_t>(a15 & 0x7FFF);
        q[2] = static_cast<uint16_t>(g);
        q[3] = static_cast<uint16_t>(b);
    }
};

// The writers VisitTargetLayout builds for the grain kernel.
struct GrainTargetWriters {
    template <typename T, int N, int R, int G, int B, int A>
    using Interleaved = InterleavedGrainTarget<T, N, R, G, B, A>;
    template <typename T, bool HasAlpha>
    using Planar = PlanarGrainTarget<T, HasAlpha>;
    using Ycc = ContainerGrainTarget;
};

// Calls fn(writer) for the layout of `format` over the row at `row`, whose planes (planar
// layouts) lie planeBytes apart. Returns false, calling nothing, for a code the grain kernel
// does not write.
template <class Fn>
bool VisitGrainTargetLayout(int32_t format, uint8_t* row, int64_t planeBytes, Fn&& fn) {
    return generic::VisitTargetLayout<GrainTargetWriters>(format, row, planeBytes,
                                                          std::forward<Fn>(fn));
}

}  // namespace qv::filter::processor::kd
