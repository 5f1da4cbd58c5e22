#pragma once
// Readers of the system's own text formats that the machine facts come from, kept apart
// from the file access so that they can be checked on fixed texts.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

// The distribution's name from an os-release text: PRETTY_NAME, else NAME, with the
// shell quoting of the value removed; empty when neither is set.
std::string ParseOsReleaseName(std::string_view text);

// The number of processors in a kernel CPU list such as "0-3,8-11" or "5"; nothing when
// the text is not such a list.
std::optional<int32_t> CountCpuList(std::string_view text);

// The processor numbers of a kernel CPU list, in the list's order; nothing when the text
// is not such a list or names more than kMaxListedCpus processors.
inline constexpr int32_t kMaxListedCpus = 65536;
std::optional<std::vector<int32_t>> ExpandCpuList(std::string_view text);

// "Vendor Device" from a PCI id database in the pci.ids format, for the vendor and
// device numbers; empty when either is not listed.
std::string FindPciDeviceName(std::istream& database, uint32_t vendor, uint32_t device);

}  // namespace qv::platform
