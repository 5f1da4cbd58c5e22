/*
 * Collects facts about the machine and turns them into the snapshot that callers copy. Reading is
 * kept apart from the fallback rules, so MakeSystemSnapshot depends on nothing but the facts
 * handed to it. collect_system_info joins the two steps behind a static, whose initialisation the
 * language guards against concurrent first calls.
 */
#include "foundation/SystemSnapshot.h"

#include <fmt/format.h>

#include <thread>

#include "platform/sysinfo/SystemInfo.h"

SystemFacts ReadSystemFacts() {
    SystemFacts facts;
    facts.logicalProcessors = qv::platform::GetLogicalProcessorCount();
    facts.hardwareThreads = static_cast<int32_t>(std::thread::hardware_concurrency());
    facts.videoControllers = qv::platform::GetVideoControllerNames();
    facts.totalPhysicalMemory = qv::platform::GetMemoryStatus().totalPhysical;
    facts.processorName = qv::platform::GetProcessorName();
    facts.cpuBrand = qv::platform::GetCpuBrandString();
    facts.osDescription = qv::platform::GetOSDescription(true);
    return facts;
}

SystemSnapshot MakeSystemSnapshot(const SystemFacts& facts) {
    SystemSnapshot snapshot;
    snapshot.osDescription = facts.osDescription;
    snapshot.processorName = facts.processorName.empty() ? facts.cpuBrand : facts.processorName;
    // Only a missing count falls back; a count that was read as 0 stays 0.
    snapshot.logicalProcessors = facts.logicalProcessors.value_or(facts.hardwareThreads);
    snapshot.memoryText = MakeMemoryText(facts.totalPhysicalMemory);
    if (facts.videoControllers) {
        snapshot.videoControllers = *facts.videoControllers;
        if (snapshot.videoControllers.empty())
            snapshot.videoControllers.emplace_back();
    }
    return snapshot;
}

std::string MakeMemoryText(uint64_t totalBytes) {
    if (totalBytes == 0)
        return {};
    // The factor is 2 to the power -30. For 17179869184 bytes the integer division gives 17 and
    // this gives 16.0.
    float gibibytes = static_cast<float>(totalBytes) * 0x1p-30f;
    return fmt::format("{} GB ({:.1f} GB usable)", totalBytes / 1000000000u, gibibytes);
}

SystemSnapshot collect_system_info() {
    // Built once, on first use; later calls copy it.
    static const SystemSnapshot snapshot = MakeSystemSnapshot(ReadSystemFacts());
    return snapshot;
}
