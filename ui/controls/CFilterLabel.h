#pragma once
// The caption text control of the parameter panels: an owner-drawn window showing its text
// in the control's font, aligned by its style value, word-wrapped unless told otherwise.
// A double click can be handed on to a target control. CParamLabel is the caption of a
// CFilterParameterControl: the mouse moving over it counts as moving over its panel.

#include <cstdint>

#include "ui/controls/CGenericControl.h"

class CFilterParameterControl;

class CFilterLabel : public CGenericControl {
public:
    // The tooltip is the text.
    CFilterLabel(CGenericContainer* parent, const char16_t* text);
    ~CFilterLabel() override;

    virtual bool GetWordWrap() { return wordWrap; }
    virtual void SetWordWrap(bool v) { wordWrap = v; }

    const NativeWindowClassInfo* NativeWindowClass() override;
    // Repaints at once.
    void SetText(const char16_t* text) override;
    void OnLButtonDblClk(UiPoint point) override;
    void Paint(ControlDraw& draw) override;

    void SetDoubleClickTarget(CGenericControl* control) { target = control; }
    int32_t GetLabelValue() const { return labelValue; }
    void SetLabelValue(int32_t value) { labelValue = value; }

private:
    bool wordWrap = true;
    CGenericControl* target = nullptr;
    int32_t labelValue = 0;
};

class CParamLabel : public CFilterLabel {
public:
    // owner is the panel the label names; not owned.
    CParamLabel(CGenericContainer* parent, const char16_t* text, CFilterParameterControl* owner);
    ~CParamLabel() override;

    bool IsMouseTarget() override { return true; }
    void OnMouseMove(UiPoint point) override;
    void OnMouseLeave() override;
    void OnMouseEnter() override;

private:
    CFilterParameterControl* owner;
};
