#include <gtest/gtest.h>

#include <vector>

#include "foundation/CValueList.h"
#include "foundation/FourCC.h"

namespace {

constexpr int64_t kHue = qv::FourCC("vlSh");

int64_t Instance(int64_t key, int64_t number) {
    return (number << 32) | key;
}

TEST(CValueListKeyInstances, ListsInstanceNumbersInListOrder) {
    CValueList list;
    list.entries.emplace_back(kHue, 0, 200, 100, 1, 7680);
    list.entries.emplace_back(qv::FourCC("vlSs"), 0, 100, 50, 1, 57344);
    list.entries.emplace_back(Instance(kHue, 3), 0, 200, 100, 1, 7680);
    list.entries.emplace_back(Instance(kHue, 1), 0, 200, 100, 1, 7680);
    // Another product prefix with the same last two characters counts: only bits 0..15 are
    // compared.
    list.entries.emplace_back(Instance(qv::FourCC("xxSh"), 2), 0, 1, 0, 1, 100);
    // The instance is read as an unsigned 16-bit number; bits above 47 are not part of it.
    list.entries.emplace_back(Instance(kHue, 0x1FFFF), 0, 1, 0, 1, 100);

    EXPECT_EQ(list.GetKeyInstances(kHue & 0xFFFF), (std::vector<int32_t>{0, 3, 1, 2, 0xFFFF}));
    EXPECT_EQ(list.GetKeyInstances(qv::FourCC("vlSs") & 0xFFFF), (std::vector<int32_t>{0}));
    EXPECT_TRUE(list.GetKeyInstances(qv::FourCC("vlLw") & 0xFFFF).empty());
    EXPECT_TRUE(CValueList().GetKeyInstances(kHue & 0xFFFF).empty());
}

}  // namespace
