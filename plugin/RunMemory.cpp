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

    void Start(std::function<void()> work) {
        std::lock_guard lock(mutex);
        if (thread.joinable()) {
            thread.join();
        }
        auto shared = std::make_shared<std::function<void()>>(std::move(work));
        try {
            thread = std::thread([shared] { (*shared)(); });
        } catch (const std::system_error&) {
            // No thread: the work is done here.
            (*shared)();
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
    if (!kept && tasks.empty()) {
        return;
    }
    Helper().Start([kept = std::shared_ptr(std::move(kept)), tasks = std::move(tasks)]() mutable {
        for (const std::function<void()>& task : tasks) {
            try {
                task();
            } catch (...) {
                // Nobody is left to tell; the next task still runs and the memory goes back.
            }
        }
        kept.reset();
    });
}

void RunMemory::KeepFreedBlocks() {
    if (current && !current->kept) {
        current->kept = std::make_unique<qv::parallel::KeptHostBlocks>();
    }
}

void RunMemory::AfterAnswer(std::function<void()> task) {
    if (current) {
        current->tasks.push_back(std::move(task));
    } else {
        task();
    }
}

void RunMemory::WaitForRelease() {
    Helper().Join();
}

}  // namespace qv::plugin
