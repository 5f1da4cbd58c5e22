#pragma once
// Whether the plug-in console is loaded into the host's process. A filter run whose output goes
// to a new layer or document leaves the document to the console, which duplicates the layer or
// document and replays the recorded action there; without the console nobody would, so the
// filter writes into the current layer instead of answering the user's command with nothing.

namespace qv::plugin {

// The console's file name, which it also carries as its shared-object name so that the loader
// finds it among the loaded libraries by this name wherever the host loaded it from.
inline constexpr const char* kConsoleLibraryName = "QorvanePluginConsole2.plugin";

// True when the console is loaded into this process; asking loads nothing.
bool IsConsoleLoaded();

}  // namespace qv::plugin
