#pragma once
// The files named so far, each once, so that a run takes each file once: a path names a file
// named before when the file it names now is one named before (the same device and inode: a
// link, a hard link, another spelling or a relative form of its path), or when its absolute
// path is the same element by element (for paths that name no file yet, or no longer).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

class NamedFiles {
public:
    // Adds the path; when it names a file named before, that first path instead.
    std::optional<std::u16string> Add(const std::u16string& path);

private:
    std::map<std::pair<uint64_t, uint64_t>, std::u16string> files;  // by device and inode
    std::map<std::filesystem::path, std::u16string> names;          // by absolute path
};
