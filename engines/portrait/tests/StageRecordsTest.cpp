/*
 * Checks ownership and starting state of the records that pass between stages: an output shares
 * its pyramid and solely owns its parameter table, and fresh records hold null pointers and
 * cleared flags.
 */
#include <gtest/gtest.h>

#include <memory>

#include "compute/CVLPyramid.h"
#include "engines/portrait/FaceDataRefs.h"
#include "engines/portrait/FilterRunResult.h"
#include "engines/portrait/StageInput.h"
#include "engines/portrait/StageOutput.h"

namespace {

TEST(StageRecords, OutputDropsItsSharedPyramidAndDeletesItsTable) {
    auto pyramid = std::make_shared<qv::filter::common::CVLPyramid>();
    {
        StageOutput output;
        output.pyramid = pyramid;
        output.params = std::make_unique<FaceParamTable>();
        EXPECT_EQ(pyramid.use_count(), 2);
    }
    // Leaving the block destroyed the output and with it one of the two references, so the count
    // falls from 2 to 1.
    EXPECT_EQ(pyramid.use_count(), 1);
    { StageOutput empty; }  // empty slots: nothing to free
}

TEST(StageRecords, FreshRecordsAreZero) {
    const StageInput input;
    EXPECT_EQ(input.values, nullptr);
    EXPECT_EQ(input.cancel, nullptr);
    EXPECT_EQ(input.pyramid, nullptr);
    EXPECT_FALSE(input.buildFromSource || input.enhancements || input.deepOutput);
    EXPECT_EQ(FilterRunResult{}, (FilterRunResult{nullptr, 0, 0, 0, false}));
    const FaceDataRefs refs;
    EXPECT_EQ(refs.faces, nullptr);
    EXPECT_EQ(refs.lightCurves, nullptr);
}

}  // namespace
