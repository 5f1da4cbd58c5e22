/*
 * Shows the console's messages and questions in a box, or writes them to standard error when no
 * window can be shown, so that callers need not check for a display themselves.
 */
#include "console/ConsoleMessages.h"

#include <iostream>
#include <string>

#include "foundation/TextHelpers.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/WidgetApplication.h"

namespace qv::console {

namespace {

// The widget application is requested only once windows are known to be possible.
bool CanShow() {
    return qv::platform::CanShowWindows() && qv::platform::EnsureWidgetApplicationOrOffscreen();
}

}  // namespace

void ShowConsoleMessage(std::u16string_view text) {
    if (!CanShow()) {
        std::cerr << WideToAnsi(kConsoleCaption) << ": " << WideToAnsi(text) << std::endl;
        return;
    }
    qv::platform::ShowMessageBox(nullptr, kConsoleCaption, text,
                                 qv::platform::MessageBoxIcon::kInformation,
                                 qv::platform::MessageBoxButtons::kOk);
}

bool AskConsoleQuestion(std::u16string_view text) {
    if (!CanShow()) {
        std::cerr << WideToAnsi(kConsoleCaption) << ": " << WideToAnsi(text) << " (No)"
                  << std::endl;
        return false;
    }
    // Any answer other than Yes counts as No, matching the result without windows.
    return qv::platform::ShowMessageBox(
               nullptr, kConsoleCaption, text, qv::platform::MessageBoxIcon::kQuestion,
               qv::platform::MessageBoxButtons::kYesNo) == qv::platform::kAnswerYes;
}

}  // namespace qv::console
