#pragma once
// Test fixture part: points HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME at folders inside a
// fresh temporary folder for the fixture's lifetime, so that tests never touch the real
// home folder. The variables are restored and the folder removed afterwards.

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace qv::testing {

class ScopedUserFolders {
public:
    ScopedUserFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-user-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        for (size_t i = 0; i < kNames.size(); ++i) {
            const char* old = getenv(kNames[i]);
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv("HOME", home().c_str(), 1);
        setenv("XDG_CONFIG_HOME", config().c_str(), 1);
        setenv("XDG_CACHE_HOME", cache().c_str(), 1);
    }
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;
    ~ScopedUserFolders() {
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path config() const { return root_ / "config"; }
    std::filesystem::path cache() const { return root_ / "cache"; }

private:
    static constexpr std::array<const char*, 3> kNames = {"HOME", "XDG_CONFIG_HOME",
                                                          "XDG_CACHE_HOME"};
    std::filesystem::path root_;
    std::array<std::optional<std::string>, 3> saved_;
};

}  // namespace qv::testing
