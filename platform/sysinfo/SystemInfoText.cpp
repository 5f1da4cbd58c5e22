#include "platform/sysinfo/SystemInfoText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace qv::platform {

namespace {

// The value of a shell-style assignment: quotes removed, backslash escapes resolved
// inside double quotes.
std::string UnquoteValue(std::string_view value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
        value.back() != value.front())
        return std::string(value);
    bool doubleQuoted = value.front() == '"';
    value = value.substr(1, value.size() - 2);
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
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
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A pci.ids entry line "<indent>xxxx  name": the name when the id matches, else nothing.
std::optional<std::string> EntryName(std::string_view line, size_t indent, uint32_t id) {
    if (line.size() < indent + 6 || line.substr(indent + 4, 2) != "  ")
        return std::nullopt;
    if (ParseNumber(line.substr(indent, 4), 16) != id)
        return std::nullopt;
    return std::string(line.substr(indent + 6));
}

}  // namespace

std::string ParseOsReleaseName(std::string_view text) {
    if (auto pretty = FindAssignment(text, "PRETTY_NAME"); pretty && !pretty->empty())
        return *pretty;
    return FindAssignment(text, "NAME").value_or(std::string());
}

std::optional<int32_t> CountCpuList(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    int64_t count = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find(',', start), text.size());
        std::string_view range = text.substr(start, end - start);
        size_t dash = range.find('-');
        auto first = ParseNumber(range.substr(0, dash), 10);
        auto last =
            dash == std::string_view::npos ? first : ParseNumber(range.substr(dash + 1), 10);
        if (!first || !last || *last < *first)
            return std::nullopt;
        count += int64_t{*last} - *first + 1;
        if (count > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        start = end + 1;
    }
    return static_cast<int32_t>(count);
}

std::string FindPciDeviceName(std::istream& database, uint32_t vendor, uint32_t device) {
    std::string line;
    std::optional<std::string> vendorName;
    while (std::getline(database, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (!vendorName) {
            vendorName = line[0] != '\t' ? EntryName(line, 0, vendor) : std::nullopt;
            continue;
        }
        if (line[0] != '\t')
            break;  // the vendor's device list has ended
        if (line.size() > 1 && line[1] != '\t') {
            if (auto deviceName = EntryName(line, 1, device))
                return *vendorName + " " + *deviceName;
        }
    }
    return {};
}

}  // namespace qv::platform
