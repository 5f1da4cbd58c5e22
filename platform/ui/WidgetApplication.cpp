#include "platform/ui/WidgetApplication.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QThread>

#include <cstdlib>

#include "platform/clipboard/Clipboard.h"
#include "platform/loop/UiLoop.h"
#include "platform/settings/UserSettings.h"

namespace qv::platform {

bool EnsureWidgetApplication() {
    if (QCoreApplication::instance() == nullptr) {
        // Read by Qt when the application object is made, never afterwards.
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
        static int argc = 1;
        static char name[] = "qorvane";
        static char* argv[] = {name, nullptr};
        // Never destroyed: at exit Qt's own globals may already be gone, and the
        // application's destructor would touch them.
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    UseUiLoopTimers();
    UseDesktopClipboard();
    UseUserSettingsFile();
    return true;
}

namespace {

constexpr char kOffscreen[] = "offscreen";

// Before the application object exists and when no platform is named: the display's platforms
// and then the offscreen one, which Qt tries in turn, so that an unreachable display does not
// end the program. True when the list was set here.
bool NameDisplayPlatformsWithOffscreenLast() {
    const char* named = std::getenv("QT_QPA_PLATFORM");
    if (QCoreApplication::instance() != nullptr || (named != nullptr && named[0] != '\0'))
        return false;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM",
           wayland != nullptr && wayland[0] != '\0' ? "wayland;xcb;offscreen" : "xcb;offscreen", 1);
    return true;
}

}  // namespace

bool EnsureWidgetApplicationOrOffscreen() {
    NameDisplayPlatformsWithOffscreenLast();
    return EnsureWidgetApplication();
}

bool EnsureWidgetApplicationOnDisplay() {
    const bool listed = NameDisplayPlatformsWithOffscreenLast();
    return EnsureWidgetApplication() &&
           !(listed && QGuiApplication::platformName() == QLatin1String(kOffscreen));
}

bool CanShowWindows() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}

ScreenDotsPerInch ReadScreenDotsPerInch() {
    ScreenDotsPerInch dpi;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return dpi;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpi.x = static_cast<float>(screen->logicalDotsPerInchX());
        dpi.y = static_cast<float>(screen->logicalDotsPerInchY());
    }
    return dpi;
}

SystemRgb SystemButtonFaceColor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return {};
    const QColor c = QGuiApplication::palette().color(QPalette::Button);
    return {c.red(), c.green(), c.blue()};
}

}  // namespace qv::platform
