/*
 * Holds the variant in one atomic, so threads can read and set it without a lock.
 */
#include "app/presets/LayoutVariant.h"

#include <atomic>

namespace {

std::atomic<int32_t> layoutVariant{0};

}  // namespace

int32_t GetLayoutVariant() {
    return layoutVariant.load();
}

void SetLayoutVariant(int32_t variant) {
    layoutVariant.store(variant >= 0 && variant <= 2 ? variant : 0);
}
