/*
 * Turns a live window into a frameless Qt popup and reports its later hides through an event
 * filter that the window owns.
 */
#include "platform/ui/PopupWindow.h"

#include <QEvent>
#include <QObject>

#include "platform/ui/NativeWindowImpl.h"

namespace qv::platform {
namespace {

// Lives as a child of the window, so it goes with it.
class HideWatcher final : public QObject {
public:
    HideWatcher(QWidget* window, std::function<void()> onHidden)
        : QObject(window), onHidden_(std::move(onHidden)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == parent() && onHidden_)
            onHidden_();
        return false;
    }

private:
    std::function<void()> onHidden_;
};

}  // namespace

bool MakePopupWindow(NativeWindow* window, std::function<void()> onHidden) {
    NativeWindow* live = Live(window);
    if (live == nullptr)
        return false;
    const bool wasVisible = live->isVisible();
    live->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    live->setAttribute(Qt::WA_NoMouseReplay);
    // Installed after the flags are set: changing them hides a visible window, and that hide must
    // not reach onHidden.
    live->installEventFilter(new HideWatcher(live, std::move(onHidden)));
    if (wasVisible)
        live->show();
    return true;
}

bool IsPopupWindow(const NativeWindow* window) {
    NativeWindow* live = Live(window);
    // Compared under the type mask, because Qt::Tool and Qt::ToolTip contain the Popup bits too
    // and would pass a plain bit test.
    return live != nullptr && (live->windowFlags() & Qt::WindowType_Mask) == Qt::Popup;
}

}  // namespace qv::platform
