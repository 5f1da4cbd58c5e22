#pragma once
// The portrait program's preferences dialog: the framework's dialog with four pages,
// "Masking" (the portrait's own mask defaults), "Interface", "Performance" and
// "File Settings". Some captions widen with the process-wide layout variant (1 and 2).
// UI thread only.

#include <cstdint>

#include "app/presets/CPrefCheckButton.h"
#include "app/presets/CVLPreferencesDialog.h"

// A preference check box shown inverted: checked while the value is not 1. A click sets 1
// when the value is not 1 and 0 when it is, as every check box does.
class CPrefRevCheckButton : public CPrefCheckButton {
public:
    using CPrefCheckButton::CPrefCheckButton;
    bool IsChecked() override;
};

class CPortraitPreferencesDialog : public CVLPreferencesDialog {
public:
    using CVLPreferencesDialog::CVLPreferencesDialog;

    void BuildPages(CGenericContainer* container) override;

private:
    void BuildMaskingPage();
    void BuildInterfacePage();
    void BuildPerformancePage();
    void BuildFileSettingsPage();
};
