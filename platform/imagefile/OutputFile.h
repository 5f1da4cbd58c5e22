#pragma once
// The file an encoder writes. Open creates it or empties an existing one, Commit reports
// whether every buffered byte reached it, and a file that Open created is removed again when
// it is not committed, so a failed encode leaves no partial file behind. An existing file
// (or a device such as /dev/full) is never removed.

#include <cstdio>
#include <string>

#include "platform/imagefile/ImageFile.h"

namespace qv::platform {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    ImageFileStatus Open(const std::string& path);
    // The open stream; null before Open succeeds and after Commit.
    FILE* Stream() const { return file_; }
    // Flushes and closes the stream; fails when any write, the flush or the close failed.
    ImageFileStatus Commit();

private:
    std::string path_;
    FILE* file_ = nullptr;
    bool created_ = false;
    bool committed_ = false;
};

}  // namespace qv::platform
