#include "platform/memory/PageMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace {

using qv::platform::AllocatePages;
using qv::platform::ClearPages;
using qv::platform::FreePages;

// ThreadSanitizer keeps shadow memory beside the pages the program touches, which counts in
// the resident size: the slack for pages brought in is scaled by it there.
#if defined(__SANITIZE_THREAD__)
constexpr uint64_t kShadowFactor = 5;
#else
constexpr uint64_t kShadowFactor = 1;
#endif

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

// A block cleared for reuse reads as zeros wherever it was written, a whole block or a few
// pages of it (and its last, partial page), and the pages nobody wrote stay out of memory.
TEST(PageMemory, ClearedBlocksReadAsZerosAndUnwrittenPagesStayOut) {
    struct Case {
        size_t bytes;
        size_t everyPage;  // every how many pages one is written
    };
    for (const Case c : {Case{3 * 4096 + 5, 1}, Case{(size_t{64} << 20) + 17, 64}}) {
        auto* block = static_cast<uint8_t*>(AllocatePages(c.bytes));
        ASSERT_NE(block, nullptr);
        for (size_t at = 0; at < c.bytes; at += c.everyPage * 4096) {
            std::memset(block + at, 0xAB, 100);
        }
        block[c.bytes - 1] = 0xCD;
        const uint64_t written = ResidentKiB();
        ClearPages(block, c.bytes);
        if (written != 0) {
            EXPECT_LT(ResidentKiB(), written + 2 * 1024 * kShadowFactor)
                << c.bytes << ": pages brought in";
        }
        uint64_t sum = 0;
        for (size_t i = 0; i < c.bytes; ++i) {
            sum += block[i];
        }
        EXPECT_EQ(sum, 0u) << c.bytes;
        block[0] = 1;  // still writable
        FreePages(block, c.bytes);
    }
    ClearPages(nullptr, 4096);  // does nothing
}

}  // namespace
