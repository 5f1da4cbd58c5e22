#pragma once
// Compares a document before and after a filter run around its selection.

#include <cstring>

#include "tools/plugin-host/TestHost.h"

namespace plugintest {

struct SelectionChanges {
    size_t outside = 0;         // unselected samples (mask 0)
    size_t changedOutside = 0;  // of them, the ones the run changed
    size_t changedInside = 0;   // selected samples (mask above 0) the run changed
};

inline SelectionChanges CompareAroundSelection(const qv::pluginhost::Document& before,
                                               const qv::pluginhost::Document& after) {
    SelectionChanges changes;
    const size_t sample = before.SampleBytes();
    for (int32_t c = 0; c < before.planes; ++c) {
        for (size_t i = 0; i < before.mask.size(); ++i) {
            const size_t at = c * before.PlaneBytes() + i * sample;
            const bool same =
                std::memcmp(after.pixels.data() + at, before.pixels.data() + at, sample) == 0;
            if (before.mask[i] == 0) {
                ++changes.outside;
                changes.changedOutside += same ? 0 : 1;
            } else {
                changes.changedInside += same ? 0 : 1;
            }
        }
    }
    return changes;
}

}  // namespace plugintest
