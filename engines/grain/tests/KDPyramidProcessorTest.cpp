#include "engines/grain/KDPyramidProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/GenericKernels.h"
#include "compute/KernelRegistry.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "engines/grain/LuminanceHistogram.h"

namespace kd = qv::filter::processor::kd;
using qv::filter::xImage;
using qv::filter::common::CVLPyramid;
using qv::filter::common::kPyramidScratchName;

namespace {

bool RegisterGenericKernels(qv::parallel::x_device* device) {
    return qv::filter::RegisterKernels(device, qv::filter::generic::GenericKernels());
}

// A device with the halving kernels, set as the registry's device for the scratch image;
// the registry is emptied again with the fixture.
class KDPyramidProcessorTest : public ::testing::Test {
protected:
    KDPyramidProcessorTest() : device(CreateFilterDevice(u"VL_iOS", RegisterGenericKernels)) {
        GetObjectRegistry().SetDevice(device);
    }
    ~KDPyramidProcessorTest() override {
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
        images.clear();
        DeleteDevice(device);
    }

    // A source whose every byte is fill.
    xImage* Source(uint64_t width, uint64_t height, int32_t format, uint8_t fill) {
        images.emplace_back(qv::filter::xImageBuilder()
                                .SetDevice(device)
                                .SetWidth(width)
                                .SetHeight(height)
                                .SetFormat(format)
                                .Build());
        xImage* image = images.back().get();
        for (int32_t y = 0; y < static_cast<int32_t>(height); ++y)
            std::memset(image->GetBuffer()->RowPointer(y), fill,
                        width * image->GetBitsPerPixel() / 8);
        return image;
    }

    bool Run(xImage* source, const qv::parallel::CancelByte* cancel = nullptr) {
        kd::StageInput input;
        input.source = source;
        input.cancel = cancel;
        kd::KDPyramidProcessor stage(device, nullptr);
        return stage.Process(&input, &result);
    }

    qv::parallel::x_device* device;
    std::vector<std::unique_ptr<xImage>> images;
    kd::PyramidResult result;
};

TEST_F(KDPyramidProcessorTest, HistogramOfWhite) {
    struct {
        int32_t format;
        int bin;
    } const cases[] = {
        // 8-bit white: each channel 255 x 256 = 65280, Y = (5498 x 65280) >> 13 = 43812,
        // bin 43812 x 255 / 43983 = 254.009 -> 254: 8-bit white stops one bin short.
        {1281, 254},
        // 16-bit white: Y = (5498 x 65535) >> 13 = 43983, bin 255.
        {2314, 255},
        {1043, 254},  // 8-bit grey read as R = G = B
        {2068, 255},  // 16-bit grey
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(Run(Source(9, 7, c.format, 0xFF)));
        ASSERT_NE(result.pyramid, nullptr);
        ASSERT_EQ(result.pyramid->GetLevelCount(), 2u);
        // Level 1 of 9 x 7: (9 + 1) / 2 x (7 / 2 + 1) = 5 x 4.
        EXPECT_EQ(result.pyramid->GetLevel(1)->GetWidth(), 5u);
        EXPECT_EQ(result.pyramid->GetLevel(1)->GetHeight(), 4u);
        std::vector<int32_t> histogram;
        ASSERT_TRUE(kd::ComputePyramidHistogram(result.pyramid, histogram));
        ASSERT_EQ(histogram.size(), 256u);
        EXPECT_EQ(histogram[c.bin], 20);
        EXPECT_EQ(std::accumulate(histogram.begin(), histogram.end(), 0), 20);
    }
}

TEST_F(KDPyramidProcessorTest, HistogramOfBlackAndOfAnEvenSource) {
    ASSERT_TRUE(Run(Source(40, 36, 2314, 0)));
    // 40 x 36 gives 20 x 19: one row more than half for an even height.
    std::vector<int32_t> histogram;
    ASSERT_TRUE(kd::ComputePyramidHistogram(result.pyramid, histogram));
    EXPECT_EQ(histogram[0], 20 * 19);
    EXPECT_EQ(std::accumulate(histogram.begin(), histogram.end(), 0), 20 * 19);
}

// The halving scratch serves the build only: the stage lets it go, so that its memory serves
// the film look, and the next build (a source of another size too) acquires its own.
TEST_F(KDPyramidProcessorTest, LetsTheScratchGoOnceThePyramidIsBuilt) {
    for (const uint64_t width : {33u, 48u}) {
        xImage* source = Source(width, 10, 1281, 0x80);
        ASSERT_TRUE(Run(source)) << width;
        EXPECT_EQ(GetObjectRegistry().FindImage(std::u16string(kPyramidScratchName)), nullptr);
        EXPECT_EQ(result.pyramid->GetLevel(0)->GetBuffer(), source->GetBuffer());  // shared
        EXPECT_EQ(result.pyramid->GetLevel(1)->GetWidth(), (width + 1) / 2);
        EXPECT_EQ(source->GetOwnerPyramid(), result.pyramid.get());
    }
}

TEST_F(KDPyramidProcessorTest, Refusals) {
    xImage* source = Source(8, 8, 1281, 0xFF);
    kd::KDPyramidProcessor stage(device, nullptr);
    EXPECT_TRUE(stage.OwnsKernel());
    kd::StageInput input;
    input.source = source;
    EXPECT_FALSE(stage.Process(nullptr, &result));
    EXPECT_FALSE(stage.Process(&input, nullptr));

    kd::StageInput noSource;
    EXPECT_FALSE(stage.Process(&noSource, &result));
    xImage deviceless(nullptr);
    kd::StageInput noDevice;
    noDevice.source = &deviceless;
    EXPECT_FALSE(stage.Process(&noDevice, &result));

    // Without a registry device the scratch cannot be allocated.
    GetObjectRegistry().SetDevice(nullptr);
    EXPECT_FALSE(stage.Process(&input, &result));
    EXPECT_EQ(GetObjectRegistry().FindImage(std::u16string(kPyramidScratchName)), nullptr);
    GetObjectRegistry().SetDevice(device);

    const qv::parallel::CancelByte cancelled{1};
    EXPECT_FALSE(Run(source, &cancelled));
    EXPECT_EQ(source->GetOwnerPyramid(), nullptr);
}

TEST(PyramidHistogram, NeedsTwoLevels) {
    std::vector<int32_t> histogram(256, 3);
    EXPECT_FALSE(kd::ComputePyramidHistogram(nullptr, histogram));
    EXPECT_FALSE(kd::ComputePyramidHistogram(std::make_shared<CVLPyramid>(), histogram));
    EXPECT_EQ(histogram, std::vector<int32_t>(256, 3));
}

}  // namespace
