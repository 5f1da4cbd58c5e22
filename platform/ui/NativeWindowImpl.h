#pragma once
// Inside platform/ui only: a window of ours is a Qt widget.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "platform/ui/NativeWindow.h"

namespace qv::platform {

// WindowMessages.cpp: the one filter that turns input into messages, installed with the
// first window.
void InstallInputFilter();

struct NativeWindow final : QWidget {
    NativeWindow(QWidget* parent, Qt::WindowFlags flags, WindowHandler* handler);
    ~NativeWindow() override;

    WindowHandler* handler;
    QImage backing;  // the window's device pixels as last painted
    int paintCount = 0;
    int itemId = 0;
    QPointer<QWidget> nativeControl;  // the Qt control a native control window holds

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The window when it is live, else null.
NativeWindow* Live(const NativeWindow* window);

}  // namespace qv::platform
