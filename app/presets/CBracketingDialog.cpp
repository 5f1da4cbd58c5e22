#include "app/presets/CBracketingDialog.h"

#include "app/presets/CPreferences.h"

CBracketingDialog::CBracketingDialog(CControlApplication* application, CPreferences* preferences,
                                     CValueList* sessionValues)
    : CGenericDialog(application), preferences(preferences), sessionValues(sessionValues) {}

void CBracketingDialog::OnWindowCreated() {
    SetSizeAndPlace(kWidth, kHeight, true);
}

void CBracketingDialog::CreateControls() {
    SetButtonBar(this);
    BuildContent(this, this);
    AddOKButton();
    AddCancelButton();
}

void CBracketingDialog::OnValuesChanged(int32_t, bool, bool) {}

bool CBracketingDialog::CanOK() {
    return CGenericDialog::CanOK();
}

void CBracketingDialog::BuildContent(CGenericContainer*, CGenericContainer*) {}
