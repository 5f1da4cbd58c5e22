#include "console/ConsoleNotifier.h"

#include <cstring>
#include <string>

#include "app/presets/TextElement.h"
#include "console/ConsoleMessages.h"
#include "console/ConsoleSuites.h"
#include "console/HostActions.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"

namespace qv::console {

namespace {

constexpr uint32_t kIdleEvent = qv::FourCC("Idle");
constexpr uint32_t kAllEvents = qv::FourCC("All ");
constexpr uint32_t kOutputMode = qv::FourCC("pdOu");
constexpr uint32_t kOpacity = qv::FourCC("pdNo");
// The idle event after which the console stops listening to idle events.
constexpr int32_t kLastIdle = 5;

struct NotifierState {
    pshost::SPPluginRef self = nullptr;
    bool registered = false;
    int32_t idleCount = 0;
};

NotifierState& State() {
    static NotifierState state;
    return state;
}

enum class Output { kNone, kNewLayer, kNewDocument };

// Output 3, the portrait filter's recorded form of a new layer, is replayed like 1: a
// duplicate without the filter would leave the user an unfiltered copy.
Output OutputOf(int32_t mode) {
    switch (mode) {
        case 1:
        case 3:
            return Output::kNewLayer;
        case 2:
            return Output::kNewDocument;
        default:
            return Output::kNone;
    }
}

// The name a preset text gives its layer or document, in the ANSI code page.
std::string LayerName(const std::string& text, const FilterEvent& filter) {
    std::u16string name;
    ReadTextElement(name, AnsiToWide(text), u"Name");
    if (name.empty()) {
        name = filter.fallback;
    }
    return WideToAnsi(name);
}

// The filter replayed on the copy just made; false when the user cancelled it. A cancelled
// copy is taken back (it holds no filtered pixels), or reported when it cannot be.
bool ReplayOnCopy(const FilterEvent& filter, const std::string& text, Output output) {
    const PlayResult played =
        PlayFilterEvent(filter.stringId, text.data(), static_cast<int32_t>(text.size()), false);
    if (played == PlayResult::kFailed) {
        ShowConsoleMessage(u"Error filtering image!");
    } else if (played == PlayResult::kCancelled) {
        const bool removed =
            output == Output::kNewLayer ? DeleteCurrentLayer() : CloseCurrentDocument();
        if (!removed) {
            ShowConsoleMessage(u"Error filtering image!");
        }
    }
    return played != PlayResult::kCancelled;
}

// One preset text replayed on a new layer; false when the user cancelled the replay.
bool ReplayOnNewLayer(const FilterEvent& filter, const std::string& text,
                      const std::optional<int32_t>& opacity) {
    int32_t saved = -1;
    if (!GetCurrentLayerIndex(saved)) {
        saved = -1;
    }
    bool goOn = true;
    if (DuplicateLayer(-1, LayerName(text, filter))) {
        if (opacity && !SetLayerOpacity(*opacity)) {
            ShowConsoleMessage(u"Error setting layer opacity!");
        }
        goOn = ReplayOnCopy(filter, text, Output::kNewLayer);
    } else {
        ShowConsoleMessage(u"Error duplicating layer!");
    }
    SelectLayer(saved);
    return goOn;
}

// One preset text replayed on a new document; false when the user cancelled the replay.
bool ReplayOnNewDocument(const FilterEvent& filter, const std::string& text) {
    int32_t saved = -1;
    if (!GetCurrentDocumentIndex(saved)) {
        saved = -1;
    }
    bool goOn = true;
    if (DuplicateDocument(LayerName(text, filter))) {
        goOn = ReplayOnCopy(filter, text, Output::kNewDocument);
    } else {
        ShowConsoleMessage(u"Error duplicating document!");
    }
    SelectDocument(saved);
    return goOn;
}

const FilterEvent* FindFilterEvent(pshost::DescriptorTypeID event) {
    char stringId[256] = {};
    if (ControlProcs().TypeIDToStringID(event, stringId, sizeof stringId) != 0) {
        return nullptr;
    }
    stringId[sizeof stringId - 1] = '\0';
    for (const FilterEvent& filter : FilterEvents()) {
        if (std::strcmp(filter.stringId, stringId) == 0) {
            return &filter;
        }
    }
    return nullptr;
}

std::optional<int32_t> ReadInteger(pshost::PIActionDescriptor descriptor, uint32_t key) {
    const pshost::PSActionDescriptorProcs& procs = DescriptorProcs();
    uint8_t has = 0;
    int32_t value = 0;
    if (!descriptor || procs.HasKey(descriptor, key, &has) != 0 || !has ||
        procs.GetInteger(descriptor, key, &value) != 0) {
        return std::nullopt;
    }
    return value;
}

void HandleFilterEvent(const FilterEvent& filter, pshost::PIActionDescriptor descriptor) {
    const Output output = OutputOf(ReadInteger(descriptor, kOutputMode).value_or(0));
    if (output == Output::kNone) {
        return;
    }
    const std::optional<std::string> data = ReadFilteringData(descriptor);
    if (!data) {
        ShowConsoleMessage(u"Error reading filtering data!");
        return;
    }
    const std::optional<int32_t> opacity = ReadInteger(descriptor, kOpacity);
    const size_t length = data->size() - 1;  // without the NUL appended
    int32_t replayed = 0;
    for (size_t at = 0; at < length;) {
        const size_t end = data->find('\0', at);
        const std::string text = data->substr(at, end - at);
        at = end + 1;
        // An empty text (a preview that was not shown) has no settings to replay: played, it
        // would run with the last-used settings instead.
        if (text.empty()) {
            continue;
        }
        if (replayed == kMaxReplaysPerEvent) {
            ShowConsoleMessage(u"Too many presets in one filter event: only the first " +
                               AnsiToWide(std::to_string(kMaxReplaysPerEvent)) + u" were applied.");
            return;
        }
        ++replayed;
        const bool goOn = output == Output::kNewLayer ? ReplayOnNewLayer(filter, text, opacity)
                                                      : ReplayOnNewDocument(filter, text);
        if (!goOn) {
            return;  // the user cancelled: the remaining presets are not replayed either
        }
    }
}

void HandleIdle() {
    NotifierState& state = State();
    if (state.idleCount == 0) {
        PlayFilterEvent(kConsoleEventId, nullptr, 0, false);
        state.idleCount = 1;
        return;
    }
    if (state.idleCount == kLastIdle) {
        ControlProcs().RemoveNotify(state.self, kIdleEvent);
    }
    ++state.idleCount;
}

}  // namespace

const std::array<FilterEvent, 6>& FilterEvents() {
    static const std::array<FilterEvent, 6> events = {{
        {"8c2e4a61-0f3b-4d7e-b5a9-6e1c3f8d2b47", u"Velisse"},
        {"a7d3f5b9-1c4e-4a2f-9e6b-2d8c5a1f3e64", u"Velisse"},
        {"d4e8f1a2-6b7c-4d3e-8f91-5a2b6c7d9e30", u"Velisse"},
        {"b1c2a7e4-5f3d-4a8e-9c61-3e7d2f4a8b10", u"Kelvadi"},
        {"3f9b6d2e-8a1c-4e5f-b7d3-0c6a9e2f4b85", u"Dusmere"},
        {"c3d5e9b2-7a4f-4c1d-a8e2-4b9c1d3f6e20", u"Dusmere"},
    }};
    return events;
}

void SetConsoleReference(pshost::SPPluginRef self) {
    State().self = self;
}

void RegisterConsoleNotifiers() {
    NotifierState& state = State();
    if (state.registered) {
        return;
    }
    const pshost::PSActionControlProcs& control = ControlProcs();
    if (control.AddNotify(state.self, kIdleEvent, ConsoleEventNotifier, nullptr) != 0) {
        return;
    }
    if (control.AddNotify(state.self, kAllEvents, ConsoleEventNotifier, nullptr) == 0) {
        state.registered = true;
    }
}

void RemoveConsoleNotifiers() {
    NotifierState& state = State();
    if (state.registered && ControlProcs().RemoveNotify(state.self, kAllEvents) == 0) {
        state.registered = false;
    }
}

void ConsoleEventNotifier(pshost::DescriptorTypeID event, pshost::PIActionDescriptor descriptor,
                          int32_t, void*) {
    // Called by the host outside any message: nothing may be thrown back into it.
    try {
        if (event == kIdleEvent) {
            HandleIdle();
            return;
        }
        if (const FilterEvent* filter = FindFilterEvent(event)) {
            HandleFilterEvent(*filter, descriptor);
        }
    } catch (...) {
        // A suite the host no longer offers: the event passes unhandled.
    }
}

}  // namespace qv::console
