#pragma once
// Joins a dialog to its window: the window's handler, which paints the dialog's background
// and hands the messages dispatched to the window to the dialog.

#include "platform/ui/NativeWindow.h"

class CGenericDialog;

class CDialogWindowLink final : public qv::platform::WindowHandler {
public:
    explicit CDialogWindowLink(CGenericDialog* dialog) : dialog_(dialog) {}
    CGenericDialog* Dialog() const { return dialog_; }

    void OnPaintWindow(qv::platform::NativeWindow* window, qv::platform::Canvas& canvas) override;
    void OnMessage(qv::platform::NativeWindow* window,
                   const qv::platform::WindowMessage& message) override;

private:
    CGenericDialog* dialog_;
};
