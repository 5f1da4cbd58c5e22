#pragma once
// Small device images for the noise kernels' tests: working-pixel levels, four-byte edge and
// direction buffers, and tables passed by value.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "compute/KernelArg.h"
#include "compute/YccPixel.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"

namespace dmtest {

class KernelImages {
public:
    KernelImages() : device_(qv::parallel::CreateCpuDevice("test")) {}

    qv::parallel::x_device* Device() { return device_.get(); }

    // An image of the format, every byte `fill`; 32-row chunks.
    qv::filter::xImage* Image(int32_t w, int32_t h, int32_t format, uint8_t fill = 0) {
        images_.emplace_back(qv::filter::xImageBuilder()
                                 .SetDevice(device_.get())
                                 .SetWidth(uint64_t(w))
                                 .SetHeight(uint64_t(h))
                                 .SetFormat(format)
                                 .Build());
        qv::filter::xImage* image = images_.back().get();
        for (const qv::parallel::ChunkRecord& chunk : image->GetBuffer()->GetChunks()) {
            std::memset(chunk.data, fill, chunk.bytes);
        }
        return image;
    }

    // A working-pixel level filled by f(x, y) -> {Y, Cr, Cb, alpha field}.
    template <class F>
    qv::filter::xImage* Level(int32_t w, int32_t h, F f) {
        qv::filter::xImage* image = Image(w, h, qv::filter::generic::kYccFormat);
        for (int32_t y = 0; y < h; ++y) {
            auto* p = reinterpret_cast<uint16_t*>(image->GetBuffer()->RowPointer(y));
            for (int32_t x = 0; x < w; ++x) {
                const std::array<int32_t, 4> v = f(x, y);
                qv::filter::generic::StoreYcc(p + 4 * x, v[0], v[1], v[2], v[3]);
            }
        }
        return image;
    }

    // A level of noisy flat patches and a step, one pixel in ten transparent and one in
    // thirty-one anywhere in the record's range: what the kernels' builds are compared on.
    qv::filter::xImage* NoisyLevel(int32_t w, int32_t h, std::mt19937& random) {
        const auto uniform = [&](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(random);
        };
        const int32_t base = uniform(0, 60000);
        return Level(w, h, [&](int32_t x, int32_t) -> std::array<int32_t, 4> {
            const int32_t alpha = uniform(0, 9) == 0 ? 0 : 0x7FFF;
            if (uniform(0, 30) == 0) {
                return {uniform(-65535, 65535), uniform(-32768, 32767), uniform(-32768, 32767),
                        alpha};
            }
            const int32_t step = x > w / 2 ? 3000 : 0;
            return {base + step + uniform(-400, 400), uniform(-300, 300), uniform(-300, 300),
                    alpha};
        });
    }

    static uint8_t* Px(qv::filter::xImage* image, int32_t x, int32_t y) {
        return image->GetBuffer()->RowPointer(y) + x * int64_t(image->GetBitsPerPixel() / 8);
    }

    // A four-byte buffer (format 0x412) with byte c of every pixel from f(x, y, c).
    template <class F>
    qv::filter::xImage* Bytes4(int32_t w, int32_t h, F f) {
        qv::filter::xImage* image = Image(w, h, 0x412);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                for (int c = 0; c < 4; ++c) {
                    Px(image, x, y)[c] = uint8_t(f(x, y, c));
                }
            }
        }
        return image;
    }

    template <class T>
    static qv::parallel::KernelArg ByValue(const std::vector<T>& v) {
        return qv::parallel::KernelArg(v.data(), uint32_t(v.size() * sizeof(T)));
    }
    static qv::parallel::KernelArg Buf(qv::filter::xImage* image) {
        return qv::parallel::KernelArg(image != nullptr ? image->GetBuffer() : nullptr);
    }
    static qv::parallel::KernelArg None() {
        return qv::parallel::KernelArg(static_cast<qv::parallel::xBuffer*>(nullptr));
    }

private:
    std::unique_ptr<qv::parallel::xcpu_device> device_;
    std::vector<std::unique_ptr<qv::filter::xImage>> images_;
};

}  // namespace dmtest
