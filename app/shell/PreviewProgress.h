#pragma once
// What a preview viewer shows of a product's preview run while it runs: the percentage
// (-1 while no run is active) and a flag raised when the percentage changed since the
// viewer last looked. The engine's worker writes both; the viewer's timer reads and clears
// them on the UI thread.

#include <atomic>
#include <cstdint>

struct PreviewProgress {
    std::atomic<int32_t> percent{-1};
    std::atomic<bool> changed{false};
};
