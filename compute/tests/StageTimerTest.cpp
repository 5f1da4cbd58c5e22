/*
 * Checks that a StageTimer appends ": " to its label, even to an empty one, and takes its start
 * time while it is constructed.
 */
#include "compute/StageTimer.h"

#include <gtest/gtest.h>

namespace qv::filter::processor {
namespace {

TEST(StageTimer, KeepsTheLabelWithItsSeparatorAndTheStart) {
    // Read before construction, to bound the start from below.
    const StageTimer::Clock::time_point before = StageTimer::Clock::now();
    const StageTimer timer("_L_D_FILTER[Params]");
    EXPECT_EQ(timer.GetLabel(), "_L_D_FILTER[Params]: ");
    EXPECT_GE(timer.GetStart(), before);
    EXPECT_LE(timer.GetStart(), StageTimer::Clock::now());
    EXPECT_EQ(StageTimer("").GetLabel(), ": ");
}

}  // namespace
}  // namespace qv::filter::processor
