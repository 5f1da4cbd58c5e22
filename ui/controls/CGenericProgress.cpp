/*
 * Holds range and position in fields and passes them to the native bar whenever a window exists,
 * so callers may set them before or after its creation.
 */
#include "ui/controls/CGenericProgress.h"

#include "platform/ui/NativeControls.h"

CGenericProgress::CGenericProgress(CGenericContainer* parent, const char16_t* text)
    : CGenericControl(parent, text) {}

const NativeWindowClassInfo* CGenericProgress::NativeWindowClass() {
    return &kProgressClass;
}

void CGenericProgress::CreateNativeWindow() {
    CGenericControl::CreateNativeWindow();
    if (!HasWindow())
        return;
    // Range first, so that the position is applied within the right limits.
    qv::platform::SetProgressRange(GetWindow(), rangeMin, rangeMax);
    qv::platform::SetProgressPosition(GetWindow(), position);
}

// Just the range is sent; the stored position stays unchanged.
void CGenericProgress::SetRange(int32_t minimum, int32_t maximum) {
    rangeMin = minimum;
    rangeMax = maximum;
    if (HasWindow())
        qv::platform::SetProgressRange(GetWindow(), rangeMin, rangeMax);
}

void CGenericProgress::SetPosition(int32_t value) {
    position = value;
    if (HasWindow())
        qv::platform::SetProgressPosition(GetWindow(), position);
}
