// The working memory of a Start call's final run kept from the final run on and given back on
// the helper thread after the call, before the next call keeps any.

#include "plugin/RunMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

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

// The work left for after the answer (the last-used settings' save) is done on the helper, in
// the order it was left and before the call's memory goes back; a failing task stops neither.
// The next call, and WaitForRelease, find it done; outside a call it is done at once.
TEST(RunMemoryTest, WorkLeftForAfterTheAnswerIsDoneBeforeTheNextCallAndTheRelease) {
    HostMemoryRegistry& registry = HostMemoryRegistry::Instance();
    RunMemory::WaitForRelease();
    std::vector<int> done;
    RunMemory::AfterAnswer([&] { done.push_back(0); });
    EXPECT_EQ(done, std::vector<int>{0});

    std::vector<uint64_t> keptWhenDone;
    {
        const RunMemory start;
        RunMemory::KeepFreedBlocks();
        MakeAndFree(registry);
        RunMemory::AfterAnswer([&] {
            done.push_back(1);
            keptWhenDone.push_back(registry.GetKeptBytes());
        });
        RunMemory::AfterAnswer([] { throw std::runtime_error("the disk is full"); });
        RunMemory::AfterAnswer([&] { done.push_back(2); });
        EXPECT_EQ(done, std::vector<int>{0});
    }
    {
        const RunMemory next;
        EXPECT_EQ(done, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(keptWhenDone, std::vector<uint64_t>{kBlockBytes});
        EXPECT_EQ(registry.GetKeptBytes(), 0u);
        // A call that keeps no memory still has its work done.
        RunMemory::AfterAnswer([&] { done.push_back(3); });
    }
    RunMemory::WaitForRelease();
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace qv::plugin
