#include "products/grain/PreviewScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "compute/KernelRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "products/grain/VariantImages.h"

namespace {

constexpr int32_t kBgr8 = 0x501;

class PreviewScaleTest : public ::testing::Test {
protected:
    ~PreviewScaleTest() override { DeleteDevice(device); }

    // width x height pixels of three 8-bit samples; sample s of pixel (x, y) is
    // value(x, y, s).
    template <typename Value>
    std::unique_ptr<qv::filter::xImage> Picture(uint64_t width, uint64_t height, Value value) {
        std::unique_ptr<qv::filter::xImage> image(qv::filter::xImageBuilder()
                                                      .SetDevice(device)
                                                      .SetWidth(width)
                                                      .SetHeight(height)
                                                      .SetFormat(kBgr8)
                                                      .Build());
        if (image == nullptr)
            return nullptr;
        for (uint64_t y = 0; y < height; ++y) {
            uint8_t* row = image->GetBuffer()->RowPointer(static_cast<int32_t>(y));
            for (uint64_t x = 0; x < width; ++x)
                for (int s = 0; s < 3; ++s)
                    row[x * 3 + s] = static_cast<uint8_t>(value(x, y, s));
        }
        return image;
    }
    static int Sample(const qv::filter::xImage& image, uint64_t x, uint64_t y, int s) {
        return image.GetBuffer()->RowPointer(static_cast<int32_t>(y))[x * 3 + s];
    }

    qv::parallel::x_device* device =
        CreateFilterDevice(u"VLLR", qv::filter::processor::kd::BuildCPU_VLKernels);
};

// Every reduced pixel is the rounded mean of its box, over all rows of the target, however
// the rows are shared out between the workers.
TEST_F(PreviewScaleTest, AReducedPixelIsTheRoundedMeanOfItsBox) {
    ASSERT_NE(device, nullptr);
    // 6 x 4 into 3 x 2: boxes of 2 x 2, whose samples 10y + 3x + s have the mean
    // 20j + 6i + s + 6.5, rounded up to 20j + 6i + s + 7.
    auto wide = Picture(6, 4, [](uint64_t x, uint64_t y, int s) { return 10 * y + 3 * x + s; });
    ASSERT_NE(wide, nullptr);
    kelvadi::VariantImages small = kelvadi::MakeVariantImages(*wide, 3, 3);
    ASSERT_NE(small.source, nullptr);
    ASSERT_NE(small.target, nullptr);
    ASSERT_EQ(small.source->GetWidth(), 3u);
    ASSERT_EQ(small.source->GetHeight(), 2u);
    EXPECT_EQ(small.target->GetWidth(), 3u);
    for (uint64_t j = 0; j < 2; ++j)
        for (uint64_t i = 0; i < 3; ++i)
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(Sample(*small.source, i, j, s), static_cast<int>(20 * j + 6 * i + s + 7))
                    << i << ", " << j << ", " << s;

    // 2 x 64 into 1 x 32, more rows than workers: rows 2j and 2j + 1 of samples y + s give
    // 2j + s + 0.5, rounded up.
    auto tall = Picture(2, 64, [](uint64_t, uint64_t y, int s) { return y + s; });
    ASSERT_NE(tall, nullptr);
    small = kelvadi::MakeVariantImages(*tall, 1, 32);
    ASSERT_NE(small.source, nullptr);
    ASSERT_EQ(small.source->GetHeight(), 32u);
    for (uint64_t j = 0; j < 32; ++j)
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(Sample(*small.source, 0, j, s), static_cast<int>(2 * j + s + 1)) << j;
}

TEST_F(PreviewScaleTest, TheZoomChoosesTheSizeFilteredOn) {
    ASSERT_NE(device, nullptr);
    auto source = Picture(400, 300, [](uint64_t x, uint64_t y, int) { return x ^ y; });
    auto target = Picture(400, 300, [](uint64_t, uint64_t, int) { return 0; });
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    kelvadi::PreviewScale scale;
    scale.SetImages(source.get(), target.get());
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float zoom;
        bool changed;
        uint64_t width, height;  // 0: the full images
    };
    // In this order: each step's answer tells whether the images filtered on changed.
    const Case cases[] = {{50, true, 200, 150},     {50.1f, false, 200, 150}, {25, true, 100, 75},
                          {12.5f, true, 50, 38},    {100, true, 0, 0},        {400, false, 0, 0},
                          {42.67f, true, 171, 128}, {kNaN, true, 0, 0},       {0, false, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(scale.SetZoom(c.zoom), c.changed) << c.zoom;
        if (c.width == 0) {
            EXPECT_EQ(scale.GetSource(), source.get()) << c.zoom;
            EXPECT_EQ(scale.GetTarget(), target.get()) << c.zoom;
            EXPECT_EQ(scale.GetScale(), 1.0) << c.zoom;
            continue;
        }
        ASSERT_NE(scale.GetSource(), source.get()) << c.zoom;
        EXPECT_EQ(scale.GetSource()->GetWidth(), c.width) << c.zoom;
        EXPECT_EQ(scale.GetSource()->GetHeight(), c.height) << c.zoom;
        EXPECT_EQ(scale.GetTarget()->GetWidth(), c.width) << c.zoom;
        EXPECT_EQ(scale.GetTarget()->GetHeight(), c.height) << c.zoom;
        EXPECT_NE(scale.GetTarget(), scale.GetSource()) << c.zoom;
        EXPECT_DOUBLE_EQ(scale.GetScale(), static_cast<double>(c.width) / 400) << c.zoom;
    }

    // New images drop the reduced copy; the final render, whose target is the working image
    // itself, is never reduced.
    ASSERT_TRUE(scale.SetZoom(50));
    scale.SetImages(source.get(), source.get());
    EXPECT_EQ(scale.GetSource(), source.get());
    EXPECT_FALSE(scale.SetZoom(50));
    EXPECT_EQ(scale.GetTarget(), source.get());
    // Without images nothing is made.
    scale.SetImages(nullptr, nullptr);
    EXPECT_FALSE(scale.SetZoom(50));
    EXPECT_EQ(scale.GetSource(), nullptr);
}

// The reduced image is the same frame at fewer pixels per inch: resolution and blur shrink
// with it, everything else is sent as it is.
TEST_F(PreviewScaleTest, ResolutionAndBlurShrinkWithTheImage) {
    ASSERT_NE(device, nullptr);
    auto source = Picture(400, 300, [](uint64_t, uint64_t, int) { return 128; });
    auto target = Picture(400, 300, [](uint64_t, uint64_t, int) { return 0; });
    ASSERT_NE(source, nullptr);
    CValueList values;
    const int64_t resolution = qv::FourCC("kdRs"), blur = qv::FourCC("kdBl"),
                  shadows = qv::FourCC("kdBs");
    values.entries.emplace_back(resolution, 1800, 7200, 4200, 100, 100);
    values.entries.emplace_back(blur, 0, 400, 77, 1, 100);
    values.entries.emplace_back(shadows, -100, 100, 30, 1, 100);
    kelvadi::PreviewScale scale;
    scale.SetImages(source.get(), target.get());
    struct Case {
        float zoom;
        int32_t resolution, blur;
    };
    // At half size 4200 -> 2100 and 77 -> 38.5, rounded to 39; below the engine's least
    // resolution the engine holds it there.
    const Case cases[] = {{100, 4200, 77}, {50, 2100, 39}, {25, 1050, 19}};
    for (const Case& c : cases) {
        scale.SetZoom(c.zoom);
        CValueList scaled;
        scale.ScaleValues(values, scaled);
        ASSERT_EQ(scaled.entries.size(), 3u);
        EXPECT_EQ(scaled.GetLevelValue(-1, resolution), c.resolution) << c.zoom;
        EXPECT_EQ(scaled.GetLevelValue(-1, blur), c.blur) << c.zoom;
        EXPECT_EQ(scaled.GetLevelValue(-1, shadows), 30) << c.zoom;
    }
    EXPECT_EQ(values.GetLevelValue(-1, resolution), 4200);  // the session's list is untouched
}

}  // namespace
