#pragma once
// How a face found in the detection image becomes a record in picture pixels.

#include <cstdint>

#include "engines/detection/FaceRecord.h"

// Scales the face's box (detection-image pixels) by the factors, squares it about its
// centre, clips it to 0 .. limit, and sets the region: the box grown on every side by
// margin percent of its size, clipped alike.
void PlaceFaceBox(FaceRecord& face, float scaleX, float scaleY, int32_t limitX, int32_t limitY,
                  uint32_t margin);
