#pragma once
// Large pixel copies and fills of the canvases spread over a few threads: a window-sized
// copy is bound by the memory one core can move, and several cores move more. The rows are
// cut into bands; the calling thread takes bands itself and up to kRowBandHelpers helper
// threads join it while bands are left, so a band never waits for a helper that the system
// has not yet woken (on a busy machine the caller simply does more of them). The helpers are
// those of one process-wide StageWorkerPool (platform/sync), shared by callers at the same
// time. Work of fewer than kParallelBytes runs on the caller alone, as the small controls'
// passes do.

#include <cstdint>

namespace qv::platform {

inline constexpr int kRowBandHelpers = 3;
inline constexpr int64_t kParallelBytes = int64_t{1} << 20;

// Calls work(context, firstRow, endRow) for bands that together cover rows 0 .. rows - 1
// once each, rowBytes being what a row moves, and returns when all are done. Work that calls
// RunRowBands itself on a helper thread has those rows run on that thread alone.
using RowBandWork = void (*)(void* context, int firstRow, int endRow);
void RunRowBands(int rows, int64_t rowBytes, RowBandWork work, void* context);

// The same for any callable taking (firstRow, endRow).
template <typename Body>
void ForRowBands(int rows, int64_t rowBytes, Body&& body) {
    RunRowBands(
        rows, rowBytes,
        [](void* context, int first, int end) { (*static_cast<Body*>(context))(first, end); },
        &body);
}

}  // namespace qv::platform
