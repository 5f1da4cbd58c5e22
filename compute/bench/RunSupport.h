#pragma once
// What the engines' whole-run benchmarks share: the copy they hold a run against, the
// reading of their own command-line options and the process's peak resident memory.

#include <cstdint>
#include <cstring>
#include <fstream>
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

// Starts a new peak of the process's resident memory at what it holds now (Linux keeps
// the peak until "5" is written to clear_refs); false where the system refuses.
inline bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// The peak resident memory of the process since it started or since ResetPeakResident, in
// MiB (VmHWM of /proc/self/status); 0 where it cannot be read.
inline double PeakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return static_cast<double>(std::stoull(line.substr(6))) / 1024.0;  // kB
        }
    }
    return 0;
}

}  // namespace qv::bench
