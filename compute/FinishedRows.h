#pragma once
// The rows of one image a run has finished, for a reader that follows the run: an encoder
// writing the file while the engine still works further down. The run marks ranges of rows
// as they end, in any order (chunks on several threads end out of order); a reader waits for
// a count of leading rows, which grows only once every row above it is marked. The run's
// owner concludes it: a run that succeeded makes every row final (an engine that cannot tell
// when rows are done marks none and the rows come all at once); one that failed or was
// cancelled refuses the readers waiting then and every later wait. The last row is handed
// over only once the run has concluded with success, so a reader that has taken every row
// never holds a picture that the run disowned afterwards.
//
// The same follows the rows of a source that is still being written (a decoder, a host's
// stripes): the producer marks the rows it has made final and concludes, and a run that starts
// meanwhile waits (Await) for the rows it reads.
//
// Threads: Reset on the owner's thread while nothing marks or waits; MarkRows from any
// thread of the run; Conclude once per run, from any thread; WaitForRows and Await from any
// thread. Nothing here throws.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "compute/CancelByte.h"

namespace qv::parallel {

class FinishedRows {
public:
    // A new run over height rows, none finished. When the memory to follow single rows cannot
    // be had, marks are ignored and the rows come with the conclusion.
    void Reset(uint32_t height);
    // Rows [first, end) are finished; rows past the height are ignored.
    void MarkRows(uint32_t first, uint32_t end);
    // The run has ended: succeeded, every row is final; otherwise every wait is refused.
    void Conclude(bool succeeded);
    // Blocks until at least rows leading rows (at most the height) are final and answers how
    // many are; 0 once the run has failed.
    uint32_t WaitForRows(uint32_t rows);
    // The leading rows final now (0 once the run has failed).
    uint32_t FinalRows() const;
    // Blocks until at least rows leading rows (at most the height) are final: true then; false
    // once the run has failed (however many rows were final before) or, when cancel is given,
    // once it reads 1 (tested every few milliseconds while waiting).
    bool Await(uint32_t rows, const CancelByte* cancel);
    // Await for every row: true once the run has concluded with success.
    bool AwaitAll(const CancelByte* cancel);
    // Whether the reader would rather take the first rows early than the whole result soonest
    // (yes by default: an encoder that spends long on each row and follows a decode). A run
    // that could hand rows out early only after a wait (for something it prepares beside
    // its first stage) waits for a reader that wants them early and otherwise starts at
    // once, its rows then coming later. Set by the owner before the run.
    void SetEarlyRowsWanted(bool wanted);
    bool EarlyRowsWanted() const;

private:
    enum class Verdict { kPending, kSucceeded, kFailed };

    uint32_t FinalRowsLocked() const;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    uint32_t height_ = 0;
    uint32_t leading_ = 0;         // rows [0, leading_) are marked
    std::vector<uint8_t> marked_;  // one flag a row; empty when marks are ignored
    Verdict verdict_ = Verdict::kPending;
    bool earlyRowsWanted_ = true;
};

}  // namespace qv::parallel
