/*
 * Holds the default answer for applications without a system-information dialog.
 */
#include "ui/controls/CControlApplication.h"

#include "ui/controls/CGenericDialog.h"

std::unique_ptr<CGenericDialog> CControlApplication::CreateSystemInfoDialog() {
    return nullptr;
}
