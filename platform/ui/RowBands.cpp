#include "platform/ui/RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::platform {

namespace {

// Bands of about this many bytes: small enough for every runner to get some, large enough
// that taking one costs nothing next to moving it.
constexpr int64_t kBandBytes = int64_t{256} << 10;

// One caller's rows, on its stack until every runner has left them.
struct RowBandJob {
    int rows = 0;
    int bands = 0;
    RowBandWork work = nullptr;
    void* context = nullptr;
    std::atomic<int> nextBand{0};
    int unfinished = 0;  // bands not yet run; under the runner's mutex
    int inside = 0;      // helpers taking bands; under the runner's mutex

    // Runs bands while any are left; the count it ran.
    int TakeBands() {
        int ran = 0;
        for (int band = nextBand.fetch_add(1); band < bands; band = nextBand.fetch_add(1)) {
            work(context, static_cast<int>(int64_t{rows} * band / bands),
                 static_cast<int>(int64_t{rows} * (band + 1) / bands));
            ++ran;
        }
        return ran;
    }
};

class RowBandRunner {
public:
    ~RowBandRunner() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread& helper : helpers_)
            helper.join();
    }

    // False when another caller's bands are running: the caller then does its own alone.
    bool Run(RowBandJob& job) {
        std::unique_lock<std::mutex> running(runMutex_, std::try_to_lock);
        if (!running.owns_lock())
            return false;
        job.unfinished = job.bands;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            StartHelpers();
            job_ = &job;
            ++generation_;
        }
        wake_.notify_all();
        const int ran = job.TakeBands();
        std::unique_lock<std::mutex> lock(mutex_);
        job.unfinished -= ran;
        done_.wait(lock, [&] { return job.unfinished == 0 && job.inside == 0; });
        job_ = nullptr;
        return true;
    }

private:
    // Under the mutex.
    void StartHelpers() {
        while (helpers_.size() < static_cast<size_t>(kRowBandHelpers)) {
            try {
                helpers_.emplace_back([this] { HelperLoop(); });
            } catch (...) {
                return;  // no more threads to be had: fewer runners
            }
        }
    }

    void HelperLoop() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return closing_ || (job_ != nullptr && generation_ != seen); });
            if (closing_)
                return;
            seen = generation_;
            RowBandJob& job = *job_;
            ++job.inside;
            lock.unlock();
            const int ran = job.TakeBands();
            lock.lock();
            job.unfinished -= ran;
            --job.inside;
            if (job.unfinished == 0 && job.inside == 0)
                done_.notify_all();
        }
    }

    std::mutex runMutex_;  // one caller's bands at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> helpers_;
    bool closing_ = false;
    uint64_t generation_ = 0;
    RowBandJob* job_ = nullptr;
};

}  // namespace

void RunRowBands(int rows, int64_t rowBytes, RowBandWork work, void* context) {
    if (rows <= 0)
        return;
    const int64_t bytes = int64_t{rows} * std::max<int64_t>(rowBytes, 0);
    if (bytes >= kParallelBytes) {
        static RowBandRunner runner;
        RowBandJob job;
        job.rows = rows;
        job.bands = static_cast<int>(std::min<int64_t>(rows, bytes / kBandBytes));
        job.work = work;
        job.context = context;
        if (job.bands >= 2 && runner.Run(job))
            return;
    }
    work(context, 0, rows);
}

}  // namespace qv::platform
