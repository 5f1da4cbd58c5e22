#pragma once
// The diagnostic log: one small YAML file per run, "---", a header line with the product
// tag, the given texts and the machine's facts, then one line per event or per batch of
// entries, each line ending in CR LF. Files go to a private per-user folder:
// <user temporary folder>/Qorvane/Logs/<tag>, each level made with mode 0700 and never
// reached through a symbolic link. Files are named from the UTC time of the start
// (log_yymmddhhmmss.yaml), so names sort by age.
//
// Every operation takes one process-wide mutex for its whole duration, so lines from
// different threads never interleave; any thread may call them.
//
// Logging never ends or disturbs the run: before start, and after the log folder could
// not be made or written (it is a link, a file, or not writable), lines are dropped
// quietly and get_log_folder is empty until the next start tries again.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/LogValue.h"

namespace helper {

class Logger {
public:
    // Names a new log file from the clock (the same file again within one second), sets
    // the log folder from the tag ("KDLR", "KDPS", ...) and writes "---" and the header
    // line: "- " + tag + ": [" + texts, OS text, processor name, logical processors,
    // memory text, video controllers + "]".
    static void start(const std::string& tag, const std::vector<std::string>& texts);
    // Kind 1: "- " + message + ": " + the UTC time stamp; any other kind: "- " + message.
    static void write_event(const std::string& message, int32_t kind);
    // Adds the entries to the pending list, which flush writes.
    static void append(const std::vector<LogEntry>& entries);
    // Writes the pending entries as one line and empties the list (also when nothing can
    // be written).
    static void flush();
    // The log folder; empty before start and while logging is off.
    static std::filesystem::path get_log_folder();

    // Removes old log files (every log_*.yaml of the folder but this run's): all of them
    // (up to 1000) when all is true, else all but the newest 50 of the oldest 200. Raises
    // std::filesystem::filesystem_error ("remove") for a file that cannot be removed;
    // the files after it stay.
    static void clean_log_folder(bool all);
    // The three oldest old log files, oldest first (fewer when there are fewer).
    static std::vector<std::filesystem::path> collect_files();
};

}  // namespace helper
