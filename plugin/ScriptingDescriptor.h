#pragma once
// The filter's settings in the host's action descriptor, both ways. A played action hands the
// filter a descriptor: 'pdRw' holds preset texts (only the first is applied), 'cnRn' 1 marks a
// run played by the console, and the classic per-parameter keys set single values. A run
// through the window records a descriptor: 'pdOu' (output mode), 'pdOt' (with presets from
// previews: the same number), 'pdRw' (one preset text, or one per preview, separated by single
// NUL bytes, no terminating NUL) and 'pdNo' (new-layer opacity). Preset texts are the preset
// writer's RDF/XML text in the ANSI code page.
//
// The descriptor keys go through the host's action descriptor suite; a suite that cannot be
// had ends the selector with its code (HostSuiteFailure). Host thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CPreviewManager;

namespace qv::plugin {

class CPSPluginApplication;

// What a product records and reads differently.
struct ScriptingStyle {
    // The name of the current settings' preset; empty: the preset carries no name.
    std::u16string_view presetName;
    // With an output mode other than 0, record one preset per preview (or the selected one)
    // when the window has previews, with 'pdOt'.
    bool presetsFromPreviews = false;
    // Classic values recorded as enumerations are read through the action descriptor and
    // mapped to their parameter values (EnumeratedValues.h).
    bool enumeratedClassicKeys = false;
    // A new-layer output (1) is recorded as 3 when the host says the filter runs on a layer
    // (DocumentInfo::targetLayer), and a played 3 is read as 1.
    bool layeredOutputMode = false;
};

// Applies the played descriptor to the session and sets showDialog (true unless the action
// is played without its dialog). 0 on success, else the host's or the reading's code; -1715
// without showDialog. Values already applied stay when a later step fails.
int16_t ReadScriptParameters(CPSPluginApplication& application, bool* showDialog);
// The preset texts an output to new layers or documents records from the window's previews:
// every shown preview with 'pdOp' on, else the selected one; a preview that is not shown gives
// an empty text. Taken while the window exists, as the previews go with it: the current
// preview first takes the session's values. Empty when the product records no previews, the
// output goes into the current layer, the session has no 'pdOt' or no preview shows.
std::vector<std::string> PresetsFromPreviews(CPSPluginApplication& application,
                                             CPreviewManager& previews);
// Records the session's settings as the action's descriptor: the presets kept from the
// previews (CPSPluginApplication::KeepPreviewPresets) with 'pdOt', else the current settings. 0 on
// success (nothing written when the host does not record).
int16_t WriteScriptParameters(CPSPluginApplication& application);

}  // namespace qv::plugin
