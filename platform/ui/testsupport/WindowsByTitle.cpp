/*
 * Finds a visible widget of the process by its title and clicks its middle with mouse events sent
 * straight to it. Both public functions use the same search through Qt's list of widgets, so they
 * belong on the GUI thread.
 */
#include "platform/ui/testsupport/WindowsByTitle.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace qv::platform::test {

namespace {

QWidget* ShownWindowTitled(std::u16string_view title) {
    const QString wanted =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(title.data()), title.size());
    // The list includes child widgets and has no promised order, so of two shown widgets with the
    // same title either may be found.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isVisible() && !widget->size().isEmpty() && widget->windowTitle() == wanted) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

bool IsWindowTitledShown(std::u16string_view title) {
    return ShownWindowTitled(title) != nullptr;
}

bool ClickShownWindowTitled(std::u16string_view title) {
    QWidget* widget = ShownWindowTitled(title);
    if (widget != nullptr) {
        const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
        const QPointF global = widget->mapToGlobal(local);
        // Qt gives the buttons held after the event, so the press lists the left button and the
        // release lists none.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, local, global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            // The event is handled before sendEvent returns, so it can live on the stack.
            QApplication::sendEvent(widget, &event);
        }
    }
    return widget != nullptr;
}

}  // namespace qv::platform::test
