#pragma once
// Pop-up windows: a top-level window turned into a frameless pop-up that a press outside it
// closes. The press that closes it is not passed on to the window under the cursor, so a
// click on the control that opened the pop-up only closes it. UI thread only.

#include <functional>

#include "platform/ui/NativeWindow.h"

namespace qv::platform {

// Makes the hidden window a pop-up; onHidden runs whenever it is hidden, by its owner or by
// a press outside it. False for a window that is not live.
bool MakePopupWindow(NativeWindow* window, std::function<void()> onHidden);

// Whether the window is such a pop-up.
bool IsPopupWindow(const NativeWindow* window);

}  // namespace qv::platform
