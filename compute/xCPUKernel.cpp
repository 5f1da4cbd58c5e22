/*
 * Records kernel launches and runs them on the CPU device's worker pool, split into chunks of
 * rows. Dispatch starts a launch and Bind adds a job to the latest one; MarkFinishedRows and
 * FollowRows then tie that launch, or its last job, to a FinishedRows object, so they must come
 * after the call they refer to. RunKernel resolves the functions and passes each launch to
 * RunStage, where a chunk goes through its jobs in order and each job's returned range feeds the
 * next.
 */
#include "compute/xCPUKernel.h"

#include <algorithm>

#include "compute/FinishedRows.h"

namespace qv::parallel {

namespace {

constexpr uint32_t kMinThreads = 2;

}  // namespace

bool xCPUKernel::CanRun() const {
    return device_ != nullptr && device_->GetDeviceType() == x_device::kCpuDeviceType;
}

bool xCPUKernel::Dispatch() {
    if (!CanRun()) {
        return false;
    }
    // No rows means nothing to record, and that counts as success. The arguments are dropped in
    // every case, so the next launch starts with none.
    const bool recorded = rows_ <= 0 || Record([&] {
                              LaunchRecord launch;
                              launch.rows = rows_;
                              launch.jobs.push_back({name_, std::move(arguments_)});
                              launches_.push_back(std::move(launch));
                          });
    arguments_.clear();
    return recorded;
}

// The job joins the latest launch and uses that launch's row count, not rows_. Without a launch to
// join it becomes one of its own.
bool xCPUKernel::Bind() {
    if (!CanRun() || launches_.empty()) {
        return Dispatch();
    }
    const bool recorded = Record([&] {
        launches_.back().jobs.push_back({name_, std::move(arguments_)});
    });
    arguments_.clear();
    return recorded;
}

bool xCPUKernel::MarkFinishedRows(FinishedRows* rows) {
    if (launches_.empty()) {
        return false;
    }
    launches_.back().finished = rows;
    return true;
}

bool xCPUKernel::FollowRows(FinishedRows* rows, RowsNeeded needed) {
    if (launches_.empty() || launches_.back().jobs.empty()) {
        return false;
    }
    Job& job = launches_.back().jobs.back();
    job.follows = rows;
    job.needed = needed;
    return true;
}

bool xCPUKernel::RunStop::Stopped() const {
    if (own == nullptr) {
        return IsCancelled(cancel);
    }
    // Passes the caller's cancel on to own, so that one flag stands for both reasons to stop: a
    // cancel from outside and a failed wait in RunStage.
    if (IsCancelled(cancel) && !IsCancelled(own)) {
        own->exchange(1);
    }
    return IsCancelled(own);
}

bool xCPUKernel::RunKernel(const CancelByte* cancel, bool /*secondFlag*/) {
    if (failed_) {
        return false;
    }
    if (launches_.empty() || !CanRun()) {
        return true;
    }
    if (launches_.size() > kMaxStages) {
        return false;
    }
    const auto* device = dynamic_cast<const xcpu_device*>(device_);
    if (device == nullptr) {
        return false;
    }
    // Look every name up before anything runs: a launch whose function is missing would
    // leave its rows unwritten, so the run refuses as a whole.
    std::vector<ResolvedJob> resolved;
    // Offsets into resolved, with one extra entry at the end: launches of 2 and 1 jobs give 0, 2,
    // 3, so launch i has firstJob[i + 1] - firstJob[i] jobs.
    std::vector<size_t> firstJob;
    bool found = true;
    bool follows = false;
    if (!TryAllocate([&] {
            firstJob.reserve(launches_.size() + 1);
            for (const LaunchRecord& launch : launches_) {
                firstJob.push_back(resolved.size());
                for (const Job& job : launch.jobs) {
                    const auto* function = device->FindKernel(job.name);
                    found = found && function != nullptr;
                    follows = follows || job.follows != nullptr;
                    // Points into launches_, which must not change until the run is over.
                    resolved.push_back({function, &job});
                }
            }
            firstJob.push_back(resolved.size());
        }) ||
        !found) {
        return false;
    }

    CancelByte own{0};
    // own is handed over if even one job follows rows; RunStage relies on this when it sets the
    // flag after a failed wait.
    const RunStop stop{cancel, follows ? &own : nullptr};
    const uint32_t threads = std::max(kMinThreads, device->GetWorkerCount());
    for (size_t i = 0; i < launches_.size(); ++i) {
        RunStage(device->GetWorkerPool(), launches_[i], resolved.data() + firstJob[i],
                 firstJob[i + 1] - firstJob[i], threads, stop);
    }
    return !IsCancelled(cancel) && !IsCancelled(&own);
}

void xCPUKernel::RunStage(platform::StageWorkerPool& pool, const LaunchRecord& launch,
                          const ResolvedJob* jobs, size_t jobCount, uint32_t threads,
                          const RunStop& stop) const {
    const int32_t rows = launch.rows;
    // Rounds up without adding to rows, which could overflow. Dispatch records only positive
    // counts. Example: 70 rows with chunkRows_ 32 give 69 / 32 + 1 = 3 chunks, the last being rows
    // 64 to 69.
    const int32_t chunks = (rows - 1) / chunkRows_ + 1;
    auto runChunk = [&](int32_t chunk, int32_t threadIndex) {
        int32_t first = chunk * chunkRows_;
        int32_t end = std::min(first + chunkRows_, rows);
        const xcpu_device::KernelInfo info{chunk, threadIndex, stop.Handed()};
        for (size_t j = 0; j < jobCount; ++j) {
            if (stop.Stopped()) {
                return;
            }
            const Job& job = *jobs[j].job;
            // The rows to wait for depend on the current end, which earlier jobs of the chunk may
            // have moved. A failed wait stops the other chunks at their next check and makes
            // RunKernel answer false.
            if (job.follows != nullptr && !job.follows->Await(job.needed.For(end), stop.cancel)) {
                stop.own->exchange(1);
                return;
            }
            const KernelRet range = (*jobs[j].function)(job.arguments, first, end, info);
            first = range.first;
            end = range.end;
        }
        // Rows are reported only after the whole job chain ran without a stop; reporting earlier
        // would let a follower go on with unfinished rows. An empty or negative range reports
        // nothing.
        if (launch.finished != nullptr && !stop.Stopped() && first < end && first >= 0) {
            launch.finished->MarkRows(static_cast<uint32_t>(first), static_cast<uint32_t>(end));
        }
    };
    // runChunk holds references to locals of this call, so it must not be used once this function
    // returns.
    pool.Run(chunks, threads, runChunk);
}

}  // namespace qv::parallel
