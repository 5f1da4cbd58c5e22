/*
 * Looks up a session value in steps, from control to photo application to CValue to number. A null
 * at one step passes through the next and ends as the fallback.
 */
#include "products/grain/SessionValues.h"

#include "app/shell/CPhotoApplication.h"
#include "foundation/CValue.h"
#include "ui/controls/CGenericControl.h"

namespace kelvadi {

CPhotoApplication* PhotoApplicationOf(CGenericControl* control) {
    return control != nullptr ? dynamic_cast<CPhotoApplication*>(control->GetApplication())
                              : nullptr;
}

CValue* FindSessionValue(CGenericControl* control, uint32_t key) {
    CPhotoApplication* application = PhotoApplicationOf(control);
    return application != nullptr ? application->FindSessionValue(key) : nullptr;
}

int32_t SessionValueOr(CGenericControl* control, uint32_t key, int32_t fallback) {
    const CValue* value = FindSessionValue(control, key);
    // Reads the level the value is on now.
    return value != nullptr ? value->GetValue(value->currentLevel) : fallback;
}

}  // namespace kelvadi
