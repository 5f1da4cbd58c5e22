#pragma once
// The base of composite parameter panels that are not buttons: a plain control editing one
// parameter value, with a caption label of its own that follows the panel's creation,
// visibility and enabling. Each concrete panel answers its shown value.

#include <cstdint>

#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CGenericControl.h"

class CValue;

class CFilterParameterControl : public CGenericControl {
public:
    // Bit 0: the value is a percentage; bit 1: its minimum is below 0.
    static constexpr int32_t kFlagPercent = 1;
    static constexpr int32_t kFlagSigned = 2;

    // The label is made on the same container with the caption, or the value's label and a
    // colon when the caption is empty. The panel owns the label.
    CFilterParameterControl(CGenericContainer* parent, const char16_t* caption, CValue* value);
    ~CFilterParameterControl() override;

    virtual bool LabelFollowsState() { return true; }
    // The value behind the value reference when one is set, else the panel's value.
    virtual CValue* GetEditedValue();
    virtual void SetValue(CValue* v) { value = v; }
    virtual void SetValueRef(CValue** ref) { valueRef = ref; }
    virtual void SetFlags(int32_t v) { flags = v; }
    virtual int32_t GetFlags() { return flags; }
    virtual int32_t GetMin() { return min; }
    virtual void SetMin(int32_t v) { min = v; }
    virtual int32_t GetMax() { return max; }
    virtual void SetMax(int32_t v) { max = v; }
    virtual int32_t GetStep() { return step; }
    virtual void SetStep(int32_t v) { step = v; }
    virtual int32_t GetPanelValue() = 0;
    virtual void SetPanelValue(int32_t v) {}

    void Create(bool refresh) override;
    void Show(bool visible) override;
    void Enable(bool enabled) override;
    bool IsValueBound() override { return true; }

    CParamLabel* GetLabel() { return label; }
    int64_t GetLabelWidth() const { return labelWidth; }
    void SetLabelWidth(int64_t v) { labelWidth = v; }

private:
    CValue* value = nullptr;
    CValue** valueRef = nullptr;
    int32_t max = 0;
    int32_t min = 0;
    int32_t step = 0;
    CParamLabel* label = nullptr;
    int64_t labelWidth = 80;
    int32_t flags = 0;
};
