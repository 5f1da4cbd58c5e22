/*
 * Receives the host's messages and turns caller and selector into an action. RunAutoPluginMain
 * first stores the message's basic suite and plug-in reference, because the suites and notifiers
 * used further on depend on them, and then lets Dispatch choose the work. The path stored by a "Do
 * It" message stays available through ConsolePluginPath afterwards.
 */
#include "console/ConsoleEntry.h"

#include <cstring>
#include <new>

#include "console/ConsoleMessages.h"
#include "console/ConsoleNotifier.h"
#include "console/ConsoleSuites.h"
#include "foundation/TextHelpers.h"
#include "plugin/HostEntry.h"

namespace qv::console {

namespace {

std::u16string& PluginPath() {
    static std::u16string path;
    return path;
}

// Prefers the host's own comparison and falls back to strcmp when the suite or its function is
// absent; a null text equals nothing.
bool Equal(pshost::SPBasicSuite* basic, const char* text, const char* expected) {
    if (!text) {
        return false;
    }
    if (basic && basic->IsEqual) {
        return basic->IsEqual(text, expected) != 0;
    }
    return std::strcmp(text, expected) == 0;
}

void ShowAbout() {
    ShowConsoleMessage(
        u"Qorvane Plug-in Console v2.5.5\n\n"
        u"Copyright \u00a9 Qorvane. All rights reserved.\n"
        u"This software is protected by copyright law and international treaties.");
}

// The console's file as the host names it; its bytes are the ANSI code page's.
void StoreConsolePath(pshost::SPPluginRef self) {
    pshost::SPPlatformFileSpecification file{};
    const pshost::SPPluginsSuite& plugins = PluginsProcs();
    // On failure the path from an earlier message is kept. The last byte is forced to NUL so that
    // the conversion cannot read past the array.
    if (plugins.GetPluginFileSpecification(self, &file) == 0) {
        file.path[sizeof file.path - 1] = '\0';
        PluginPath() = AnsiToWide(file.path);
    }
}

void Dispatch(const char* caller, const char* selector, const pshost::SPMessageData& message,
              void* raw, const ConsoleDialogRunner& runDialog) {
    pshost::SPBasicSuite* basic = message.basic;
    if (Equal(basic, caller, pshost::kSPInterfaceCaller)) {
        if (Equal(basic, selector, pshost::kSPAboutSelector)) {
            ShowAbout();
        } else if (Equal(basic, selector, pshost::kSPStartupSelector)) {
            RegisterConsoleNotifiers();
        } else if (Equal(basic, selector, pshost::kSPShutdownSelector)) {
            // The notifiers go first, since removing them still calls through a suite that the
            // next line releases.
            RemoveConsoleNotifiers();
            ReleaseConsoleSuites();
        }
        return;
    }
    if (Equal(basic, caller, pshost::kPSPhotoshopCaller) &&
        Equal(basic, selector, pshost::kPSDoItSelector)) {
        StoreConsolePath(message.self);
        // The raw message is read as the larger action structure only after caller and selector
        // have both matched. The path is stored even when no dialog is requested, as when the
        // notifier plays the console's own event silently.
        const auto* actions = static_cast<const pshost::PSActionsPlugInMessage*>(raw);
        if (actions->actionParameters &&
            actions->actionParameters->playInfo == pshost::kPlugInDialogDisplay && runDialog) {
            runDialog();
        }
    }
}

}  // namespace

const std::u16string& ConsolePluginPath() {
    return PluginPath();
}

pshost::SPErr RunAutoPluginMain(const char* caller, const char* selector, void* message,
                                const ConsoleDialogRunner& runDialog) noexcept {
    if (!message) {
        return pshost::kSPBadParameterError;
    }
    try {
        const auto& data = *static_cast<const pshost::SPMessageData*>(message);
        // The suites are acquired through the latest message's basic suite, and stay.
        qv::plugin::CurrentEntry().basic = data.basic;
        qv::plugin::CurrentEntry().plugInRef = data.self;
        // Must precede Dispatch: Startup registers the notifiers under this reference.
        SetConsoleReference(data.self);
        Dispatch(caller, selector, data, message, runDialog);
    } catch (...) {
        return pshost::kSPBadParameterError;
    }
    return 0;
}

}  // namespace qv::console
