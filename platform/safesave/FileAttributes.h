#pragma once
// What a file keeps when a save replaces it with a new one: its mode, owner and group, its
// users' extended attributes ("user.*") and its access control list.

#include <sys/stat.h>

#include <string>

namespace qv::platform {

// Gives the file open on descriptor the attributes of the file at original (status: its
// lstat-free stat), or, with original empty, the mode a new file gets (0666 less the umask).
// Owner and group are kept where the process may set them (its own files, or any as the
// superuser); a group it belongs to is kept even where the owner cannot be. Empty on success;
// otherwise why an extended attribute or the access list could not be carried, since the new
// file would silently lose it.
std::string CopyFileAttributes(int descriptor, const std::string& original,
                               const struct stat* status);

}  // namespace qv::platform
