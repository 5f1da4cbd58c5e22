// The plug-in's module handles as the host's access suite tells them.

#include "plugin/HostEntry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv::plugin {
namespace {

// An access suite whose answers the test sets.
struct FakeAccess {
    static pshost::SPErr GetPluginAccess(void* plugin, void** access) {
        *access = accessAnswer == 0 ? plugin : nullptr;
        return accessAnswer;
    }
    static pshost::SPErr GetAccessInfo(void*, pshost::SPPlatformAccessInfo* info) {
        *info = handles;
        return infoAnswer;
    }
    static pshost::SPErr Acquire(const char* name, int32_t version, const void** suite) {
        if (std::strcmp(name, pshost::kSPAccessSuite) != 0 ||
            version != pshost::kSPAccessSuiteVersion) {
            *suite = nullptr;
            return -1;
        }
        *suite = &kSuite;
        return 0;
    }
    static pshost::SPErr Release(const char*, int32_t) { return 0; }

    static inline pshost::SPErr accessAnswer = 0;
    static inline pshost::SPErr infoAnswer = 0;
    static inline pshost::SPPlatformAccessInfo handles{};
    static constexpr pshost::SPAccessSuite kSuite = {GetPluginAccess, GetAccessInfo};
};

// Each test is the process's first look at the module handles (ctest runs each on its own).
class HostEntryTest : public ::testing::Test {
protected:
    void TearDown() override {
        ReleaseHostSuites();
        CurrentEntry() = HostEntry{};
    }
    void Enter() {
        CurrentEntry().basic = &basic;
        CurrentEntry().plugInRef = &plugInRef;
    }
    pshost::SPBasicSuite basic{FakeAccess::Acquire, FakeAccess::Release};
    int plugInRef = 0;
    int defaultAccess = 0;
    int resourceAccess = 0;
};

TEST_F(HostEntryTest, ModuleHandlesComeFromTheAccessSuiteOrThisModule) {
    ASSERT_NE(OwnModuleHandle(), nullptr);
    EXPECT_EQ(GetPluginModuleHandle(nullptr), OwnModuleHandle());
    Enter();
    // Failing access calls leave the handle as it was.
    FakeAccess::accessAnswer = -1;
    EXPECT_EQ(GetPluginModuleHandle(&plugInRef), OwnModuleHandle());
    FakeAccess::accessAnswer = 0;
    FakeAccess::infoAnswer = -1;
    EXPECT_EQ(GetPluginModuleHandle(&plugInRef), OwnModuleHandle());
    // The resource access when there is one, else the default access; kept from then on.
    FakeAccess::infoAnswer = 0;
    FakeAccess::handles = {&defaultAccess, nullptr};
    EXPECT_EQ(GetPluginModuleHandle(&plugInRef), &defaultAccess);
    FakeAccess::handles = {&defaultAccess, &resourceAccess};
    EXPECT_EQ(GetPluginModuleHandle(&plugInRef), &resourceAccess);
    EXPECT_EQ(GetPluginModuleHandle(nullptr), &resourceAccess);
    // Without an access suite the selector ends with the suite's error.
    CurrentEntry().basic = nullptr;
    ReleaseHostSuites();
    EXPECT_THROW(GetPluginModuleHandle(&plugInRef), HostSuiteFailure);
}

TEST_F(HostEntryTest, TheResourceInstanceIsFoundOnceForTheCurrentCall) {
    Enter();
    FakeAccess::handles = {&defaultAccess, &resourceAccess};
    EXPECT_EQ(GetResourceInstance(), &resourceAccess);
    FakeAccess::handles = {&defaultAccess, nullptr};
    CurrentEntry() = HostEntry{};
    EXPECT_EQ(GetResourceInstance(), &resourceAccess);
}

}  // namespace
}  // namespace qv::plugin
