#pragma once
// The CPU kernel object. Every launch is one stage of the run: its rows are split into
// chunks of 32 rows ([0,32), [32,64), ... the last one short), and up to T = max(2, the
// device's worker count) threads (the running thread and the device's pool threads) take
// the chunks in ascending order until none is left; each thread has an index below
// min(T, chunks) that no other thread of the stage has. All chunks of a stage run in
// parallel; every stage is finished before the next starts, so a launch may read anything
// an earlier launch wrote.
//
// Cancelling never stops a stage early: once the cancel byte reads 1, the threads keep
// taking chunks but skip their jobs, so every stage drains quickly. Kernel functions run
// outside every lock; taking a chunk is one atomic increment.
//
// A run with jobs that follow rows (FollowRows) hands its kernel functions a stop byte of its
// own in place of the cancel byte: set once the cancel byte is seen at 1 or a wait is refused,
// so that a kernel that waits for other chunks (and tests the byte it is handed) gives up when
// a chunk it waits for skipped its jobs.

#include <string>
#include <vector>

#include "compute/xKernel.h"
#include "compute/xcpu_device.h"

namespace qv::parallel {

class xCPUKernel final : public xKernel {
public:
    // A run holds at most this many stages; with more it runs nothing and fails.
    static constexpr size_t kMaxStages = 9999;

    using xKernel::xKernel;

    bool Prepare() override { return true; }
    bool Dispatch() override;
    // Without a launch to bind into, Bind is Dispatch.
    bool Bind() override;
    bool MarkFinishedRows(FinishedRows* rows) override;
    bool FollowRows(FinishedRows* rows, RowsNeeded needed) override;
    // True without launches. False, running nothing, when a launched kernel name has no
    // function in the device's table or there are too many stages; else false only when the
    // run was cancelled.
    bool RunKernel(const CancelByte* cancel, bool secondFlag) override;

    // Launches recorded so far (launches of 0 rows add none).
    size_t GetLaunchCount() const { return launches_.size(); }

private:
    struct Job {
        std::string name;
        std::vector<KernelArg> arguments;
        FinishedRows* follows = nullptr;  // waited for before the job runs; not owned
        RowsNeeded needed;
    };
    // One launch: its rows and the jobs every one of its chunks runs in order. All chunks of
    // a launch run the same jobs, so they are kept once per launch.
    struct LaunchRecord {
        int32_t rows = 0;
        std::vector<Job> jobs;
        FinishedRows* finished = nullptr;  // marked as chunks end; not owned
    };
    // A job with its function looked up, for the duration of a run.
    struct ResolvedJob {
        const xcpu_device::KernelFunction* function;
        const Job* job;
    };
    // What every chunk of a run tests between its jobs.
    struct RunStop {
        const CancelByte* cancel;  // the caller's; may be null
        CancelByte* own;           // the run's own stop byte when jobs follow rows, else null

        // The byte the kernel functions are handed.
        const CancelByte* Handed() const { return own != nullptr ? own : cancel; }
        // Whether the chunk stops here; a cancel seen sets the run's own byte.
        bool Stopped() const;
    };

    bool CanRun() const;
    void RunStage(platform::StageWorkerPool& pool, const LaunchRecord& launch,
                  const ResolvedJob* jobs, size_t jobCount, uint32_t threads,
                  const RunStop& stop) const;

    std::vector<LaunchRecord> launches_;
};

}  // namespace qv::parallel
