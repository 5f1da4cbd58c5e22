// Host arrays: zero-filled or copied values, moves that hand the values over, and requests
// no memory can hold that answer false and leave the array as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "compute/HostArray.h"

namespace {

using qv::parallel::HostArray;

TEST(HostArray, AllocateZeroFillsAndAssignCopies) {
    HostArray<int32_t> a;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.begin(), a.end());
    ASSERT_TRUE(a.Allocate(5));
    ASSERT_EQ(a.size(), 5u);
    for (int32_t v : a) {
        EXPECT_EQ(v, 0);
    }
    const int32_t values[] = {7, -3, 2147483647};
    // The array already holds five zeros, so this also checks that a shorter copy replaces both
    // the old size and the old values.
    ASSERT_TRUE(a.Assign(values, 3));
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], -3);
    EXPECT_EQ(a[2], 2147483647);
    ASSERT_TRUE(a.Allocate(0));
    EXPECT_TRUE(a.empty());
}

TEST(HostArray, MovesHandTheValuesOver) {
    HostArray<int32_t> a;
    ASSERT_TRUE(a.Allocate(4));
    a[3] = 11;
    // Kept so that the check after the move can tell a handed-over block from an equal copy.
    const int32_t* values = a.data();
    HostArray<int32_t> b(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.data(), values);
    HostArray<int32_t> c;
    // Gives c two values of its own, so the move assignment has to replace a filled array.
    ASSERT_TRUE(c.Allocate(2));
    c = std::move(b);
    EXPECT_EQ(c.size(), 4u);
    EXPECT_EQ(c[3], 11);
    c.Release();
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(c.data(), nullptr);
}

TEST(HostArray, CountsBeyondMemoryFailAndKeepTheValues) {
    HostArray<int64_t> a;
    ASSERT_TRUE(a.Allocate(2));
    a[1] = 5;
    const int64_t one = 1;
    // With 64-bit sizes the second count is 2^61, and 2^61 * 8 bytes wraps to 0, so an unchecked
    // product would pass for an empty request.
    for (size_t count : {SIZE_MAX, SIZE_MAX / sizeof(int64_t) + 1}) {
        EXPECT_FALSE(a.Allocate(count)) << count;
        // Only one value stands behind the pointer, so the count must be refused before anything
        // is read.
        EXPECT_FALSE(a.Assign(&one, count)) << count;
        ASSERT_EQ(a.size(), 2u);
        EXPECT_EQ(a[1], 5);
    }
}

}  // namespace
