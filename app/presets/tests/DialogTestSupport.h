#pragma once
// What the application-dialog tests share, beyond the declarative dialogs' helpers: keys for
// whatever dialog runs modally now, for dialogs that their opener makes and frees itself.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// Runs the dialog modally and hands it to the input once its window is up; a dialog that the
// input left open is cancelled once the loop has taken the input in. True when it ended with
// OK.
template <class Dialog>
bool RunModal(Dialog& dialog, const char16_t* title, const std::function<void(Dialog&)>& input) {
    // The follow-up may fire after the dialog ended and went; it then does nothing.
    auto running = std::make_shared<bool>(true);
    After(20, [&dialog, input, running] {
        input(dialog);
        After(50, [running, d = &dialog] {
            if (*running && CGenericDialog::IsLiveDialog(d) && d->GetResult() == 0)
                d->EndWithCancel();
        });
    });
    const bool ok = dialog.DoModal(nullptr, title, false);
    *running = false;
    return ok;
}

class DialogTest : public ux2::test::WidgetTest {};

}  // namespace dialogtest
