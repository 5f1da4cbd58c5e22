/*
 * Forwards requests for a filter window and for a stop to the application's function object,
 * looked up anew on each call; without one the answers are null and false.
 */
#include "app/shell/CImageVLFilterMob.h"

#include "app/shell/CPhotoApplication.h"

CVLApplicationMeta* CImageVLFilterMob::Function() {
    return application ? application->GetFunction() : nullptr;
}

CGenericDialog* CImageVLFilterMob::GetFilterWindowObject() {
    CVLApplicationMeta* function = Function();
    return function ? function->CreateFilterWindow() : nullptr;
}

bool CImageVLFilterMob::Stop() {
    CVLApplicationMeta* function = Function();
    if (!function) {
        return false;
    }
    function->StopFilter();
    return true;
}
