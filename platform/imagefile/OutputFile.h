#pragma once
// The file an encoder writes, saved safely (platform/safesave): Open creates a temporary file
// beside the target, the encoder writes into its stream, and Commit completes it and renames
// it over the target, so that the target holds either its old content or the whole new file
// at every moment, whatever stops the process. A file that is not committed is removed; the
// target is then untouched. The new file keeps the mode, owner, group, extended attributes
// and access list of the file it replaces; a symbolic link stays one.

#include <cstdio>
#include <optional>
#include <string>

#include "platform/imagefile/ImageFile.h"
#include "platform/safesave/SafeSave.h"

namespace qv::platform {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // With expected, fails at once when path no longer names the file of that identity.
    ImageFileStatus Open(const std::string& path, const std::optional<FileIdentity>& expected);
    // The open stream; null before Open succeeds and after Commit.
    FILE* Stream() const { return file_; }
    // Flushes and closes the stream, so that the written file can be completed by path (its
    // metadata); fails when any write, the flush or the close failed.
    ImageFileStatus Close();
    // The file being written; empty once it has replaced the target.
    const std::string& TemporaryPath() const { return save_.TemporaryPath(); }
    // Closes the stream when still open and commits the safe save (the target's identity
    // checked again just before it is replaced); fails when any write or step failed.
    ImageFileStatus Commit();

private:
    SafeSaveFile save_;
    FILE* file_ = nullptr;
};

}  // namespace qv::platform
