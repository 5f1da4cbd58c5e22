#pragma once
// Joins a control to its native window: the window's handler, which paints the control
// through a drawing surface on the window's canvas with the display-scale transform. One
// per windowed control, owned by it.

#include "platform/ui/NativeWindow.h"

class CGenericControl;

class CControlWindowLink final : public qv::platform::WindowHandler {
public:
    explicit CControlWindowLink(CGenericControl* control) : control_(control) {}
    CGenericControl* Control() const { return control_; }

    // Owner-drawn controls fill their paint rectangle with their background colour, then
    // paint themselves while drawing is enabled.
    void OnPaintWindow(qv::platform::NativeWindow* window, qv::platform::Canvas& canvas) override;
    // Focus changes, the cursor, and hover: the control is hot from the first mouse move
    // over its window until the mouse leaves it, unless a window holds the capture.
    void OnMessage(qv::platform::NativeWindow* window,
                   const qv::platform::WindowMessage& message) override;

private:
    CGenericControl* control_;
};
