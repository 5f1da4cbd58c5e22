#include "platform/sync/StageWorkerPool.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace qv::platform {

namespace {

// The pool whose thread this is, so that a stage run from inside one of its own threads runs
// there instead of waiting for threads that may all be busy with the stage around it.
thread_local const StageWorkerPool* tOwnPool = nullptr;

// How long a thread looks for what it waits for (a pool thread out of work for the next
// stage, a caller for its helpers' last chunks) before it sleeps: the stages of a run follow
// one another closely, and waking a sleeping thread costs more than a small stage's rows.
constexpr auto kLookBeforeSleep = std::chrono::microseconds(100);

}  // namespace

StageWorkerPool::Stage::Stage(int32_t chunkCount, uint32_t threads, ChunkFunction chunkFunction,
                              void* context)
    : function(chunkFunction),
      body(context),
      chunks(std::max(chunkCount, 0)),
      seats(static_cast<uint32_t>(
          std::min<int64_t>(std::max<uint32_t>(threads, 1), std::max(chunkCount, 1)))) {}

StageWorkerPool::~StageWorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

size_t StageWorkerPool::GetThreadCount() const {
    const std::lock_guard lock(mutex_);
    return threads_.size();
}

void StageWorkerPool::RunStage(Stage& stage) {
    if (stage.chunks == 0) {
        return;
    }
    if (stage.seats == 1 || tOwnPool == this) {
        Drain(stage, 0);
        return;
    }
    size_t wake = 0;
    {
        const std::lock_guard lock(mutex_);
        StartThreads(stage.seats - 1);
        Stage** tail = &open_;
        while (*tail != nullptr) {
            tail = &(*tail)->next;
        }
        *tail = &stage;
        posted_.fetch_add(1, std::memory_order_release);
        wake = std::min<size_t>(idle_, stage.seats - 1);
    }
    for (size_t i = 0; i < wake; ++i) {
        wake_.notify_one();
    }
    Drain(stage, 0);
    std::unique_lock lock(mutex_);
    Unlink(stage);  // every chunk is taken: nobody else may join
    if (stage.helping.load(std::memory_order_relaxed) != 0) {
        // The helpers are finishing their last chunks, which rarely takes longer than
        // waking this thread would. Only the lock tells that a helper is done with the
        // stage, so it is taken again before the stage may go.
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kLookBeforeSleep;
        while (stage.helping.load(std::memory_order_relaxed) != 0 &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        lock.lock();
    }
    stage.helpersDone.wait(lock,
                           [&] { return stage.helping.load(std::memory_order_relaxed) == 0; });
}

void StageWorkerPool::Drain(Stage& stage, int32_t runner) {
    for (;;) {
        const int32_t chunk = stage.nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= stage.chunks) {
            return;
        }
        stage.function(stage.body, chunk, runner);
    }
}

void StageWorkerPool::StartThreads(size_t wanted) {
    while (threads_.size() < wanted) {
        try {
            threads_.reserve(threads_.size() + 1);
            threads_.emplace_back(&StageWorkerPool::WorkerLoop, this);
        } catch (const std::exception&) {
            // No thread (system_error) or no room (bad_alloc): the threads there help, and
            // without any the caller drains its stages alone.
            return;
        }
    }
}

StageWorkerPool::Stage* StageWorkerPool::FindStageToHelp() const {
    Stage* best = nullptr;
    for (Stage* stage = open_; stage != nullptr; stage = stage->next) {
        if (stage->runners < stage->seats &&
            stage->nextChunk.load(std::memory_order_relaxed) < stage->chunks &&
            (best == nullptr || stage->runners < best->runners)) {
            best = stage;
        }
    }
    return best;
}

void StageWorkerPool::Unlink(const Stage& stage) {
    for (Stage** link = &open_; *link != nullptr; link = &(*link)->next) {
        if (*link == &stage) {
            *link = stage.next;
            return;
        }
    }
}

void StageWorkerPool::WorkerLoop() {
    tOwnPool = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        Stage* stage = FindStageToHelp();
        if (stage == nullptr) {
            if (closing_) {
                return;
            }
            const uint64_t seen = posted_.load(std::memory_order_relaxed);
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kLookBeforeSleep;
            while (posted_.load(std::memory_order_acquire) == seen &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
            lock.lock();
            if (posted_.load(std::memory_order_relaxed) != seen || closing_) {
                continue;
            }
            ++idle_;
            wake_.wait(lock);
            --idle_;
            continue;
        }
        const auto runner = static_cast<int32_t>(stage->runners++);
        stage->helping.fetch_add(1, std::memory_order_relaxed);
        lock.unlock();
        Drain(*stage, runner);
        lock.lock();
        // Notified under the lock: the caller may end the stage's life as soon as it sees
        // the count reach 0, which it can only do after this thread lets the lock go.
        if (stage->helping.fetch_sub(1, std::memory_order_relaxed) == 1) {
            stage->helpersDone.notify_one();
        }
    }
}

}  // namespace qv::platform
