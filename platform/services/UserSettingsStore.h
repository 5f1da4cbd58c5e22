#pragma once
// The current user's string settings, addressed like registry values by a key path of names
// separated by "\" and a value name (platform/settings keeps them in the user's settings
// file). The headless core reads and writes them through the one registered store; a program
// registers the store of its settings module at start-up. Without one nothing is stored:
// reads give empty texts and writes fail.
//
// Threads: the store is registered at start-up; its functions may be called from any thread.

#include <string>
#include <string_view>

namespace qv::platform {

class UserSettingsStore {
public:
    virtual ~UserSettingsStore() = default;

    // The value's text up to its first NUL; empty when the value is missing or its stored
    // size with the terminator is 3 bytes or less.
    virtual std::string ReadString(std::string_view keyPath, std::string_view name) = 0;
    // Stores the value with its terminator; false for an empty value (nothing is written)
    // or when it cannot be stored.
    virtual bool WriteString(std::string_view keyPath, std::string_view name,
                             std::string_view value) = 0;
};

// The registered store; null when none is.
UserSettingsStore* GetUserSettingsStore();
// Registers the store (null: none) and returns the one registered before. Not owned.
UserSettingsStore* SetUserSettingsStore(UserSettingsStore* store);

}  // namespace qv::platform
