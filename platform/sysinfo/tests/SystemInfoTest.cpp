#include "platform/sysinfo/SystemInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemInfo, MemoryStatusIsReadFromTheMachine) {
    auto status = qv::platform::GetMemoryStatus();
    EXPECT_GT(status.totalPhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
}

}  // namespace
