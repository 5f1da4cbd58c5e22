#pragma once
// The parameter-bracketing dialog: which parameter a series of preview tabs varies, how many
// previews (3, 5 or 7), the step between them and whether the open previews are replaced.
// It reads its choices from the preferences 'prBp', 'prBr', 'prBs' and 'prBc' and, on OK,
// writes them back without a range check and saves the preferences file; Cancel leaves
// the preferences as they were. The filter window shows it modally, captioned "Parameter
// Bracketing". UI thread only.

#include <cstdint>

#include "foundation/FourCC.h"
#include "ui/controls/CGenericDialog.h"

class CFilterCheckbox;
class CFilterDropDown;
class CPreferences;
class CValueList;

class CBracketingDialog : public CGenericDialog {
public:
    // The preferences of the choices: the parameter's key, the number of previews, the step
    // and whether the open previews are replaced (1 or 0).
    static constexpr int64_t kParameterKey = qv::FourCC("prBp");
    static constexpr int64_t kCountKey = qv::FourCC("prBr");
    static constexpr int64_t kStepKey = qv::FourCC("prBs");
    static constexpr int64_t kReplaceKey = qv::FourCC("prBc");
    static constexpr int32_t kWidth = 410;
    static constexpr int32_t kHeight = 360;

    // preferences are read when the controls are made and written on OK; sessionValues are
    // the session's live parameters, the ones that can be bracketed. Both must outlive the
    // dialog; either may be null (no choice to offer, nothing to save).
    CBracketingDialog(CControlApplication* application, CPreferences* preferences,
                      CValueList* sessionValues);

    void OnWindowCreated() override;
    void CreateControls() override;
    // Refills the step choices for the selected parameter's kind.
    void OnValuesChanged(int32_t level, bool immediate, bool notify) override;
    // Writes the four choices into the preferences and saves them; always accepted.
    bool CanOK() override;
    // Reads the preferences into the choices and makes the controls: the information row in
    // infoRow, the drop-downs and the check box in content.
    virtual void BuildContent(CGenericContainer* infoRow, CGenericContainer* content);

    int32_t GetPreviewCount() const { return previewCount; }
    int32_t GetStep() const { return step; }
    int32_t GetParameter() const { return parameter; }
    bool GetReplace() const { return replace != 0; }
    CFilterDropDown* GetParameterDropDown() const { return parameterDropDown; }
    CFilterDropDown* GetCountDropDown() const { return countDropDown; }
    CFilterDropDown* GetStepDropDown() const { return stepDropDown; }
    CFilterCheckbox* GetReplaceBox() const { return replaceBox; }

private:
    CPreferences* preferences;
    CValueList* sessionValues;
    int32_t previewCount = 3;
    int32_t step = 2;
    int32_t parameter = 0;  // a four-character key
    int32_t replace = 1;    // the check box's 1 or 0
    CFilterDropDown* countDropDown = nullptr;
    CFilterDropDown* stepDropDown = nullptr;
    CFilterDropDown* parameterDropDown = nullptr;
    CFilterCheckbox* replaceBox = nullptr;
    CGenericControl* infoImage = nullptr;
    CGenericControl* infoLabel = nullptr;
};
