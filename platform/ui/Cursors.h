#pragma once
// The mouse cursor. Setting one shows it at once over every window of the program, until
// the next setting: the controls set the cursor again on every mouse move, as the system's
// cursor handling expects. UI thread only; needs the widget application.

#include "platform/ui/CanvasImage.h"

namespace qv::platform {

enum class SystemCursor { kArrow, kWait, kIBeam };

void SetCursor(SystemCursor cursor);
// An image cursor with its hot spot (the pixel that points).
void SetCursor(const CanvasImage& image, int hotX, int hotY);

// What was set last, for checking the controls' cursor handling.
struct CurrentCursor {
    bool isImage = false;
    SystemCursor system = SystemCursor::kArrow;
    int width = 0;  // image cursors
    int height = 0;
    int hotX = 0;
    int hotY = 0;
};
CurrentCursor GetCurrentCursor();

}  // namespace qv::platform
