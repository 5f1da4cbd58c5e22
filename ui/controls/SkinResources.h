#pragma once
// The module's skin images and cursors, looked up by resource number in the resources
// linked into the program (platform/resources).

#include <cstdint>
#include <memory>

#include "platform/ui/CanvasImage.h"

// A skin image: the "PNG" resource of the number, or else the bitmap resource ("BITMAP")
// of that number; null when neither exists or decodes. isPng tells which was found.
std::unique_ptr<qv::platform::CanvasImage> LoadSkinImage(int32_t id, bool& isPng);

// Shows the module's cursor of that number (resources 128 to 141: 32 x 32 PNG images in
// "CURSOR" resources); the arrow when the cursor is missing. False when it was missing.
bool ShowResourceCursor(int32_t id);

// The hot spot of a module cursor (the pixel that points); (0, 0) for unknown numbers.
struct CursorHotSpot {
    int x = 0;
    int y = 0;
};
CursorHotSpot ResourceCursorHotSpot(int32_t id);
