#pragma once
// Replacing a file safely, for images and settings files alike: the new content goes to a
// temporary file beside the target, which is flushed to the disk, given the target's mode,
// owner, group, extended attributes and access list, and renamed over the target only once
// complete; the folder is flushed after the rename. The target holds its old content or the
// whole new one at every moment, whatever stops the process. A save that is not committed
// leaves no temporary file behind and the target untouched.
//
// A target that is a symbolic link stays one: the file it names is replaced. Only regular
// files (or a name not yet taken) are written. A save may name the identity the target had
// when it was read (FileIdentity.h): a target that is no longer that file is left as it is.
//
// Temporary files are named ".<target's name>.qvsave-XXXXXX". Those left by a killed save are
// removed by the next save in their folder: any of the same target, and the others the user
// owns that are older than the running program. A save still running elsewhere keeps its own
// (each holds a lock on its file).

#include <optional>
#include <string>
#include <string_view>

#include "platform/safesave/FileIdentity.h"

namespace qv::platform {

// Success, or the reason for a failure ("cannot write the file: No space left on device").
struct SaveStatus {
    std::string error;  // empty on success
    // The target is no longer the file that was read (replaced, moved or deleted).
    bool targetChanged = false;

    bool ok() const { return error.empty(); }
};

class SafeSaveFile {
public:
    SafeSaveFile() = default;
    SafeSaveFile(const SafeSaveFile&) = delete;
    SafeSaveFile& operator=(const SafeSaveFile&) = delete;
    ~SafeSaveFile();

    // Creates the temporary file for path. With expected, fails at once when path no longer
    // names the file of that identity.
    SaveStatus Open(const std::string& path, const std::optional<FileIdentity>& expected = {});
    // The temporary file, open for writing; -1 before Open succeeds and after Commit. It stays
    // owned by this object.
    int Descriptor() const { return descriptor_; }
    // The file being written; empty once it has replaced the target.
    const std::string& TemporaryPath() const { return temporary_; }
    // Syncs the temporary file (opened anew by its name, since a writer may have replaced it),
    // gives it the target's attributes, checks the target's identity once more, renames the
    // file over the target and syncs the folder.
    SaveStatus Commit();

private:
    std::string target_;     // the file replaced (a symbolic link's target resolved)
    std::string temporary_;  // the file written, beside it
    std::optional<FileIdentity> expected_;
    int descriptor_ = -1;  // holds the temporary file's lock while it exists
};

// Replaces (or creates) the file at path with bytes, as above.
SaveStatus SaveFileSafely(const std::string& path, std::string_view bytes);

}  // namespace qv::platform
