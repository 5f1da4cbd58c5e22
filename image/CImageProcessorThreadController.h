#pragma once
// The thread controller of per-tile processors: its jobs are tile pairs of a processor run.
// A run is one job id, made with CreateJob; each of its tile pairs is queued with
// QueueTileJob and owned by the job id, so waits and counts per owner work per run. Every
// tile job that starts borrows one of the run's idle job data objects and returns it when it
// is collected; the target tile then takes the source tile's ready flag, unless the tile job
// was asked to stop, which may have left the target partly written: such a tile is marked
// not ready. A run may instead be queued as bands of target rows (QueueRowBands): then each
// tile job is one thread's share of the bands, with job data it makes and frees on its
// worker, and a target tile takes its source tile's ready flag once all of its bands have
// run.
//
// Threads: everything here runs on the controlling thread; worker threads only run the
// processor's RunTile. The worker threads are the process's shared tile workers
// (TileWorkerPool), which stay from run to run. The owner stops all work (StopAll) before it
// destroys the controller or recycles its tile jobs (ClearPending).

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "foundation/CThreadController.h"
#include "image/CImageProcessor.h"
#include "image/RowBands.h"

namespace ui::image {

class CImageProcessorThreadController : public qv::util::CThreadController {
public:
    // A run queued as bands, and what each share makes its job data from.
    struct BandShares {
        BandShares(std::vector<RowBands::Pair> pairs, const CImage& source, const CImage& target,
                   const void* parameter)
            : bands(std::move(pairs)), source(source), target(target), parameter(parameter) {}
        RowBands bands;
        const CImage& source;
        const CImage& target;
        const void* parameter;
    };

    // One tile job.
    struct ThreadObject : qv::util::CThreadObject {
        const CImageTile* sourceTile = nullptr;  // not owned
        CImageTile* targetTile = nullptr;        // not owned
        CImageProcessor* processor = nullptr;    // null when the job id has none
        int64_t jobId = 0;
        void* jobData = nullptr;       // lent while the tile job runs
        bool stopped = false;          // the tile job was asked to stop while it ran
        BandShares* shares = nullptr;  // a share of the run's bands instead of one tile pair
        int32_t share = 0;             // which share of them

        // Every run is an owner of its own.
        qv::util::OwnerKey GetOwner() const override {
            return static_cast<qv::util::OwnerKey>(jobId);
        }
        bool IsSame(const qv::util::CThreadObject* other) const override;
    };

    CImageProcessorThreadController() = default;
    // Stops all work, frees every job's data through its processor and every tile job.
    ~CImageProcessorThreadController() override;

    // A new run of processor (not owned), with no job data yet. Ids come from one
    // process-wide counter: the first is 2, and 0 never names a run.
    int64_t CreateJob(CImageProcessor* processor);
    // Hands a job data object of the run's processor to the run; it is freed with the run.
    void AddJobData(int64_t jobId, void* jobData);
    // Queues the tile pair for the run; the controller's QueueEntry answer.
    bool QueueTileJob(int64_t jobId, const CImageTile* source, CImageTile* target, bool atFront,
                      bool jobFlag);
    // Queues the pairs of source and target as bands of target rows, in as many shares
    // (tile jobs) as are worth running at once, at most maxShares; each share makes its job
    // data from the images and parameter, which must outlive the run. The number of shares;
    // 0 for no pairs or a run without a record.
    int32_t QueueRowBands(int64_t jobId, std::vector<RowBands::Pair> pairs, int32_t maxShares,
                          const CImage& source, const CImage& target, const void* parameter);
    // The run's bands for the calling thread to make itself (with pool threads of its
    // choosing) when none of its shares has started yet: its pending shares are dropped, and
    // the bands stay the run's. Null for a run without bands or with a share begun.
    RowBands* ClaimRowBands(int64_t jobId);
    // Cancels the run's running tile jobs, drops its pending ones, frees its job data and
    // forgets it.
    void RemoveJob(int64_t jobId);
    // Frees the job data of every run and forgets all runs.
    void ClearJobs();

    // ClearJobs, and every tile job back into the pool. Pending entries stay in the base's
    // queues, so callers run StopAll first.
    void ClearPending() override;

protected:
    // Started tile jobs run on the shared tile workers instead of threads of their own.
    bool Launch(qv::util::CThreadEntryStoppable* entry) override;
    // Wakes as soon as a tile job of the pool ends (a millisecond at most), rather than
    // polling one job's event.
    void WaitForRunningJob(qv::util::OwnerKey owner) override;
    void RunJob(qv::util::CThreadObject* object, bool jobFlag,
                qv::util::StopFlag* stopFlag) override;
    // Lends the tile job one idle job data object of its run (null when none is idle).
    bool MayStart(qv::util::CThreadObject* object) override;
    // Takes the lent job data back.
    bool OnEntryFinished(qv::util::CThreadObject* object) override;
    // Gives the target tile the source tile's ready flag.
    bool AskHandlersFinished(qv::util::CThreadObject* object) override;

private:
    struct JobRecord {
        std::deque<void*> idle;
        std::list<void*> inUse;
        std::unique_ptr<BandShares> bands;  // the run's bands, when queued as bands
    };
    // A tile job object from the pool, set up for the run; null without memory.
    ThreadObject* NewTileJob(int64_t jobId, const CImageTile* source, CImageTile* target);
    void FreeRecord(int64_t jobId, JobRecord& record);

    std::map<int64_t, CImageProcessor*> jobProcessors;
    std::map<int64_t, JobRecord> jobScratch;
    std::deque<std::unique_ptr<ThreadObject>> objectPool;
    std::list<std::unique_ptr<ThreadObject>> objectsInUse;
    uint64_t finishedSeen = 0;  // the pool's finished count at the last wait
};

}  // namespace ui::image
