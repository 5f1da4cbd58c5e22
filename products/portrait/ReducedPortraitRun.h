#pragma once
// The portrait preview below 100 %: the working image reduced to the size the viewer shows
// it at, an engine object of its own on that copy, and the faces and feature masks found on
// the full picture scaled to it. Detection stays with the full picture; the copy's engine
// object takes the portrait size, the coarse-image case and the blur radii from the full
// picture's size and faces (FullPictureGeometry), so that a run on a few megapixels looks
// like the full-size run shown at that zoom. UI thread only, with no run of its engine
// object in flight while it is made or released.

#include <cstdint>
#include <memory>

#include "compute/xImage.h"
#include "engines/detection/FaceMaskEntry.h"
#include "engines/detection/FaceRecord.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/MaskColorMap.h"
#include "image/ReducedImages.h"

namespace velisse {

// The faces as a copy of the picture reduced by sx across and sy down shows them: every edge
// of the box and the region scaled and rounded to the nearest pixel, then held inside
// width x height; every other field as it is.
FaceMap ScaleFaces(const FaceMap& faces, double sx, double sy, uint64_t width, uint64_t height);

// The feature masks scaled the same way: each mask image reduced by box means to its sides
// times sx and sy (rounded, at least 1), its points scaled and rounded, every other field as
// it is. A mask without pixels stays without them.
FaceFeatureData ScaleFaceFeatures(const FaceFeatureData& features, double sx, double sy);

class ReducedPortraitRun {
public:
    // Makes the copy of the working image at width x height, its engine object (with the
    // full picture's faces for the sizes derived from them, and the sampled colours), the
    // scaled faces and masks, and the preview target. False, holding nothing, when the size
    // is not smaller than the working image on both sides or the engine refuses the copy
    // (smaller than 320 pixels on a side).
    bool Make(qv::filter::xImage& working, ui::image::ReducedSize size, FaceMap& fullFaces,
              const FaceFeatureData& fullFeatures, const MaskColorMap& colours);
    void Release();

    bool IsMade() const { return engine != nullptr; }
    bool HasSize(ui::image::ReducedSize size) const;
    FilterDataTab* GetEngine() const { return engine.get(); }
    qv::filter::xImage* GetTarget() const { return images.target.get(); }

private:
    ui::image::ReducedImages images;
    FaceMap faces;
    FaceFeatureData features;
    std::unique_ptr<FilterDataTab> engine;
};

}  // namespace velisse
