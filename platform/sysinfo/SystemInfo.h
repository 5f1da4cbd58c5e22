#pragma once
// Facts about the machine, read from /proc, /sys, os-release, uname and the processor's
// CPUID instruction. These stand in for the Windows registry values, memory status and
// WMI queries the system reads elsewhere. Every call reads its source afresh (callers
// that want one snapshot keep it). No function here fails: what cannot be read gives an
// empty text, 0, or nothing where "not readable" must be told apart from "none".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// What this system is: the distribution's name from os-release ("Linux" when there is
// none), and with build " (build " + the kernel release + ")", for example
// "Debian GNU/Linux 12 (bookworm) (build 6.1.0-18-amd64)". The build part is left out
// when the kernel cannot be asked.
std::string GetOSDescription(bool withBuild);

// The processor's brand text from the extended CPUID leaves 0x80000002..0x80000004: the
// 16 bytes of each leaf's four registers up to their first NUL, in leaf order, not
// trimmed. Empty on processors without these leaves.
std::string GetCpuBrandString();

// The logical processors of the first processor package (the package of cpu0); nothing
// when the topology cannot be read.
std::optional<int32_t> GetLogicalProcessorCount();

// The physical cores of the first processor package (the package of cpu0): the distinct
// hardware-thread groups among its processors; nothing when the topology cannot be read.
std::optional<int32_t> GetCoreCount();

// The machine's model: the firmware's (DMI) product name, else the device tree's model
// (machines without DMI tables); empty when neither is there.
std::string GetMachineModel();

// One name per display controller on the PCI bus, in bus-address order: "Vendor Device"
// from the system's PCI id database when it lists the device, else the numbers as
// "vvvv:dddd" in hexadecimal. Empty when there is none; nothing when the bus cannot be
// read.
std::optional<std::vector<std::string>> GetVideoControllerNames();

// The dedicated memory in bytes of each display controller, in the same order as the
// names: what the driver reports (amdgpu's VRAM total), else 0. Nothing when the bus
// cannot be read.
std::optional<std::vector<uint64_t>> GetVideoControllerMemory();

}  // namespace qv::platform
