/*
 * Checks the view that lets a kernel read its argument list by named slot instead of by number.
 * The view tests the length of the list first and converts to false when it does not fit; the
 * accessors then read the argument at the slot's position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "compute/KernelSlots.h"
#include "compute/xcpu_device.h"

namespace {

using qv::filter::KernelSlots;
using qv::parallel::KernelArg;

// The enumerators are the positions in the argument list, so their order matters; kCount stands
// last and gives the number of slots.
enum class Slot : size_t { kImage, kAmount, kGain, kWidth, kCache, kCount };

std::vector<KernelArg> ArgsOfLength(size_t n) {
    std::vector<KernelArg> args;
    for (size_t k = 0; k < n; ++k) {
        args.emplace_back(static_cast<int32_t>(10 + k));
    }
    return args;
}

// Naming kCache as the first optional slot lowers the shortest accepted length from five to four.
// Longer lists are refused in both forms.
TEST(KernelSlotsTest, AcceptsOnlyTheLengthsTheKernelTakes) {
    struct Case {
        size_t length;
        bool exact;     // KernelSlots<Slot>: all five
        bool optional;  // KernelSlots<Slot, Slot::kCache>: four or five
    };
    for (const Case c : {Case{0, false, false}, Case{3, false, false}, Case{4, false, true},
                         Case{5, true, true}, Case{6, false, false}}) {
        const std::vector<KernelArg> args = ArgsOfLength(c.length);
        EXPECT_EQ(static_cast<bool>(KernelSlots<Slot>(args)), c.exact) << c.length;
        EXPECT_EQ(static_cast<bool>(KernelSlots<Slot, Slot::kCache>(args)), c.optional) << c.length;
    }
}

TEST(KernelSlotsTest, HasTellsWhetherAnOptionalSlotWasPassed) {
    const std::vector<KernelArg> four = ArgsOfLength(4);
    const std::vector<KernelArg> five = ArgsOfLength(5);
    const KernelSlots<Slot, Slot::kCache> without(four);
    const KernelSlots<Slot, Slot::kCache> with(five);
    EXPECT_TRUE(without.Has(Slot::kWidth));
    EXPECT_FALSE(without.Has(Slot::kCache));
    EXPECT_TRUE(with.Has(Slot::kCache));
    // Refused arguments have no slot at all.
    const std::vector<KernelArg> three = ArgsOfLength(3);
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // argument.
    EXPECT_FALSE((KernelSlots<Slot, Slot::kCache>(three).Has(Slot::kImage)));
}

TEST(KernelSlotsTest, ReadsEachSlotAtItsPosition) {
    // Declared before the buffer, which works on this memory directly, so the array outlives it.
    std::vector<uint8_t> pixels(3 * 8);
    const std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("test")};
    const std::unique_ptr<qv::parallel::xBuffer> image{
        device->CreateBufferFromHost(3, 8, pixels.data())};
    ASSERT_NE(image, nullptr);
    const std::vector<KernelArg> args{image.get(), 7, 0.25f, 640,
                                      KernelArg(static_cast<qv::parallel::xBuffer*>(nullptr))};
    const KernelSlots<Slot> a(args);
    ASSERT_TRUE(a);
    EXPECT_EQ(a.Buffer(Slot::kImage), image.get());
    // Row 2 starts at 2 x 8 = 16 bytes in the caller's own array.
    EXPECT_EQ(a.Row(Slot::kImage, 2), pixels.data() + 16);
    EXPECT_EQ(a.Int(Slot::kAmount), 7);
    EXPECT_EQ(a.Float(Slot::kGain), 0.25f);
    EXPECT_EQ(a.Int(Slot::kWidth), 640);
    // The slot refers to the element of the caller's vector, so the vector has to outlive the
    // view.
    EXPECT_EQ(&a[Slot::kWidth], &args[3]);
    // A null buffer still counts as a passed argument, so the length fits, but it has no rows.
    EXPECT_EQ(a.Row(Slot::kCache, 0), nullptr);
}

}  // namespace
