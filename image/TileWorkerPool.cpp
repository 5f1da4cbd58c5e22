#include "image/TileWorkerPool.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "compute/NoThrow.h"

namespace ui::image {

namespace {

// How long a thread out of work looks for more before it sleeps.
constexpr auto kLookBeforeSleep = std::chrono::microseconds(200);

// The runs of one RunTogether call and what they share. The block outlives the call: a
// helper the pool starts only after the call has ended finds it closed and leaves at once.
struct Together {
    void (*task)(void*);
    void* context;
    std::mutex mutex;
    std::condition_variable done;
    bool closed = false;  // the call no longer waits for helpers to join
    // Helpers inside the task; changed under mutex, so that a waiter sees its end.
    std::atomic<int32_t> active{0};
};

// The helpers end their last share within about one share's time of the calling thread;
// waiting that long without sleeping saves the wake-up.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(500);

// A pool thread's run; it owns one reference to the block.
void HelperRun(void* reference) {
    const std::unique_ptr<std::shared_ptr<Together>> owned(
        static_cast<std::shared_ptr<Together>*>(reference));
    Together& together = **owned;
    {
        const std::lock_guard lock(together.mutex);
        if (together.closed)
            return;
        ++together.active;
    }
    together.task(together.context);
    const std::lock_guard lock(together.mutex);
    --together.active;
    together.done.notify_all();
}

}  // namespace

TileWorkerPool& TileWorkerPool::Shared() {
    static TileWorkerPool pool;
    return pool;
}

TileWorkerPool::TileWorkerPool(size_t maxThreads)
    : maxThreads_(maxThreads != 0 ? maxThreads
                                  : std::max<size_t>(2, std::thread::hardware_concurrency())) {}

TileWorkerPool::~TileWorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

bool TileWorkerPool::Run(JobProcedure procedure, qv::util::CThreadEntryStoppable* entry) {
    return Queue({procedure, entry, nullptr, nullptr}, 1) == 1;
}

bool TileWorkerPool::RunTask(void (*task)(void*), void* context) {
    return RunTasks(task, context, 1) == 1;
}

size_t TileWorkerPool::RunTasks(void (*task)(void*), void* context, size_t count) {
    return Queue({nullptr, nullptr, task, context}, count);
}

void TileWorkerPool::RunTogether(void (*task)(void*), void* context, size_t threads) {
    std::shared_ptr<Together> together;
    try {
        together = std::make_shared<Together>();
    } catch (const std::bad_alloc&) {
        task(context);  // alone, as the pool would run it without threads to spare
        return;
    }
    together->task = task;
    together->context = context;
    for (size_t i = 1; i < threads; ++i) {
        auto* reference = qv::parallel::NewOrNull<std::shared_ptr<Together>>(together);
        if (reference == nullptr)
            break;
        if (!RunTask(&HelperRun, reference)) {
            delete reference;
            break;
        }
    }
    // The work is shared out: once this thread's run ends, only the helpers already inside
    // it are waited for; the others are not started late on work that is done. Waited for
    // also when the task throws, since the helpers may be working on the caller's data.
    struct Close {
        Together& together;
        ~Close() {
            const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
            while (together.active.load(std::memory_order_acquire) != 0 &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
            std::unique_lock lock(together.mutex);
            together.closed = true;
            together.done.wait(lock, [&] { return together.active.load() == 0; });
        }
    } close{*together};
    task(context);
}

size_t TileWorkerPool::Queue(const Job& job, size_t count) {
    std::unique_lock lock(mutex_);
    size_t queued = 0;
    qv::parallel::TryAllocate([&] {
        for (; queued < count; ++queued) {
            jobs_.push_back(job);
        }
    });
    if (queued == 0) {
        return 0;
    }
    // Every queued job needs a thread that is not busy with another one. A thread that has
    // just set its job's completion event counts as busy until it comes back for more, so
    // the cap keeps such moments from adding threads without end. Threads started here are
    // not idle yet, so they count apart.
    size_t started = 0;
    while (jobs_.size() > idle_ + started && threads_.size() < maxThreads_) {
        try {
            threads_.reserve(threads_.size() + 1);
            threads_.emplace_back(&TileWorkerPool::WorkerLoop, this);
            ++started;
        } catch (const std::exception&) {  // no thread (system_error) or no room (bad_alloc)
            if (threads_.empty()) {
                jobs_.erase(jobs_.end() - static_cast<std::ptrdiff_t>(queued), jobs_.end());
                queued = 0;
            }
            // Otherwise the threads there take the jobs when they are done with theirs.
            break;
        }
    }
    queued_.store(jobs_.size(), std::memory_order_release);
    lock.unlock();
    if (queued == 1) {
        wake_.notify_one();
    } else {
        wake_.notify_all();
    }
    return queued;
}

size_t TileWorkerPool::GetThreadCount() const {
    const std::lock_guard lock(mutex_);
    return threads_.size();
}

uint64_t TileWorkerPool::GetFinishedCount() const {
    const std::lock_guard lock(mutex_);
    return finished_;
}

uint64_t TileWorkerPool::WaitForFinish(uint64_t seen, std::chrono::microseconds timeout) {
    std::unique_lock lock(mutex_);
    finish_.wait_for(lock, timeout, [&] { return finished_ != seen; });
    return finished_;
}

void TileWorkerPool::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        if (jobs_.empty() && !closing_) {
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kLookBeforeSleep;
            while (queued_.load(std::memory_order_acquire) == 0 &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
            lock.lock();
        }
        wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) {
            return;  // closing
        }
        const Job job = jobs_.front();
        jobs_.pop_front();
        queued_.store(jobs_.size(), std::memory_order_release);
        lock.unlock();
        if (job.task != nullptr) {
            job.task(job.context);
        } else {
            job.procedure(job.entry);  // the job's work and its completion event
        }
        lock.lock();
        ++finished_;
        finish_.notify_all();
    }
}

}  // namespace ui::image
