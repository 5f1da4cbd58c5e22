#include "app/shell/CImageVLFilterMob.h"

#include "app/shell/CPhotoApplication.h"

bool CImageVLFilterMob::Stop() {
    CVLApplicationMeta* function = application ? application->GetFunction() : nullptr;
    if (!function) {
        return false;
    }
    function->StopFilter();
    return true;
}
