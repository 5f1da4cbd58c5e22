#pragma once
// The session values of the window a control sits on, as the film-grain controls read and
// write them: through the control's application when it is a photo application.

#include <cstdint>

class CGenericControl;
class CPhotoApplication;
class CValue;

namespace kelvadi {

// The control's application as a photo application, or null.
CPhotoApplication* PhotoApplicationOf(CGenericControl* control);
// The session's value with the key, or null (no photo application, or no such value).
CValue* FindSessionValue(CGenericControl* control, uint32_t key);
// The session value's current value, or fallback when there is none.
int32_t SessionValueOr(CGenericControl* control, uint32_t key, int32_t fallback);

}  // namespace kelvadi
