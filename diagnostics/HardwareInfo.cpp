/*
 * Keeps the last hardware reading for the report. Refresh gathers the figures and hands them to
 * Update, which converts and stores them for the accessors.
 */
#include "diagnostics/HardwareInfo.h"

#include "foundation/TextHelpers.h"
#include "platform/sysinfo/SystemInfo.h"

namespace {

constexpr uint64_t kBytesPerMebibyte = 1024 * 1024;

}  // namespace

void HardwareInfo::Update(const HardwareReadings& readings) {
    if (readings.coreCount)
        coreCount = *readings.coreCount;
    logicalProcessorCount = readings.logicalProcessorCount;
    // Starts from blank entries, so no name or memory figure of an earlier reading survives.
    // Memory is matched to names by index: with two names and the single figure 3221225472, the
    // first controller gets 3072 and the second keeps 0.
    gpus.assign(readings.gpuNames.size(), GpuEntry{});
    for (size_t i = 0; i < gpus.size(); ++i) {
        gpus[i].name = AnsiToWide(readings.gpuNames[i]);
        if (i < readings.gpuMemoryBytes.size())
            gpus[i].memoryMegabytes = readings.gpuMemoryBytes[i] / kBytesPerMebibyte;
    }
}

void HardwareInfo::Refresh(const SystemSnapshot& machine) {
    // Unreadable controller memory becomes an empty list, so the names are still stored, each with
    // 0.
    Update({qv::platform::GetCoreCount(), machine.logicalProcessors, machine.videoControllers,
            qv::platform::GetVideoControllerMemory().value_or(std::vector<uint64_t>())});
}

uint64_t HardwareInfo::GetGpuMemory(int32_t index) const {
    return index >= 0 && index < GetGpuCount() ? gpus[index].memoryMegabytes : 0;
}

std::u16string HardwareInfo::GetGpuName(int32_t index) const {
    return index >= 0 && index < GetGpuCount() ? gpus[index].name : std::u16string();
}

HardwareInfo& GetHardwareInfo() {
    static HardwareInfo info;
    return info;
}
