#pragma once
// The work of a processor run over tile pairs, cut into bands of target rows that any number
// of threads take one at a time, so that every thread has work until the run's end however
// unequal the tiles are. The bands run down each column of tiles in turn: the tiles of one
// column share their column layout, which a thread's job data then keeps from one band to
// its next. A pair counts as done once every band of it has run; the bytes are those of the
// tile by tile run, whichever thread made which band.
//
// Threads: made and read for its pairs on the controlling thread; Run on any number of
// threads at once, each with job data of its own. PairDone may be asked on any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/CImageTile.h"
#include "image/StopFlag.h"

namespace ui::image {

class CImageProcessor;

class RowBands {
public:
    struct Pair {
        const CImageTile* source;
        CImageTile* target;
    };

    // Target rows of one band: enough work to outweigh handing it out, few enough that a
    // run's bands outnumber its threads many times over.
    static constexpr int32_t kBandRows = 64;
    // Target pixels per thread below which another thread costs more than it saves.
    static constexpr int64_t kPixelsPerThread = int64_t{1} << 14;

    explicit RowBands(std::vector<Pair> pairs);
    RowBands(const RowBands&) = delete;
    RowBands& operator=(const RowBands&) = delete;

    const std::vector<Pair>& Pairs() const { return pairs; }
    size_t BandCount() const { return bands.size(); }
    // The threads worth giving the run: one per kPixelsPerThread target pixels, no more
    // than there are bands, at least 1 and at most cap (itself at least 1).
    int32_t ThreadsWanted(int32_t cap) const;

    // Runs bands until none is left or stop is set; a band the stop cut short leaves its
    // pair not done for good.
    void Run(CImageProcessor& processor, void* jobData, const StopFlag* stop);
    // Some thread has taken a band.
    bool Begun() const { return nextBand.load(std::memory_order_relaxed) != 0; }
    // Every band of pair i has run.
    bool PairDone(size_t i) const;

private:
    struct Band {
        size_t pair;
        int32_t firstRow;
        int32_t endRow;
    };

    std::vector<Pair> pairs;
    std::vector<Band> bands;
    int64_t targetPixels = 0;
    std::atomic<size_t> nextBand{0};
    // Per pair: the bands of it not yet run.
    std::unique_ptr<std::atomic<int32_t>[]> bandsLeft;
};

}  // namespace ui::image
