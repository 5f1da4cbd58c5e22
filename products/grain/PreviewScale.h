#pragma once
// The images the main preview filters on. Below 100 % the filtered pane shows fewer pixels
// than the working image has, so a change of the values is rendered on the working image
// reduced to the size it is shown at, instead of on all of its pixels; at 100 % and above,
// and for the final render (target and source the same image), on the images themselves.
// The reduced image is the same frame scanned at fewer pixels per inch: the resolution and
// the blur sent with the values shrink with it, so the grain keeps its size on the picture
// (with automatic resolution the engine derives both from the reduced size itself). UI
// thread only.

#include <cstdint>

#include "foundation/CValueList.h"
#include "products/grain/VariantImages.h"

namespace kelvadi {

class PreviewScale {
public:
    // The working image and the preview target (or the working image again for the final
    // render); any reduced copy is retired. Not owned; they must outlive their use here.
    void SetImages(qv::filter::xImage* source, qv::filter::xImage* target);
    // Follows a new zoom (percent): a reduced pair of the size the zoom shows, or the full
    // images at 100 % and above (and when no copy can be made). True when the images to
    // filter on changed.
    bool SetZoom(float percent);

    qv::filter::xImage* GetSource() const;
    qv::filter::xImage* GetTarget() const;
    // The width of the images filtered on over the working image's; 1 at full size.
    double GetScale() const;
    // A copy of the values with the resolution ('kdRs') and the blur ('kdBl') scaled for
    // the images filtered on.
    void ScaleValues(const CValueList& values, CValueList& scaled) const;

private:
    // The reduced pair goes, kept as the retired one until the next change.
    void Retire();

    qv::filter::xImage* fullSource = nullptr;
    qv::filter::xImage* fullTarget = nullptr;
    VariantImages reduced;
    // The pair before: the queue's engine may still run on it, or hold it until its next
    // job comes with other images, so it lives until the pair after the current one is made
    // (a new pair never takes its addresses, which the queue would take for the same images).
    VariantImages retired;
};

}  // namespace kelvadi
