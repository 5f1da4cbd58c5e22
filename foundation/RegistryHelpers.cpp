#include "foundation/RegistryHelpers.h"

#include "platform/settings/UserSettings.h"

std::string ReadRegistryString(std::string_view keyPath, std::string_view valueName) {
    return qv::platform::ReadUserString(keyPath, valueName);
}

bool WriteRegistryString(std::string_view keyPath, std::string_view valueName,
                         std::string_view value) {
    return qv::platform::WriteUserString(keyPath, valueName, value);
}
