#pragma once
// The file an encoder writes, saved safely: Open creates a temporary file beside the target,
// the encoder writes into it, and Commit flushes it to the disk (the file, then the folder
// after renaming it over the target), so that the target holds either its old content or the
// whole new file at every moment, whatever stops the process. A file that is not committed is
// removed; the target is then untouched.
//
// The new file keeps the mode, owner and group of the file it replaces (as far as the process
// may set them); a new target gets the mode a new file gets (0666 less the umask). A target
// that is a symbolic link stays one: the file it names is replaced. Only regular files (or a
// name not yet taken) are written. Temporary files left by a save that was killed are removed
// by the next save of the same target; a save still running elsewhere keeps its own.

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
    // Flushes and closes the stream, so that the written file can be completed by path (its
    // metadata); fails when any write, the flush or the close failed.
    ImageFileStatus Close();
    // The file being written; empty once it has replaced the target.
    const std::string& TemporaryPath() const { return temporary_; }
    // Closes the stream when still open, syncs the file, renames it over the target and
    // syncs the folder; fails when any write or any of these steps failed.
    ImageFileStatus Commit();

private:
    std::string target_;     // the file replaced (a symbolic link's target resolved)
    std::string temporary_;  // the file written, beside it
    FILE* file_ = nullptr;
    int lock_ = -1;  // a second descriptor holding the temporary file's lock while it exists
};

}  // namespace qv::platform
