/*
 * Gives the same image pair to an unfiltered and a filtered provider, and has the filter's jobs
 * cancelled through its own queue.
 */
#include "products/grain/KelvadiPreview.h"

#include "products/grain/CVLFunction.h"
#include "products/grain/FilmGrainParameters.h"

namespace kelvadi {

KelvadiPreview::KelvadiPreview() : queue(FilmGrainEngineKeys()) {}

KelvadiPreview::~KelvadiPreview() {
    // Runs before any member is destroyed, so queue and provider both still exist.
    CancelFilter();
}

bool KelvadiPreview::UpdatePreviewImages(CVLFunction& function) {
    qv::filter::xImage* source = function.GetImage();
    if (source == nullptr)
        return false;
    // A final run renders into the source image itself.
    SetImages(source, function.IsFinal() ? source : function.GetPreviewTargetImage());
    return true;
}

void KelvadiPreview::SetImages(qv::filter::xImage* source, qv::filter::xImage* target) {
    unfiltered.SetImages(source, target);
    filtered.SetImages(source, target);
}

bool KelvadiPreview::UpdatePreview(const CValueList& values) {
    // False when the values equal those sent before.
    return filtered.SetParameters(&values);
}

void KelvadiPreview::CancelFilter() {
    queue.CancelRequest(filtered.GetJobId());
}

}  // namespace kelvadi
