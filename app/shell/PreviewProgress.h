#pragma once
// What a preview viewer shows of a product's preview run while it runs: the percentage
// (-1 while no run is active) and a flag raised when the percentage changed since the
// viewer last looked. The engine's worker writes both; the viewer's timer reads and clears
// them on the UI thread. A run source may also tell the viewer at once that its run has
// ended (runEnded), so that the result need not wait for the viewer's next poll.

#include <atomic>
#include <cstdint>
#include <functional>

struct PreviewProgress {
    std::atomic<int32_t> percent{-1};
    std::atomic<bool> changed{false};
    // Called on the run source's worker after a run has ended and the percentage went back
    // to -1; set by the viewer before it hands the state out and not changed after. Empty
    // for none.
    std::function<void()> runEnded;
};
