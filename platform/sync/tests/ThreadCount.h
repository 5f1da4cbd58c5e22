#pragma once
// The number of threads the test process has, from the kernel's task list. A joined thread
// may stay listed for a moment after its join returned (so a count taken before a test may
// include threads of the one before), so the count is read until it is down to the
// expected one or a few seconds have gone.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <thread>

namespace qv::test {

inline size_t ProcessThreadCount() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
}

inline size_t ThreadCountDownTo(size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    size_t count = ProcessThreadCount();
    while (count > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = ProcessThreadCount();
    }
    return count;
}

}  // namespace qv::test
