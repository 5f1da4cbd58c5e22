#pragma once
// What the engines' whole-run benchmarks share: the copy they hold a run against and the
// reading of their own command-line options.

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace qv::bench {

// Copies an image's rows from one block into another on `threads` threads, each taking an
// even share of the rows, as a kernel run splits them.
inline void ParallelCopy(const uint8_t* in, uint8_t* out, uint64_t rowBytes, uint64_t height,
                         uint32_t threads) {
    std::vector<std::thread> workers;
    for (uint32_t t = 0; t < threads; ++t) {
        workers.emplace_back([=] {
            for (uint64_t y = height * t / threads; y < height * (t + 1) / threads; ++y) {
                std::memcpy(out + y * rowBytes, in + y * rowBytes, rowBytes);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

// True when the command-line argument arg starts with name ("--input="); value then holds
// the rest of it.
inline bool TakeOption(const char* arg, const char* name, std::string& value) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) {
        return false;
    }
    value = arg + n;
    return true;
}

}  // namespace qv::bench
