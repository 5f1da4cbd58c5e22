#pragma once
// The worker threads that run the tile jobs of the preview processors. Starting a system
// thread for every tile costs more than a small tile's work, so the threads stay: each takes
// the next started job in the order the jobs were handed over, runs it and waits for more.
// The pool grows to as many threads as jobs have waited at once, up to its cap (the machine's
// logical processors, which no controller's cap of running tile jobs exceeds; jobs beyond
// it wait for a free thread), and keeps them until it goes.
//
// A job is a started entry of a thread controller; the pool runs the controller's thread
// procedure on it, which does the work and then sets the entry's completion event, exactly
// as a thread of the job's own would. Jobs, their order, their stop flags and their
// completion are the controller's; the pool only supplies the threads, and tells a waiting
// controller the moment a job ends, so that the next tile starts without a polling delay.
// The same threads also run plain tasks (RunTask), which a synchronous run uses to share
// its work out. A thread out of work looks for more for a moment before it sleeps, so that
// runs that follow one another (the levels of a pyramid) find their threads awake.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::util {
class CThreadEntryStoppable;
}

namespace ui::image {

class TileWorkerPool {
public:
    using JobProcedure = void (*)(qv::util::CThreadEntryStoppable* entry);

    // The pool every preview processor shares.
    static TileWorkerPool& Shared();

    // A pool of at most maxThreads threads (at least 1); 0 for the machine's logical
    // processors, at least 2.
    explicit TileWorkerPool(size_t maxThreads = 0);
    TileWorkerPool(const TileWorkerPool&) = delete;
    TileWorkerPool& operator=(const TileWorkerPool&) = delete;
    // Lets the idle threads end and joins them; no job may be left.
    ~TileWorkerPool();

    // Queues procedure (entry) for the next free thread, starting one when none is free.
    // False, queuing nothing, when no thread is there and none can be started.
    bool Run(JobProcedure procedure, qv::util::CThreadEntryStoppable* entry);
    // Queues task (context) the same way; the task reports its own end to its caller.
    bool RunTask(void (*task)(void*), void* context);
    // Queues count runs of task (context) at once, under one lock and with one wake-up call,
    // so that the threads already waiting start on them while the rest are handed over; the
    // number queued, fewer than count only when no room or thread could be had.
    size_t RunTasks(void (*task)(void*), void* context, size_t count);

    // Runs task (context) on the calling thread and on up to threads - 1 of the pool's, for
    // work that the runs share out among themselves: once the calling thread's run returns,
    // the call waits for the runs that have begun on pool threads, and the pool threads that
    // had not come to theirs yet skip them. So the work is done even when the pool has no
    // thread to spare, and a busy machine's late threads do not hold the caller up.
    void RunTogether(void (*task)(void*), void* context, size_t threads);

    size_t GetThreadCount() const;
    // How many jobs the pool has finished so far.
    uint64_t GetFinishedCount() const;
    // Waits until the finished count differs from seen, at most timeout; the count then.
    uint64_t WaitForFinish(uint64_t seen, std::chrono::microseconds timeout);

private:
    // A controller's entry (procedure) or a plain task.
    struct Job {
        JobProcedure procedure;
        qv::util::CThreadEntryStoppable* entry;
        void (*task)(void*);
        void* context;
    };

    // Queues count copies of job; the number queued.
    size_t Queue(const Job& job, size_t count);
    void WorkerLoop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finish_;
    uint64_t finished_ = 0;
    std::deque<Job> jobs_;
    std::atomic<size_t> queued_{0};  // jobs_.size(), read without the lock by idle threads
    size_t idle_ = 0;                // threads waiting for a job
    bool closing_ = false;
    size_t maxThreads_;
    std::vector<std::thread> threads_;
};

}  // namespace ui::image
