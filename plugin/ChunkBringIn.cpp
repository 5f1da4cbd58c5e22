#include "plugin/ChunkBringIn.h"

#include <system_error>

#include "platform/memory/PageMemory.h"

namespace qv::plugin {

namespace {

constexpr uint64_t kPageStride = 4096;

// Every byte of the chunks is written, so large pages cost no memory that small ones would
// not, and a 24-megapixel 16-bit image in one block takes some 70 faults instead of 35 000.
// Chunks that follow each other in memory are advised as one run: advised one by one, the
// pages they share would be left out and split the block into pieces too small for a large
// page.
void AdviseLargePages(const std::vector<qv::parallel::ChunkRecord>& chunks) {
    for (size_t first = 0; first < chunks.size();) {
        size_t end = first + 1;
        while (end < chunks.size() &&
               chunks[end].data == chunks[end - 1].data + chunks[end - 1].bytes) {
            ++end;
        }
        const uint8_t* last = chunks[end - 1].data + chunks[end - 1].bytes;
        platform::AdviseLargePages(chunks[first].data,
                                   static_cast<size_t>(last - chunks[first].data));
        first = end;
    }
}

}  // namespace

ChunkBringIn::ChunkBringIn(std::vector<const std::vector<qv::parallel::ChunkRecord>*> images,
                           unsigned threads)
    : images(std::move(images)) {
    steps = this->images.empty() ? 0 : this->images.front()->size();
    done.assign(steps, false);
    for (const auto* image : this->images) {
        AdviseLargePages(*image);
    }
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
    if (workers.empty() || index >= steps) {
        return;
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done[index]; });
}

}  // namespace qv::plugin
