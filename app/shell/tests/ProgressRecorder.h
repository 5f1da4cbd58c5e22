#pragma once
// A data provider for function-object tests that records the progress a final run forwards
// (from the engine's worker thread).

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/CImageDataProvider.h"

namespace shelltest {

class ProgressRecorder : public CImageDataProvider {
public:
    bool ReportProgress(int32_t done, int32_t total) override {
        const std::lock_guard lock(mutex);
        reports.emplace_back(done, total);
        return true;
    }
    std::mutex mutex;
    std::vector<std::pair<int32_t, int32_t>> reports;
};

}  // namespace shelltest
