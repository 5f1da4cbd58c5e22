#pragma once
// The values and key/value records that the diagnostic log writes.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace helper {

// A text (narrow, bytes unchanged), a signed 32-bit integer, a 32-bit float or a list
// of values, in that order of alternatives.
struct LogValue {
    std::variant<std::string, int32_t, float, std::vector<LogValue>> value;

    LogValue() = default;
    LogValue(std::string text) : value(std::move(text)) {}
    LogValue(const char* text) : value(std::string(text)) {}
    LogValue(int32_t number) : value(number) {}
    LogValue(float number) : value(number) {}
    LogValue(std::vector<LogValue> items) : value(std::move(items)) {}
};

struct LogEntry {
    std::string key;  // an event name, a parameter's four-character code, "w", ...
    LogValue value;
};

}  // namespace helper
