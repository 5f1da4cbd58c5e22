#pragma once
// The host application of the standalone programs, Lightroom Classic, as the system report
// names it: found by its installation, never started or talked to.

#include <cstdint>
#include <string>

struct HostVersion {
    int32_t major = 0;    // the product version's first number; 0 when not installed
    std::u16string text;  // "14.5.0.12"; empty when not installed
};

// Lightroom Classic is a Windows and macOS program: there is no installation of it on this
// system to find, so the answer is always "not installed" (0 and an empty text).
HostVersion GetLightroomClassicVersion();
