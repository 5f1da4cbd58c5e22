#pragma once
// The desktop clipboard's plain text, as a program's window layer reaches it. The headless
// core reads and writes the clipboard through the one registered service; a program that
// shows windows registers its clipboard when it makes its application object. Without one
// there is no clipboard: reads give empty texts and writes fail.
//
// Threads: the service is registered at start-up; the clipboard itself belongs to the UI
// thread, and the service reports failure on any other.

#include <string>
#include <string_view>

namespace qv::platform {

class ClipboardService {
public:
    virtual ~ClipboardService() = default;

    // The clipboard's plain text; empty when it holds no text or cannot be read.
    virtual std::u16string ReadText() = 0;
    // Puts the text on the clipboard as plain text; false when it cannot be written.
    virtual bool WriteText(std::u16string_view text) = 0;
};

// The registered service; null when none is.
ClipboardService* GetClipboardService();
// Registers the service (null: none) and returns the one registered before. Not owned.
ClipboardService* SetClipboardService(ClipboardService* service);

}  // namespace qv::platform
