// QorvanePluginConsole2: the console as the host loads it, an automation plug-in that stays
// loaded while the host runs.

#include "console/CQorvaneConsoleDlg.h"
#include "console/ConsoleEntry.h"
#include "platform/pshost/ActionSuites.h"

extern "C" __attribute__((visibility("default"))) pshost::SPErr AutoPluginMain(const char* caller,
                                                                               const char* selector,
                                                                               void* message) {
    return qv::console::RunAutoPluginMain(caller, selector, message, qv::console::RunConsoleDialog);
}
