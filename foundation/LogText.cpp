/*
 * Builds the pieces of a log line as strings and leaves writing them to the caller. Values go
 * through value_text, which picks a form by the variant's type and hands lists to list_text, which
 * calls value_text again for the items. Keys and texts pass through quote_text, so quoting is
 * decided in one place.
 */
#include "foundation/LogText.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace helper {

namespace {

// The cast matters where char is signed: bytes of 0x80 and above would be negative there and count
// as control characters, so non-ASCII text would be escaped.
bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

void AppendEscaped(std::string& out, char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (IsControl(c))
                out += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
            else
                out += c;
    }
}

// A std::tm holds no fraction of a second, so %T prints whole seconds.
std::tm UtcTime(std::chrono::system_clock::time_point when) {
    return fmt::gmtime(std::chrono::system_clock::to_time_t(when));
}

std::string KeyValueText(const LogEntry& entry) {
    return quote_text(entry.key) + ": " + value_text(entry.value);
}

// The items' text forms joined by ",", without spaces.
template <typename Item, typename Form>
std::string Joined(const std::vector<Item>& items, Form form) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += ',';
        text += form(items[i]);
    }
    return text;
}

}  // namespace

std::string quote_text(std::string_view text) {
    bool quoted = false;
    // One space or control character anywhere decides for the whole text: a"b stays as it is,
    // while a "b becomes "a \"b".
    for (char c : text)
        quoted = quoted || c == ' ' || IsControl(c);
    if (!quoted)
        return std::string(text);
    std::string out = "\"";
    for (char c : text)
        AppendEscaped(out, c);
    return out + '"';
}

std::string value_text(const LogValue& value) {
    struct Visitor {
        std::string operator()(const std::string& text) const { return quote_text(text); }
        std::string operator()(int32_t number) const { return fmt::format("{}", number); }
        std::string operator()(float number) const { return fmt::format("{:f}", number); }
        std::string operator()(const std::vector<LogValue>& items) const {
            return list_text(items);
        }
    };
    // std::visit throws on a variant left valueless by a failed assignment, so that state gives an
    // empty text here.
    if (value.value.valueless_by_exception())
        return {};
    return std::visit(Visitor{}, value.value);
}

std::string list_text(const std::vector<LogValue>& items) {
    return fmt::format("[{}]", Joined(items, value_text));
}

std::string entry_line(const LogEntry& entry) {
    return "- " + KeyValueText(entry);
}

std::string message_line(std::string_view message) {
    return "- " + quote_text(message);
}

std::string entries_line(const std::vector<LogEntry>& entries) {
    if (entries.empty())
        return {};
    if (entries.size() == 1)
        return entry_line(entries.front());
    // Doubled braces are fmt's escape for literal ones, so the entries a: 1 and b: 2 give - {a:
    // 1,b: 2}.
    return fmt::format("- {{{}}}", Joined(entries, KeyValueText));
}

std::string utc_time_stamp(std::chrono::system_clock::time_point when) {
    return fmt::format("{:%FT%TZ}", UtcTime(when));
}

std::string log_file_name(std::chrono::system_clock::time_point when) {
    return fmt::format("log_{}.{}", fmt::format("{:%y%m%d%H%M%S}", UtcTime(when)), "yaml");
}

}  // namespace helper
