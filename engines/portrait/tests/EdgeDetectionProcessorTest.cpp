// The edge-detection stage: which levels it computes, when it rebuilds them, and that a
// cancelled run leaves them to be rebuilt.

#include "engines/portrait/EdgeDetectionProcessor.h"

#include <gtest/gtest.h>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "engines/portrait/FilterParamsProcessor.h"
#include "engines/portrait/FilterProcessor.h"
#include "engines/portrait/PyramidProcessor.h"
#include "engines/portrait/VLParameterTable.h"
#include "engines/portrait/tests/SmoothingFixture.h"
#include "foundation/FourCC.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;

// A 320 x 320 picture, dark left half and light right half, with its working pyramid and
// parameter table.
class EdgeStage : public ::testing::Test {
protected:
    // Two PyramidProcessor passes run in a fixed order: the first builds the source pyramid from
    // the picture, the second takes that pyramid and gives the working one that the edge stage
    // reads. The registry gets its device first, because the named buffers of the stages are kept
    // there.
    void SetUp() override {
        device = vl::test::PortraitDevice(2);
        GetObjectRegistry().SetDevice(device.get());
        source = vl::test::NewImage(device.get(), 320, 320, 0x501, 3);
        for (int y = 0; y < 320; ++y) {
            uint8_t* row = source->GetBuffer()->RowPointer(y);
            for (int x = 0; x < 320 * 3; ++x) {
                // A row holds 960 bytes of three channels, so byte 480 begins column 160 and the
                // step falls exactly at half the width.
                row[x] = x < 480 ? 40 : 200;
            }
        }
        DeclareVLFilterParameters(values);
        StageInput build;
        build.source = source.get();
        build.buildFromSource = true;
        StageOutput built;
        ASSERT_TRUE(PyramidProcessor(device.get()).Process(&build, &built));
        StageInput working;
        working.source = source.get();
        working.sourcePyramid = built.pyramid;
        ASSERT_TRUE(PyramidProcessor(device.get()).Process(&working, &pyramid));
        sourcePyramid = built.pyramid;
        MakeTable();
    }
    void TearDown() override {
        // The registry outlives the fixture, so its buffers must go while the device still exists
        // and before the next test looks for maps under the same names.
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
    }
    // Run passes on the stored table and does not make a fresh one, so a test that changes a value
    // must call this again before the change can reach the table and its signature.
    void MakeTable() {
        StageInput input;
        input.values = &values;
        ASSERT_TRUE(FilterParamsProcessor().Process(&input, &params));
    }
    // Each call uses a new stage object, so whatever lets a later run skip levels has to live
    // outside it, in the registry. The result is kept before the temporary buffers are released,
    // which happens after a failed or cancelled run too.
    bool Run(const qv::parallel::CancelByte* cancel = nullptr) {
        StageInput input;
        input.values = &values;
        input.pyramid = pyramid.pyramid;
        input.params = params.params.get();
        input.cancel = cancel;
        StageOutput out;
        const bool ok = EdgeDetectionProcessor(device.get()).Process(&input, &out);
        ReleaseTemporaryBuffers(&GetObjectRegistry());
        return ok;
    }
    xImage* Edge(int32_t level) {
        return FindNamedBuffer(&GetObjectRegistry(), MakeEdgeBufferName(level));
    }
    xImage* Grad(int32_t level) {
        return FindNamedBuffer(&GetObjectRegistry(), MakeGradBufferName(level));
    }
    // The edge byte at the step of level n's middle row (column width / 2 - 1).
    uint8_t& StepByte(int32_t level) {
        xImage* edge = Edge(level);
        const auto y = static_cast<int32_t>(edge->GetHeight() / 2);
        // Edge maps have four bytes per pixel; for a level 80 wide this is 4 * 39 = byte 156, the
        // first byte of the last dark column. The reference points into the registered buffer, so
        // a write through it changes what the next run finds.
        return edge->GetBuffer()->RowPointer(y)[4 * (edge->GetWidth() / 2 - 1)];
    }

    // Declared first and so destroyed last, after the images and pyramids made on it.
    std::unique_ptr<qv::parallel::xcpu_device> device;
    std::unique_ptr<xImage> source;
    std::shared_ptr<qv::filter::common::CVLPyramid> sourcePyramid;
    CValueList values;
    StageOutput pyramid;
    StageOutput params;
};

TEST_F(EdgeStage, LevelsFromTwoUpGetMapsLevelOneStaysEmpty) {
    ASSERT_TRUE(Run());
    const size_t levels = pyramid.pyramid->GetLevelCount();
    ASSERT_EQ(levels, 6u);
    EXPECT_EQ(FindNamedBuffer(&GetObjectRegistry(), MakeEdgeBufferName(0)), nullptr);
    for (int32_t n = 1; n < static_cast<int32_t>(levels); ++n) {
        ASSERT_NE(Edge(n), nullptr) << n;
        ASSERT_NE(Grad(n), nullptr) << n;
        EXPECT_EQ(Edge(n)->GetWidth(), pyramid.pyramid->GetLevel(n)->GetWidth());
        EXPECT_EQ(FindNamedBuffer(&GetObjectRegistry(), MakeEdge2BufferName(n)), nullptr)
            << "temporary maps are released";
    }
    const std::vector<uint8_t> level1 = vl::test::Bytes(Edge(1));
    EXPECT_EQ(level1, std::vector<uint8_t>(level1.size(), 0));
    EXPECT_GT(StepByte(2), 0);
    EXPECT_GT(StepByte(4), 0);
    const xImage* level2 = pyramid.pyramid->GetLevel(2);
    // The edge and gradient maps of a level share one signature, made from the table's values and
    // the level's size.
    const auto signature = EdgeDetectionProcessor::Signature(
        params.params->values, level2->GetWidth(), level2->GetHeight());
    EXPECT_TRUE(IsNamedBufferCurrent(&GetObjectRegistry(), MakeEdgeBufferName(2), signature));
    EXPECT_TRUE(IsNamedBufferCurrent(&GetObjectRegistry(), MakeGradBufferName(2), signature));
    // Level 1 was not computed: it keeps no signature.
    const xImage* level1Image = pyramid.pyramid->GetLevel(1);
    EXPECT_FALSE(IsNamedBufferCurrent(
        &GetObjectRegistry(), MakeEdgeBufferName(1),
        EdgeDetectionProcessor::Signature(params.params->values, level1Image->GetWidth(),
                                          level1Image->GetHeight())));
}

TEST_F(EdgeStage, SameValuesSkipTheLevelsAnyOfTheFiveRebuildsThem) {
    ASSERT_TRUE(Run());
    const uint8_t computed = StepByte(3);
    // 0xEE is 238, well above the cap of 64 on a strength, so a rebuilt byte cannot equal it by
    // chance.
    StepByte(3) = 0xEE;  // a marker only a rebuild overwrites
    ASSERT_TRUE(Run());
    EXPECT_EQ(StepByte(3), 0xEE);
    values.SetValue(FourCC("stsS"), 5);  // not one of the five: still skipped
    MakeTable();
    ASSERT_TRUE(Run());
    EXPECT_EQ(StepByte(3), 0xEE);
    for (const uint32_t code :
         {FourCC("stvN"), FourCC("stvO"), FourCC("stvP"), FourCC("stvB"), FourCC("stnP")}) {
        StepByte(3) = 0xEE;
        // The steps add up, since earlier codes keep their new values; each table therefore
        // differs from the last one in just this code, and the rebuild can be put down to it.
        values.SetValue(code, values.GetValue(code) + 1);
        MakeTable();
        ASSERT_TRUE(Run());
        EXPECT_NE(StepByte(3), 0xEE) << code;
    }
    EXPECT_GT(computed, 0);
}

TEST_F(EdgeStage, ACancelledRunLeavesItsLevelsToBeRebuilt) {
    ASSERT_TRUE(Run());
    // The change makes the present maps out of date; with the old values the run would skip them
    // and there would be no rebuilding to cancel.
    values.SetValue(FourCC("stvB"), 30);
    MakeTable();
    const qv::parallel::CancelByte cancel{1};
    EXPECT_FALSE(Run(&cancel));
    const xImage* level2 = pyramid.pyramid->GetLevel(2);
    EXPECT_FALSE(
        IsNamedBufferCurrent(&GetObjectRegistry(), MakeEdgeBufferName(2),
                             EdgeDetectionProcessor::Signature(
                                 params.params->values, level2->GetWidth(), level2->GetHeight())));
    // Back to the first values: the old signature is gone too, so the level is rebuilt.
    values.SetValue(FourCC("stvB"), 20);
    MakeTable();
    // If the signature for 20 had survived the cancelled run, the next run would take the level as
    // current and the marker would stay.
    StepByte(2) = 0xEE;
    ASSERT_TRUE(Run());
    EXPECT_NE(StepByte(2), 0xEE);
}

TEST_F(EdgeStage, TwoLevelsGetTheirLevelOneMapsAndTheFilterCopiesThePicture) {
    auto two = std::make_shared<qv::filter::common::CVLPyramid>();
    ASSERT_TRUE(
        qv::filter::common::BuildPyramidFromLevels(two.get(), &values, sourcePyramid.get(), 2));
    pyramid.pyramid = two;
    ASSERT_TRUE(Run());
    ASSERT_NE(Edge(1), nullptr);
    ASSERT_NE(Grad(1), nullptr);
    // SetUp runs no edge stage, so no map of the six-level pyramid can be left over here.
    EXPECT_EQ(Edge(2), nullptr);
    // The filter stage: level 1 is the coarsest, no level 3 for the coarse image; nothing
    // is corrected, so the target is the picture.
    auto target = vl::test::NewImage(device.get(), 320, 320, 0x501, 3);
    StageInput input;
    input.values = &values;
    input.pyramid = two;
    input.params = params.params.get();
    input.filterTarget = target.get();
    StageOutput out;
    ASSERT_TRUE(FilterProcessor(device.get()).Process(&input, &out));
    EXPECT_EQ(vl::test::Bytes(target.get()), vl::test::Bytes(source.get()));
}

TEST_F(EdgeStage, EmptyThresholdsComputeNothingMissingRecordsFail) {
    // A table without thresholds is accepted: the run succeeds and the maps exist, but stay zero.
    // An empty strengths list fails instead, as the last run shows with the thresholds still
    // empty.
    params.params->thresholds.clear();
    ASSERT_TRUE(Run());
    const std::vector<uint8_t> level2 = vl::test::Bytes(Edge(2));
    EXPECT_EQ(level2, std::vector<uint8_t>(level2.size(), 0));
    StageOutput out;
    EdgeDetectionProcessor stage(device.get());
    EXPECT_FALSE(stage.Process(nullptr, &out));
    StageInput noTable;
    noTable.pyramid = pyramid.pyramid;
    EXPECT_FALSE(stage.Process(&noTable, &out));
    params.params->strengths.clear();
    EXPECT_FALSE(Run());
}

}  // namespace
