/*
 * Forwards key queries to the platform's IsKeyHeld; the named helpers go through IsKeyDown, which
 * alone calls it.
 */
#include "ui/controls/KeyState.h"

#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowMessages.h"

bool IsAltKeyDown() {
    return IsKeyDown(qv::platform::kKeyAlt);
}

bool IsControlKeyDown() {
    return IsKeyDown(qv::platform::kKeyControl);
}

bool IsShiftKeyDown() {
    return IsKeyDown(qv::platform::kKeyShift);
}

bool IsKeyDown(int32_t key) {
    return qv::platform::IsKeyHeld(key);
}
