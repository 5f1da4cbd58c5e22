/*
 * Returns a value-initialised HostVersion without probing anything.
 */
#include "diagnostics/HostProbe.h"

HostVersion GetLightroomClassicVersion() {
    return {};
}
