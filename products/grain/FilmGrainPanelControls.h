#pragma once
// The film-grain window's product controls: library parameter controls that add what
// happens after the user changed their value (a choice that sets several parameters, a
// switch of automatic resolution) or how they look, and the helpers that add them to a
// container bound to the first value with a key. The window they sit on answers, as a
// CFilmGrainPanelHost, the values remembered for the "Custom" items and the two sliders
// that automatic resolution disables. Without a photo application the notifications change
// nothing. UI thread only.

#include <cstdint>

#include "foundation/CValueList.h"
#include "products/grain/CToningBox.h"
#include "products/grain/FilmGrainChoices.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CFilterSlider.h"

namespace kelvadi {

// What the film-grain window offers its product controls.
class CFilmGrainPanelHost {
public:
    virtual ~CFilmGrainPanelHost() = default;
    virtual CustomChoices& GetCustomChoices() = 0;
    // The 'kdRs' and 'kdBl' sliders, or null.
    virtual CGenericControl* GetResolutionSlider() = 0;
    virtual CGenericControl* GetBlurSlider() = 0;
};

// Both image check boxes are 26 high with square corners.

// Shows its images only while checked (the value is the checked value).
class CSaveParamCheckButton : public CImageCheckbox {
public:
    CSaveParamCheckButton(CGenericContainer* parent, const char16_t* caption, CValue* value);
    int64_t GetImage() override;
    int64_t GetDisabledImage() override;
};

// 'kdAr': shows its images only while on. Turning it on starts the resolution at 1800 (the
// window's next update computes the real one); the resolution and blur sliders are enabled
// only while it is off.
class CAutoResCheckBox : public CImageCheckbox {
public:
    CAutoResCheckBox(CGenericContainer* parent, const char16_t* caption, CValue* value);
    int64_t GetImage() override;
    int64_t GetDisabledImage() override;
    void NotifyValueChanged() override;
};

// 'kdRs' and 'kdBl': moving one away from the automatic value switches automatic
// resolution off.
class CResolutionSlider : public CFilterSlider {
public:
    using CFilterSlider::CFilterSlider;
    ~CResolutionSlider() override;
    void NotifyValueChanged() override;
};

class CBlurSlider : public CFilterSlider {
public:
    using CFilterSlider::CFilterSlider;
    ~CBlurSlider() override;
    void NotifyValueChanged() override;
};

// A drop-down that writes its value into one session value and reports it at once: the
// film format 'kdFf', grain density 'kdGd' and grain style 'kdGs'.
class CImmediateSelectComboBox : public CFilterDropDown {
public:
    CImmediateSelectComboBox(CGenericContainer* parent, const char16_t* caption, CValue* value,
                             uint32_t target);
    void NotifyValueChanged() override;

private:
    uint32_t target;
};

class CFilmFormatSelectComboBox : public CImmediateSelectComboBox {
public:
    CFilmFormatSelectComboBox(CGenericContainer* parent, const char16_t* caption, CValue* value);
    ~CFilmFormatSelectComboBox() override;
};

class CFilmStyleSelectComboBox : public CImmediateSelectComboBox {
public:
    CFilmStyleSelectComboBox(CGenericContainer* parent, const char16_t* caption, CValue* value);
    ~CFilmStyleSelectComboBox() override;
};

class CGrainStyleSelectComboBox : public CImmediateSelectComboBox {
public:
    CGrainStyleSelectComboBox(CGenericContainer* parent, const char16_t* caption, CValue* value);
    ~CGrainStyleSelectComboBox() override;
};

// 'kdFp': a hue preset, or the remembered custom hue, into 'kdFc'.
class CLensFilterSelectComboBox : public CFilterDropDown {
public:
    using CFilterDropDown::CFilterDropDown;
    ~CLensFilterSelectComboBox() override;
    void NotifyValueChanged() override;
};

// 'kdTc': a tone preset row, or the remembered custom tone values.
class CToneSelectComboBox : public CFilterDropDown {
public:
    using CFilterDropDown::CFilterDropDown;
    ~CToneSelectComboBox() override;
    void NotifyValueChanged() override;
};

// 'kdCz' and 'keCz': a toner's pair, or the remembered custom pair, into the shadows'
// ('kdTr', 'kdTb') or highlights' ('keTr', 'keTb') toning values.
class CToningSelectComboBox : public CFilterDropDown {
public:
    using CFilterDropDown::CFilterDropDown;
    ~CToningSelectComboBox() override;
    void NotifyValueChanged() override;
};

class CToningHSelectComboBox : public CFilterDropDown {
public:
    using CFilterDropDown::CFilterDropDown;
    ~CToningHSelectComboBox() override;
    void NotifyValueChanged() override;
};

// The container helpers: each binds the new control to the first value with the key in the
// list and captions it with the caption or, when that is null, the value's own label; null
// and nothing added when the list lacks the key. A slider's kind is flag for a value whose
// minimum is at least 0, else 3 with flag and 2 without (bit 0 the "%" unit, bit 1 a
// two-sided slider).
CFilterSlider* AddSlider(CGenericContainer* container, const char16_t* caption, int64_t key,
                         int32_t flag, CValueList& list);
CSaveParamCheckButton* AddSaveParamCheckButton(CGenericContainer* container,
                                               const char16_t* caption, int64_t key,
                                               CValueList& list);
CToningBox* AddToningBox(CGenericContainer* container, const char16_t* caption, int64_t key,
                         CValueList& list);
CToningSelectComboBox* AddToningSelectComboBox(CGenericContainer* container,
                                               const char16_t* caption, int64_t key,
                                               CValueList& list);
CToningHSelectComboBox* AddToningHSelectComboBox(CGenericContainer* container,
                                                 const char16_t* caption, int64_t key,
                                                 CValueList& list);

}  // namespace kelvadi
