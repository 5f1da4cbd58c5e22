/*
 * Cuts pairs of source and target tiles into short bands of target rows that several threads can
 * work off together. The constructor lays out the bands, and each thread that calls Run claims the
 * next one until none is left or a stop is requested. A counter per pair falls with each finished
 * band, and PairDone reports when it reaches zero.
 */
#include "image/RowBands.h"

#include <algorithm>

#include "image/CImageProcessor.h"

namespace ui::image {

RowBands::RowBands(std::vector<Pair> tilePairs)
    : pairs(std::move(tilePairs)),
      bandsLeft(std::make_unique<std::atomic<int32_t>[]>(pairs.size())) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.source->left < b.source->left; });
    for (size_t i = 0; i < pairs.size(); ++i) {
        const CImageTile& target = *pairs[i].target;
        targetPixels += int64_t{target.Width()} * target.Height();
        int32_t count = 0;
        // The last band is cut short at the tile's height. A target without rows gets no band and
        // counts as done from the start.
        for (int32_t y = 0; y < target.Height(); y += kBandRows, ++count)
            bands.push_back({i, y, std::min(target.Height(), y + kBandRows)});
        bandsLeft[i].store(count, std::memory_order_relaxed);
    }
}

int32_t RowBands::ThreadsWanted(int32_t cap) const {
    // One thread for each full kPixelsPerThread of target pixels, but no more than there are bands
    // to share.
    const int64_t wanted = std::min<int64_t>(std::max<int64_t>(1, targetPixels / kPixelsPerThread),
                                             static_cast<int64_t>(bands.size()));
    return static_cast<int32_t>(std::clamp<int64_t>(wanted, 1, std::max(cap, 1)));
}

void RowBands::Run(CImageProcessor& processor, void* jobData, const StopFlag* stop) {
    while (!StopRequested(stop)) {
        // The atomic increment gives each band to one thread only.
        const size_t i = nextBand.fetch_add(1, std::memory_order_relaxed);
        if (i >= bands.size())
            return;
        const Band& band = bands[i];
        const Pair& pair = pairs[band.pair];
        processor.ProcessTileRows(*pair.source, *pair.target, jobData, band.firstRow, band.endRow,
                                  stop);
        // A band stopped on the way may be partly made: its pair never counts as done.
        if (StopRequested(stop))
            return;
        // Release: whoever sees the pair done sees its rows.
        bandsLeft[band.pair].fetch_sub(1, std::memory_order_release);
    }
}

bool RowBands::PairDone(size_t i) const {
    return i < pairs.size() && bandsLeft[i].load(std::memory_order_acquire) == 0;
}

}  // namespace ui::image
