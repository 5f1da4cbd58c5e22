#pragma once
// A preview tab: a radio check box whose click tells the dialog which preview to show. A
// click on the selected tab passes through "none" (-1) and back to its own number, so the
// dialog sees the selection twice. The caption is centred and shown in the text colour
// while the tab is selected.

#include <cstdint>

#include "ui/controls/CFilterCheckbox.h"

class CFilterPreviewButton : public CFilterCheckbox {
public:
    CFilterPreviewButton(CGenericContainer* parent, const char16_t* caption, int32_t* variable);
    ~CFilterPreviewButton() override;

    int32_t GetPreviewIndex() const { return previewIndex; }
    void SetPreviewIndex(int32_t index) { previewIndex = index; }

    void OnClick(UiPoint point) override;
    void Paint(ControlDraw& draw) override;

private:
    int32_t previewIndex = -1;
};
