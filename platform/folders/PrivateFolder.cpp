/*
 * Walks down relative one level at a time, holding the current folder open and making, opening and
 * checking the next level from its descriptor. An empty relative checks just base.
 */
#include "platform/folders/PrivateFolder.h"

#include <cerrno>

#include "platform/folders/FolderHandle.h"

namespace qv::platform {

namespace {

bool IsPlainName(const std::filesystem::path& part) {
    return !part.empty() && part != "." && part != ".." && !part.has_root_path();
}

}  // namespace

bool MakePrivateFolder(const std::filesystem::path& base, const std::filesystem::path& relative) {
    FolderHandle folder(open(base.c_str(), kOpenFolderFlags));
    if (!IsOwnFolder(folder.fd()))
        return false;
    for (const auto& part : relative) {
        if (!IsPlainName(part))
            return false;
        // EEXIST is not yet success: the open and the ownership check below decide.
        if (mkdirat(folder.fd(), part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        // openat runs before Reset closes the parent it starts from.
        folder.Reset(openat(folder.fd(), part.c_str(), kOpenFolderFlags));
        if (!IsOwnFolder(folder.fd()))
            return false;
    }
    return true;
}

}  // namespace qv::platform
