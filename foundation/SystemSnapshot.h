#pragma once
// The facts about the machine that head every log file, gathered once per process.
// Nothing here fails: a fact that cannot be obtained takes its fallback value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SystemSnapshot {
    std::string osDescription;  // e.g. "Debian GNU/Linux 12 (bookworm) (build 6.1.0-18-amd64)"
    std::string processorName;
    int32_t logicalProcessors = 0;
    std::string memoryText;  // e.g. "34 GB (32.0 GB usable)"
    std::vector<std::string> videoControllers;

    bool operator==(const SystemSnapshot&) const = default;
};

// The facts as the system reports them, before the fallback rules apply.
struct SystemFacts {
    std::string osDescription;
    std::string processorName;
    std::string cpuBrand;
    std::optional<int32_t> logicalProcessors;  // nothing: could not be read
    int32_t hardwareThreads = 0;
    uint64_t totalPhysicalMemory = 0;                          // 0: could not be read
    std::optional<std::vector<std::string>> videoControllers;  // nothing: could not be read
};

// Reads the facts from the system (OS text with the build, processor name and brand,
// logical processors of the first package, memory, display controllers).
SystemFacts ReadSystemFacts();

// Applies the fallback rules: the processor name falls back to the CPU brand; the
// logical processors to the hardware threads; unreadable memory gives an empty memory
// text; controllers that cannot be read give no name, and a readable machine without
// any controller gives one empty name.
SystemSnapshot MakeSystemSnapshot(const SystemFacts& facts);

// "{} GB ({:.1f} GB usable)" with the decimal gigabytes (truncated) and the gibibytes
// computed in single precision; empty for 0 bytes. 34 359 738 368 bytes read
// "34 GB (32.0 GB usable)".
std::string MakeMemoryText(uint64_t totalBytes);

// A copy of the process-wide snapshot, made from the system on the first call.
SystemSnapshot collect_system_info();
