/*
 * Implements windows as Qt widgets behind plain pointer handles. A registry of live windows is the
 * shared state: constructing a window enters it, destroying it takes it out at once although Qt
 * frees the widget later, and nearly every function passes its handle through Live() before
 * touching it. Painting runs from Qt's paint event to the handler, which draws into the backing
 * image, and that image is then copied to the screen. Windows that hold a native control route
 * their text to the control instead of the title.
 */
#include "platform/ui/NativeWindow.h"

#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <unordered_set>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImpl.h"
#include "platform/ui/NativeControls.h"
#include "platform/ui/NativeWindowImpl.h"

namespace qv::platform {

namespace {

// A static inside the function, so the set exists by the time the first window registers, whatever
// the order of static initialisation.
std::unordered_set<const NativeWindow*>& LiveWindows() {
    static std::unordered_set<const NativeWindow*> live;
    return live;
}

QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Child widgets of the window that are windows of ours, and the windows it owns: Qt deletes
// them with their parent, so they stop being live together.
void ForgetTree(QWidget* widget) {
    // Recurses through every child widget, not only windows of ours, because one may sit below an
    // ordinary Qt widget.
    for (QObject* child : widget->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            ForgetTree(childWidget);
    }
    // With the handler cleared too, a late event on a widget still waiting for deletion no longer
    // reaches it.
    if (auto* window = dynamic_cast<NativeWindow*>(widget)) {
        LiveWindows().erase(window);
        window->handler = nullptr;
    }
}

}  // namespace

// Looks up the pointer's value without dereferencing it, which is why a handle to freed memory can
// be passed. The const_cast lets the const getters and the setters share this one check.
NativeWindow* Live(const NativeWindow* window) {
    return window != nullptr && LiveWindows().count(window) != 0 ? const_cast<NativeWindow*>(window)
                                                                 : nullptr;
}

NativeWindow::NativeWindow(QWidget* parent, Qt::WindowFlags flags, WindowHandler* windowHandler)
    : QWidget(parent, flags), handler(windowHandler) {
    // The handler paints every pixel, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Mouse moves without a button pressed are messages too; a click gives the focus.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // From here on the handle passes Live().
    LiveWindows().insert(this);
    InstallInputFilter();
}

// Covers windows that Qt deletes along with a parent, without DestroyWindow. After DestroyWindow
// the entry is already gone and the erase does nothing.
NativeWindow::~NativeWindow() {
    LiveWindows().erase(this);
}

void NativeWindow::paintEvent(QPaintEvent*) {
    // The backing image is replaced only when the size changes; otherwise the handler paints over
    // the previous picture.
    if (backing.size() != size())
        backing = QImage(size(), QImage::Format_RGB32);
    // A window with no width or height has a null image, and there is nothing to paint on.
    if (backing.isNull())
        return;
    // Without a handler the last picture is shown again and the paint is not counted.
    if (handler != nullptr) {
        std::unique_ptr<Canvas> canvas = WrapImageInCanvas(backing);
        // The handler may destroy this very window here: deletion is deferred, so the members used
        // below remain valid.
        handler->OnPaintWindow(this, *canvas);
        ++paintCount;
    }
    QPainter painter(this);
    // The whole image is drawn, whichever part Qt asked to have repainted.
    painter.drawImage(0, 0, backing);
}

NativeWindow* CreateTopLevelWindow(NativeWindow* owner, WindowHandler* handler, int x, int y,
                                   int width, int height) {
    // An owner that is null or no longer live gives a window without an owner rather than a
    // failure. It stays hidden until ShowWindow or ShowWindowMaximized.
    auto* window = new NativeWindow(Live(owner), Qt::Window, handler);
    window->setGeometry(x, y, width, height);
    return window;
}

NativeWindow* CreateChildWindow(NativeWindow* parent, WindowHandler* handler, int x, int y,
                                int width, int height, bool visible) {
    NativeWindow* live = Live(parent);
    if (live == nullptr)
        return nullptr;
    // Qt::Widget embeds the window in its parent, where Qt::Window would make it top-level.
    auto* window = new NativeWindow(live, Qt::Widget, handler);
    window->setGeometry(x, y, width, height);
    window->setVisible(visible);
    return window;
}

void DestroyWindow(NativeWindow* window) {
    // A second call for the same window ends here, since the first one took it out of the
    // registry.
    if (Live(window) == nullptr)
        return;
    // The window may be in the middle of handling one of its own events, so Qt deletes it
    // later; from now on it and its descendants are gone for every call of this layer.
    window->hide();
    ForgetTree(window);
    window->deleteLater();
}

bool IsLiveWindow(const NativeWindow* window) {
    return Live(window) != nullptr;
}

void SetWindowHandler(NativeWindow* window, WindowHandler* handler) {
    if (NativeWindow* live = Live(window))
        live->handler = handler;
}

WindowHandler* GetWindowHandler(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    return live != nullptr ? live->handler : nullptr;
}

bool IsChildWindow(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    return live != nullptr && !live->isWindow();
}

void SetWindowItemId(NativeWindow* window, int id) {
    if (NativeWindow* live = Live(window))
        live->itemId = id;
}

int GetWindowItemId(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    return live != nullptr ? live->itemId : 0;
}

NativeWindow* FindChildWindow(const NativeWindow* parent, int id) {
    const NativeWindow* live = Live(parent);
    if (live == nullptr)
        return nullptr;
    // Looks at direct children only and passes over owned top-level windows, which Qt also lists
    // as children. As an unnumbered window has id 0, searching for 0 finds the first child without
    // a number.
    for (QObject* child : live->children()) {
        auto* window = Live(dynamic_cast<NativeWindow*>(child));
        if (window != nullptr && !window->isWindow() && window->itemId == id)
            return window;
    }
    return nullptr;
}

NativeWindow* ParentWindow(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    // For an owned top-level window this is its owner. The result is null when the Qt parent is
    // not a window of ours.
    return live != nullptr ? Live(dynamic_cast<NativeWindow*>(live->parentWidget())) : nullptr;
}

void SetWindowGeometry(NativeWindow* window, int x, int y, int width, int height) {
    // Negative sizes are treated as 0.
    if (NativeWindow* live = Live(window))
        live->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
}

WindowRect GetWindowScreenRect(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    if (live == nullptr)
        return {};
    // Qt gives a top-level window's frame in screen coordinates but a child's relative to its
    // parent, so only the child's corner needs mapping.
    QRect frame = live->frameGeometry();
    if (!live->isWindow())
        frame.moveTopLeft(live->parentWidget()->mapToGlobal(frame.topLeft()));
    // Right and bottom are exclusive: left 100 and width 200 give right 300.
    return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

WindowRect GetWindowClientRect(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    return live != nullptr ? WindowRect{0, 0, live->width(), live->height()} : WindowRect{};
}

WindowPoint ClientToScreen(const NativeWindow* window, WindowPoint point) {
    const NativeWindow* live = Live(window);
    // With no live window to map by, the point comes back unchanged.
    if (live == nullptr)
        return point;
    const QPoint global = live->mapToGlobal(QPoint(point.x, point.y));
    return {global.x(), global.y()};
}

WindowPoint ScreenToClient(const NativeWindow* window, WindowPoint point) {
    const NativeWindow* live = Live(window);
    if (live == nullptr)
        return point;
    const QPoint local = live->mapFromGlobal(QPoint(point.x, point.y));
    return {local.x(), local.y()};
}

void ShowWindow(NativeWindow* window, bool shown) {
    if (NativeWindow* live = Live(window))
        live->setVisible(shown);
}

bool IsWindowVisible(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    return live != nullptr && live->isVisible();
}

void RaiseWindow(NativeWindow* window) {
    if (NativeWindow* live = Live(window))
        live->raise();
}

void EnableWindow(NativeWindow* window, bool enabled) {
    if (NativeWindow* live = Live(window))
        live->setEnabled(enabled);
}

void SetWindowMinimumSize(NativeWindow* window, int width, int height) {
    if (NativeWindow* live = Live(window))
        live->setMinimumSize(std::max(width, 0), std::max(height, 0));
}

void ShowWindowMaximized(NativeWindow* window) {
    if (NativeWindow* live = Live(window))
        live->showMaximized();
}

bool IsWindowMaximized(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    return live != nullptr && live->isMaximized();
}

void SetWindowIcon(NativeWindow* window, const CanvasImage& icon) {
    if (NativeWindow* live = Live(window))
        live->setWindowIcon(QIcon(QPixmap::fromImage(icon.impl().image)));
}

bool IsWindowEnabled(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    return live != nullptr && live->isEnabled();
}

void SetWindowText(NativeWindow* window, std::u16string_view text) {
    NativeWindow* live = Live(window);
    if (live == nullptr)
        return;
    // A native control's window text is its content.
    if (live->nativeControl)
        SetControlText(live, text);
    else
        live->setWindowTitle(ToQString(text));
}

std::u16string GetWindowText(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    if (live == nullptr)
        return {};
    // The counterpart of SetWindowText: both must choose the control over the title, or text that
    // was set could not be read back.
    if (live->nativeControl)
        return GetControlText(live);
    const QString title = live->windowTitle();
    return std::u16string(reinterpret_cast<const char16_t*>(title.utf16()),
                          static_cast<size_t>(title.size()));
}

void InvalidateWindow(NativeWindow* window) {
    if (NativeWindow* live = Live(window))
        live->update();
}

void PaintWindowNow(NativeWindow* window) {
    // Unlike update(), repaint() runs the paint event before it returns, and does nothing for a
    // hidden window.
    if (NativeWindow* live = Live(window))
        live->repaint();
}

std::unique_ptr<Canvas> RenderWindow(NativeWindow* window) {
    NativeWindow* live = Live(window);
    if (live == nullptr || live->width() <= 0 || live->height() <= 0)
        return nullptr;
    // grab() goes through paintEvent, so rendering also calls the handler and raises the paint
    // count.
    const QImage image = live->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Sized from the grabbed image rather than the window, as the two can differ on a scaled
    // display.
    std::unique_ptr<Canvas> canvas = Canvas::Create(image.width(), image.height());
    if (canvas != nullptr) {
        QPainter painter(canvas->impl().image);
        painter.drawImage(0, 0, image);
    }
    return canvas;
}

int WindowPaintCount(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    return live != nullptr ? live->paintCount : 0;
}

}  // namespace qv::platform

namespace qv::platform {

bool HasKeyboardFocus(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    // For a native control window Qt answers for the focus proxy set in Host, so this is true
    // while the inner control has the focus.
    return live != nullptr && live->hasFocus();
}

void SetKeyboardFocus(NativeWindow* window) {
    if (NativeWindow* live = Live(window)) {
        // Replaces the click-only policy from the constructor, and the window can be reached with
        // Tab from then on.
        live->setFocusPolicy(Qt::StrongFocus);
        live->setFocus(Qt::OtherFocusReason);
    }
}

bool IsActiveWindow(const NativeWindow* window) {
    const NativeWindow* live = Live(window);
    // Qt calls a child active whenever its top-level window is, so children are ruled out first.
    return live != nullptr && live->isWindow() && live->isActiveWindow();
}

void ActivateWindow(NativeWindow* window) {
    if (NativeWindow* live = Live(window))
        live->activateWindow();
}

}  // namespace qv::platform
