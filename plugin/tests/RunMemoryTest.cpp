// The working memory of a Start call's final run kept from the final run on and given back on
// the helper thread after the call, before the next call keeps any.

#include "plugin/RunMemory.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "compute/HostMemoryRegistry.h"

namespace qv::plugin {
namespace {

using qv::parallel::HostMemoryRegistry;

constexpr uint64_t kBlockBytes = uint64_t{4} << 20;

// A large block made and freed, as a run's images are.
void MakeAndFree(HostMemoryRegistry& registry) {
    uint8_t* block = registry.Allocate(kBlockBytes, true);
    ASSERT_NE(block, nullptr);
    block[kBlockBytes - 1] = 1;
    registry.Free(block);
}

TEST(RunMemoryTest, TheFinalRunsMemoryIsGivenBackAfterTheCallAndBeforeTheNextKeepsAny) {
    HostMemoryRegistry& registry = HostMemoryRegistry::Instance();
    RunMemory::WaitForRelease();
    ASSERT_EQ(registry.GetKeptBytes(), 0u);
    // Outside a Start call nothing is kept.
    RunMemory::KeepFreedBlocks();
    MakeAndFree(registry);
    EXPECT_EQ(registry.GetKeptBytes(), 0u);
    {
        const RunMemory start;
        // The window's session, before the final run, keeps nothing.
        MakeAndFree(registry);
        EXPECT_EQ(registry.GetKeptBytes(), 0u);
        RunMemory::KeepFreedBlocks();
        MakeAndFree(registry);
        EXPECT_EQ(registry.GetKeptBytes(), kBlockBytes);
        // Kept for the run's next image of the size, not made anew.
        const uint64_t made = registry.GetNewLargeBytes();
        MakeAndFree(registry);
        EXPECT_EQ(registry.GetNewLargeBytes(), made);
        EXPECT_EQ(registry.GetKeptBytes(), kBlockBytes);
    }
    RunMemory::WaitForRelease();
    EXPECT_EQ(registry.GetKeptBytes(), 0u);

    {
        const RunMemory start;
        RunMemory::KeepFreedBlocks();
        MakeAndFree(registry);
    }
    // The helper may still be at work; the next call waits for it.
    const RunMemory next;
    EXPECT_EQ(registry.GetKeptBytes(), 0u);
    RunMemory::KeepFreedBlocks();
    MakeAndFree(registry);
    EXPECT_EQ(registry.GetKeptBytes(), kBlockBytes);
}

}  // namespace
}  // namespace qv::plugin
