// The working memory of a run kept while the run lasts and given back on the helper thread
// after it, before the next run keeps any.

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

TEST(RunMemoryTest, WhatARunFreesIsGivenBackAfterItAndBeforeTheNextRunKeepsAny) {
    HostMemoryRegistry& registry = HostMemoryRegistry::Instance();
    RunMemory::WaitForRelease();
    ASSERT_EQ(registry.GetKeptBytes(), 0u);
    {
        const RunMemory run;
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
        const RunMemory run;
        MakeAndFree(registry);
    }
    // The helper may still be at work; the next run waits for it.
    const RunMemory next;
    EXPECT_EQ(registry.GetKeptBytes(), 0u);
    MakeAndFree(registry);
    EXPECT_EQ(registry.GetKeptBytes(), kBlockBytes);
}

}  // namespace
}  // namespace qv::plugin
