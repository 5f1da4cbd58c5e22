#include "platform/sysinfo/SystemInfo.h"

#include <fstream>
#include <sstream>

namespace qv::platform {

namespace {

// Value of the first "name<spaces/tabs>: value" line of a /proc text file.
std::string ReadProcField(const char* path, const std::string& name) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size(), name) != 0)
            continue;
        auto colon = line.find(':', name.size());
        if (colon == std::string::npos)
            continue;
        if (line.find_first_not_of(" \t", name.size()) != colon)
            continue;
        auto start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

uint64_t ReadMemInfoBytes(const std::string& name) {
    std::istringstream value(ReadProcField("/proc/meminfo", name));
    uint64_t kib = 0;
    value >> kib;
    return kib * 1024;
}

}  // namespace

std::string GetProcessorName() {
    return ReadProcField("/proc/cpuinfo", "model name");
}

MemoryStatus GetMemoryStatus() {
    MemoryStatus status;
    status.totalPhysical = ReadMemInfoBytes("MemTotal");
    status.availablePhysical = ReadMemInfoBytes("MemAvailable");
    return status;
}

}  // namespace qv::platform
