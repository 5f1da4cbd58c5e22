#pragma once
// What the desktop does for the program: message boxes and opening documents and web
// addresses with the user's programs. UI thread only; needs the widget application.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/NativeWindow.h"

namespace qv::platform {

enum class MessageBoxIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageBoxButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
// What the user answered, in the system's numbering.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// Shows the message and waits for the answer, running other events meanwhile; the owner
// (may be null) is disabled while the box is open. Closing the box answers Cancel (No when
// there is no Cancel button, OK when OK is the only one).
int ShowMessageBox(NativeWindow* owner, std::u16string_view caption, std::u16string_view text,
                   MessageBoxIcon icon, MessageBoxButtons buttons);
// For tests and automation: answers the open message box. False when none is open.
bool AnswerOpenMessageBox(int answer);

// The folder the user picks, starting at initialFolder when it is given; nothing when the
// user cancels. The owner is disabled while the chooser is open.
std::optional<std::u16string> ChooseFolder(NativeWindow* owner, std::u16string_view title,
                                           std::u16string_view initialFolder);
// For tests and automation: answers the open folder chooser with a folder, or cancels it
// when the folder is empty. False when none is open.
bool AnswerOpenFolderChooser(std::u16string_view folder);

// Opens a file with the user's program for it, or a web address in the browser. False when
// the desktop refuses.
bool OpenWithDesktop(std::u16string_view pathOrAddress);

}  // namespace qv::platform
