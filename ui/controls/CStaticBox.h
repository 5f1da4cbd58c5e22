#pragma once
// Owner-drawn boxes: a static box shows a skin image centred in its rectangle, with its
// text as tooltip; a blank control is an empty, windowless spacer of the flow layout.

#include <cstdint>

#include "ui/controls/CGenericControl.h"

class CStaticBox : public CGenericControl {
public:
    CStaticBox(CGenericContainer* parent, const char16_t* text);

    const NativeWindowClassInfo* NativeWindowClass() override;
    void Paint(ControlDraw& draw) override;

    int32_t GetImageId() const { return imageId; }
    void SetImageId(int32_t id) { imageId = id; }

private:
    int32_t imageId = 0;
};

class CBlankControl : public CGenericControl {
public:
    using CGenericControl::CGenericControl;
};
