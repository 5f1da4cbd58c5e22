#pragma once
// The application object of a program that shows windows, and what it tells about the
// screen. Windows, canvases with text, fonts and images need it; it must exist before
// anything uses platform/loop, which then runs on the thread that made it.
//
// Qt's own high-DPI scaling is turned off before the application object is made, so every
// size this layer deals in is in device pixels, as the system's window calls were; the
// control library applies its own 96-DPI units and display scale on top.

namespace qv::platform {

// Makes the widget application when no application object exists yet (it lives until the
// program ends); the calling thread becomes the UI thread. True when a widget application
// exists afterwards and the calling thread is its thread. False when a headless application
// object was made first, or another thread made the application. On success the program's
// Qt-backed services are registered for the headless core (platform/services): the loop's
// timers, the desktop clipboard and the user's settings file.
bool EnsureWidgetApplication();

// EnsureWidgetApplication for a program whose windows only show work that goes on without
// them: when no Qt platform is named, the display's platform is tried first and Qt's offscreen
// one takes its place when the display cannot be reached (a stale DISPLAY), instead of Qt
// ending the program.
bool EnsureWidgetApplicationOrOffscreen();

// EnsureWidgetApplication for a program whose windows the user works in: when no Qt platform
// is named, a display that cannot be reached (a stale DISPLAY) gives false instead of Qt
// ending the program, and the caller can say so. A named platform (the offscreen one in tests)
// is taken as it stands.
bool EnsureWidgetApplicationOnDisplay();

// Whether windows can be shown: a Qt platform is named (QT_QPA_PLATFORM, the offscreen one
// included) or a display is there (DISPLAY, WAYLAND_DISPLAY). Programs that can also run
// without windows ask this before they make the widget application.
bool CanShowWindows();

// The screen's logical dots per inch, horizontally and vertically (96 when no screen).
struct ScreenDotsPerInch {
    float x = 96.0f;
    float y = 96.0f;
};
ScreenDotsPerInch ReadScreenDotsPerInch();

// The system's button-face colour as 8-bit red, green, blue (light grey without a widget
// application).
struct SystemRgb {
    int r = 240;
    int g = 240;
    int b = 240;
};
SystemRgb SystemButtonFaceColor();

}  // namespace qv::platform
