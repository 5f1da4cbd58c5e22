#pragma once
// The host commands the console plays: filter events with a preset text, and the document and
// layer steps around a replay (duplicate, select, set the opacity, delete), each played
// silently with a descriptor that names its target by reference. Every command frees the
// references and descriptors it made and answers true only when each host call succeeded.
// Indices are the host's 'ItmI' numbers; -1 names the target. A suite that cannot be had
// throws HostSuiteFailure. Host thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/pshost/ActionSuites.h"

namespace qv::console {

enum class PlayResult { kDone, kCancelled, kFailed };

// Plays the filter event with the string id: with a preset text (length >= 1), the
// descriptor holds it under 'pdRw' with 'cnRn' = 1; without one, no descriptor. Shown with
// the filter's window when showDialog, else silently.
PlayResult PlayFilterEvent(const char* stringId, const char* text, int32_t length, bool showDialog);

// The 'pdRw' bytes of a played event's descriptor with a NUL appended (size = length + 1);
// nothing when absent, empty or unreadable.
std::optional<std::string> ReadFilteringData(pshost::PIActionDescriptor descriptor);

bool GetCurrentDocumentIndex(int32_t& index);
bool GetCurrentLayerIndex(int32_t& index);
// The name is left out when empty.
bool DuplicateDocument(const std::string& name);
bool DuplicateLayer(int32_t documentIndex, const std::string& name);
bool SelectDocument(int32_t index);
bool SelectLayer(int32_t index);
bool SetLayerOpacity(int32_t percent);
// Removes the target layer, or closes the target document without saving.
bool DeleteCurrentLayer();
bool CloseCurrentDocument();

}  // namespace qv::console
