#pragma once
// The console's automation entry point. From the host's interface ("SP Interface"): About
// shows the console's name, version and rights; Startup registers the notifiers; Shutdown
// removes them and hands the suites back. From the host's automation menu ("PS Photoshop",
// "Do It"): the console learns its file and, when the host asks for the dialog, runs the
// console dialog. Every message's basic suite and plug-in reference are kept for the
// notifier, which the host calls between messages. Nothing is thrown back into the host: a
// failure inside is answered with 'Parm'. Host thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/pshost/ActionSuites.h"

namespace qv::console {

// What "Do It" runs when the host asks for the dialog.
using ConsoleDialogRunner = std::function<void()>;

pshost::SPErr RunAutoPluginMain(const char* caller, const char* selector, void* message,
                                const ConsoleDialogRunner& runDialog) noexcept;

// The console's file, as the plug-ins suite gave it at the latest "Do It"; empty before.
const std::u16string& ConsolePluginPath();

}  // namespace qv::console
