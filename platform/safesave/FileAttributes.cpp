#include "platform/safesave/FileAttributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>

namespace qv::platform {

namespace {

// The access list is kept as this attribute (a folder's default list does not apply to files).
constexpr std::string_view kAccessList = "system.posix_acl_access";

bool IsCarried(std::string_view name) {
    return name.starts_with("user.") || name == kAccessList;
}

// The mode a new file gets: 0666 less the process's umask, which can only be read by setting it.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The names of the file's extended attributes, each ended by a zero byte; empty when it has
// none or the file system keeps none.
bool ListAttributes(const std::string& path, std::vector<char>& names) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        names.resize(static_cast<size_t>(size));
        const ssize_t read = size == 0 ? 0 : ::listxattr(path.c_str(), names.data(), names.size());
        if (read >= 0) {
            names.resize(static_cast<size_t>(read));
            return true;
        }
        if (errno != ERANGE)
            return false;  // grown in the meantime: asked again
    }
    return false;
}

bool ReadAttribute(const std::string& path, const char* name, std::vector<char>& value) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<size_t>(size));
        const ssize_t read = size == 0 ? 0 : ::getxattr(path.c_str(), name, value.data(), size);
        if (read >= 0) {
            value.resize(static_cast<size_t>(read));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

std::string CopyExtendedAttributes(int descriptor, const std::string& original) {
    std::vector<char> names;
    if (!ListAttributes(original, names))
        return "cannot read the extended attributes of the file: " + ErrorText(errno);
    std::vector<char> value;
    for (size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        const std::string_view view(name);
        at += view.size() + 1;
        if (!IsCarried(view))
            continue;
        if (!ReadAttribute(original, name, value) ||
            ::fsetxattr(descriptor, name, value.data(), value.size(), 0) != 0)
            return "cannot keep the extended attribute " + std::string(view) +
                   " of the file: " + ErrorText(errno);
    }
    return {};
}

}  // namespace

std::string CopyFileAttributes(int descriptor, const std::string& original,
                               const struct stat* status) {
    if (original.empty() || status == nullptr) {
        ::fchmod(descriptor, NewFileMode());
        return {};
    }
    if (::fchown(descriptor, status->st_uid, status->st_gid) != 0)
        (void)::fchown(descriptor, static_cast<uid_t>(-1), status->st_gid);
    // The mode first: the access list, set after it, holds the group's permissions itself.
    ::fchmod(descriptor, status->st_mode & 07777);
    return CopyExtendedAttributes(descriptor, original);
}

}  // namespace qv::platform
