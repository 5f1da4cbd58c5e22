#pragma once
// What the film-grain run tests share: a program device carrying the engine's kernels,
// which is also the object registry's device (the pyramid stage makes its scratch image
// there), test pictures in any engine format, and a hash of an image's pixel bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "compute/KernelRegistry.h"
#include "compute/ObjectRegistry.h"
#include "compute/PixelFormat.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "engines/grain/BuildCPU_VLKernels.h"

namespace kdtest {

using qv::filter::xImage;

class KDRunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = CreateFilterDevice(u"VLLR", qv::filter::processor::kd::BuildCPU_VLKernels);
        ASSERT_NE(device_, nullptr);
        GetObjectRegistry().SetDevice(device_);
    }

    void TearDown() override {
        images_.clear();
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
        DeleteDevice(device_);
    }

    // A chunked image of 32-row chunks on the program device, every byte 0xEE so that bytes
    // nobody wrote show.
    xImage* NewImage(uint64_t width, uint64_t height, int32_t format) {
        auto image = std::make_unique<xImage>(device_);
        if (!image->Allocate(width, height, format, 0, nullptr, true, false, 32, true, false)) {
            return nullptr;
        }
        for (const qv::parallel::ChunkRecord& chunk : image->GetBuffer()->GetChunks()) {
            std::memset(chunk.data, 0xEE, chunk.bytes);
        }
        images_.push_back(std::move(image));
        return images_.back().get();
    }

    // A picture with something of everything a look changes: a red ramp over a blue ramp
    // (left), a flat mid-grey field where grain shows best (top right) and four flat
    // saturated patches (bottom right). Every channel of the format gets its sample of the
    // same picture; 16-bit samples are the 8-bit ones x 257, alpha is a diagonal ramp.
    xImage* NewPicture(uint64_t width, uint64_t height, int32_t format) {
        xImage* image = NewImage(width, height, format);
        if (image == nullptr) {
            return nullptr;
        }
        const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(format);
        for (uint64_t y = 0; y < height; ++y) {
            for (uint64_t x = 0; x < width; ++x) {
                const Sample s = SampleAt(x, y, width, height);
                const int32_t rgba[4] = {s.r, s.g, s.b, s.a};
                for (uint64_t c = 0; c < info.channels; ++c) {
                    const int32_t v =
                        info.channels == 1 ? (s.r + s.g + s.b) / 3 : rgba[Order(format)[c]];
                    Put(image, x, y, c, info, v);
                }
            }
        }
        return image;
    }

    // FNV-1a over the pixel bytes of every row (and every plane), padding left out.
    static uint64_t HashOf(const xImage* image) {
        const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(image->GetFormat());
        const uint64_t planes = info.planar ? info.channels : 1;
        const uint64_t rowBytes = image->GetWidth() * info.bitsPerPixel / 8 / planes;
        uint64_t hash = 14695981039346656037ull;
        for (uint64_t y = 0; y < image->GetHeight(); ++y) {
            for (uint64_t k = 0; k < planes; ++k) {
                const uint8_t* row = PlaneRow(image, y, k);
                for (uint64_t i = 0; i < rowBytes; ++i) {
                    hash = (hash ^ row[i]) * 1099511628211ull;
                }
            }
        }
        return hash;
    }

    // Row y of plane k (planar formats keep a chunk's planes one after another).
    static uint8_t* PlaneRow(const xImage* image, uint64_t y, uint64_t k) {
        const auto row = static_cast<int32_t>(y);
        const qv::parallel::ChunkInfo chunk = image->GetBuffer()->GetChunkInfo(row);
        return image->GetBuffer()->RowPointer(row) + k * chunk.rows * chunk.rowBytes;
    }

    qv::parallel::x_device* device() const { return device_; }

private:
    struct Sample {
        int32_t r, g, b, a;
    };

    static Sample SampleAt(uint64_t x, uint64_t y, uint64_t width, uint64_t height) {
        const auto a = static_cast<int32_t>((x + y) * 255 / (width + height - 2));
        if (x < width / 2) {
            return {static_cast<int32_t>(x * 255 / (width / 2)),
                    static_cast<int32_t>(40 + y * 150 / height),
                    static_cast<int32_t>(255 - y * 255 / height), a};
        }
        if (y < height / 2) {
            return {128, 128, 128, a};
        }
        static constexpr Sample kPatches[4] = {
            {220, 40, 30, 0}, {240, 200, 40, 0}, {40, 160, 60, 0}, {50, 80, 210, 0}};
        const uint64_t px = (x - width / 2) * 2 / (width - width / 2);
        const uint64_t py = (y - height / 2) * 2 / (height - height / 2);
        const Sample p = kPatches[px + 2 * py];
        return {p.r, p.g, p.b, a};
    }

    // Which of r, g, b, a each channel of the layout holds, in memory order.
    static const int* Order(int32_t format) {
        static constexpr int kRgba[4] = {0, 1, 2, 3};
        static constexpr int kBgr[4] = {2, 1, 0, 3};
        static constexpr int kArgb[4] = {3, 0, 1, 2};
        static constexpr int kAbgr[4] = {3, 2, 1, 0};
        switch (format) {
            case 0x501:
            case 0x909:
            case 0x1507:
            case 0x190f:
                return kBgr;
            case 0x1504:
            case 0x190c:
                return kArgb;
            case 0x1506:
            case 0x190e:
                return kAbgr;
            default:
                return kRgba;
        }
    }

    static void Put(xImage* image, uint64_t x, uint64_t y, uint64_t c,
                    const qv::filter::PixelFormatInfo& info, int32_t v8) {
        const uint64_t k = info.planar ? c : 0;
        const uint64_t index = info.planar ? x : x * info.channels + c;
        uint8_t* row = PlaneRow(image, y, k);
        if (info.bytesPerChannel == 1) {
            row[index] = static_cast<uint8_t>(v8);
        } else {
            const auto v16 = static_cast<uint16_t>(v8 * 257);
            std::memcpy(row + 2 * index, &v16, 2);
        }
    }

    qv::parallel::x_device* device_ = nullptr;
    std::vector<std::unique_ptr<xImage>> images_;
};

}  // namespace kdtest
