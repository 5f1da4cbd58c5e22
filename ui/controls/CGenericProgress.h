#pragma once
// A native progress bar. The range and position given before the window exists are shown
// as soon as it does. Any int32 range is kept whole.

#include <cstdint>

#include "ui/controls/CGenericControl.h"

class CGenericProgress : public CGenericControl {
public:
    CGenericProgress(CGenericContainer* parent, const char16_t* text);

    const NativeWindowClassInfo* NativeWindowClass() override;
    void CreateNativeWindow() override;
    bool IsOwnerDrawn() override { return false; }

    void SetRange(int32_t minimum, int32_t maximum);
    void SetPosition(int32_t value);
    int32_t GetPosition() const { return position; }

private:
    int32_t position = 0;
    int32_t rangeMin = 0;
    int32_t rangeMax = 0;
};
