/*
 * Gathers facts about the machine from small kernel files, os-release, uname and CPUID, and passes
 * the texts with a grammar of their own to the parsers of SystemInfoText. Two helpers do much of
 * the reading: ReadProcField picks one labelled line, and ReadWholeFile gives nothing when a file
 * does not open, which lets callers fall back to another path. The two video functions each scan
 * the PCI bus anew through DisplayControllers, whose sorted paths keep both lists in step as long
 * as the set of devices stays the same. Nothing is cached between calls.
 */
#include "platform/sysinfo/SystemInfo.h"

#include "platform/sysinfo/SystemInfoText.h"

#include <sys/utsname.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

namespace qv::platform {

namespace {

// Value of the first "name<spaces/tabs>: value" line of a /proc text file.
std::string ReadProcField(const char* path, const std::string& name) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // A matching prefix is not enough: the checks below allow only blanks between the name and
        // the colon, so asking for "model" passes over the "model name" line.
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
    // The extraction stops at the blank before the unit, so "16384 kB" gives 16384 and then
    // 16777216 bytes. A missing field arrives as an empty text and leaves 0.
    value >> kib;
    return kib * 1024;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Only a failed open gives nothing; a file that opens but is empty gives an empty text, which
    // callers see as found.
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A sysfs number such as "0x8086" or "0x030000".
std::optional<uint32_t> ReadHexFile(const std::filesystem::path& path) {
    auto text = ReadWholeFile(path);
    if (!text)
        return std::nullopt;
    try {
        size_t used = 0;
        // Base 16 accepts the "0x" prefix and stops at the line break after the digits. Text
        // without digits makes stoul throw, which the catch turns into nothing.
        unsigned long value = std::stoul(*text, &used, 16);
        return used > 0 ? std::optional<uint32_t>(static_cast<uint32_t>(value)) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string PciDeviceName(uint32_t vendor, uint32_t device) {
    for (const char* database : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
        std::ifstream in(database);
        if (!in)
            continue;
        // A database that opens but does not list the device still lets the next one be tried; the
        // numbers are the answer only after both.
        std::string name = FindPciDeviceName(in, vendor, device);
        if (!name.empty())
            return name;
    }
    return fmt::format("{:04x}:{:04x}", vendor, device);
}

constexpr uint32_t kDisplayControllerClass = 0x03;

// The path stays with the ids so that further files of the same device, such as its memory size,
// can be read later.
struct PciDevice {
    std::filesystem::path path;
    uint32_t vendor = 0;
    uint32_t device = 0;
};

// The display controllers on the PCI bus in bus-address order; nothing when the bus
// cannot be read.
std::optional<std::vector<PciDevice>> DisplayControllers() {
    std::error_code error;
    std::vector<std::filesystem::path> devices;
    // The error is tested before the iterator is used, and increment reports through it instead of
    // throwing. A failure halfway drops the partial list, so a caller never takes it for the full
    // one.
    for (std::filesystem::directory_iterator it("/sys/bus/pci/devices", error), end;
         !error && it != end; it.increment(error))
        devices.push_back(it->path());
    if (error)
        return std::nullopt;
    // Directory iteration promises no order, so the sort is what makes the result repeatable.
    std::sort(devices.begin(), devices.end());

    std::vector<PciDevice> controllers;
    for (const auto& device : devices) {
        auto deviceClass = ReadHexFile(device / "class");
        auto vendorId = ReadHexFile(device / "vendor");
        auto deviceId = ReadHexFile(device / "device");
        // The class number holds the base class in its top byte: 0x030000 >> 16 is 0x03, and so is
        // 0x030200 >> 16. A device with an unreadable file is left out without failing the whole
        // scan.
        if (deviceClass && vendorId && deviceId && (*deviceClass >> 16) == kDisplayControllerClass)
            controllers.push_back({device, *vendorId, *deviceId});
    }
    return controllers;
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

std::string GetOSDescription(bool withBuild) {
    std::string name;
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        // The first file that opens ends the search, even when no name is found in it; the default
        // name then applies.
        if (auto text = ReadWholeFile(file)) {
            name = ParseOsReleaseName(*text);
            break;
        }
    }
    if (name.empty())
        name = "Linux";
    utsname system{};
    if (withBuild && uname(&system) == 0)
        name += fmt::format(" (build {})", system.release);
    return name;
}

std::string GetCpuBrandString() {
    std::string brand;
#if defined(__x86_64__) || defined(__i386__)
    // The highest extended leaf has to be asked for first, because __cpuid_count runs the
    // instruction without checking that the leaf exists.
    if (__get_cpuid_max(0x80000000, nullptr) < 0x80000004)
        return brand;
    for (unsigned leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
        unsigned registers[4] = {};
        __cpuid_count(leaf, 0, registers[0], registers[1], registers[2], registers[3]);
        char bytes[sizeof(registers)];
        std::memcpy(bytes, registers, sizeof(bytes));
        // A leaf can fill all 16 bytes without a NUL, so strnlen bounds the length where strlen
        // would read past the array.
        brand.append(bytes, strnlen(bytes, sizeof(bytes)));
    }
#endif
    return brand;
}

std::optional<int32_t> GetLogicalProcessorCount() {
    const std::filesystem::path topology = "/sys/devices/system/cpu/cpu0/topology";
    // Older kernels name the package's list core_siblings_list.
    for (const char* file : {"package_cpus_list", "core_siblings_list"}) {
        // The first list that opens decides: if its text does not parse, the result is nothing and
        // the older name is not tried.
        if (auto text = ReadWholeFile(topology / file))
            return CountCpuList(*text);
    }
    return std::nullopt;
}

std::optional<int32_t> GetCoreCount() {
    const std::filesystem::path cpus = "/sys/devices/system/cpu";
    auto package = ReadWholeFile(cpus / "cpu0/topology/package_cpus_list");
    if (!package)
        package = ReadWholeFile(cpus / "cpu0/topology/core_siblings_list");
    auto members = package ? ExpandCpuList(*package) : std::nullopt;
    if (!members)
        return std::nullopt;
    // Each core's hardware threads share one sibling list (core_cpus_list, on older
    // kernels thread_siblings_list).
    std::set<std::string> cores;
    // Counts cores as distinct sibling texts. If cpu0 and cpu4 share a core, both read "0,4" and
    // the set keeps it once. One processor without a readable list makes the whole result nothing,
    // since the count could otherwise be too low.
    for (int32_t cpu : *members) {
        const auto topology = cpus / fmt::format("cpu{}", cpu) / "topology";
        auto siblings = ReadWholeFile(topology / "core_cpus_list");
        if (!siblings)
            siblings = ReadWholeFile(topology / "thread_siblings_list");
        if (!siblings)
            return std::nullopt;
        cores.insert(*siblings);
    }
    return static_cast<int32_t>(cores.size());
}

std::string GetMachineModel() {
    // The DMI text ends in a line break, the device tree's in a NUL.
    for (const char* file :
         {"/sys/class/dmi/id/product_name", "/sys/firmware/devicetree/base/model"}) {
        auto text = ReadWholeFile(file);
        if (!text)
            continue;
        while (!text->empty() && (text->back() == '\n' || text->back() == '\0'))
            text->pop_back();
        // A text that held only line ends or NULs counts as absent, so the next source gets its
        // turn.
        if (!text->empty())
            return *text;
    }
    return {};
}

std::optional<std::vector<std::string>> GetVideoControllerNames() {
    auto devices = DisplayControllers();
    if (!devices)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& device : *devices)
        names.push_back(PciDeviceName(device.vendor, device.device));
    return names;
}

std::optional<std::vector<uint64_t>> GetVideoControllerMemory() {
    auto devices = DisplayControllers();
    if (!devices)
        return std::nullopt;
    std::vector<uint64_t> memory;
    for (const auto& device : *devices) {
        // Reading stops at the line break after the digits. A missing or unparsable file still
        // adds a 0, because leaving the entry out would shift the later figures against the
        // controller names.
        uint64_t bytes = 0;
        if (auto text = ReadWholeFile(device.path / "mem_info_vram_total")) {
            auto end = text->data() + text->size();
            if (std::from_chars(text->data(), end, bytes).ec != std::errc())
                bytes = 0;
        }
        memory.push_back(bytes);
    }
    return memory;
}

}  // namespace qv::platform
