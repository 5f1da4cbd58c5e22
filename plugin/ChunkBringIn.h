#pragma once
// Brings the pages of a new processing image into memory on worker threads while the host's
// thread fills its chunks with stripes. The system's first touch of fresh pages costs more
// than copying the stripes into them, and on the host's thread alone it would come page
// after page. The workers take the chunks in order, so the host's thread, which waits for
// each chunk before it writes into it, rarely waits at all.
//
// Only for chunks of a new image, which read as zeros: a zero is written into each of their
// pages. Destroying the object stops the workers and waits for them; the chunks must outlive
// it. When no thread can be started the chunks are left to the host's thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "compute/xBuffer.h"

namespace qv::plugin {

class ChunkBringIn {
public:
    // Chunk i of every image in images is brought in as one step i; all images have as many
    // chunks as the first.
    ChunkBringIn(std::vector<const std::vector<qv::parallel::ChunkRecord>*> images,
                 unsigned threads);
    ~ChunkBringIn();
    ChunkBringIn(const ChunkBringIn&) = delete;
    ChunkBringIn& operator=(const ChunkBringIn&) = delete;

    // Returns once step index is in memory (at once when no worker runs).
    void WaitFor(size_t index);

private:
    void Work();

    std::vector<const std::vector<qv::parallel::ChunkRecord>*> images;
    size_t steps = 0;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> done;  // guarded by mutex
    std::vector<std::thread> workers;
};

}  // namespace qv::plugin
