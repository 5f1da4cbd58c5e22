#pragma once
// What the application-dialog tests share, beyond the declarative dialogs' helpers: keys for
// whatever dialog runs modally now, for dialogs that their opener makes and frees itself.

#include <gtest/gtest.h>

#include "platform/ui/NativeWindow.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace dialogtest {

using ux2::test::After;
using ux2::test::Click;
using ux2::test::CloseBox;
using ux2::test::DropWaiting;
using ux2::test::FindControl;
using ux2::test::PressEscape;

// A key pressed in a window that belongs to no dialog: the running modal loop takes it as
// its own dialog's (Enter is OK, Escape is Cancel).
inline void KeyToModalDialog(int32_t key) {
    static qv::platform::NativeWindow* stray =
        qv::platform::CreateTopLevelWindow(nullptr, nullptr, 0, 0, 20, 20);
    qv::platform::SendKey(stray, key, true);
}

class DialogTest : public ux2::test::WidgetTest {};

}  // namespace dialogtest
