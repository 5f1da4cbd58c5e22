/*
 * Parses os-release assignments, kernel CPU lists and the PCI id database from text or a stream
 * handed in by the caller. CountCpuList and ExpandCpuList share VisitCpuRanges, which checks the
 * syntax while their callbacks collect the result and refuse what exceeds their limits.
 * FindPciDeviceName reads forward only and consumes its stream, so each lookup needs one placed at
 * the start.
 */
#include "platform/sysinfo/SystemInfoText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace qv::platform {

namespace {

// The value of a shell-style assignment: quotes removed, backslash escapes resolved
// inside double quotes.
std::string UnquoteValue(std::string_view value) {
    // Quotes go only when both ends carry the same one; the size check keeps a lone quote
    // character from serving as both ends.
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
        value.back() != value.front())
        return std::string(value);
    bool doubleQuoted = value.front() == '"';
    value = value.substr(1, value.size() - 2);
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        // Skips the backslash and takes the next character as it is. A backslash at the very end
        // stays, having nothing to escape.
        if (doubleQuoted && value[i] == '\\' && i + 1 < value.size())
            ++i;
        text += value[i];
    }
    return text;
}

std::optional<std::string> FindAssignment(std::string_view text, std::string_view name) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        // The name must start the line and be followed directly by '=', and the first such line
        // wins.
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == '=')
            return UnquoteValue(line.substr(name.size() + 1));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<uint32_t> ParseNumber(std::string_view text, int base) {
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up, so "3x" is refused, as are an empty text and a number too
    // large for 32 bits.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A pci.ids entry line "<indent>xxxx  name": the name when the id matches, else nothing.
std::optional<std::string> EntryName(std::string_view line, size_t indent, uint32_t id) {
    // Four id digits and two blanks follow the indent. For "\t46a6  Alder" with indent 1, the id
    // starts at 1, the blanks at 5 and the name at 7.
    if (line.size() < indent + 6 || line.substr(indent + 4, 2) != "  ")
        return std::nullopt;
    if (ParseNumber(line.substr(indent, 4), 16) != id)
        return std::nullopt;
    return std::string(line.substr(indent + 6));
}

// Calls visit (first, last) for every range of a kernel CPU list ("0-3,8-11", "5"); false
// when the text is not such a list or visit refused a range.
template <class Visit>
bool VisitCpuRanges(std::string_view text, Visit visit) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.empty())
        return false;
    size_t start = 0;
    // The "<=" gives a trailing comma an empty last range, which fails to parse: for "1," start
    // becomes 2, equal to the size. After a proper last range start is size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = std::min(text.find(',', start), text.size());
        std::string_view range = text.substr(start, end - start);
        size_t dash = range.find('-');
        auto first = ParseNumber(range.substr(0, dash), 10);
        auto last =
            dash == std::string_view::npos ? first : ParseNumber(range.substr(dash + 1), 10);
        if (!first || !last || *last < *first || !visit(*first, *last))
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string ParseOsReleaseName(std::string_view text) {
    // An empty PRETTY_NAME counts as unset and falls through to NAME.
    if (auto pretty = FindAssignment(text, "PRETTY_NAME"); pretty && !pretty->empty())
        return *pretty;
    return FindAssignment(text, "NAME").value_or(std::string());
}

std::optional<int32_t> CountCpuList(std::string_view text) {
    int64_t count = 0;
    const bool listed = VisitCpuRanges(text, [&](uint32_t first, uint32_t last) {
        // The sum is 64 bits wide, so "0-4294967295" counts as 4294967296 and is refused instead
        // of wrapping to 0. The walk stops at the first total beyond int32_t, which keeps the
        // final cast in range.
        count += int64_t{last} - first + 1;
        return count <= std::numeric_limits<int32_t>::max();
    });
    return listed ? std::optional<int32_t>(static_cast<int32_t>(count)) : std::nullopt;
}

// Repeated numbers are kept and use up the limit: after "0-40000" there is room for 25535 more, so
// a second "0-40000" is refused.
std::optional<std::vector<int32_t>> ExpandCpuList(std::string_view text) {
    std::vector<int32_t> cpus;
    const bool listed = VisitCpuRanges(text, [&](uint32_t first, uint32_t last) {
        // Checked before the loop, so a huge range never allocates.
        if (int64_t{last} - first + 1 > kMaxListedCpus - static_cast<int64_t>(cpus.size()))
            return false;
        for (int64_t cpu = first; cpu <= last; ++cpu)
            cpus.push_back(static_cast<int32_t>(cpu));
        return true;
    });
    return listed ? std::optional<std::vector<int32_t>>(std::move(cpus)) : std::nullopt;
}

std::string FindPciDeviceName(std::istream& database, uint32_t vendor, uint32_t device) {
    std::string line;
    std::optional<std::string> vendorName;
    while (std::getline(database, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Until the vendor is found, indented lines are skipped, since they belong to other
        // vendors. Once it is found, the next line without a tab ends the search.
        if (!vendorName) {
            vendorName = line[0] != '\t' ? EntryName(line, 0, vendor) : std::nullopt;
            continue;
        }
        if (line[0] != '\t')
            break;  // the vendor's device list has ended
        // A second tab marks a subsystem line, whose numbers must not be taken for a device id.
        // The size check comes first because a line may be a single tab.
        if (line.size() > 1 && line[1] != '\t') {
            if (auto deviceName = EntryName(line, 1, device))
                return *vendorName + " " + *deviceName;
        }
    }
    return {};
}

}  // namespace qv::platform
