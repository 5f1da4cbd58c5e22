/*
 * Worker threads claim step numbers from a shared atomic counter, touch that step's chunk in every
 * image, then mark it done under the mutex, where the host's thread waits for it.
 */
#include "plugin/ChunkBringIn.h"

#include <system_error>

namespace qv::plugin {

namespace {

constexpr uint64_t kPageStride = 4096;

}  // namespace

ChunkBringIn::ChunkBringIn(std::vector<const std::vector<qv::parallel::ChunkRecord>*> images,
                           unsigned threads)
    : images(std::move(images)) {
    // The count comes from the member because the parameter of the same name has already been
    // moved from.
    steps = this->images.empty() ? 0 : this->images.front()->size();
    done.assign(steps, false);
    try {
        for (unsigned i = 0; i < threads && i < steps; ++i) {
            workers.emplace_back([this] { Work(); });
        }
    } catch (const std::system_error&) {
        // The workers that started carry on; without any the host's thread touches the pages.
    }
}

ChunkBringIn::~ChunkBringIn() {
    stop = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void ChunkBringIn::Work() {
    // Each step goes to one worker only; after stop a worker finishes the step it is on and claims
    // no more.
    for (size_t index = next++; index < steps && !stop; index = next++) {
        for (const auto* image : images) {
            if (index >= image->size()) {
                continue;
            }
            const qv::parallel::ChunkRecord& chunk = (*image)[index];
            for (uint64_t at = 0; at < chunk.bytes; at += kPageStride) {
                chunk.data[at] = 0;
            }
        }
        {
            std::lock_guard lock(mutex);
            done[index] = true;
        }
        changed.notify_all();
    }
}

void ChunkBringIn::WaitFor(size_t index) {
    // Without workers nothing would ever set done, so waiting would not end.
    if (workers.empty() || index >= steps) {
        return;
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done[index]; });
}

}  // namespace qv::plugin
