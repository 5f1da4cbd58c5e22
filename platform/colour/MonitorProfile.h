#pragma once
// The ICC profile of a monitor, as the X server publishes it: the _ICC_PROFILE property of
// the root window for the first monitor, _ICC_PROFILE_<n> for monitor n. Empty when there is
// no X server (offscreen, Wayland without X) or no profile, which means sRGB.

#include <cstdint>
#include <vector>

namespace qv::platform {

std::vector<uint8_t> ReadMonitorProfile(int monitor);

}  // namespace qv::platform
