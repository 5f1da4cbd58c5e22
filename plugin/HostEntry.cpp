/*
 * Keeps the state of the host's current call in one process-wide entry and reaches the host's
 * suites through it. A suite is acquired on first use, stays cached in its static slot and is
 * given back by ReleaseHostSuites, so the entry's basic suite has to be in place before the first
 * acquire and still be there at the release. The module and resource handles build on the same
 * entry and on the access suite.
 */
#include "plugin/HostEntry.h"

#include <dlfcn.h>

#include <array>
#include <cstring>

namespace qv::plugin {

namespace {

HostEntry& EntryStorage() {
    static HostEntry entry;
    return entry;
}

// The release order of the host's suites; the bridge fills only some of them.
constexpr std::array<const char*, 18> kReleaseOrder = {"df135115-c769-11d0-8079-00c04fd7ec47",
                                                       "bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee",
                                                       "3eb7c480-8797-11d1-8da7-00c04fd5f7ee",
                                                       "df135117-c769-11d0-8079-00c04fd7ec47",
                                                       "df135116-c769-11d0-8079-00c04fd7ec47",
                                                       "61e608b0-40fd-11d1-8da3-00c04fd5f7ee",
                                                       "Photoshop Handle Suite for Plug-ins",
                                                       "Photoshop UIHooks Suite for Plug-ins",
                                                       "AS ZString Suite",
                                                       "SP Access Suite",
                                                       "Photoshop GetFileList Suite for Plug-ins",
                                                       "Photoshop Buffer Suite for Plug-ins",
                                                       "Photoshop ChannelPorts Suite for Plug-ins",
                                                       "SP Runtime Suite",
                                                       "Photoshop Property Suite for Plug-ins",
                                                       "Photoshop Alias Utility Suite",
                                                       "Photoshop Resource Suite for Plug-ins",
                                                       "JavaScript Scripting Suite"};

}  // namespace

HostEntry& CurrentEntry() {
    return EntryStorage();
}

// The host's result slot holds 16 bits, so the answer is cut to that size; without a slot nothing
// is stored.
void StoreHostResult(int32_t answer) {
    if (int16_t* slot = CurrentEntry().result) {
        *slot = static_cast<int16_t>(answer);
    }
}

const void* HostSuite::Acquire() {
    if (suite) {
        return suite;
    }
    pshost::SPBasicSuite* basic = CurrentEntry().basic;
    if (!basic || !basic->AcquireSuite) {
        lastError = pshost::kSPBadParameterError;
        return nullptr;
    }
    const void* acquired = nullptr;
    lastError = basic->AcquireSuite(name, version, &acquired);
    // A host that reports success but hands over no suite counts as a failure, so lastError is
    // never 0 when Acquire returns null and Require always has a code to throw.
    if (lastError == 0 && !acquired) {
        lastError = pshost::kSPBadParameterError;
    }
    if (lastError != 0) {
        return nullptr;
    }
    suite = acquired;
    return suite;
}

const void* HostSuite::Require() {
    const void* acquired = Acquire();
    if (!acquired) {
        throw HostSuiteFailure(lastError);
    }
    return acquired;
}

// The pointer is dropped even when there is no basic suite to give it back to, so the next Acquire
// asks the host again.
void HostSuite::Release() {
    pshost::SPBasicSuite* basic = CurrentEntry().basic;
    if (suite && basic && basic->ReleaseSuite) {
        basic->ReleaseSuite(name, version);
    }
    suite = nullptr;
}

HostSuite& ActionDescriptorSuite() {
    static HostSuite suite(pshost::kPSActionDescriptorSuite,
                           pshost::kPSActionDescriptorSuiteVersion);
    return suite;
}

HostSuite& ColorSpaceSuite() {
    static HostSuite suite(pshost::kPSColorSpaceSuite, pshost::kPSColorSpaceSuiteVersion);
    return suite;
}

HostSuite& AccessSuite() {
    static HostSuite suite(pshost::kSPAccessSuite, pshost::kSPAccessSuiteVersion);
    return suite;
}

void ReleaseHostSuites() {
    // Taking the slots here acquires nothing. The outer loop runs over the names, so the release
    // follows the list's order and not that of this array; the colour space suite is outside the
    // loop and goes last.
    HostSuite* slots[] = {&ActionDescriptorSuite(), &AccessSuite()};
    for (const char* name : kReleaseOrder) {
        for (HostSuite* slot : slots) {
            if (slot->IsAcquired() && std::strcmp(slot->Name(), name) == 0) {
                slot->Release();
            }
        }
    }
    ColorSpaceSuite().Release();
}

void* OwnModuleHandle() {
    // The function's own address identifies the loaded module that contains it, and dladdr gives
    // that module's base address.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&OwnModuleHandle), &info) == 0) {
        return nullptr;
    }
    return info.dli_fbase;
}

// The cache starts as this module's base address and is replaced once the host names a handle. A
// call without a reference returns the cache as it stands, and so does one where a query to the
// access suite fails. A missing access suite is different: Require throws HostSuiteFailure.
void* GetPluginModuleHandle(void* plugInRef) {
    static void* cached = nullptr;
    if (!cached) {
        cached = OwnModuleHandle();
    }
    if (!plugInRef) {
        return cached;
    }
    const auto* access = static_cast<const pshost::SPAccessSuite*>(AccessSuite().Require());
    void* reference = nullptr;
    if (!access->GetPluginAccess || access->GetPluginAccess(plugInRef, &reference) != 0 ||
        !reference) {
        return cached;
    }
    pshost::SPPlatformAccessInfo info{};
    if (!access->GetAccessInfo || access->GetAccessInfo(reference, &info) != 0) {
        return cached;
    }
    // The resource handle is preferred and the default one stands in when it is null.
    cached = info.resourceAccess ? info.resourceAccess : info.defaultAccess;
    return cached;
}

// The first handle that is not null is kept for the life of the process; a later change of the
// entry's plugInRef no longer affects it.
void* GetResourceInstance() {
    static void* instance = nullptr;
    if (!instance) {
        instance = GetPluginModuleHandle(CurrentEntry().plugInRef);
    }
    return instance;
}

}  // namespace qv::plugin
