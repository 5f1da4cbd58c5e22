#pragma once
// Presses and releases Shift and Ctrl through a real window, as the user's keys arrive, so
// the held-key state the controls read follows the test.

#include "platform/ui/NativeWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/KeyState.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {

class HeldKeys {
public:
    HeldKeys() { window = qv::platform::CreateTopLevelWindow(nullptr, nullptr, 0, 0, 50, 50); }
    ~HeldKeys() {
        Set(false, false);
        qv::platform::DestroyWindow(window);
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
    void Set(bool shift, bool control) {
        Hold(qv::platform::kKeyShift, shift);
        Hold(qv::platform::kKeyControl, control);
    }

private:
    void Hold(int32_t key, bool down) {
        if (IsKeyDown(key) == down)
            return;
        qv::platform::SendKey(window, key, down);
        DropWaiting();
    }
    qv::platform::NativeWindow* window;
};

}  // namespace qv::controls::test
