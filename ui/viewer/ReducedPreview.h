#pragma once
// The images a preview filters on. Below 100 % the filtered pane shows fewer pixels than the
// working image has, so a change of the values is rendered on the working image reduced to
// the size it is shown at, instead of on all of its pixels; at 100 % and above, and for the
// final render (target and source the same image), on the images themselves. Values that
// depend on the image's size are the product's to scale by GetScale. UI thread only.

#include <cstdint>

#include "compute/xImage.h"
#include "image/ReducedImages.h"

class ReducedPreview {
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

private:
    // The reduced pair goes, kept as the retired one until the next change.
    void Retire();

    qv::filter::xImage* fullSource = nullptr;
    qv::filter::xImage* fullTarget = nullptr;
    ui::image::ReducedImages reduced;
    // The pair before: the queue's engine may still run on it, or hold it until its next
    // job comes with other images, so it lives until the pair after the current one is made
    // (a new pair never takes its addresses, which the queue would take for the same images).
    ui::image::ReducedImages retired;
};
