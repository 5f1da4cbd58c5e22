#pragma once
// The messages of the windows: input turned into the system's message form by one filter on
// the whole application, queued in arrival order, taken by the running message loop and
// then dispatched to the window's handler. Codes posted from any thread join the same queue
// and go to the window they were posted to. UI thread only, except PostUserCode and
// PostQuit.
//
// Mouse positions come in screen and client pixels; the wheel in signed multiples of 120
// (finer wheels are added up until a step is full); keys as the virtual-key numbers the
// controls compare (VirtualKeys.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/NativeWindow.h"

namespace qv::platform {

enum class MessageKind {
    kMouseMove,
    kLButtonDown,
    kLButtonUp,
    kLButtonDblClk,
    kRButtonDown,
    kRButtonUp,
    kMouseWheel,
    kMouseLeave,
    kKeyDown,
    kKeyUp,
    kSysKeyDown,  // keys pressed with Alt held, and Alt itself
    kSysKeyUp,
    kChar,
    kSetFocus,   // otherWindow: the window that lost the focus
    kKillFocus,  // otherWindow: the window that receives it (null while the focus moves to
                 // another top-level window that has not placed it yet)
    kCaptureChanged,
    kClose,  // the user asked to close a top-level window
    kUser,   // a posted code
    // Top-level windows: moved, resized (client size in client), activated or deactivated
    // (userCode 1 or 0).
    kMoved,
    kResized,
    kActivated,
};

struct WindowMessage {
    MessageKind kind = MessageKind::kMouseMove;
    NativeWindow* window = nullptr;
    WindowPoint screen;  // the cursor when the message was made
    WindowPoint client;  // the same in the window's client area
    int32_t wheelDelta = 0;
    int32_t key = 0;
    char16_t character = 0;
    int32_t userCode = 0;
    NativeWindow* otherWindow = nullptr;
    bool shift = false;
    bool control = false;
    bool alt = false;
    // The input event the message was made from, handed on by DispatchWindowMessage.
    struct NativeEvent;
    std::shared_ptr<NativeEvent> native;
};

// Waits for the next message, running every other event (posted work, timers, painting)
// meanwhile. False once a quit was requested (PostQuit), for every loop that asks, until
// ClearQuit; false too as soon as keepWaiting (when given) answers false after events ran,
// so a loop whose window was closed by a timer or posted work does not wait for input.
bool GetWindowMessage(WindowMessage& message, const std::function<bool()>& keepWaiting = {});
// Takes the next message when one is waiting, without waiting or running other events.
bool PeekWindowMessage(WindowMessage& message);
// Runs the events that are waiting now (input becomes messages), without waiting for more.
void ProcessWaitingEvents();
// Hands the message to its window: the handler's OnMessage for windows of ours, the native
// control's own handling for native controls. Messages for windows that are gone are
// dropped.
void DispatchWindowMessage(const WindowMessage& message);

// Any thread: queues a kUser message with the code for the window.
void PostUserCode(NativeWindow* window, int32_t code);
// Any thread: every message loop ends at its next GetWindowMessage.
void PostQuit();
bool IsQuitRequested();
void ClearQuit();

// The mouse capture: while a window holds it, every mouse message goes to it.
void SetMouseCapture(NativeWindow* window);
void ReleaseMouseCapture();
NativeWindow* GetMouseCapture();

// The window of ours that has the keyboard focus now: the focused control's window, else
// the active top-level window of ours; null when the focus is elsewhere.
NativeWindow* GetFocusedWindow();

// The cursor's last position on the screen.
WindowPoint GetCursorScreenPos();
// True while the key (virtual-key number) is held down.
bool IsKeyHeld(int32_t key);

// Synthetic input for tests and automation: real input events delivered to the window,
// passing through the same filter as the user's. Points are in the window's client pixels.
enum class MouseAction { kMove, kLeftDown, kLeftUp, kLeftDoubleClick, kRightDown, kRightUp };
void SendMouse(NativeWindow* window, MouseAction action, WindowPoint client);
void SendWheel(NativeWindow* window, WindowPoint client, int32_t delta);
// A key press or release; with alt set the Alt key counts as held.
void SendKey(NativeWindow* window, int32_t key, bool down, bool shift = false, bool control = false,
             bool alt = false);
void SendCloseRequest(NativeWindow* window);

}  // namespace qv::platform
