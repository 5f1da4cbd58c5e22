#pragma once
// The desktop clipboard's text. The clipboard belongs to the GUI application: these
// functions work only on the thread of a running QGuiApplication (the UI thread) and
// report failure anywhere else, or when no GUI application exists.

#include <string>
#include <string_view>

namespace qv::platform {

// The clipboard's plain text; empty when it holds no text (only an image, say) or when
// there is no clipboard to read.
std::u16string ReadClipboardText();

// Puts the text on the clipboard as plain text; false when there is no clipboard.
bool WriteClipboardText(std::u16string_view text);

// Registers this clipboard as the process's clipboard service (platform/services), which
// the headless core's clipboard helpers go through. The window layer's application calls it.
void UseDesktopClipboard();

}  // namespace qv::platform
