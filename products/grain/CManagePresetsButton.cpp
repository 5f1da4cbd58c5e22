/*
 * Runs the modal preset manager on a click, looking up the window through GetDialog() each time
 * instead of storing it.
 */
#include "products/grain/CManagePresetsButton.h"

#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CPresetManagerDialog.h"
#include "products/grain/CKelvadiFilter.h"

namespace kelvadi {

CManagePresetsButton::~CManagePresetsButton() = default;

void CManagePresetsButton::OnClick(UiPoint point) {
    auto* window = dynamic_cast<CKelvadiFilter*>(GetDialog());
    CPhotoApplication* application = window != nullptr ? window->GetPhotoApplication() : nullptr;
    // A failed cast also leaves application null, so this test covers window too, which is
    // dereferenced below.
    if (application == nullptr || !IsEnabled())
        return;
    CPresetManagerDialog manager(application);
    manager.DoModal(window, kTitle, false);
    if (CFilterPresetDropDown* presets = window->GetPresetDropDown())
        presets->Rebuild();
}

}  // namespace kelvadi
