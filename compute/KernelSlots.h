#pragma once
// A kernel's arguments read by name instead of by position. Each kernel lists its argument
// positions, in launch order, as a scoped enumeration that ends with kCount:
//
//     enum class BlurSlot : size_t { kInput, kOutput, kWeights, kWidth, kHeight, kCount };
//
// and unpacks the argument vector once, at the top of its row body:
//
//     const KernelSlots<BlurSlot> a(args);
//     if (!a || y >= a.Int(BlurSlot::kHeight)) {
//         return;
//     }
//
// The slots hold the vector only when its length is one the kernel accepts, so the length
// test every kernel makes (a wrong argument count does nothing) is made here, once. A kernel
// with trailing optional arguments names them after the required ones and gives its first
// optional slot as the second parameter: KernelSlots<ColorSlot, ColorSlot::kCaches> accepts
// kCaches .. kCount arguments, and Has tells whether an optional one was passed.
//
// Reading a slot of empty slots, or an optional slot that was not passed, is a fault of the
// kernel; the reads are unchecked, as the positional reads they replace were.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

namespace qv::filter {

template <typename Slot, Slot kFirstOptional = Slot::kCount>
class KernelSlots {
public:
    static constexpr size_t kCount = static_cast<size_t>(Slot::kCount);
    static constexpr size_t kRequired = static_cast<size_t>(kFirstOptional);
    static_assert(kRequired <= kCount, "optional slots follow the required ones");

    explicit KernelSlots(const std::vector<qv::parallel::KernelArg>& args)
        : args_(args.size() >= kRequired && args.size() <= kCount ? args.data() : nullptr),
          size_(args_ != nullptr ? args.size() : 0) {}

    // Whether the vector had an accepted length.
    explicit operator bool() const { return args_ != nullptr; }

    // Whether the slot was passed (always, for a required slot of accepted arguments).
    bool Has(Slot slot) const { return Index(slot) < size_; }

    const qv::parallel::KernelArg& operator[](Slot slot) const { return args_[Index(slot)]; }
    int32_t Int(Slot slot) const { return (*this)[slot].intValue; }
    float Float(Slot slot) const { return (*this)[slot].floatValue; }
    qv::parallel::xBuffer* Buffer(Slot slot) const { return (*this)[slot].buffer; }
    // Row y of the slot's buffer; null without a buffer or row.
    uint8_t* Row(Slot slot, int32_t y) const { return (*this)[slot].RowPointer(y); }

private:
    static constexpr size_t Index(Slot slot) { return static_cast<size_t>(slot); }

    const qv::parallel::KernelArg* args_;
    size_t size_;
};

}  // namespace qv::filter
