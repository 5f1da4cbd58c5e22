/*
 * Passes a click to the window's preset manager when the dialog is a CProductFilterMob, then runs
 * the generic click in either case.
 */
#include "app/shell/CManagePresetsButton.h"

#include "app/shell/CProductFilterMob.h"

CManagePresetsButton::CManagePresetsButton(CGenericContainer* parent, const char16_t* caption)
    : CPushButton(parent, caption) {}

CManagePresetsButton::~CManagePresetsButton() = default;

void CManagePresetsButton::OnClick(UiPoint point) {
    if (auto* window = dynamic_cast<CProductFilterMob*>(GetDialog()))
        window->ManagePresets();
    CPushButton::OnClick(point);
}
