#pragma once
// What the noise engine's run tests share: a program device carrying the engine's kernels,
// which is also the object registry's device, engines made through the handle API on source
// pictures of any layout, and a picture with flat patches, gradients and fixed noise.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "compute/KernelRegistry.h"
#include "compute/ObjectRegistry.h"
#include "engines/noise/BuildCPU_VLKernels.h"
#include "engines/noise/DMFilterDataTab.h"
#include "engines/noise/DMFilterObject.h"
#include "engines/noise/tests/SourceImages.h"

namespace dmtest {

class DMRunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = CreateFilterDevice(u"VLLR", qv::filter::processor::dm::BuildCPU_VLKernels);
        ASSERT_NE(device_, nullptr);
        GetObjectRegistry().SetDevice(device_);
    }

    void TearDown() override {
        for (DMFilterObject*& handle : handles_) {
            DMFilterDestroy(&handle);
        }
        sources_.clear();
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
        DeleteDevice(device_);
    }

    // Noise of sigma (16-bit units) on a picture of flat patches and soft gradients, drawn
    // from a fixed generator, so that every call with the same seed gives the same pixels.
    static std::function<Rgb16(int32_t, int32_t)> NoisyPicture(double sigma, uint32_t seed) {
        auto state = std::make_shared<uint64_t>(seed);
        return [sigma, state](int32_t x, int32_t y) {
            const auto gauss = [&] {
                const auto uniform = [&] {
                    *state = *state * 6364136223846793005ull + 1442695040888963407ull;
                    return (double((*state >> 11) & ((1ull << 53) - 1)) + 0.5) / double(1ull << 53);
                };
                return std::sqrt(-2.0 * std::log(uniform())) *
                       std::cos(6.283185307179586 * uniform());
            };
            const int patch = (x / 24 + 2 * (y / 24)) % 5;
            const double base[3] = {8000.0 + 9000 * patch + 40.0 * x, 20000.0 + 5000 * patch,
                                    50000.0 - 8000 * patch + 30.0 * y};
            int32_t v[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = int32_t(std::clamp(std::round(base[k] + sigma * gauss()), 0.0, 65535.0));
            }
            return Rgb16{v[0], v[1], v[2]};
        };
    }

    qv::filter::xImage* NewSource(int32_t w, int32_t h, int32_t format,
                                  const std::function<Rgb16(int32_t, int32_t)>& colour) {
        sources_.push_back(MakeSource(device_, w, h, format, colour));
        return sources_.back().get();
    }

    // A new engine with image attached as source and target, prepared when asked.
    DMFilterObject* NewEngine(qv::filter::xImage* image, bool prepare = true) {
        DMFilterObject* handle = DMFilterCreate();
        if (handle == nullptr) {
            return nullptr;
        }
        handles_.push_back(handle);
        FilterImageHolder* holder = DMFilterCreateImage(image);
        EXPECT_TRUE(DMFilterSetSource(handle, holder));
        EXPECT_TRUE(DMFilterSetTarget(handle, holder));
        DMFilterReleaseImage(&holder);
        if (prepare) {
            EXPECT_TRUE(DMFilterPrepare(handle));
        }
        return handle;
    }

    static std::vector<uint8_t> Bytes(const qv::filter::xImage* image) {
        std::vector<uint8_t> bytes;
        const uint64_t rowBytes = image->GetWidth() * image->GetBitsPerPixel() / 8;
        for (int32_t y = 0; y < int32_t(image->GetHeight()); ++y) {
            const uint8_t* row = image->GetBuffer()->RowPointer(y);
            bytes.insert(bytes.end(), row, row + rowBytes);
        }
        return bytes;
    }

    qv::parallel::x_device* device_ = nullptr;
    std::vector<std::unique_ptr<qv::filter::xImage>> sources_;
    std::vector<DMFilterObject*> handles_;
};

}  // namespace dmtest
