// The recursive Gaussian of masks and luma, through the registered kernels and the launch
// operations.

#include "engines/portrait/MaskGaussianKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/VLKernelNames.h"

namespace {

using qv::filter::xImage;
using qv::parallel::KernelArg;

TEST(GaussianCoefficientsFor, RulesOfTheThreeRanges) {
    // The four coefficients sum to 1 in every range (sigma below 0.5, below 2.5, above).
    for (double radius : {0.0, 1.0, 2.0, 6.0, 9.99, 10.0, 12.0, 100.0}) {
        const vl::GaussianCoefficients g = vl::GaussianCoefficientsFor(radius);
        // A sum of 1 gives the recursion unit gain: a constant input comes out at its own level,
        // which the constant mask and luma tests below depend on.
        EXPECT_NEAR(g.c1 + g.c2 + g.c3 + g.b, 1.0, 1e-12) << radius;
    }
    // q = 1.99803 (radius 12): q^2 = 3.992124, q^3 = 7.976381; b0 = 15.530537,
    // b1 = 26.388618, b2 = -15.80404, b3 = 3.367674.
    const vl::GaussianCoefficients g = vl::GaussianCoefficientsFor(12.0);
    // Each feedback coefficient is its b term over b0, here about 1.69914, -1.01761 and 0.21684.
    // They sum to 0.89838, which leaves about 0.10162 for b, the share of the new sample.
    EXPECT_NEAR(g.c1, 26.388618 / 15.530537, 1e-5);
    EXPECT_NEAR(g.c2, -15.80404 / 15.530537, 1e-5);
    EXPECT_NEAR(g.c3, 3.367674 / 15.530537, 1e-5);
    // Below sigma 0.5 the light blur is not zero: q = 0.1147705 gives
    // b0 = 1.57825 + 0.280516 + 0.018811 + 0.000638 = 1.878215, b1 = 0.280516 + 0.037622 +
    // 0.001915 = 0.320053.
    const vl::GaussianCoefficients light = vl::GaussianCoefficientsFor(1.0);
    EXPECT_NEAR(light.c1, 0.320053 / 1.878215, 1e-5);
    // Radius 2 continues the fixed value: the two rules meet at sigma 0.5.
    EXPECT_NEAR(vl::GaussianCoefficientsFor(2.0).c1, light.c1, 1e-6);
}

// Shared setup for the blur tests. It owns every image and buffer it hands out, so the raw
// pointers from Make and Doubles stay valid until the test ends, however many more are created.
class GaussianImages : public ::testing::Test {
protected:
    xImage* Make(uint64_t w, uint64_t h, int32_t format, uint64_t rowBytes, bool oneBlock) {
        auto image = std::make_unique<xImage>(device.get());
        if (oneBlock) {
            // The request for one block has to precede Allocate, which lays out the rows. Without
            // it a tall image may be split into chunks, as the chunked test below needs.
            image->SetContiguous(true);
        }
        EXPECT_TRUE(image->Allocate(w, h, format, rowBytes, nullptr, true, true, 32, true, false));
        images.push_back(std::move(image));
        return images.back().get();
    }
    // Room for exactly w x h doubles with no padding, the intermediate between the horizontal and
    // vertical passes. For 8 x 8 pixels that is 512 bytes.
    qv::parallel::xBuffer* Doubles(uint64_t w, uint64_t h) {
        buffers.emplace_back(device->CreateLinearBuffer(w * h * 8, nullptr, true, true));
        return buffers.back().get();
    }
    // Goes through RowPointer, so it reaches the right pixel in chunked and contiguous images
    // alike. It checks no bounds, and the reference is writable even though the image is const.
    static uint16_t& At16(const xImage* image, int32_t x, int32_t y) {
        return reinterpret_cast<uint16_t*>(image->GetBuffer()->RowPointer(y))[x];
    }

    // BlurMask only queues the two passes; the pixels change in Run. The line buffer belongs to
    // the fixture, so it is still there when the queued kernels use it. The returned value is that
    // of Run, while a refusal by BlurMask shows up as a failed expectation.
    bool BlurMaskRun(const xImage* from, const xImage* to, double radius) {
        vl::KernelBatch batch(device.get());
        qv::parallel::xBuffer* line = Doubles(from->GetWidth(), from->GetHeight());
        EXPECT_TRUE(vl::BlurMask(batch.GetKernel(), from, to, line, radius));
        return batch.Run(nullptr);
    }

    // Declared before the images and buffers created on it, so it is destroyed after them. Keep
    // this order when adding members.
    std::unique_ptr<qv::parallel::xcpu_device> device{vl::CreateFilterDevice(u"VLLR")};
    std::vector<std::unique_ptr<xImage>> images;
    std::vector<std::unique_ptr<qv::parallel::xBuffer>> buffers;
};

TEST_F(GaussianImages, ConstantMasksStayConstantToEveryEdge) {
    // Sizes 1 and 2 are shorter than the three earlier outputs the recursion looks back on, so
    // they exercise how it is started at the edges. A start from zero instead of the edge value
    // would darken the border pixels.
    for (const auto& [w, h] :
         std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 9}, {9, 1}, {2, 2}, {37, 45}}) {
        for (double radius : {2.0, 7.5, 40.0}) {
            xImage* from = Make(w, h, 0x814, w * 2, true);
            xImage* to = Make(w, h, 0x814, w * 2, true);
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    At16(from, x, y) = 40000;
                }
            }
            ASSERT_TRUE(BlurMaskRun(from, to, radius));
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    // Double rounding may leave 39999.99..., truncated.
                    ASSERT_NEAR(At16(to, x, y), 40000, 1)
                        << w << " x " << h << " radius " << radius << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(GaussianImages, RadiusBelowTwoCopiesAndTwoBlurs) {
    xImage* from = Make(16, 8, 0x814, 32, true);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // The largest value is 15 x 977 + 7 x 3001 = 35662, so the modulo never wraps and the
            // pattern is a smooth ramp.
            At16(from, x, y) = static_cast<uint16_t>((x * 977 + y * 3001) % 65536);
        }
    }
    xImage* copy = Make(16, 8, 0x814, 32, true);
    ASSERT_TRUE(BlurMaskRun(from, copy, 1.99));
    xImage* blurred = Make(16, 8, 0x814, 32, true);
    ASSERT_TRUE(BlurMaskRun(from, blurred, 2.0));
    int differing = 0;
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(At16(copy, x, y), At16(from, x, y));
            differing += At16(blurred, x, y) != At16(from, x, y);
        }
    }
    // 64 is half of the 128 pixels. Not every pixel has to differ, as a smooth ramp can pass
    // through a symmetric blur nearly unchanged away from the edges.
    EXPECT_GT(differing, 64);
    // A missing kernel, source or target is reported by returning false, and this second batch is
    // never run.
    EXPECT_FALSE(vl::BlurMask(nullptr, from, copy, nullptr, 3.0));
    vl::KernelBatch batch(device.get());
    EXPECT_FALSE(vl::BlurMask(batch.GetKernel(), nullptr, copy, nullptr, 3.0));
    EXPECT_FALSE(vl::BlurMask(batch.GetKernel(), from, nullptr, nullptr, 3.0));
}

// An impulse in a single row keeps its mass and spreads with the radius: the variance lies
// a little above sigma^2 (sigma = radius / 4), as the causal and anti-causal recursions of
// this filter widen the Gaussian they approximate (here by 22 to 28 percent).
TEST_F(GaussianImages, ImpulseSpreadsWithTheRequestedSigma) {
    // The impulse sits at the centre with 100 pixels on either side. At the largest radius, 24,
    // sigma is 6, so the edges are more than 16 sigma away and do not disturb the mass or the
    // variance. With a single row, the vertical pass has nothing to spread into.
    constexpr int32_t kWidth = 201;
    for (double radius : {8.0, 16.0, 24.0}) {
        xImage* from = Make(kWidth, 1, 0x814, kWidth * 2, true);
        xImage* to = Make(kWidth, 1, 0x814, kWidth * 2, true);
        At16(from, 100, 0) = 60000;
        ASSERT_TRUE(BlurMaskRun(from, to, radius));
        double mass = 0, moment = 0;
        for (int32_t x = 0; x < kWidth; ++x) {
            mass += At16(to, x, 0);
            moment += At16(to, x, 0) * double(x - 100) * double(x - 100);
        }
        const double sigma = radius / 4;
        EXPECT_NEAR(mass, 60000, 80) << radius;  // truncation loses under 1 per pixel
        // The second moment about column 100 divided by the mass is the variance. For radius 16,
        // sigma is 4, and the variance must lie between 16 and 21.6.
        EXPECT_GT(moment / mass, sigma * sigma) << radius;
        EXPECT_LT(moment / mass, 1.35 * sigma * sigma) << radius;
    }
}

// A mask of 100 rows (four 32-row chunks, the last of 4) blurred in chunked images with a
// chunked line buffer gives the bytes the same blur gives in linear buffers.
TEST_F(GaussianImages, ChunkedImagesBlurAsLinearBuffersDo) {
    constexpr int32_t kW = 7, kH = 100;
    // The largest value is 99 x 131 + 6 x 977 = 18831, so the modulo does not wrap here either.
    const auto value = [](int32_t x, int32_t y) {
        return static_cast<uint16_t>((y * 131 + x * 977) % 60000);
    };
    const vl::GaussianCoefficients c = vl::GaussianCoefficientsFor(12.0);
    const auto blur = [&](qv::parallel::xBuffer* from, qv::parallel::xBuffer* line,
                          qv::parallel::xBuffer* to) {
        vl::KernelBatch batch(device.get());
        const KernelArg coefficients(&c, sizeof(c));
        // The horizontal pass runs one item per row and leaves doubles in the line buffer; the
        // vertical pass runs one item per column and reads them. They must be launched in this
        // order, and values are cut back to 16 bits only at the end.
        batch.Launch(vl::kernel::kHGaussianMask,
                     {KernelArg(from), KernelArg(line), coefficients, KernelArg(kW), KernelArg(kH)},
                     kH);
        batch.Launch(vl::kernel::kVGaussianMask,
                     {KernelArg(line), KernelArg(to), coefficients, KernelArg(kW), KernelArg(kH)},
                     kW);
        EXPECT_TRUE(batch.Run(nullptr));
    };
    xImage* from = Make(kW, kH, 0x814, kW * 2, false);
    xImage* to = Make(kW, kH, 0x814, kW * 2, false);
    // The row length, not the 16-bit format, makes room for the doubles: 7 x 8 = 56 bytes a row.
    xImage* line = Make(kW, kH, 0x814, kW * 8, false);  // kW doubles a row
    // Guards the point of the test: with a single chunk, the comparison would never cross a chunk
    // boundary in the line buffer.
    ASSERT_GT(line->GetBuffer()->GetChunks().size(), 1u);
    qv::parallel::xBuffer* linearFrom = Doubles(kW, kH);  // room for the 16-bit values
    qv::parallel::xBuffer* linearTo = Doubles(kW, kH);
    auto* plain = reinterpret_cast<uint16_t*>(linearFrom->GetData());
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            // The linear buffer is addressed as packed rows of kW values, the layout the kernels
            // assume when a buffer has no rows of its own.
            At16(from, x, y) = plain[y * kW + x] = value(x, y);
        }
    }
    blur(from->GetBuffer(), line->GetBuffer(), to->GetBuffer());
    blur(linearFrom, Doubles(kW, kH), linearTo);
    const auto* expected = reinterpret_cast<const uint16_t*>(linearTo->GetData());
    int32_t changed = 0;
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            // Exact equality is right here, because both runs do the same arithmetic on the same
            // values and differ only in how they find a row.
            ASSERT_EQ(At16(to, x, y), expected[y * kW + x]) << x << ", " << y;
            changed += At16(to, x, y) != value(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(changed, kW * kH / 2);  // the blur did change the mask
}

TEST_F(GaussianImages, EightBitMasksUseTheirRowBytesAndClamp) {
    // Rows of 12 bytes for 9 pixels: the last three bytes of each row are never written.
    xImage* from = Make(9, 6, 0x413, 12, true);
    xImage* to = Make(9, 6, 0x413, 12, true);
    for (int32_t y = 0; y < 6; ++y) {
        uint8_t* row = from->GetBuffer()->RowPointer(y);
        uint8_t* out = to->GetBuffer()->RowPointer(y);
        for (int32_t x = 0; x < 12; ++x) {
            // The two paddings catch different mistakes: a source padding byte of 7 read as a
            // pixel would pull the right edge well below 255, and a stray write would replace 0xEE
            // in the target.
            row[x] = x < 9 ? 255 : 7;
            out[x] = 0xEE;
        }
    }
    const vl::GaussianCoefficients c = vl::GaussianCoefficientsFor(9.0);
    qv::parallel::xBuffer* line = Doubles(9, 6);
    const KernelArg coefficients(&c, sizeof(c));
    vl::KernelBatch batch(device.get());
    // The 8-bit kernels take the row length in bytes as an extra last argument, since 12 cannot be
    // derived from the width of 9. The line buffer has no such padding: it holds just 9 x 6
    // doubles.
    batch.Launch(vl::kernel::kHGaussianMask8,
                 {KernelArg(from->GetBuffer()), KernelArg(line), coefficients, KernelArg(9),
                  KernelArg(6), KernelArg(12)},
                 6);
    batch.Launch(vl::kernel::kVGaussianMask8,
                 {KernelArg(line), KernelArg(to->GetBuffer()), coefficients, KernelArg(9),
                  KernelArg(6), KernelArg(12)},
                 9);
    ASSERT_TRUE(batch.Run(nullptr));
    for (int32_t y = 0; y < 6; ++y) {
        const uint8_t* out = to->GetBuffer()->RowPointer(y);
        for (int32_t x = 0; x < 9; ++x) {
            // A result that rounding pushes up to 256 would become 0 if it were cut to 8 bits
            // without a clamp.
            EXPECT_GE(out[x], 254) << x << ", " << y;  // 255 up to rounding, never wrapped
        }
        for (int32_t x = 9; x < 12; ++x) {
            EXPECT_EQ(out[x], 0xEE) << x << ", " << y;
        }
    }
}

TEST_F(GaussianImages, MaskKernelsLeaveTooSmallBuffersAlone) {
    xImage* from = Make(8, 8, 0x814, 16, true);
    xImage* to = Make(8, 8, 0x814, 16, true);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            At16(from, x, y) = 500;
        }
    }
    // Holds 8 x 7 x 8 = 448 bytes where 8 x 8 pixels need 512. Both passes below receive it, so
    // each has to notice the shortage itself.
    qv::parallel::xBuffer* small = Doubles(8, 7);  // one row of doubles short
    const vl::GaussianCoefficients c = vl::GaussianCoefficientsFor(5.0);
    const KernelArg coefficients(&c, sizeof(c));
    vl::KernelBatch batch(device.get());
    batch.Launch(
        vl::kernel::kHGaussianMask,
        {KernelArg(from->GetBuffer()), KernelArg(small), coefficients, KernelArg(8), KernelArg(8)},
        8);
    batch.Launch(
        vl::kernel::kVGaussianMask,
        {KernelArg(small), KernelArg(to->GetBuffer()), coefficients, KernelArg(8), KernelArg(8)},
        8);
    // A coefficient record too short to hold four doubles.
    const double two[2] = {0.5, 0.5};
    batch.Launch(vl::kernel::kHGaussianMask,
                 {KernelArg(from->GetBuffer()), KernelArg(Doubles(8, 8)), KernelArg(two, 16),
                  KernelArg(8), KernelArg(8)},
                 8);
    // A kernel that declines its buffers does not fail the batch: Run still returns true, and only
    // the untouched target shows that nothing was written.
    ASSERT_TRUE(batch.Run(nullptr));
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(At16(to, x, y), 0);
        }
    }
}

// The luma of a constant 8-bit picture, (R, G, B) = (200, 120, 40): Y = 23162 (the colour
// matrix), kept through both directions; widths around the strip width.
TEST_F(GaussianImages, LumaOfAConstantPictureIsItsY) {
    // 15, 16 and 17 lie on either side of one strip, 33 leaves a single column after two strips,
    // and 64 fills whole strips. Width 1 is the narrowest possible picture.
    for (int32_t w : {1, 15, 16, 17, 33, 64}) {
        const int32_t h = 5;
        xImage* source = Make(w, h, 0x501, 0, false);
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* row = source->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < w; ++x) {
                // Pixels are stored blue first, so 40 is B and 200 is R; swapping them would give
                // another Y.
                row[3 * x] = 40;
                row[3 * x + 1] = 120;
                row[3 * x + 2] = 200;
            }
        }
        xImage* result = Make(w, h, 0x818, 0, false);
        xImage* blur = Make(w, h, 0x4017, 0, false);
        vl::KernelBatch batch(device.get());
        vl::BlurLuma(batch.GetKernel(), source, result, blur, 6.0);
        ASSERT_TRUE(batch.Run(nullptr));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                ASSERT_NEAR(At16(result, x, y), 23162, 1) << w << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(GaussianImages, LumaQueuesNothingForOtherFormats) {
    xImage* mask = Make(16, 4, 0x814, 32, true);
    xImage* result = Make(16, 4, 0x818, 32, true);
    xImage* blur = Make(16, 4, 0x4017, 0, false);
    vl::KernelBatch batch(device.get());
    // Result and blur have the same formats as in the test above, so the mask format of the source
    // is what rules out this first call. The next two lack a result and a kernel.
    vl::BlurLuma(batch.GetKernel(), mask, result, blur, 6.0);
    vl::BlurLuma(batch.GetKernel(), mask, nullptr, blur, 6.0);
    vl::BlurLuma(nullptr, mask, result, blur, 6.0);
    // A batch with nothing queued still runs successfully.
    ASSERT_TRUE(batch.Run(nullptr));
    EXPECT_EQ(At16(result, 3, 3), 0);
}

}  // namespace
