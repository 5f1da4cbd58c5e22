#pragma once
// Documents of the test host from image files and back: a file's grey or RGB pixels (alpha
// as the layer's transparency), 16-bit samples in the host's range 0..32768.

#include <string>

#include "tools/plugin-host/TestHost.h"

namespace qv::pluginhost {

// The file's document; false with the reason in error.
bool ReadDocument(const std::string& path, Document& document, std::string& error);
// Writes the document's pixels (with its transparency as alpha) to path.
bool WriteDocument(const std::string& path, const Document& document, std::string& error);
// A synthetic document: smooth gradients with a ripple, grey or RGB, 8 or 16 bits.
Document MakeSyntheticDocument(int32_t width, int32_t height, int32_t depth, int32_t planes);
// A selection: an ellipse inside the document, fully selected at its centre with a soft edge.
void AddEllipseSelection(Document& document);
// Layer transparency: opaque on the left, fading to the right.
void AddTransparency(Document& document);

}  // namespace qv::pluginhost
