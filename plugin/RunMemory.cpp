#include "plugin/RunMemory.h"

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace qv::plugin {

namespace {

// The helper thread of the last run; joined before another starts, and when the library's
// statics go (unloading, or the end of the process), so that no thread runs this code after.
class ReleaseThread {
public:
    ~ReleaseThread() { Join(); }

    void Join() {
        std::lock_guard lock(mutex);
        if (thread.joinable()) {
            thread.join();
        }
    }

    void Start(std::unique_ptr<qv::parallel::KeptHostBlocks> blocks) {
        std::lock_guard lock(mutex);
        if (thread.joinable()) {
            thread.join();
        }
        try {
            thread = std::thread([kept = std::move(blocks)]() mutable { kept.reset(); });
        } catch (const std::system_error&) {
            // No thread: the blocks went back here, with the task that never ran.
        }
    }

private:
    std::mutex mutex;
    std::thread thread;
};

ReleaseThread& Helper() {
    static ReleaseThread helper;
    return helper;
}

// The memory of the Start call under way; host thread only.
RunMemory* current = nullptr;

}  // namespace

RunMemory::RunMemory() {
    WaitForRelease();
    current = this;
}

RunMemory::~RunMemory() {
    current = nullptr;
    if (kept) {
        Helper().Start(std::move(kept));
    }
}

void RunMemory::KeepFreedBlocks() {
    if (current && !current->kept) {
        current->kept = std::make_unique<qv::parallel::KeptHostBlocks>();
    }
}

void RunMemory::WaitForRelease() {
    Helper().Join();
}

}  // namespace qv::plugin
