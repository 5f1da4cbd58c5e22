/*
 * Feeds tile jobs to the base controller and keeps, for each run, the job data and bands those
 * jobs use. CreateJob opens a run, which then receives either job data and tile pairs or a set of
 * band shares. As a tile job passes through the base, MayStart lends it job data, RunJob works on
 * a pool thread, OnEntryFinished takes the data back and AskHandlersFinished settles the ready
 * flags. Tile jobs hold plain pointers into their run's record, so work must be stopped before
 * that record is freed.
 */
#include "image/CImageProcessorThreadController.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "image/TileWorkerPool.h"

namespace ui::image {

namespace {

// Shared by every controller of the process; starts at 1, so the first run is 2.
std::atomic<int64_t> jobCounter{1};

// The cast is unchecked: only ThreadObject instances may be queued on this controller.
CImageProcessorThreadController::ThreadObject* AsTileJob(qv::util::CThreadObject* object) {
    return static_cast<CImageProcessorThreadController::ThreadObject*>(object);
}

}  // namespace

bool CImageProcessorThreadController::ThreadObject::IsSame(
    const qv::util::CThreadObject* other) const {
    // Shares of one run all have null tiles and the same bands, so only the share number tells
    // them apart. For tile pairs the target is not compared.
    const auto* job = static_cast<const ThreadObject*>(other);
    return job != nullptr && job->sourceTile == sourceTile && job->jobId == jobId &&
           job->shares == shares && job->share == share;
}

CImageProcessorThreadController::~CImageProcessorThreadController() {
    // The base part would stop the work only after the tile jobs are gone.
    StopAll();
    // Freeing job data calls the processors, so each processor must still exist when the
    // controller is destroyed.
    ClearJobs();
}

// The empty record is made at once because QueueRowBands refuses a run without one.
int64_t CImageProcessorThreadController::CreateJob(CImageProcessor* processor) {
    const int64_t id = jobCounter.fetch_add(1) + 1;
    jobProcessors.emplace(id, processor);
    jobScratch.try_emplace(id);
    return id;
}

// The id must come from CreateJob: job data is freed through the run's processor, which is looked
// up by that id.
void CImageProcessorThreadController::AddJobData(int64_t jobId, void* jobData) {
    jobScratch[jobId].idle.push_back(jobData);
}

CImageProcessorThreadController::ThreadObject* CImageProcessorThreadController::NewTileJob(
    int64_t jobId, const CImageTile* source, CImageTile* target) {
    std::unique_ptr<ThreadObject> job;
    if (!objectPool.empty()) {
        job = std::move(objectPool.back());
        objectPool.pop_back();
    } else {
        job = std::make_unique<ThreadObject>();
    }
    // A recycled object still carries its last run's values, so every field is set again here,
    // including the share fields that only QueueRowBands fills in afterwards.
    const auto processor = jobProcessors.find(jobId);
    job->sourceTile = source;
    job->targetTile = target;
    job->processor = processor == jobProcessors.end() ? nullptr : processor->second;
    job->jobId = jobId;
    job->jobData = nullptr;
    job->stopped = false;
    job->shares = nullptr;
    job->share = 0;
    ThreadObject* object = job.get();
    // Ownership stays in this list until ClearPending, so the plain pointers held by the queues
    // remain valid after a tile job has finished.
    objectsInUse.push_back(std::move(job));
    return object;
}

bool CImageProcessorThreadController::QueueTileJob(int64_t jobId, const CImageTile* source,
                                                   CImageTile* target, bool atFront, bool jobFlag) {
    return QueueEntry(NewTileJob(jobId, source, target), atFront, jobFlag);
}

int32_t CImageProcessorThreadController::QueueRowBands(int64_t jobId,
                                                       std::vector<RowBands::Pair> pairs,
                                                       int32_t maxShares, const CImage& source,
                                                       const CImage& target,
                                                       const void* parameter) {
    const auto record = jobScratch.find(jobId);
    if (record == jobScratch.end() || pairs.empty())
        return 0;
    // The bands are stored in the record before any share is queued, since each share points at
    // them. They stay there until the run is freed or queued as bands again.
    record->second.bands =
        std::make_unique<BandShares>(std::move(pairs), source, target, parameter);
    BandShares* shares = record->second.bands.get();
    // If 3 threads are worth using, shares 0, 1 and 2 are queued. A share is not tied to
    // particular bands; all of them draw on the same RowBands.
    const int32_t count = shares->bands.ThreadsWanted(maxShares);
    for (int32_t i = 0; i < count; ++i) {
        ThreadObject* job = NewTileJob(jobId, nullptr, nullptr);
        job->shares = shares;
        job->share = i;
        QueueEntry(job, false, true);
    }
    return count;
}

RowBands* CImageProcessorThreadController::ClaimRowBands(int64_t jobId) {
    const auto record = jobScratch.find(jobId);
    const auto owner = static_cast<qv::util::OwnerKey>(jobId);
    // Both tests are needed: HasRunning finds shares at work now, while Begun also catches bands
    // started by a share that has already ended.
    if (record == jobScratch.end() || record->second.bands == nullptr || HasRunning(owner) ||
        record->second.bands->bands.Begun())
        return nullptr;
    // Cancelling removes the entry from the pending ones, so position 0 is the next one each time
    // until none is left.
    while (qv::util::CThreadObject* object = PendingAt(0, owner))
        CancelPending(object);
    // The pointer is borrowed from the run's record and must not be used after RemoveJob or
    // ClearJobs.
    return &record->second.bands->bands;
}

void CImageProcessorThreadController::RemoveJob(int64_t jobId) {
    const auto owner = static_cast<qv::util::OwnerKey>(jobId);
    // Cancelling changes the running list, so the tile jobs are collected first.
    std::vector<qv::util::CThreadObject*> runningJobs;
    for (int32_t i = 0; qv::util::CThreadObject* object = RunningAt(i, owner); ++i)
        runningJobs.push_back(object);
    for (qv::util::CThreadObject* object : runningJobs)
        Cancel(object);
    // Pending ones would run on the freed job data and bands.
    while (qv::util::CThreadObject* object = PendingAt(0, owner))
        CancelPending(object);
    // The processor entry is erased last, because FreeRecord needs it to free the job data.
    if (const auto record = jobScratch.find(jobId); record != jobScratch.end()) {
        FreeRecord(jobId, record->second);
        jobScratch.erase(record);
    }
    jobProcessors.erase(jobId);
}

void CImageProcessorThreadController::FreeRecord(int64_t jobId, JobRecord& record) {
    const auto processor = jobProcessors.find(jobId);
    if (processor != jobProcessors.end() && processor->second != nullptr) {
        for (void* data : record.idle)
            processor->second->FreeJobData(data);
        // Lent objects are freed as well, so no tile job of the run may still be working when this
        // is called.
        for (void* data : record.inUse)
            processor->second->FreeJobData(data);
    }
    record.idle.clear();
    record.inUse.clear();
    // Queued shares point at these bands, so they must be cancelled before this step.
    record.bands.reset();
}

void CImageProcessorThreadController::ClearJobs() {
    for (auto& [jobId, record] : jobScratch)
        FreeRecord(jobId, record);
    jobScratch.clear();
    jobProcessors.clear();
}

// Job data goes first, then the tile job objects are kept for reuse by NewTileJob instead of being
// deleted.
void CImageProcessorThreadController::ClearPending() {
    ClearJobs();
    for (auto& job : objectsInUse)
        objectPool.push_back(std::move(job));
    objectsInUse.clear();
}

bool CImageProcessorThreadController::Launch(qv::util::CThreadEntryStoppable* entry) {
    return TileWorkerPool::Shared().Run(&CThreadController::ThreadEntryProc, entry);
}

void CImageProcessorThreadController::WaitForRunningJob(qv::util::OwnerKey /*owner*/) {
    // A job that ended since the last wait changed the count, so this returns at once and
    // the pump collects it; none is missed between a pump and the wait.
    finishedSeen =
        TileWorkerPool::Shared().WaitForFinish(finishedSeen, std::chrono::milliseconds(1));
}

// Runs on a worker thread, so it touches only the tile job and what that points to, not the run
// maps, which belong to the controlling thread.
void CImageProcessorThreadController::RunJob(qv::util::CThreadObject* object, bool jobFlag,
                                             qv::util::StopFlag* stopFlag) {
    ThreadObject* job = AsTileJob(object);
    if (job->processor != nullptr && job->shares != nullptr) {
        // Made here, so that the workers make theirs at once rather than the controlling
        // thread all of them before the run.
        const BandShares& shares = *job->shares;
        void* jobData =
            job->processor->CreateJobData(shares.source, shares.target, shares.parameter);
        // Bands are drawn from the shared set until none is left or the stop flag is set, so a
        // share that starts late may find little to do.
        job->shares->bands.Run(*job->processor, jobData, stopFlag);
        job->processor->FreeJobData(jobData);
    } else if (job->processor != nullptr)
        job->processor->RunTile(*job->sourceTile, *job->targetTile, job->jobData, stopFlag);
    // Read after the work: a tile asked to stop may be only partly written.
    job->stopped = StopRequested(stopFlag);
}

bool CImageProcessorThreadController::MayStart(qv::util::CThreadObject* object) {
    ThreadObject* job = AsTileJob(object);
    job->jobData = nullptr;
    if (const auto record = jobScratch.find(job->jobId);
        record != jobScratch.end() && !record->second.idle.empty()) {
        // The object returned last is lent first. Moving it to inUse keeps a second tile job from
        // getting it and still lets FreeRecord find it. Band shares normally find nothing idle and
        // make their own in RunJob.
        job->jobData = record->second.idle.back();
        record->second.idle.pop_back();
        record->second.inUse.push_back(job->jobData);
    }
    return CThreadController::MayStart(object);
}

bool CImageProcessorThreadController::OnEntryFinished(qv::util::CThreadObject* object) {
    ThreadObject* job = AsTileJob(object);
    if (const auto record = jobScratch.find(job->jobId);
        record != jobScratch.end() && job->jobData != nullptr) {
        auto& inUse = record->second.inUse;
        // Only an object still listed as lent goes back to idle. If the run was removed in the
        // meantime, its data is already freed and must not be lent again.
        if (const auto lent = std::find(inUse.begin(), inUse.end(), job->jobData);
            lent != inUse.end()) {
            inUse.erase(lent);
            record->second.idle.push_back(job->jobData);
        }
    }
    // Cleared so that a collected tile job keeps no pointer to data that the next one may borrow.
    job->jobData = nullptr;
    return CThreadController::OnEntryFinished(object);
}

bool CImageProcessorThreadController::AskHandlersFinished(qv::util::CThreadObject* object) {
    ThreadObject* job = AsTileJob(object);
    if (job->shares != nullptr) {
        // A pair is whole once all of its bands have run, whoever ran them.
        const RowBands& bands = job->shares->bands;
        const std::vector<RowBands::Pair>& pairs = bands.Pairs();
        // This runs for each share collected, so pairs completed so far become ready while other
        // shares still work. A pair with bands left over, after a stop for example, keeps its flag
        // unchanged.
        for (size_t i = 0; i < pairs.size(); ++i)
            if (bands.PairDone(i))
                pairs[i].target->ready = pairs[i].source->ready;
    } else {
        // A stopped tile job marks its target not ready even when the source is ready, so a later
        // run with onlyReady picks the pair up again.
        job->targetTile->ready = !job->stopped && job->sourceTile->ready;
    }
    return CThreadController::AskHandlersFinished(object);
}

}  // namespace ui::image
