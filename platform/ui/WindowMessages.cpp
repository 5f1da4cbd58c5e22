/*
 * Turns Qt input events into queued WindowMessage records and plays them back later.
 * InstallInputFilter, called once the application object exists, puts a filter in front of the
 * widgets; it holds back the mouse, wheel and key events it translates and keeps a clone of each.
 * A message loop takes a record with GetWindowMessage and passes it to DispatchWindowMessage,
 * which runs the window's handler and then sends the clone to the original receiver. A message
 * taken but not dispatched therefore withholds its input from the Qt control. Cursor and held keys
 * change in the shared state when an event arrives, ahead of its message's dispatch.
 */
#include "platform/ui/WindowMessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWheelEvent>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/loop/UiLoop.h"
#include "platform/ui/NativeWindowImpl.h"
#include "platform/ui/VirtualKeys.h"

namespace qv::platform {

// Held through a shared_ptr, so a WindowMessage stays copyable although the event itself has a
// single owner. The receiver is a QPointer because it may be destroyed while the message waits; it
// then reads as null and the event is dropped.
struct WindowMessage::NativeEvent {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
};

namespace {

// What other threads share with the UI thread: the queue and the quit request.
struct MessageState {
    std::mutex mutex;
    std::deque<WindowMessage> queue;
    // Atomic because PostQuit, IsQuitRequested and ClearQuit touch it without taking the mutex.
    std::atomic<bool> quit{false};
    // UI thread only.
    QPointer<NativeWindow> capture;
    WindowPoint cursor;
    std::set<int32_t> heldKeys;
    // Each rest stays between -119 and 119 once QueueWheel has taken out the whole steps.
    std::map<const NativeWindow*, int> wheelRest;  // the part of a step not yet delivered
    // Set while DispatchWindowMessage hands an event on, so that the filter lets it through.
    bool redelivering = false;
};

// A function-local static is made on first use, and C++ makes that initialisation thread-safe, so
// a thread that posts may be the first caller.
MessageState& State() {
    static MessageState state;
    return state;
}

void Queue(WindowMessage message) {
    std::lock_guard lock(State().mutex);
    State().queue.push_back(std::move(message));
}

// The window of ours that the object belongs to: itself, or the nearest ancestor widget
// that is one of our windows (a native control inside it).
NativeWindow* WindowOf(QObject* object) {
    // A null object or one that is not a widget skips the loop and gives null. The walk does not
    // stop at top-level widgets, so a popup parented to one of our windows counts as part of it.
    for (auto* widget = qobject_cast<QWidget*>(object); widget != nullptr;
         widget = widget->parentWidget()) {
        if (auto* window = Live(dynamic_cast<NativeWindow*>(widget)))
            return window;
    }
    return nullptr;
}

WindowPoint ToPoint(const QPoint& p) {
    return {p.x(), p.y()};
}

void SetModifiers(WindowMessage& message, Qt::KeyboardModifiers modifiers) {
    message.shift = modifiers.testFlag(Qt::ShiftModifier);
    message.control = modifiers.testFlag(Qt::ControlModifier);
    message.alt = modifiers.testFlag(Qt::AltModifier);
}

// Qt's event is valid only during its delivery, while the message outlives it, so a clone is
// stored.
std::shared_ptr<WindowMessage::NativeEvent> Keep(QObject* receiver, const QEvent* event) {
    auto native = std::make_shared<WindowMessage::NativeEvent>();
    native->receiver = receiver;
    native->event.reset(event->clone());
    return native;
}

// The message's window and client point, the capture window taking every mouse message.
void Aim(WindowMessage& message, NativeWindow* window, const QPoint& global) {
    // The capture is looked up before the client point is computed, because that point must be
    // relative to the window that gets the message. Only the message is redirected: the kept event
    // still goes to its original receiver.
    NativeWindow* capture = Live(State().capture.data());
    message.window = capture != nullptr ? capture : window;
    message.screen = ToPoint(global);
    message.client = ToPoint(message.window->mapFromGlobal(global));
    State().cursor = message.screen;
}

// True means the event was queued and must be held back; false leaves it to Qt at once, without a
// message, as for the middle button.
bool QueueMouse(QObject* receiver, NativeWindow* window, QMouseEvent* event) {
    WindowMessage message;
    const bool left = event->button() == Qt::LeftButton;
    const bool right = event->button() == Qt::RightButton;
    switch (event->type()) {
        case QEvent::MouseMove:
            message.kind = MessageKind::kMouseMove;
            break;
        case QEvent::MouseButtonPress:
            if (!left && !right)
                return false;
            message.kind = left ? MessageKind::kLButtonDown : MessageKind::kRButtonDown;
            break;
        case QEvent::MouseButtonRelease:
            if (!left && !right)
                return false;
            message.kind = left ? MessageKind::kLButtonUp : MessageKind::kRButtonUp;
            break;
        case QEvent::MouseButtonDblClick:
            if (!left)
                return false;
            message.kind = MessageKind::kLButtonDblClk;
            break;
        default:
            return false;
    }
    Aim(message, window, event->globalPosition().toPoint());
    SetModifiers(message, event->modifiers());
    message.native = Keep(receiver, event);
    Queue(std::move(message));
    return true;
}

bool QueueWheel(QObject* receiver, NativeWindow* window, QWheelEvent* event) {
    // Fine wheels report parts of a step: they are added up per window until a whole step
    // of 120 is there, and whole steps are delivered.
    int& rest = State().wheelRest[window];
    rest += event->angleDelta().y();
    // Division truncates toward zero, so both directions work alike: three turns of 50 add up to
    // 150, giving one step and a rest of 30, and -150 gives -1 and -30. A fast turn of 240 becomes
    // one message with a wheelDelta of 240.
    const int steps = rest / 120;
    if (steps == 0)
        return true;
    rest -= steps * 120;
    WindowMessage message;
    message.kind = MessageKind::kMouseWheel;
    message.wheelDelta = steps * 120;
    Aim(message, window, event->globalPosition().toPoint());
    SetModifiers(message, event->modifiers());
    message.native = Keep(receiver, event);
    Queue(std::move(message));
    return true;
}

bool QueueKey(QObject* receiver, NativeWindow* window, QKeyEvent* event) {
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    // Keys without a virtual-key number come out as 0 and are still queued, so that their event
    // reaches the native control on dispatch.
    const int32_t key = VirtualKeyFromQtKey(event->key(), keypad);
    const bool down = event->type() == QEvent::KeyPress;
    if (down)
        State().heldKeys.insert(key);
    else
        State().heldKeys.erase(key);
    WindowMessage message;
    SetModifiers(message, event->modifiers());
    // The Alt key itself is tested as well, since the modifier flags of its own press or release
    // need not include Alt.
    const bool system = message.alt || key == kKeyAlt;
    message.kind = down ? (system ? MessageKind::kSysKeyDown : MessageKind::kKeyDown)
                        : (system ? MessageKind::kSysKeyUp : MessageKind::kKeyUp);
    message.window = window;
    message.key = key;
    // Key events carry no position, so the last one recorded by Aim is used.
    message.screen = State().cursor;
    message.client = ToPoint(window->mapFromGlobal(QPoint(message.screen.x, message.screen.y)));
    message.native = Keep(receiver, event);
    const QString text = event->text();
    // Queued as a copy, because the character message below is built from the same record and must
    // come after the key message.
    Queue(message);
    // Control characters make no kChar: Enter's carriage return is 13, below 0x20. Text of more
    // than one UTF-16 unit makes none either, because character holds a single unit.
    if (down && text.size() == 1 && text[0].unicode() >= 0x20) {
        WindowMessage character = message;
        character.kind = MessageKind::kChar;
        character.character = text[0].unicode();
        // The key message already carries the event; keeping it here too would hand the same press
        // to the control twice.
        character.native = nullptr;
        Queue(std::move(character));
    }
    return true;
}

void QueueSimple(MessageKind kind, NativeWindow* window, NativeWindow* other) {
    WindowMessage message;
    message.kind = kind;
    message.window = window;
    message.otherWindow = other;
    message.screen = State().cursor;
    message.client = ToPoint(window->mapFromGlobal(QPoint(message.screen.x, message.screen.y)));
    Queue(std::move(message));
}

void QueueWindowChange(NativeWindow* window, QEvent::Type type) {
    WindowMessage message;
    message.window = window;
    message.screen = State().cursor;
    switch (type) {
        case QEvent::Move:
            message.kind = MessageKind::kMoved;
            break;
        case QEvent::Resize:
            message.kind = MessageKind::kResized;
            // For this kind client holds the new width and height, not a point.
            message.client = {window->width(), window->height()};
            break;
        default:
            message.kind = MessageKind::kActivated;
            message.userCode = type == QEvent::WindowActivate ? 1 : 0;
            break;
    }
    Queue(std::move(message));
}

// The window of ours that receives the focus now: the focus widget's, or, while the focus
// moves to another top-level window, that window's.
NativeWindow* FocusReceiver() {
    // A focus widget outside our windows gives null here; the active window is consulted only when
    // no widget has the focus.
    if (QWidget* focus = QApplication::focusWidget())
        return WindowOf(focus);
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr)
        return nullptr;
    return WindowOf(active->focusWidget() != nullptr ? active->focusWidget() : active);
}

// Turns the input of our windows into queued messages. Mouse, wheel and key events are held
// back and handed on when their message is dispatched; focus and leave events go on at once
// (the message reports them); a close request waits for the message's handler.
class InputFilter final : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Qt also delivers input to the QWindow beneath a widget; accepting widgets alone avoids a
        // second message for the same input.
        if (State().redelivering || !receiver->isWidgetType())
            return false;
        NativeWindow* window = WindowOf(receiver);
        if (window == nullptr)
            return false;
        switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                return QueueMouse(receiver, window, static_cast<QMouseEvent*>(event));
            case QEvent::Wheel:
                return QueueWheel(receiver, window, static_cast<QWheelEvent*>(event));
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                return QueueKey(receiver, window, static_cast<QKeyEvent*>(event));
            case QEvent::FocusIn:
                // The focus proxy counts as the window itself, since Qt gives the focus to the
                // proxy when the window is asked to take it. Focus changes of other controls
                // inside the window make no message.
                if (receiver == window || receiver == window->focusProxy())
                    QueueSimple(MessageKind::kSetFocus, window, nullptr);
                return false;
            case QEvent::FocusOut:
                if (receiver == window || receiver == window->focusProxy())
                    QueueSimple(MessageKind::kKillFocus, window,
                                WindowOf(QApplication::focusWidget()));
                return false;
            case QEvent::Leave:
                if (receiver == window)
                    QueueSimple(MessageKind::kMouseLeave, window, nullptr);
                return false;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
                if (receiver == window && window->isWindow())
                    QueueWindowChange(window, event->type());
                return false;
            case QEvent::Close:
                if (receiver != window || !window->isWindow())
                    return false;
                QueueSimple(MessageKind::kClose, window, nullptr);
                // Close events start out accepted, and Qt would close the window after an accepted
                // one. Ignoring it keeps the window open until the handler acts on kClose.
                event->ignore();
                return true;
            default:
                return false;
        }
    }
};

}  // namespace

// Without an application object this does nothing and can be called again later; once the filter
// is installed, further calls have no effect, so no input is queued twice.
void InstallInputFilter() {
    static InputFilter* filter = nullptr;
    if (filter == nullptr && QCoreApplication::instance() != nullptr) {
        filter = new InputFilter;
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

bool GetWindowMessage(WindowMessage& message, const std::function<bool()>& keepWaiting) {
    if (!IsUiThread())
        return false;
    for (;;) {
        // Asked before the queue is looked at, on every round, so a false answer leaves waiting
        // messages in the queue. A quit request below does the same.
        if (keepWaiting && !keepWaiting())
            return false;
        {
            std::lock_guard lock(State().mutex);
            if (State().quit.load())
                return false;
            if (!State().queue.empty()) {
                message = std::move(State().queue.front());
                State().queue.pop_front();
                return true;
            }
        }
        // Runs after the lock is released: the events handled here pass the filter, which calls
        // Queue, and locking the same non-recursive mutex again would deadlock.
        PumpEvents();
    }
}

bool PeekWindowMessage(WindowMessage& message) {
    std::lock_guard lock(State().mutex);
    if (State().queue.empty())
        return false;
    message = std::move(State().queue.front());
    State().queue.pop_front();
    return true;
}

void ProcessWaitingEvents() {
    if (IsUiThread())
        QCoreApplication::processEvents();
}

void DispatchWindowMessage(const WindowMessage& message) {
    // Checked at dispatch because the window may have gone while its message was queued.
    NativeWindow* window = Live(message.window);
    if (window == nullptr)
        return;
    if (window->handler != nullptr)
        window->handler->OnMessage(window, message);
    // The handler has run by now and may have destroyed the control; the QPointer then tests
    // false.
    if (message.native && message.native->receiver) {
        // Handed on as it came, past the filter.
        std::unique_ptr<QEvent> event(message.native->event->clone());
        // Without this flag the filter would queue the event again and the control would not
        // receive it. It also covers the parents to which Qt passes an event the control ignores.
        State().redelivering = true;
        QCoreApplication::sendEvent(message.native->receiver, event.get());
        State().redelivering = false;
    }
}

void PostUserCode(NativeWindow* window, int32_t code) {
    WindowMessage message;
    message.kind = MessageKind::kUser;
    message.window = window;
    message.userCode = code;
    Queue(std::move(message));
    // Wakes a loop that waits for events.
    PostToUiThread([] {});
}

void PostQuit() {
    // Stored before the empty post, so the loop that the post wakes already sees the request.
    State().quit.store(true);
    PostToUiThread([] {});
}

bool IsQuitRequested() {
    return State().quit.load();
}

void ClearQuit() {
    State().quit.store(false);
}

void SetMouseCapture(NativeWindow* window) {
    NativeWindow* previous = Live(State().capture.data());
    // The new holder is stored first and the old one is told through the queue, so GetMouseCapture
    // already names the new holder when kCaptureChanged is handled. Capturing the same window
    // again queues nothing.
    State().capture = Live(window);
    if (previous != nullptr && previous != window)
        QueueSimple(MessageKind::kCaptureChanged, previous, Live(window));
}

void ReleaseMouseCapture() {
    SetMouseCapture(nullptr);
}

NativeWindow* GetMouseCapture() {
    return Live(State().capture.data());
}

NativeWindow* GetFocusedWindow() {
    return FocusReceiver();
}

WindowPoint GetCursorScreenPos() {
    return State().cursor;
}

// Reflects the key events the filter has seen, which can be ahead of the message being handled: a
// quick release may already be counted while the press is dispatched.
bool IsKeyHeld(int32_t key) {
    return State().heldKeys.count(key) != 0;
}

// The event goes to the window itself, even where a child control covers the point. With the
// filter installed this returns once the message is queued; the handler runs at dispatch.
void SendMouse(NativeWindow* window, MouseAction action, WindowPoint client) {
    NativeWindow* live = Live(window);
    if (live == nullptr)
        return;
    const QPointF local(client.x, client.y);
    const QPointF global = live->mapToGlobal(local);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (action) {
        case MouseAction::kMove:
            break;
        case MouseAction::kLeftDown:
            type = QEvent::MouseButtonPress, button = Qt::LeftButton;
            break;
        case MouseAction::kLeftUp:
            type = QEvent::MouseButtonRelease, button = Qt::LeftButton;
            break;
        case MouseAction::kLeftDoubleClick:
            type = QEvent::MouseButtonDblClick, button = Qt::LeftButton;
            break;
        case MouseAction::kRightDown:
            type = QEvent::MouseButtonPress, button = Qt::RightButton;
            break;
        case MouseAction::kRightUp:
            type = QEvent::MouseButtonRelease, button = Qt::RightButton;
            break;
    }
    // Qt's held-button set excludes the button just released, while a press includes it.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(live, &event);
}

void SendWheel(NativeWindow* window, WindowPoint client, int32_t delta) {
    NativeWindow* live = Live(window);
    if (live == nullptr)
        return;
    const QPointF local(client.x, client.y);
    // The delta goes in as the vertical angle and is added to the window's rest, so two calls with
    // 60 make one message of 120.
    QWheelEvent event(local, live->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(live, &event);
}

void SendKey(NativeWindow* window, int32_t key, bool down, bool shift, bool control, bool alt) {
    NativeWindow* live = Live(window);
    if (live == nullptr)
        return;
    bool keypad = false;
    const int qtKey = QtKeyFromVirtualKey(key, keypad);
    Qt::KeyboardModifiers modifiers;
    if (shift)
        modifiers |= Qt::ShiftModifier;
    if (control)
        modifiers |= Qt::ControlModifier;
    if (alt)
        modifiers |= Qt::AltModifier;
    if (keypad)
        modifiers |= Qt::KeypadModifier;
    QString text;
    // Supplies the text from which QueueKey makes kChar; Control or Alt suppresses it. Letter keys
    // are upper-case codes: 'A' (65) without Shift becomes 65 - 65 + 97 = 97, 'a'. Digits and the
    // space lie below 'A' and pass unchanged.
    if (!control && !alt &&
        ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == kKeySpace))
        text = QChar(shift || key < 'A' ? key : key - 'A' + 'a');
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, modifiers, text);
    // Like real typing, the key goes to the focused control when it belongs to this window,
    // otherwise to the window itself.
    QObject* target =
        QApplication::focusWidget() != nullptr && WindowOf(QApplication::focusWidget()) == live
            ? static_cast<QObject*>(QApplication::focusWidget())
            : static_cast<QObject*>(live);
    QCoreApplication::sendEvent(target, &event);
}

// For a top-level window the filter turns this into a queued kClose; nothing is closed here.
void SendCloseRequest(NativeWindow* window) {
    if (NativeWindow* live = Live(window)) {
        QCloseEvent event;
        QCoreApplication::sendEvent(live, &event);
    }
}

}  // namespace qv::platform
