#pragma once
// The answer of an operation on a settings or preset file: success, or a failure with a
// message for the user that names the file and says what went wrong (UTF-8).

#include <string>
#include <utility>

struct FileStatus {
    static FileStatus Success() { return {}; }
    static FileStatus Failure(std::string text) { return {false, std::move(text)}; }
    // The refusal of a write that must not replace an existing file.
    static FileStatus Exists(std::string text) { return {false, std::move(text), true}; }

    explicit operator bool() const { return ok; }

    bool ok = true;
    std::string message;
    bool exists = false;  // the failure is only that the file is there already
};
