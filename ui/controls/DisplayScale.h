#pragma once
// The process-wide display scale: the screen's dots per inch divided by 96, horizontally and
// vertically, taken when a modal dialog starts. Logical units become device pixels by
// multiplying and rounding, and device pixels logical units by dividing and rounding. Both
// round to the nearest whole number, halves upwards, negative values included, so that a
// rectangle's edges land on the same pixels whatever the rectangle's origin. UI thread only.

#include <cstdint>

#include "ui/controls/UiGeometry.h"

struct DisplayScale {
    float x = 1.0f;
    float y = 1.0f;
};

DisplayScale GetDisplayScale();
void SetDisplayScale(DisplayScale scale);
// Reads the screen's dots per inch into the display scale.
void UpdateDisplayScaleFromScreen();

// floor(value * scale + 0.5) in single precision.
int32_t LogicalToDevice(int32_t value, float scale);
// floor(value / scale + 0.5) in single precision.
int32_t DeviceToLogical(int32_t value, float scale);
// Every edge scaled on its own, so neighbours sharing an edge keep sharing it.
UiRect LogicalToDeviceRect(const UiRect& rect);
UiRect DeviceToLogicalRect(const UiRect& rect);
