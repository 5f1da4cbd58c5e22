#include "platform/services/UserSettingsStore.h"
#include "platform/settings/UserSettings.h"

namespace qv::platform {

namespace {

// The user's settings file as the store the headless core reaches its settings through.
class UserSettingsFile final : public UserSettingsStore {
public:
    std::string ReadString(std::string_view keyPath, std::string_view name) override {
        return ReadUserString(keyPath, name);
    }
    bool WriteString(std::string_view keyPath, std::string_view name,
                     std::string_view value) override {
        return WriteUserString(keyPath, name, value);
    }
};

}  // namespace

void UseUserSettingsFile() {
    static UserSettingsFile file;
    SetUserSettingsStore(&file);
}

}  // namespace qv::platform
