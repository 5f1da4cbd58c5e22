#pragma once
// The process-wide hardware figures of the system report: the core counts of the first
// processor package and the display controllers with their memory. They stay as the last
// refresh left them; the accessors never read the machine themselves. UI thread only (the
// one-time creation of the object is thread-safe).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/SystemSnapshot.h"

struct GpuEntry {
    std::u16string name;
    uint64_t memoryMegabytes = 0;  // mebibytes
};

// One reading of the machine.
struct HardwareReadings {
    std::optional<int32_t> coreCount;  // nothing: could not be read
    int32_t logicalProcessorCount = 0;
    std::vector<std::string> gpuNames;     // narrow text, converted as the ANSI text is
    std::vector<uint64_t> gpuMemoryBytes;  // by index; missing figures count as 0
};

class HardwareInfo {
public:
    // Takes the reading: a core count that could not be read keeps the previous one (0
    // before the first); one controller per name.
    void Update(const HardwareReadings& readings);
    // Reads the machine afresh: the logical processors and the controllers' names come from
    // the snapshot just taken, the cores and the controllers' memory from the system.
    void Refresh(const SystemSnapshot& machine);

    int32_t GetCoreCount() const { return coreCount; }
    int32_t GetLogicalProcessorCount() const { return logicalProcessorCount; }
    int32_t GetGpuCount() const { return static_cast<int32_t>(gpus.size()); }
    // 0 / empty for an index outside 0..count - 1.
    uint64_t GetGpuMemory(int32_t index) const;
    std::u16string GetGpuName(int32_t index) const;

private:
    int32_t coreCount = 0;
    int32_t logicalProcessorCount = 0;
    std::vector<GpuEntry> gpus;
};

// The one instance of the process, made on first use.
HardwareInfo& GetHardwareInfo();
