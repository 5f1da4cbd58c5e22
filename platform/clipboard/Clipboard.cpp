/*
 * Reads and writes text on Qt's clipboard; both functions first ask UsableClipboard for it and
 * give an empty string or false when it returns null.
 */
#include "platform/clipboard/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

namespace qv::platform {

namespace {

// The clipboard of the running GUI application when called on its thread, else null.
QClipboard* UsableClipboard() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The cast also gives null for a plain QCoreApplication, which has no clipboard.
    if (app == nullptr || QThread::currentThread() != app->thread())
        return nullptr;
    return QGuiApplication::clipboard();
}

}  // namespace

std::u16string ReadClipboardText() {
    QClipboard* clipboard = UsableClipboard();
    if (clipboard == nullptr)
        return {};
    const QMimeData* data = clipboard->mimeData();
    if (data == nullptr || !data->hasText())
        return {};
    QString text = data->text();
    // utf16() points into text, so the characters are copied here; the explicit length keeps
    // embedded nulls.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

bool WriteClipboardText(std::u16string_view text) {
    QClipboard* clipboard = UsableClipboard();
    if (clipboard == nullptr)
        return false;
    clipboard->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

}  // namespace qv::platform
