#pragma once
// Working-pixel images for the film-grain kernel tests: a Workbench (compute's test device)
// with extra kernels registered, and images filled pixel by pixel.

#include <functional>
#include <memory>
#include <span>

#include "compute/KernelRegistry.h"
#include "compute/YccPixel.h"
#include "compute/tests/ImageFixture.h"

namespace qv::filter::processor::kd::test {

// One working pixel: signed Y, Cr, Cb and the alpha word.
struct Px {
    int32_t y, cr, cb, alpha;
};

// A well-mixed 32-bit hash for test inputs of every value.
inline uint32_t Mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    return v ^ (v >> 16);
}

inline std::unique_ptr<generic::test::Workbench> BenchWith(
    uint32_t workers, std::span<const qv::filter::KernelEntry> kernels) {
    auto bench = std::make_unique<generic::test::Workbench>(workers);
    qv::filter::RegisterKernels(bench->device(), kernels);
    return bench;
}

inline void Fill(xImage* image, const std::function<Px(int, int)>& pixel) {
    for (int y = 0; y < static_cast<int>(image->GetHeight()); ++y) {
        uint16_t* row = generic::test::RowOf<uint16_t>(image, y);
        for (int x = 0; x < static_cast<int>(image->GetWidth()); ++x) {
            const Px p = pixel(x, y);
            generic::StoreYcc(row + x * 4, p.y, p.cr, p.cb, p.alpha);
        }
    }
}

}  // namespace qv::filter::processor::kd::test
