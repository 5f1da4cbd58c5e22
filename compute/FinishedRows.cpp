/*
 * Tracks which rows of an image are final, so that a reader can follow a producer on another
 * thread. Marks may come in any order, but readers are given just the unbroken run of rows from
 * the top, and the verdict then releases the whole height or nothing. One mutex guards all the
 * state, and one condition variable wakes the waiters.
 */
#include "compute/FinishedRows.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "compute/NoThrow.h"

namespace qv::parallel {

void FinishedRows::Reset(uint32_t height) {
    const std::lock_guard lock(lock_);
    height_ = height;
    leading_ = 0;
    verdict_ = Verdict::kPending;
    // Without memory for the marks, MarkRows does nothing and readers get their rows from the
    // conclusion alone.
    if (!TryAllocate([&] { marked_.assign(height, 0); })) {
        marked_.clear();
    }
}

void FinishedRows::MarkRows(uint32_t first, uint32_t end) {
    {
        const std::lock_guard lock(lock_);
        if (marked_.empty()) {
            return;
        }
        end = std::min(end, height_);
        for (uint32_t y = first; y < end; ++y) {
            marked_[y] = 1;
        }
        const uint32_t before = leading_;
        // With height 10, marking rows 4 to 7 first leaves leading_ at 0; marking 0 to 3
        // afterwards moves it to 8 in one go.
        while (leading_ < height_ && marked_[leading_] != 0) {
            ++leading_;
        }
        if (leading_ == before) {
            return;  // a hole above: no reader can take more
        }
    }
    changed_.notify_all();
}

void FinishedRows::Conclude(bool succeeded) {
    {
        const std::lock_guard lock(lock_);
        verdict_ = succeeded ? Verdict::kSucceeded : Verdict::kFailed;
    }
    changed_.notify_all();
}

// The caller holds lock_. A failure takes back rows already reported, and the height test keeps 0
// - 1 from wrapping.
uint32_t FinishedRows::FinalRowsLocked() const {
    switch (verdict_) {
        case Verdict::kSucceeded:
            return height_;
        case Verdict::kFailed:
            return 0;
        case Verdict::kPending:
            break;
    }
    // The last row waits for the verdict.
    return std::min(leading_, height_ > 0 ? height_ - 1 : 0);
}

// May return more rows than asked for, or 0 after a failure.
uint32_t FinishedRows::WaitForRows(uint32_t rows) {
    std::unique_lock lock(lock_);
    rows = std::min(rows, height_);
    changed_.wait(lock, [&] { return verdict_ != Verdict::kPending || FinalRowsLocked() >= rows; });
    return FinalRowsLocked();
}

bool FinishedRows::Await(uint32_t rows, const CancelByte* cancel) {
    // A cancel byte has no way to wake the waiter: it is tested between short waits.
    constexpr std::chrono::milliseconds kCancelTest{5};
    std::unique_lock lock(lock_);
    rows = std::min(rows, height_);
    const auto done = [&] { return verdict_ != Verdict::kPending || FinalRowsLocked() >= rows; };
    while (!done()) {
        if (cancel == nullptr) {
            // wait_for answers false when the time ran out with the rows still missing, so rows
            // that have arrived win over a cancel.
            changed_.wait(lock, done);
        } else if (!changed_.wait_for(lock, kCancelTest, done) && IsCancelled(cancel)) {
            return false;
        }
    }
    return verdict_ != Verdict::kFailed;
}

bool FinishedRows::AwaitAll(const CancelByte* cancel) {
    // Asked past the height, the rows answer for the height: the last row comes with the
    // conclusion.
    return Await(std::numeric_limits<uint32_t>::max(), cancel);
}

void FinishedRows::SetEarlyRowsWanted(bool wanted) {
    const std::lock_guard lock(lock_);
    earlyRowsWanted_ = wanted;
}

bool FinishedRows::EarlyRowsWanted() const {
    const std::lock_guard lock(lock_);
    return earlyRowsWanted_;
}

uint32_t FinishedRows::FinalRows() const {
    const std::lock_guard lock(lock_);
    return FinalRowsLocked();
}

}  // namespace qv::parallel
