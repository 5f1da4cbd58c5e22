/*
 * Forwards string reads and writes to the registered settings store. The store is fetched anew on
 * each call, so one registered later is picked up without any state here.
 */
#include "foundation/RegistryHelpers.h"

#include "platform/services/UserSettingsStore.h"

std::string ReadRegistryString(std::string_view keyPath, std::string_view valueName) {
    qv::platform::UserSettingsStore* store = qv::platform::GetUserSettingsStore();
    return store != nullptr ? store->ReadString(keyPath, valueName) : std::string();
}

bool WriteRegistryString(std::string_view keyPath, std::string_view valueName,
                         std::string_view value) {
    qv::platform::UserSettingsStore* store = qv::platform::GetUserSettingsStore();
    return store != nullptr && store->WriteString(keyPath, valueName, value);
}
