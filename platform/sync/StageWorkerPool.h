#pragma once
// Worker threads kept for stages of work that the calling thread shares with them. Starting
// and joining a system thread for every stage cost more than the work of a small stage, so
// the threads stay with the pool: they start when a stage first wants them and are joined
// when the pool goes. The CPU device keeps one for its kernels' stages; the canvases' large
// row copies share one process-wide pool.
//
// A stage is a count of chunks, each run exactly once, and a thread limit T. The calling
// thread always runs chunks itself (runner 0), and up to T - 1 pool threads join it while
// chunks are left; every runner takes the next chunk with one atomic increment. Run returns
// once every chunk has finished. A runner's index is unique among the runners of the stage
// and below min(T, chunks), so a body may keep scratch per index.
//
// Several threads may run stages on one pool at once: each caller drains its own stage, and
// an idle pool thread joins the stage with the fewest runners, so no caller waits behind
// another's whole stage. A stage run from inside one of the pool's own threads (a chunk that
// runs a stage of its own) runs on that thread alone. When no thread can be started, the
// caller drains its stages alone.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::platform {

class StageWorkerPool {
public:
    StageWorkerPool() = default;
    StageWorkerPool(const StageWorkerPool&) = delete;
    StageWorkerPool& operator=(const StageWorkerPool&) = delete;
    // Wakes every thread and joins it. No stage may be running.
    ~StageWorkerPool();

    // Calls body(chunk, runnerIndex) for every chunk 0 .. chunks - 1, each exactly once, on
    // at most `threads` threads (the caller included; 0 counts as 1).
    template <typename Body>
    void Run(int32_t chunks, uint32_t threads, Body& body) {
        Stage stage(chunks, threads, &CallBody<Body>, &body);
        RunStage(stage);
    }

    // Threads started so far (the caller of a stage is not one of them).
    size_t GetThreadCount() const;

private:
    using ChunkFunction = void (*)(void* body, int32_t chunk, int32_t runner);

    struct Stage {
        Stage(int32_t chunkCount, uint32_t threads, ChunkFunction function, void* context);

        const ChunkFunction function;
        void* const body;
        const int32_t chunks;
        const uint32_t seats;  // most runners the stage takes: min(threads, chunks)
        std::atomic<int32_t> nextChunk{0};
        // Changed under the pool's mutex only; helping is also read without it.
        uint32_t runners = 1;              // seats taken; the caller holds seat 0
        std::atomic<uint32_t> helping{0};  // pool threads inside the stage
        Stage* next = nullptr;             // in the list of open stages
        std::condition_variable helpersDone;
    };

    template <typename Body>
    static void CallBody(void* body, int32_t chunk, int32_t runner) {
        (*static_cast<Body*>(body))(chunk, runner);
    }

    void RunStage(Stage& stage);
    static void Drain(Stage& stage, int32_t runner);
    // Starts threads until `wanted` exist (or none more can be had); under the lock.
    void StartThreads(size_t wanted);
    // The open stage with a free seat and chunks left that has the fewest runners; under
    // the lock.
    Stage* FindStageToHelp() const;
    void Unlink(const Stage& stage);
    void WorkerLoop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Stage* open_ = nullptr;            // stages that may take more runners, oldest first
    std::atomic<uint64_t> posted_{0};  // stages opened so far, read without the lock
    size_t idle_ = 0;                  // threads waiting for a stage
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace qv::platform
