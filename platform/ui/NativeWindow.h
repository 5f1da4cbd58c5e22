#pragma once
// Windows: top-level windows and child windows inside them, as the control library uses
// them. Geometry is in device pixels: a child's position is relative to its parent's client
// area, a top-level window's is on the screen. Each window paints through its handler into
// its backing image (a canvas of the window's size), which is then shown; invalidating
// schedules that, PaintWindowNow does it at once.
//
// Handles are plain pointers; a destroyed window's handle is no longer live (IsLiveWindow)
// and every call below ignores it, so stale handles are harmless. Destroying a window
// destroys its child windows and the top-level windows it owns. UI thread only; needs the
// widget application (WidgetApplication.h).

#include <memory>
#include <string>
#include <string_view>

namespace qv::platform {

class Canvas;
struct NativeWindow;
struct WindowMessage;

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const WindowRect&) const = default;
};

struct WindowPoint {
    int x = 0;
    int y = 0;
    bool operator==(const WindowPoint&) const = default;
};

// Receives what happens to a window. Set at creation; the handler must outlive the window
// or be cleared with SetWindowHandler(window, nullptr) first.
class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    // Paints the whole window on its backing canvas (device pixels, no world scale).
    virtual void OnPaintWindow(NativeWindow* window, Canvas& canvas) = 0;
    // A message dispatched to the window (WindowMessages.h), before the window's own
    // handling of it.
    virtual void OnMessage(NativeWindow* window, const WindowMessage& message) {}
};

// A hidden top-level window of width x height client pixels at (x, y) on the screen, owned
// by owner (may be null).
NativeWindow* CreateTopLevelWindow(NativeWindow* owner, WindowHandler* handler, int x, int y,
                                   int width, int height);
// A child window of parent at (x, y) with the given size, shown when visible is set. Null
// without a live parent.
NativeWindow* CreateChildWindow(NativeWindow* parent, WindowHandler* handler, int x, int y,
                                int width, int height, bool visible);
void DestroyWindow(NativeWindow* window);
bool IsLiveWindow(const NativeWindow* window);

void SetWindowHandler(NativeWindow* window, WindowHandler* handler);
WindowHandler* GetWindowHandler(const NativeWindow* window);

bool IsChildWindow(const NativeWindow* window);
// A child window's number within its parent (0 when none was given).
void SetWindowItemId(NativeWindow* window, int id);
int GetWindowItemId(const NativeWindow* window);
// The first child window of parent with that number; null when there is none.
NativeWindow* FindChildWindow(const NativeWindow* parent, int id);
NativeWindow* ParentWindow(const NativeWindow* window);

// Moves and sizes the client area; nothing is repainted by the move itself.
void SetWindowGeometry(NativeWindow* window, int x, int y, int width, int height);
// The window's rectangle on the screen, frame included.
WindowRect GetWindowScreenRect(const NativeWindow* window);
// The client area's size at the origin.
WindowRect GetWindowClientRect(const NativeWindow* window);
WindowPoint ClientToScreen(const NativeWindow* window, WindowPoint point);
WindowPoint ScreenToClient(const NativeWindow* window, WindowPoint point);

void ShowWindow(NativeWindow* window, bool shown);
// Shown itself and every parent shown.
bool IsWindowVisible(const NativeWindow* window);
// On top of its siblings (or of the other top-level windows).
void RaiseWindow(NativeWindow* window);
void EnableWindow(NativeWindow* window, bool enabled);
// Top-level windows: the smallest client size the user can size the window to, showing
// maximised, and the icon (a decoded image).
void SetWindowMinimumSize(NativeWindow* window, int width, int height);
void ShowWindowMaximized(NativeWindow* window);
bool IsWindowMaximized(const NativeWindow* window);
void SetWindowIcon(NativeWindow* window, const class CanvasImage& icon);
bool IsWindowEnabled(const NativeWindow* window);

void SetWindowText(NativeWindow* window, std::u16string_view text);
std::u16string GetWindowText(const NativeWindow* window);

// Marks the whole window for painting on a later pass of the loop.
void InvalidateWindow(NativeWindow* window);
// Paints the window now when it is visible.
void PaintWindowNow(NativeWindow* window);
// A copy of what the window shows: the window painted through its handler, its children
// on top. Null for a window that is not live or has no area.
std::unique_ptr<Canvas> RenderWindow(NativeWindow* window);
// How many times the window's handler painted it, to check that invalidation happened.
int WindowPaintCount(const NativeWindow* window);

}  // namespace qv::platform

namespace qv::platform {

// The keyboard focus and the active window.
bool HasKeyboardFocus(const NativeWindow* window);
void SetKeyboardFocus(NativeWindow* window);
// The top-level window that has the input focus of the program.
bool IsActiveWindow(const NativeWindow* window);
void ActivateWindow(NativeWindow* window);
// A top-level window shown, restored when minimised, raised and made the active window, as
// when the user picked it in the task bar; where the system leaves that to itself (Wayland)
// the window is only raised and asked to be activated.
void BringWindowToFront(NativeWindow* window);

}  // namespace qv::platform
