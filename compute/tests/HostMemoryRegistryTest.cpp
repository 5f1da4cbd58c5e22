// The host memory registry's reuse of freed blocks while a batch keeps them: which blocks are
// kept, that an allocation of a kept size takes one back (cleared when asked), that a new size
// or the end of keeping returns them all, and that the accounting stays right throughout.

#include "compute/HostMemoryRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

using qv::parallel::HostMemoryRegistry;
using qv::parallel::KeptHostBlocks;

constexpr uint64_t kBig = HostMemoryRegistry::kKeptBlockBytes;

bool AllZero(const uint8_t* block, uint64_t size) {
    return std::all_of(block, block + size, [](uint8_t b) { return b == 0; });
}

TEST(HostMemoryRegistryTest, FreedBlocksAreKeptOnlyWhileABatchKeepsThem) {
    auto& host = HostMemoryRegistry::Instance();
    const uint64_t inUse = host.GetBytesInUse();
    host.Free(host.Allocate(kBig, false));
    EXPECT_EQ(host.GetKeptBytes(), 0u) << "nobody keeps: freed at once";

    std::optional<KeptHostBlocks> keep(std::in_place);
    const uint64_t made = host.GetNewLargeBytes();
    uint8_t* small = host.Allocate(kBig - 1, false);
    uint8_t* big = host.Allocate(kBig, false);
    uint8_t* second = host.Allocate(kBig, false);
    ASSERT_TRUE(small != nullptr && big != nullptr && second != nullptr);
    EXPECT_EQ(host.GetNewLargeBytes(), made + 2 * kBig) << "small blocks are not counted";
    host.Free(small);
    EXPECT_EQ(host.GetKeptBytes(), 0u) << "a small block goes back to the C allocator";
    host.Free(big);
    host.Free(second);
    EXPECT_EQ(host.GetKeptBytes(), 2 * kBig);
    EXPECT_EQ(host.GetBytesInUse(), inUse) << "kept blocks are not in use";

    keep.reset();
    EXPECT_EQ(host.GetKeptBytes(), 0u) << "the end of keeping returns them";
    EXPECT_EQ(host.GetBytesInUse(), inUse);
}

// A block of a kept size comes back as it was left, or cleared for a zero-filled allocation,
// and counts as in use again; freeing it keeps it once more.
TEST(HostMemoryRegistryTest, AnAllocationOfAKeptSizeTakesTheBlockBack) {
    auto& host = HostMemoryRegistry::Instance();
    const KeptHostBlocks keep;
    const uint64_t inUse = host.GetBytesInUse();
    uint8_t* block = host.Allocate(kBig + 64, false);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, kBig + 64);
    host.Free(block);
    const uint64_t made = host.GetNewLargeBytes();

    struct Case {
        bool zeroFill;
        bool zeroed;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        uint8_t* again = host.Allocate(kBig + 64, c.zeroFill);
        EXPECT_EQ(again, block);
        EXPECT_EQ(host.GetKeptBytes(), 0u);
        EXPECT_EQ(host.GetBytesInUse(), inUse + kBig + 64);
        EXPECT_GE(host.GetPeakBytes(), inUse + kBig + 64);
        EXPECT_EQ(host.GetNewLargeBytes(), made) << "no new memory";
        EXPECT_EQ(AllZero(again, kBig + 64), c.zeroed) << c.zeroFill;
        EXPECT_EQ(again[kBig], c.zeroed ? 0 : 0x5A);
        host.Free(again);
        EXPECT_EQ(host.GetKeptBytes(), kBig + 64);
    }
}

// Images of another size need blocks of other sizes: the first allocation that finds none
// kept returns every kept block, whatever its size, and gets a new one.
TEST(HostMemoryRegistryTest, ANewSizeReturnsEveryKeptBlock) {
    auto& host = HostMemoryRegistry::Instance();
    const KeptHostBlocks keep;
    const uint64_t inUse = host.GetBytesInUse();
    uint8_t* one = host.Allocate(kBig, false);
    uint8_t* two = host.Allocate(2 * kBig, false);
    host.Free(one);
    host.Free(two);
    ASSERT_EQ(host.GetKeptBytes(), 3 * kBig);

    // A small allocation does not look at the kept blocks.
    host.Free(host.Allocate(64, false));
    EXPECT_EQ(host.GetKeptBytes(), 3 * kBig);

    const uint64_t made = host.GetNewLargeBytes();
    uint8_t* other = host.Allocate(3 * kBig, true);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(host.GetKeptBytes(), 0u);
    EXPECT_TRUE(AllZero(other, 3 * kBig));
    EXPECT_EQ(host.GetBytesInUse(), inUse + 3 * kBig);
    EXPECT_EQ(host.GetNewLargeBytes(), made + 3 * kBig);
    host.Free(other);
    EXPECT_EQ(host.GetKeptBytes(), 3 * kBig);
}

// The working images of one photo differ by a few bytes a row (w x 8 bytes, (w / 2 + 1) x 16):
// a kept block serves sizes close to its own in both directions, with every byte asked for
// usable and cleared when asked, while a clearly other size still returns the kept blocks.
TEST(HostMemoryRegistryTest, SizesWithinTheSlackShareAKeptBlock) {
    auto& host = HostMemoryRegistry::Instance();
    const KeptHostBlocks keep;
    const uint64_t inUse = host.GetBytesInUse();
    constexpr uint64_t kSize = 64 * kBig;
    uint8_t* block = host.Allocate(kSize, false);
    ASSERT_NE(block, nullptr);
    host.Free(block);

    struct Case {
        uint64_t size;
        bool shared;
    };
    const Case cases[] = {
        {kSize + kSize / 200, true},  // a little larger: the slack holds it
        {kSize - kSize / 200, true},  // a little smaller
        {kSize, true},
        {kSize + kSize / 20, false},  // another image size
    };
    for (const Case c : cases) {
        uint8_t* again = host.Allocate(c.size, true);
        ASSERT_NE(again, nullptr) << c.size;
        EXPECT_EQ(again == block, c.shared) << c.size;
        EXPECT_EQ(host.GetBytesInUse(), inUse + c.size);
        EXPECT_TRUE(AllZero(again, c.size)) << c.size;
        std::memset(again, 0x5A, c.size);
        host.Free(again);
        EXPECT_EQ(host.GetKeptBytes(), c.size);
        block = again;
    }
}

// Two holders: the blocks are kept until the last one ends.
TEST(HostMemoryRegistryTest, KeepingEndsWithTheLastHolder) {
    auto& host = HostMemoryRegistry::Instance();
    std::optional<KeptHostBlocks> first(std::in_place);
    {
        const KeptHostBlocks second;
        host.Free(host.Allocate(kBig, false));
    }
    EXPECT_EQ(host.GetKeptBytes(), kBig);
    host.Free(host.Allocate(kBig, false));  // taken back and kept again
    EXPECT_EQ(host.GetKeptBytes(), kBig);
    first.reset();
    EXPECT_EQ(host.GetKeptBytes(), 0u);
    host.Free(host.Allocate(kBig, false));
    EXPECT_EQ(host.GetKeptBytes(), 0u);
}

}  // namespace
