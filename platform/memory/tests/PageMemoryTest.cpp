#include "platform/memory/PageMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

namespace {

using qv::platform::AllocatePages;
using qv::platform::FreePages;

// The process's resident memory in KiB (VmRSS), 0 where it cannot be read.
uint64_t ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoull(line.substr(6));
        }
    }
    return 0;
}

TEST(PageMemory, BlocksReadAsZerosAndHoldWhatIsWritten) {
    constexpr size_t kBytes = (size_t{1} << 20) + 17;  // not a whole number of pages
    auto* block = static_cast<uint8_t*>(AllocatePages(kBytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u);
    uint64_t sum = 0;
    for (size_t i = 0; i < kBytes; ++i) {
        sum += block[i];
        block[i] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(block[kBytes - 1], static_cast<uint8_t>(kBytes - 1));
    FreePages(block, kBytes);
}

TEST(PageMemory, RefusalsAndNullBlocks) {
    EXPECT_EQ(AllocatePages(0), nullptr);
    EXPECT_EQ(AllocatePages(std::numeric_limits<size_t>::max() - 4096), nullptr);
    FreePages(nullptr, 4096);  // does nothing
}

TEST(PageMemory, UnwrittenPagesCostNothingAndFreedBlocksGoBack) {
    // 256 MiB of which one page in 64 is written: well under a tenth of it may become
    // resident, and freeing gives it back (other threads of the test program may move the
    // figures a little, never by tens of MiB).
    constexpr size_t kBytes = size_t{256} << 20;
    const uint64_t before = ResidentKiB();
    if (before == 0) {
        GTEST_SKIP() << "no resident memory figure on this system";
    }
    auto* block = static_cast<uint8_t*>(AllocatePages(kBytes));
    ASSERT_NE(block, nullptr);
    for (size_t at = 0; at < kBytes; at += 64 * 4096) {
        block[at] = 1;
    }
    const uint64_t touched = ResidentKiB();
    EXPECT_LT(touched, before + 24 * 1024);
    FreePages(block, kBytes);
    EXPECT_LT(ResidentKiB(), touched - 2 * 1024);
}

}  // namespace
