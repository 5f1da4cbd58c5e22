/*
 * Keeps a record of the last cursor set and shows it through Qt's application-wide override
 * cursor. The record is written first and does not depend on Qt, so it can be read back even when
 * there is no GUI application.
 */
#include "platform/ui/Cursors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

#include "platform/ui/CanvasImpl.h"

namespace qv::platform {

namespace {

CurrentCursor& Current() {
    static CurrentCursor current;
    return current;
}

// Qt keeps override cursors on a stack, so pushing one per call would make it grow; after the
// first push the top entry is changed instead.
void Apply(const QCursor& cursor) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    // One override cursor stands for "the cursor now", replaced on every setting.
    if (QGuiApplication::overrideCursor() == nullptr)
        QGuiApplication::setOverrideCursor(cursor);
    else
        QGuiApplication::changeOverrideCursor(cursor);
}

Qt::CursorShape Shape(SystemCursor cursor) {
    switch (cursor) {
        case SystemCursor::kWait:
            return Qt::WaitCursor;
        case SystemCursor::kIBeam:
            return Qt::IBeamCursor;
        case SystemCursor::kArrow:
            break;
    }
    return Qt::ArrowCursor;
}

}  // namespace

void SetCursor(SystemCursor cursor) {
    Current() = CurrentCursor{false, cursor};
    Apply(QCursor(Shape(cursor)));
}

void SetCursor(const CanvasImage& image, int hotX, int hotY) {
    // The system field is only a filler here, as isImage is true.
    Current() =
        CurrentCursor{true, SystemCursor::kArrow, image.Width(), image.Height(), hotX, hotY};
    Apply(QCursor(QPixmap::fromImage(image.impl().image), hotX, hotY));
}

CurrentCursor GetCurrentCursor() {
    return Current();
}

}  // namespace qv::platform
