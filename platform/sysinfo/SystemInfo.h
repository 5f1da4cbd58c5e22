#pragma once
// Facts about the machine, read from /proc, /sys and uname. These stand in for the
// Windows registry values, memory status and WMI queries the system reads elsewhere.
// No function here fails: what cannot be read gives an empty text or 0.

#include <cstdint>
#include <string>

namespace qv::platform {

// The processor's marketing name ("model name" of the first processor in
// /proc/cpuinfo); empty when it cannot be read.
std::string GetProcessorName();

struct MemoryStatus {
    uint64_t totalPhysical = 0;      // bytes of physical memory
    uint64_t availablePhysical = 0;  // bytes available to new work
};

// Physical memory of the machine (/proc/meminfo); zeros when it cannot be read.
MemoryStatus GetMemoryStatus();

}  // namespace qv::platform
