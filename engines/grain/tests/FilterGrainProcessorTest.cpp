#include "engines/grain/FilterGrainProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "compute/xcpu_device.h"
#include "engines/grain/BuildGlobalData.h"
#include "engines/grain/KDParameterTable.h"
#include "foundation/CValueList.h"

namespace kd = qv::filter::processor::kd;

namespace {

constexpr int kIdColorGrain = 63;  // colour grain, beside luminance grain (62)

bool PlanesAreZero(const kd::KDFilterGlobalData& block) {
    return std::all_of(block.grainPlanes.begin(), block.grainPlanes.end(), [](const auto& plane) {
        return std::all_of(plane.begin(), plane.end(), [](int32_t v) { return v == 0; });
    });
}

class FilterGrainProcessorTest : public ::testing::Test {
protected:
    FilterGrainProcessorTest() : device(qv::parallel::CreateCpuDevice("test")) {
        kd::BuildKDParameterList(values);
    }

    // The run's block for the values, as the parameter stage makes it for a 6000 x 4000
    // colour source.
    void BuildBlock() {
        block.sourceWidth = 6000;
        block.sourceHeight = 4000;
        ASSERT_TRUE(kd::BuildGlobalData(block, values, false, false));
    }

    std::unique_ptr<qv::parallel::xcpu_device> device;
    CValueList values;
    kd::KDFilterGlobalData block;
    kd::PyramidResult unused;
};

// A run's grain stage on the run's own block: luminance grain 50 (scaled 64) and colour
// grain 25 (scaled 32) at the defaults (film grain, fine size 128) give fine amounts 64 and
// 32, responses of 64 everywhere, and the planes the builder made.
TEST_F(FilterGrainProcessorTest, FillsTheBlocksGrainFields) {
    values.SetValue(kd::kIdLumaGrain, 50);
    values.SetValue(kIdColorGrain, 25);
    BuildBlock();
    kd::FilterGrainProcessor stage(device.get(), nullptr);
    EXPECT_TRUE(stage.OwnsKernel());
    kd::StageInput input;
    input.parameters = &block;
    ASSERT_TRUE(stage.Process(&input, &unused));
    EXPECT_EQ(block.grainAmounts[kd::kFineGrain].luma, 64);
    EXPECT_EQ(block.grainAmounts[kd::kFineGrain].chromaRed, 32);
    EXPECT_EQ(block.grainAmounts[kd::kLargeGrain].luma, 4);  // (8 x 64) >> 7
    EXPECT_EQ(block.grainResponses[0].luma[10], 64);
    EXPECT_EQ(block.grainResponses[2].chromaBlue[0], 64);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(block.grainPlanes[k].size(), static_cast<size_t>(kd::kGrainPlaneEntries));
        EXPECT_TRUE(std::equal(block.grainPlanes[k].begin(), block.grainPlanes[k].end(),
                               stage.GetBuilder().Block(k, 0)))
            << "plane " << k;
    }
    EXPECT_FALSE(PlanesAreZero(block));
    EXPECT_EQ(unused.globalData, nullptr);  // the output record is not written
}

TEST_F(FilterGrainProcessorTest, RefusesMissingRecords) {
    kd::FilterGrainProcessor stage(nullptr, nullptr);
    EXPECT_EQ(stage.GetKernel(), nullptr);
    kd::StageInput input;
    EXPECT_FALSE(stage.Process(nullptr, &unused));
    input.parameters = &block;
    EXPECT_FALSE(stage.Process(&input, nullptr));
    input.parameters = nullptr;
    EXPECT_FALSE(stage.Process(&input, &unused));
}

// A cancelled job builds nothing into the block: its planes stay as the parameter stage
// left them (zero) and its amounts zero.
TEST_F(FilterGrainProcessorTest, CancelledRunLeavesTheBlock) {
    values.SetValue(kd::kIdLumaGrain, 50);
    BuildBlock();
    qv::parallel::CancelByte cancel{1};
    kd::StageInput input;
    input.parameters = &block;
    input.cancel = &cancel;
    kd::FilterGrainProcessor stage(device.get(), nullptr);
    EXPECT_FALSE(stage.Process(&input, &unused));
    EXPECT_EQ(block.grainAmounts[kd::kFineGrain].luma, 0);
    EXPECT_TRUE(PlanesAreZero(block));
}

}  // namespace
