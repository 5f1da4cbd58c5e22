#pragma once
// A text label: an owner-drawn static window that paints its text on its parent's
// background, single-line and vertically centred, or word-wrapped within its width. Left
// aligned unless told otherwise. It takes no input of its own.

#include <cstdint>

#include "ui/controls/CGenericControl.h"

class CTextLabel : public CGenericControl {
public:
    CTextLabel(CGenericContainer* parent, const char16_t* text);

    const NativeWindowClassInfo* NativeWindowClass() override;
    void Paint(ControlDraw& draw) override;
    // Repaints with the new text.
    void SetText(const char16_t* value) override;

    bool IsMultiLine() const { return multiLine; }
    void SetMultiLine(bool value) { multiLine = value; }

private:
    bool multiLine = true;
};
