#pragma once
// How a kernel writes a target row of any layout: the writing counterpart of
// VisitSourceLayout. A buffer's format code picks one of the RGB layouts (8- or 16-bit,
// three or four channels, interleaved or planar) or the working-pixel container;
// VisitTargetLayout turns the code into a small typed writer once per row and hands it to
// the kernel's pixel loop, so each layout gets its own loop with constant channel offsets.
//
// Kernels differ in what a writer does with a pixel (how it scales samples, what it stores
// in the fourth channel), so the writers themselves come from a family the kernel names:
//
//   struct Family {
//       // N channels per pixel at offsets R, G, B; X the offset of the fourth channel (< 0: none)
//       template <typename T, int N, int R, int G, int B, int X> using Interleaved = ...;
//       // one plane per channel in the order R, G, B (and the fourth when Four)
//       template <typename T, bool Four> using Planar = ...;
//       using Ycc = ...;  // the working-pixel container
//   };
//
// Interleaved writers are built from the row's first sample, planar ones from the four
// plane starts (the fourth null when there is none), Ycc from the row's first word.

#include <cstdint>

#include "compute/YccPixel.h"

namespace qv::filter::generic {

template <class Family, typename T, int N, int R, int G, int B, int X>
using InterleavedTargetOf = typename Family::template Interleaved<T, N, R, G, B, X>;
template <class Family, typename T, bool Four>
using PlanarTargetOf = typename Family::template Planar<T, Four>;

// Calls fn(writer) for the layout of `format` over the row at `row`, whose planes (planar
// layouts) lie planeBytes apart. Returns false, calling nothing, for a code that is not a
// target layout.
template <class Family, class Fn>
bool VisitTargetLayout(int32_t format, uint8_t* row, int64_t planeBytes, Fn&& fn) {
    auto* p8 = row;
    auto* p16 = reinterpret_cast<uint16_t*>(row);
    const auto plane8 = [&](int k) { return row + k * planeBytes; };
    const auto plane16 = [&](int k) { return reinterpret_cast<uint16_t*>(row + k * planeBytes); };
    switch (format) {
        case 0x501:
            fn(InterleavedTargetOf<Family, uint8_t, 3, 2, 1, 0, -1>{p8});
            return true;
        case 0x502:
            fn(InterleavedTargetOf<Family, uint8_t, 3, 0, 1, 2, -1>{p8});
            return true;
        case 0x603:
            fn(PlanarTargetOf<Family, uint8_t, false>{plane8(0), plane8(1), plane8(2), nullptr});
            return true;
        case 0x909:
            fn(InterleavedTargetOf<Family, uint16_t, 3, 2, 1, 0, -1>{p16});
            return true;
        case 0x90a:
            fn(InterleavedTargetOf<Family, uint16_t, 3, 0, 1, 2, -1>{p16});
            return true;
        case 0xa0b:
            fn(PlanarTargetOf<Family, uint16_t, false>{plane16(0), plane16(1), plane16(2),
                                                       nullptr});
            return true;
        case 0x1504:
            fn(InterleavedTargetOf<Family, uint8_t, 4, 1, 2, 3, 0>{p8});
            return true;
        case 0x1505:
            fn(InterleavedTargetOf<Family, uint8_t, 4, 0, 1, 2, 3>{p8});
            return true;
        case 0x1506:
            fn(InterleavedTargetOf<Family, uint8_t, 4, 3, 2, 1, 0>{p8});
            return true;
        case 0x1507:
            fn(InterleavedTargetOf<Family, uint8_t, 4, 2, 1, 0, 3>{p8});
            return true;
        case 0x1608:
            fn(PlanarTargetOf<Family, uint8_t, true>{plane8(0), plane8(1), plane8(2), plane8(3)});
            return true;
        case 0x190c:
            fn(InterleavedTargetOf<Family, uint16_t, 4, 1, 2, 3, 0>{p16});
            return true;
        case 0x190d:
            fn(InterleavedTargetOf<Family, uint16_t, 4, 0, 1, 2, 3>{p16});
            return true;
        case 0x190e:
            fn(InterleavedTargetOf<Family, uint16_t, 4, 3, 2, 1, 0>{p16});
            return true;
        case 0x190f:
            fn(InterleavedTargetOf<Family, uint16_t, 4, 2, 1, 0, 3>{p16});
            return true;
        case 0x1a10:
            fn(PlanarTargetOf<Family, uint16_t, true>{plane16(0), plane16(1), plane16(2),
                                                      plane16(3)});
            return true;
        case kYccFormat:
            fn(typename Family::Ycc{p16});
            return true;
        default:
            return false;
    }
}

}  // namespace qv::filter::generic
