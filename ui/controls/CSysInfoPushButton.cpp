/*
 * A click holds the new dialog in a pointer scoped to the if statement, so it lives until DoModal
 * returns.
 */
#include "ui/controls/CSysInfoPushButton.h"

#include <memory>

#include "ui/controls/CControlApplication.h"
#include "ui/controls/CGenericDialog.h"

void CSysInfoPushButton::OnClick(UiPoint) {
    CControlApplication* application = GetApplication();
    if (application == nullptr)
        return;
    if (std::unique_ptr<CGenericDialog> dialog = application->CreateSystemInfoDialog())
        dialog->DoModal(GetDialog(), u"System Info", false);
}
