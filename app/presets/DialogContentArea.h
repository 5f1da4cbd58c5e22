#pragma once
// Where an application dialog lays out its content: the client area above the button row
// that CGenericDialog::LayoutButtonBar fills (the bottom 43 units), inset by the margin on
// the other three sides.

#include <cstdint>

#include "ui/controls/CGenericDialog.h"

inline UiRect DialogContentArea(CGenericDialog& dialog, int32_t margin) {
    constexpr int32_t kButtonRowHeight = 43;
    UiRect client;
    dialog.GetClientRect(client);
    return {client.left + margin, client.top + margin, client.right - margin,
            client.bottom - kButtonRowHeight};
}
