#pragma once
// What one call of the filter entry point leaves for the rest of the bridge: the record the
// host handed over, the host's result slot, the basic suite and the plug-in reference. Each
// call replaces all of it; nothing but the acquired suites survives a call, and those are
// released at its end (ReleaseHostSuites). Host thread only, unguarded: the engines' worker
// threads never touch it.
//
// HostSuite is one lazily acquired host suite. A failed acquisition answers null and keeps
// the host's code; the failure ends the selector with that code (HostSuiteFailure, caught
// at the entry point).

#include <cstdint>
#include <stdexcept>

#include "platform/pshost/ActionSuites.h"
#include "platform/pshost/HostRecords.h"

namespace qv::plugin {

struct HostEntry {
    int16_t selector = 0;
    pshost::FilterRecord* filter = nullptr;  // every selector but About
    pshost::AboutRecord* about = nullptr;    // About
    int16_t* result = nullptr;               // never null while a call runs
    pshost::SPBasicSuite* basic = nullptr;
    void* plugInRef = nullptr;
    // Whether the host is the photo editor itself (IsPhotoshopHost), told at the call's start.
    bool photoshopHost = true;
};

// The current call's state; an empty one outside a call.
HostEntry& CurrentEntry();
// Stores a host answer in the result slot.
void StoreHostResult(int32_t answer);

// A suite acquisition that failed: the code the selector ends with.
class HostSuiteFailure : public std::runtime_error {
public:
    explicit HostSuiteFailure(int32_t code)
        : std::runtime_error("host suite unavailable"), code(code) {}
    int32_t code;
};

class HostSuite {
public:
    constexpr HostSuite(const char* name, int32_t version) : name(name), version(version) {}

    // The suite, acquired through the current call's basic suite on first use; null when it
    // cannot be had (no basic suite: kSPBadParameterError; else the host's answer, LastError).
    const void* Acquire();
    // The same, throwing HostSuiteFailure instead of answering null.
    const void* Require();
    // Hands the suite back to the basic suite and empties the slot.
    void Release();
    bool IsAcquired() const { return suite != nullptr; }
    int32_t LastError() const { return lastError; }
    const char* Name() const { return name; }

private:
    const char* name;
    int32_t version;
    const void* suite = nullptr;
    int32_t lastError = 0;
};

// The suites the bridge uses.
HostSuite& ActionDescriptorSuite();
HostSuite& ColorSpaceSuite();
HostSuite& AccessSuite();

// Releases every acquired suite in the host's fixed order, the colour-space suite last.
void ReleaseHostSuites();

// The module handle of the plug-in: the resource access of the plug-in reference when the
// access suite gives one, else its default access, else (and for a null reference) this
// module's own handle. Throws HostSuiteFailure when the access suite cannot be acquired.
void* GetPluginModuleHandle(void* plugInRef);
// This module's own handle (the shared library's base address).
void* OwnModuleHandle();
// The module whose resources the plug-in's windows, skins, cursors and texts are taken from:
// GetPluginModuleHandle of the current call's plug-in reference, found on the first call and
// kept until the library is unloaded (a call outside any entry call finds this module's own
// handle).
void* GetResourceInstance();

}  // namespace qv::plugin
