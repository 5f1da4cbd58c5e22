#include "platform/ui/RowBands.h"

#include <algorithm>

#include "platform/sync/StageWorkerPool.h"

namespace qv::platform {

namespace {

// Bands of about this many bytes: small enough for every runner to get some, large enough
// that taking one costs nothing next to moving it.
constexpr int64_t kBandBytes = int64_t{256} << 10;

// The helpers every caller's bands share. Several callers may cut their rows at once: each
// drains its own bands and waits only for the helpers still in them. Joined at process exit,
// when no canvas is painted any more; a band that cuts rows of its own on a helper runs them
// there alone.
StageWorkerPool& RowBandPool() {
    static StageWorkerPool pool;
    return pool;
}

}  // namespace

void RunRowBands(int rows, int64_t rowBytes, RowBandWork work, void* context) {
    if (rows <= 0)
        return;
    const int64_t bytes = int64_t{rows} * std::max<int64_t>(rowBytes, 0);
    const int bands =
        bytes >= kParallelBytes ? static_cast<int>(std::min<int64_t>(rows, bytes / kBandBytes)) : 1;
    if (bands < 2) {
        work(context, 0, rows);
        return;
    }
    auto band = [&](int32_t index, int32_t) {
        work(context, static_cast<int>(int64_t{rows} * index / bands),
             static_cast<int>(int64_t{rows} * (index + 1) / bands));
    };
    RowBandPool().Run(bands, kRowBandHelpers + 1, band);
}

}  // namespace qv::platform
