#pragma once
// Private per-user folders: made level by level without following symbolic links, so
// that nobody can redirect what is written into them.

#include <filesystem>

namespace qv::platform {

// Makes base/relative. base must be an existing folder (not a link) owned by the user;
// every level of relative is made with mode 0700 when missing, and an existing level
// must be a folder owned by the user, not a link. relative holds plain names only (no
// "..", no root). False when any of this does not hold or a folder cannot be made.
bool MakePrivateFolder(const std::filesystem::path& base, const std::filesystem::path& relative);

}  // namespace qv::platform
