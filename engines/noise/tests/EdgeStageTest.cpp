/*
 * Runs the edge stage on engines built over small noisy pictures, once with the filter stage
 * behind it, and checks two helpers of the recursive blur against hand values. Records has to run
 * first: it fills paramsOut and working, from which the tests and RunEdgeStage build their stage
 * input. Reuse shows in the number of levels a stage queued and in the named buffers of the object
 * registry, which count as current for a given pair of luma and colr values. Those buffers outlive
 * the stage that made them, so one run affects the next until they are released.
 */
#include "engines/noise/EdgeDetectionProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/GenericKernels.h"
#include "compute/NamedBuffers.h"
#include "compute/xcpu_device.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/FilterParamsProcessor.h"
#include "engines/noise/FilterProcessor.h"
#include "engines/noise/KernelArgs.h"
#include "engines/noise/PyramidProcessor.h"
#include "engines/noise/tests/DMRunFixture.h"
#include "engines/noise/tests/KernelImages.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"

namespace dm = qv::filter::processor::dm;

namespace {

class EdgeStageTest : public dmtest::DMRunFixture {
protected:
    // The records a run gives the edge stage: global data from the engine's values and
    // profile, and a working pyramid over its source pyramid.
    void Records(DMFilterObject* handle) {
        dm::StageInput params;
        params.values = handle->engine->GetValues();
        // The stage input owns its profile, so it gets a copy and the engine keeps its own.
        params.noiseProfile =
            std::make_unique<qv::filter::dm::NoiseProfile>(*handle->engine->GetProfile());
        dm::FilterParamsProcessor paramStage;
        // A failed ASSERT leaves this helper but not the test that called it, and it compiles here
        // because the helper returns void.
        ASSERT_TRUE(paramStage.Process(&params, &paramsOut));
        dm::StageInput pyramidIn;
        pyramidIn.inputImage = handle->engine->GetPreparedImage();
        pyramidIn.sourcePyramid = handle->engine->GetPyramid();
        dm::PyramidProcessor pyramidStage(device_, nullptr);
        ASSERT_TRUE(pyramidStage.Process(&pyramidIn, &working));
    }
    // The pointer stays owned by paramsOut; tests write through it and the next run sees the
    // change. The cast is unchecked and relies on Records having filled the object.
    dm::DMFilterGlobalData* Global() {
        return static_cast<dm::DMFilterGlobalData*>(paramsOut.object.get());
    }

    // Each call makes a new stage, so the count belongs to this run alone and any reuse must come
    // from the registry. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    int32_t RunEdgeStage() {
        dm::StageInput input;
        input.workingPyramid = working.pyramid;
        input.globalData = Global();
        dm::PyramidResult out;
        dm::EdgeDetectionProcessor stage(device_, nullptr);
        EXPECT_TRUE(stage.Process(&input, &out));
        return stage.GetQueuedLevels();
    }

    dm::PyramidResult paramsOut, working;
};

TEST_F(EdgeStageTest, UnchangedGainsReuseTheBuffersAndAChangeRecomputesEveryLevel) {
    qv::filter::xImage* image = NewSource(80, 60, 0x502, NoisyPicture(1800, 5));
    DMFilterObject* handle = NewEngine(image);
    ASSERT_NE(handle, nullptr);
    Records(handle);
    // The expected counts of 6 and the level loop below depend on this picture size giving six
    // levels.
    ASSERT_EQ(working.pyramid->GetLevelCount(), 6u);
    EXPECT_EQ(RunEdgeStage(), 6);  // nothing computed yet
    EXPECT_EQ(RunEdgeStage(), 0);  // same gains: no edge kernel at all
    Global()->sharpening = 40;     // other values do not matter
    EXPECT_EQ(RunEdgeStage(), 0);
    Global()->lumaGain = 30;  // parameter 0 changed: every level again
    EXPECT_EQ(RunEdgeStage(), 6);
    const ObjectRegistry::ParameterSignature signature = {{qv::FourCC("luma"), 30},
                                                          {qv::FourCC("colr"), 0}};
    for (int32_t level = 0; level < 6; ++level) {
        EXPECT_TRUE(
            IsNamedBufferCurrent(&GetObjectRegistry(), MakeEdgeBufferName(level), signature));
    }
    // A run through the handle with parameter 1 changed recomputes and marks the new values.
    ASSERT_TRUE(DMFilterSetParameter(handle, 1, -20));
    ASSERT_TRUE(DMFilterRunSync(handle, {}));
    // Luma is expected at 0, not 30: the 30 was written to the fixture's global data, while this
    // run takes its values from the handle's engine.
    const ObjectRegistry::ParameterSignature after = {{qv::FourCC("luma"), 0},
                                                      {qv::FourCC("colr"), -20}};
    EXPECT_TRUE(IsNamedBufferCurrent(&GetObjectRegistry(), MakeGradBufferName(5), after));
}

TEST_F(EdgeStageTest, MissingTablesOrNoRecordsFailTheStage) {
    qv::filter::xImage* image = NewSource(40, 30, 0x502, NoisyPicture(1800, 6));
    DMFilterObject* handle = NewEngine(image);
    ASSERT_NE(handle, nullptr);
    Records(handle);
    dm::StageInput input;
    input.workingPyramid = working.pyramid;
    dm::PyramidResult out;
    {
        dm::EdgeDetectionProcessor stage(device_, nullptr);
        EXPECT_FALSE(stage.Process(&input, &out));  // no global data
    }
    input.globalData = Global();
    Global()->recordCount = 0;
    {
        dm::EdgeDetectionProcessor stage(device_, nullptr);
        EXPECT_FALSE(stage.Process(&input, &out));
    }
    // A failed run must not leave level 0 marked as current for these gains, or a later run with
    // the same gains would reuse a buffer that was not computed.
    const ObjectRegistry::ParameterSignature signature = {{qv::FourCC("luma"), 0},
                                                          {qv::FourCC("colr"), 0}};
    EXPECT_FALSE(IsNamedBufferCurrent(&GetObjectRegistry(), MakeEdgeBufferName(0), signature));
    // With a non-zero count again, the emptied table is what this run has to fail on.
    Global()->recordCount = 138;
    Global()->edgeTable.clear();
    dm::EdgeDetectionProcessor stage(device_, nullptr);
    EXPECT_FALSE(stage.Process(&input, &out));
}

// The edge and filter stages on devices of 1, 2 and 7 workers give the same bytes.
TEST_F(EdgeStageTest, OutputDoesNotDependOnTheWorkerCount) {
    qv::filter::xImage* image = NewSource(90, 70, 0x502, NoisyPicture(1800, 8));
    DMFilterObject* handle = NewEngine(image);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(DMFilterSetParameter(handle, 6, 20));  // sharpening: every blur runs
    ASSERT_TRUE(DMFilterSetParameter(handle, 7, 10));
    Records(handle);
    std::vector<std::vector<uint8_t>> results;
    for (uint32_t workers : {1u, 2u, 7u}) {
        // Without this, the unchanged gains would let the second and third device reuse the first
        // one's edge buffers, and the comparison would prove nothing about the edge stage.
        GetObjectRegistry().ReleaseAll();
        std::unique_ptr<qv::parallel::x_device> device(
            qv::parallel::CreateCpuDevice("workers", workers));
        ASSERT_TRUE(dm::BuildCPU_VLKernels(device.get()));
        // A fresh output for each device, so bytes left from an earlier run cannot make the
        // results equal.
        qv::filter::xImage* out =
            NewSource(90, 70, 0x502, [](int32_t, int32_t) { return dmtest::Rgb16{}; });
        dm::StageInput input;
        input.workingPyramid = working.pyramid;
        input.globalData = Global();
        input.outputImage = out;
        dm::PyramidResult edges, filtered;
        dm::EdgeDetectionProcessor edgeStage(device.get(), nullptr);
        ASSERT_TRUE(edgeStage.Process(&input, &edges));
        ReleaseTemporaryBuffers(&GetObjectRegistry());
        dm::FilterProcessor filterStage(device.get(), nullptr);
        ASSERT_TRUE(filterStage.Process(&input, &filtered));
        results.push_back(Bytes(out));
    }
    // Both are compared with the single-worker result, so 2 and 7 workers agree with each other
    // too.
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST(BlurCoefficients, SigmaThreeQuarters) {
    // q = 3.97156 - 4.14554 sqrt(1 - 0.26891 x 0.75) = 0.267577; b0 = 2.342581,
    // b1 = 0.882756, b2 = -0.126514, b3 = 0.008089.
    const dm::BlurCoefficients c = dm::BlurCoefficientsFor(0.75);
    // Each c is its b divided by b0, for example 0.882756 / 2.342581 = 0.376831, and b is what
    // remains to 1.
    EXPECT_NEAR(c.c1, 0.376831, 1e-5);
    EXPECT_NEAR(c.c2, -0.054006, 1e-5);
    EXPECT_NEAR(c.c3, 0.003453, 1e-5);
    EXPECT_NEAR(c.b, 0.673723, 1e-5);
    // Weights that sum to 1 keep a flat area at its value; any other sum would brighten or darken
    // it.
    EXPECT_NEAR(c.c1 + c.c2 + c.c3 + c.b, 1.0, 1e-12);
    // Below 0.5 the fixed q.
    const dm::BlurCoefficients small = dm::BlurCoefficientsFor(0.25);
    EXPECT_NEAR(small.c1 + small.c2 + small.c3 + small.b, 1.0, 1e-12);
    // A smaller sigma gives the previous output less weight, hence less blur.
    EXPECT_LT(small.c1, c.c1);
}

// The cases divide the width by 32 x workers in integers, round to a power of two through log2,
// and raise the result to at least 16.
TEST(BlurStripWidth, StripsOfTheVerticalPasses) {
    struct Case {
        int32_t width;
        uint32_t workers;
        bool cpu;
        int32_t strip, rows;
    } const cases[] = {
        {4000, 2, true, 64, 63},    // 4000 / 64 = 62, log2 5.95 + 0.5 -> 6
        {200, 2, true, 16, 13},     // 200 / 64 = 3, log2 1.58 + 0.5 -> 2: 4, raised to 16
        {4096, 2, true, 64, 65},    // 64 strips and one empty strip starting at 4096
        {4000, 1, true, 64, 63},    // fewer than 3 workers count as 2
        {6000, 15, true, 16, 376},  // 6000 / 480 = 12, log2 3.58 + 0.5 -> 4
        {30, 2, true, 16, 2},       // log2 0 is not finite
        {4096, 2, false, 16, 257},  // not the CPU device: 8 workers, 4096 / 256 = 16 -> 16
    };
    for (const Case& c : cases) {
        const int32_t strip = dm::BlurStripWidth(c.width, c.workers, c.cpu);
        EXPECT_EQ(strip, c.strip) << c.width;
        // The added strip takes the remainder: 200 / 16 = 12 full strips leave 8 columns for a
        // thirteenth.
        EXPECT_EQ(c.width / strip + 1, c.rows) << c.width;
    }
    // The strip that starts at the width is checked by the pass and writes nothing.
    dmtest::KernelImages k;
    // 4096 is an exact multiple of the strip width 64, so strip 64 starts just past the last
    // column. The 0xEE fill shows whether anything was written.
    qv::filter::xImage* dst = k.Image(4096, 3, 0x818, 0xEE);
    qv::filter::xImage* scratch = k.Image(4096, 3, 16407, 0);
    auto* cpu = static_cast<qv::parallel::xcpu_device*>(k.Device());
    qv::filter::processor::dm::BuildCPU_VLKernels(cpu);
    const dm::BlurCoefficients c = dm::BlurCoefficientsFor(0.75);
    const dm::Args args = {dmtest::KernelImages::Buf(dst),
                           dmtest::KernelImages::Buf(scratch),
                           qv::parallel::KernelArg(&c, sizeof c),
                           4096,
                           3,
                           64};
    // The kernel is fetched and called directly, so the test picks the exact range of strips.
    const auto* up = cpu->FindKernel(qv::filter::generic::kVGaussianUp);
    ASSERT_NE(up, nullptr);
    (*up)(args, 64, 65, {0, 0, nullptr});
    EXPECT_EQ(dmtest::KernelImages::Px(dst, 4095, 2)[1], 0xEE);
    (*up)(args, 63, 64, {0, 0, nullptr});
    // Strip 63 covers columns 4032 to 4095 and turns the zero scratch into zeros, which shows that
    // the check before it could have failed.
    EXPECT_EQ(dmtest::KernelImages::Px(dst, 4095, 2)[1], 0);
}

}  // namespace
