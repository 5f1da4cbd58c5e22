#pragma once
// A per-tile processor: a stateless object that turns one source tile into one target tile.
// The base runs a processor over a pair of tiled images whose tile lists match position by
// position (the target has at least as many tiles, usually laid out with
// CImage::CreateScaledTileGrid), on the calling thread or on worker threads.
//
// Rules shared by every processor:
// - Everything one tile job needs lives in job data that the processor makes and frees;
//   a job data object is never used by two running tiles at once.
// - ProcessTile reads the source tile and its neighbours and writes only its target tile;
//   it runs on worker threads, everything else on the calling (user-interface) thread.
// - After a pair is processed the target tile takes the source tile's ready flag. With
//   onlyReady a run handles only the pairs whose source tile is ready and whose target
//   tile is not.
// - A target with fewer tiles than the source raises std::out_of_range.

#include "image/CImage.h"
#include "image/CImageTile.h"
#include "image/StopFlag.h"

namespace ui::image {

class RowBands;

// The worker threads Process uses: one per tile up to the logical processors, and one when
// the platform cannot tell how many it has (reports 0).
int32_t ProcessThreadCount(uint32_t logicalProcessors, int32_t tileCount);

class CImageProcessor {
public:
    virtual ~CImageProcessor() = default;

    // The scratch object of one tile job for this image pair; parameter is the processor's
    // own (a ratio, for the scaling processors). Null when the processor needs none or cannot
    // work on the pair; a processor that needs job data then does nothing in ProcessTile.
    virtual void* CreateJobData(const CImage& source, const CImage& target,
                                const void* parameter) = 0;
    // Frees what CreateJobData made; null is ignored.
    virtual void FreeJobData(void* jobData) = 0;
    // The work on one tile pair. stop is null when the caller cannot stop the work.
    virtual void ProcessTile(const CImageTile& source, CImageTile& target, void* jobData,
                             const StopFlag* stop) = 0;

    // Every pair in order on the calling thread, with one job data object.
    virtual void RunInline(CImage& source, CImage& target, const void* parameter, bool onlyReady);
    // What a controller runs for one pair.
    virtual void RunTile(const CImageTile& source, CImageTile& target, void* jobData,
                         const StopFlag* stop) {
        ProcessTile(source, target, jobData, stop);
    }
    // Every pair on up to min(logical processors, tiles) worker threads, each with its own
    // job data; returns when all are done. With a single thread the pairs run inline.
    // A processor that splits its tiles into bands of rows runs the bands of all pairs
    // instead, handed out one at a time to the calling thread and up to the logical
    // processors less one pool threads (fewer for small images), so that every thread has
    // work until the run's end; the bytes are those of the tile by tile run.
    virtual void Process(CImage& source, CImage& target, const void* parameter, bool onlyReady);

    // Whether ProcessTileRows serves: the work on a pair then splits into bands of target
    // rows that may run one after another or at once on different job data.
    virtual bool SplitsTileRows() const { return false; }
    // The bands (of pairs of source and target) on the calling thread and as many shared
    // tile workers as they are worth, at most maxThreads threads in all
    // (TileWorkerPool::RunTogether), each with job data of its own; returns when every band
    // is made. Ready flags are the caller's to set.
    void ProcessBands(RowBands& bands, const CImage& source, const CImage& target,
                      const void* parameter, int32_t maxThreads);
    // Target rows [firstRow, endRow) of one pair, as ProcessTile makes them; a set stop flag
    // may end the work between rows (stop is null when the caller cannot stop it).
    virtual void ProcessTileRows(const CImageTile& source, CImageTile& target, void* jobData,
                                 int32_t firstRow, int32_t endRow, const StopFlag* stop) {}

private:
    void ProcessRowBands(CImage& source, CImage& target, const void* parameter, bool onlyReady);
};

}  // namespace ui::image
