/*
 * Keeps one scale pair in a function-local static and converts integers and rectangles with it.
 * The rectangle conversions copy the pair once, while LogicalToDevice and DeviceToLogical use
 * whatever factor the caller passes.
 */
#include "ui/controls/DisplayScale.h"

#include <cmath>

#include "platform/ui/WidgetApplication.h"

namespace {

DisplayScale& Scale() {
    static DisplayScale scale;
    return scale;
}

}  // namespace

DisplayScale GetDisplayScale() {
    return Scale();
}

void SetDisplayScale(DisplayScale scale) {
    Scale() = scale;
}

void UpdateDisplayScaleFromScreen() {
    const qv::platform::ScreenDotsPerInch dpi = qv::platform::ReadScreenDotsPerInch();
    Scale() = {dpi.x / 96.0f, dpi.y / 96.0f};
}

int32_t LogicalToDevice(int32_t value, float scale) {
    // At scale 1.5, 3 gives floor(5.0) = 5 and -3 gives floor(-4.0) = -4. A bare cast would
    // truncate toward zero instead.
    return static_cast<int32_t>(std::floor(static_cast<float>(value) * scale + 0.5f));
}

int32_t DeviceToLogical(int32_t value, float scale) {
    // The scale must not be zero, or the quotient has no int32_t value.
    return static_cast<int32_t>(std::floor(static_cast<float>(value) / scale + 0.5f));
}

UiRect LogicalToDeviceRect(const UiRect& rect) {
    const DisplayScale s = Scale();
    return {LogicalToDevice(rect.left, s.x), LogicalToDevice(rect.top, s.y),
            LogicalToDevice(rect.right, s.x), LogicalToDevice(rect.bottom, s.y)};
}

UiRect DeviceToLogicalRect(const UiRect& rect) {
    const DisplayScale s = Scale();
    return {DeviceToLogical(rect.left, s.x), DeviceToLogical(rect.top, s.y),
            DeviceToLogical(rect.right, s.x), DeviceToLogical(rect.bottom, s.y)};
}
