#pragma once
// Brackets one stage or step of an engine run: made with the stage's label, it keeps the
// label followed by ": " and reads the steady clock when made and when it ends. The times
// are kept for a reader in the same scope (a debugger, a profiler); nothing is printed,
// logged or stored anywhere else.

#include <chrono>
#include <string>
#include <string_view>

namespace qv::filter::processor {

class StageTimer {
public:
    using Clock = std::chrono::steady_clock;

    explicit StageTimer(std::string_view label);
    StageTimer(const StageTimer&) = delete;
    StageTimer& operator=(const StageTimer&) = delete;
    // Reads the clock again (the stage's end).
    ~StageTimer();

    const std::string& GetLabel() const { return label_; }
    Clock::time_point GetStart() const { return start_; }

private:
    std::string label_;
    Clock::time_point start_;
    Clock::time_point end_;
};

}  // namespace qv::filter::processor
