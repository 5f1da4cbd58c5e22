#pragma once
// The stepping behaviour of any value control: arrow keys and the wheel step by 1 (10 with
// Shift), a double click resets to 0 or the range's end nearest to it, and the history items of
// the context menu follow the dialog's undo state. Every gesture ends with a notification.

#include <cstdint>

#include "ui/controls/CFilterParameterButton.h"

class CFilterTrackBar : public CFilterParameterButton {
public:
    // Context menu items of undo and redo.
    static constexpr int32_t kMenuUndo = 104;
    static constexpr int32_t kMenuRedo = 105;

    // Bound to the variable with its own limits; the tooltip is the given text. The integer
    // between the maximum and the kind is not used.
    CFilterTrackBar(CGenericContainer* parent, const char16_t* caption, int32_t* variable,
                    const char16_t* tooltip, int32_t min, int32_t max, int32_t unused,
                    int32_t kind);
    // Bound to the value, whose limits apply.
    CFilterTrackBar(CGenericContainer* parent, const char16_t* caption, CValue* value,
                    int32_t kind);
    ~CFilterTrackBar() override;

    // The value plus delta, clamped to the range; no notification.
    virtual void StepValue(int32_t delta);
    // 0, or the range's end nearest to it; takes the focus.
    virtual void ResetValue();

    bool IsMenuCommandEnabled(int32_t id) override;
    void OnLButtonDblClk(UiPoint point) override;
    void OnMouseWheel(UiPoint point, int32_t notches) override;
    void OnStep(UiPoint point, int32_t count) override;
    bool OnKeyDown(int32_t key) override;
};
