#pragma once
// The text forms of the diagnostic log's lines. A log line is "- " followed by a YAML
// flow item; texts are written plain unless they must be quoted (see quote_text). Times
// are UTC, truncated to whole seconds.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/LogValue.h"

namespace helper {

// A text with a space, or with a character that YAML can only carry escaped (a control
// character such as a line break or tab), is written in double quotes with "\" and "\""
// and those characters escaped; any other text, the empty text too, is written as it
// is (a quote or comma in it stays unescaped).
std::string quote_text(std::string_view text);
// Texts through quote_text, integers in decimal, floats as "%f" (six decimals), lists
// through list_text.
std::string value_text(const LogValue& value);
// "[" + the items' text forms joined by "," + "]".
std::string list_text(const std::vector<LogValue>& items);
// "- " + key + ": " + value.
std::string entry_line(const LogEntry& entry);
// "- " + message.
std::string message_line(std::string_view message);
// Nothing for no entries, entry_line for one, "- {k: v,k: v}" for more.
std::string entries_line(const std::vector<LogEntry>& entries);

// "2024-05-01T12:34:56Z".
std::string utc_time_stamp(std::chrono::system_clock::time_point when);
// "log_240501123456.yaml": names of one folder sort in the order they were made.
std::string log_file_name(std::chrono::system_clock::time_point when);

}  // namespace helper
