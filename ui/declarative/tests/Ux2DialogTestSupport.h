#pragma once
// What the declarative dialog tests share: the widget application, lookups of the backers a
// dialog made, and clicks delivered as real mouse input through the dialog's loop.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/tests/DialogTestSupport.h"
#include "ui/declarative/Ux2Backers.h"
#include "ui/declarative/Ux2Dialog.h"

namespace ux2::test {

using qv::controls::test::After;
using qv::controls::test::DropWaiting;

// The first registered control of the type whose caption is the text (any caption when
// null).
template <class T>
T* FindControl(CGenericDialog& dialog, const char16_t* text = nullptr) {
    const CDialogControlCollection& controls = dialog.RegisteredControls();
    for (int32_t i = 0; i < controls.Count(); ++i) {
        auto* control = dynamic_cast<T*>(controls.At(i));
        if (control != nullptr && (text == nullptr || control->GetText() == text))
            return control;
    }
    return nullptr;
}

// A left click in the control's window, as the user makes it.
inline void Click(CGenericControl* control) {
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->GetWindow(), nullptr);
    qv::platform::SendMouse(control->GetWindow(), qv::platform::MouseAction::kLeftDown, {4, 4});
    qv::platform::SendMouse(control->GetWindow(), qv::platform::MouseAction::kLeftUp, {4, 4});
}

inline void PressEscape(CGenericDialog& dialog) {
    qv::platform::SendKey(dialog.GetDialogWindow(), qv::platform::kKeyEscape, true);
}

inline void CloseBox(CGenericDialog& dialog) {
    qv::platform::SendCloseRequest(dialog.GetDialogWindow());
}

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qv::platform::EnsureWidgetApplication()); }
    void TearDown() override {
        DropWaiting();
        qv::platform::ClearQuit();
    }
};

}  // namespace ux2::test
