/*
 * Checks that the registry string helpers hand reads and writes to the registered
 * UserSettingsStore, and that with none registered a write returns false and a read gives empty
 * text. The store is process-wide state, so the first test registers its own and takes it out
 * again before the second runs.
 */
#include "foundation/RegistryHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "platform/services/UserSettingsStore.h"

namespace {

constexpr const char* kKey = "Software\\Qorvane\\KD";

// A store in memory that keeps what it is given, refusing empty values as the settings file
// does.
class MemoryStore final : public qv::platform::UserSettingsStore {
public:
    std::string ReadString(std::string_view keyPath, std::string_view name) override {
        // Path and name together form the map key, and a pair never written reads as empty text.
        const auto found = values.find({std::string(keyPath), std::string(name)});
        return found != values.end() ? found->second : std::string();
    }
    bool WriteString(std::string_view keyPath, std::string_view name,
                     std::string_view value) override {
        if (value.empty())
            return false;
        values[{std::string(keyPath), std::string(name)}] = value;
        return true;
    }
    std::map<std::pair<std::string, std::string>, std::string> values;
};

TEST(RegistryHelpers, ValuesGoThroughTheRegisteredStore) {
    MemoryStore store;
    qv::platform::SetUserSettingsStore(&store);
    ASSERT_TRUE(WriteRegistryString(kKey, "Special1", "3f2a9c0d4b"));
    EXPECT_EQ(store.values.at({kKey, "Special1"}), "3f2a9c0d4b");
    store.values[{kKey, "Other"}] = "stored elsewhere";
    EXPECT_EQ(ReadRegistryString(kKey, "Other"), "stored elsewhere");
    // The store's refusal of an empty value comes back to the caller as false.
    EXPECT_FALSE(WriteRegistryString(kKey, "Empty", ""));
    // The store is a local object, so its registration has to end before it goes out of scope.
    qv::platform::SetUserSettingsStore(nullptr);
}

TEST(RegistryHelpers, WithoutAStoreNothingIsStored) {
    ASSERT_EQ(qv::platform::GetUserSettingsStore(), nullptr);
    EXPECT_FALSE(WriteRegistryString(kKey, "Special1", "3f2a9c0d4b"));
    EXPECT_EQ(ReadRegistryString(kKey, "Special1"), "");
}

}  // namespace
