#pragma once
// The console's watch on the host's played events. When a filter of the family has just run
// with the output New Layer or New Document, the filter's recorded descriptor holds the
// output mode ('pdOu'), one preset text per output ('pdRw') and the new layer's opacity
// ('pdNo'). For each preset text the console duplicates the current layer (at the opacity)
// or the current document, replays the filter there silently with the text, and returns to
// the layer or document the user was on. The first idle event after start-up plays the
// console's own event, so that its entry learns its file. Host thread only; the notifier is
// entered again for the commands it plays itself and keeps no state but the idle counter
// and the registered flag.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pshost/ActionSuites.h"

namespace qv::console {

struct FilterEvent {
    const char* stringId;          // the filter's scripting GUID, compared exactly
    std::u16string_view fallback;  // the name of a new layer or document whose preset has none
};

// Every filter of the family, earlier ones included (their plug-ins are not built here).
const std::array<FilterEvent, 6>& FilterEvents();
// The filter event string ids of the console's product table (Velisse 3 and 5, Dusmere 6,
// Kelvadi 3).
inline constexpr size_t kVelisse3Event = 1;
inline constexpr size_t kVelisse5Event = 2;
inline constexpr size_t kKelvadi3Event = 3;
inline constexpr size_t kDusmere6Event = 5;

// The console's own event (its scripting GUID).
inline constexpr const char* kConsoleEventId = "5e3f7a9c-2b1d-4e8f-a6c4-9d0b3e5f7a21";

// Preset texts replayed for one event at most; the rest are reported and left out, so that a
// descriptor with thousands of texts cannot keep the host busy for hours.
inline constexpr int32_t kMaxReplaysPerEvent = 16;

void RegisterConsoleNotifiers();
void RemoveConsoleNotifiers();
void ConsoleEventNotifier(pshost::DescriptorTypeID event, pshost::PIActionDescriptor descriptor,
                          int32_t recordOptions, void* data);

// The plug-in reference the notifiers are registered for (the latest message's self).
void SetConsoleReference(pshost::SPPluginRef self);

}  // namespace qv::console
