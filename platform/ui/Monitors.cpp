/*
 * Answers questions about the screens by asking Qt afresh on each call, so nothing is cached and a
 * monitor number is just an index into the current list. A lookup by point gives such a number,
 * which the rectangle functions turn back into a screen, with an empty rectangle when the index is
 * out of range.
 */
#include "platform/ui/Monitors.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>
#include <limits>

namespace qv::platform {

namespace {

QList<QScreen*> Screens() {
    // Without a GUI application there are no screens to ask for, so callers see an empty list.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return {};
    return QGuiApplication::screens();
}

WindowRect ToWindowRect(const QRect& r) {
    // The right and bottom edges are exclusive: left 0 and width 1920 give right 1920, where
    // QRect::right() would give 1919.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Squared distance from the point to the rectangle, edges included; 0 inside.
int64_t DistanceSquared(const QRect& r, WindowPoint p) {
    const int64_t right = int64_t{r.left()} + r.width();
    const int64_t bottom = int64_t{r.top()} + r.height();
    const int64_t dx = p.x < r.left() ? r.left() - p.x : (p.x > right ? p.x - right : 0);
    const int64_t dy = p.y < r.top() ? r.top() - p.y : (p.y > bottom ? p.y - bottom : 0);
    return dx * dx + dy * dy;
}

QScreen* ScreenOf(MonitorId monitor) {
    const QList<QScreen*> screens = Screens();
    return monitor >= 0 && monitor < screens.size() ? screens[monitor] : nullptr;
}

}  // namespace

int MonitorCount() {
    return static_cast<int>(Screens().size());
}

MonitorId MonitorFromPoint(WindowPoint point) {
    const QList<QScreen*> screens = Screens();
    MonitorId best = kNoMonitor;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const int64_t distance = DistanceSquared(screens[i]->geometry(), point);
        // The strict comparison keeps the lowest number when two monitors are equally near.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<MonitorId>(i);
        }
    }
    return best;
}

WindowRect MonitorRect(MonitorId monitor) {
    const QScreen* screen = ScreenOf(monitor);
    return screen != nullptr ? ToWindowRect(screen->geometry()) : WindowRect{};
}

WindowRect MonitorWorkArea(MonitorId monitor) {
    const QScreen* screen = ScreenOf(monitor);
    return screen != nullptr ? ToWindowRect(screen->availableGeometry()) : WindowRect{};
}

}  // namespace qv::platform
