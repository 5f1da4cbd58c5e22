#pragma once
// The part of the working image the main preview filters on at 100 % and above. There the
// filtered pane shows only part of the photo, so a change of the values is rendered on a
// copy of that part, grown by what the blur and the pyramid's halving read around it,
// instead of on the whole photo; the result goes into its place in the pane's full-size
// preview image. The part starts at a multiple of the grain plane's side in both directions
// (the grain repeats every 1024 pixels and the halved level pairs pixels), so its pixels are
// those a run on the whole photo gives. The values sent with it keep the grain of the whole
// photo: with automatic resolution the resolution and blur of the whole photo are sent in
// its place. UI thread only.

#include <cstdint>

#include "compute/xImage.h"
#include "foundation/CValueList.h"
#include "image/ReducedImages.h"

namespace kelvadi {

class PreviewCrop {
public:
    // What the blur (at most 26 pixels each way) and the halving read around a pixel, with
    // room to spare.
    static constexpr int64_t kMargin = 64;
    // The side of the grain plane the grain kernel repeats.
    static constexpr int64_t kAlign = 1024;
    // The step of the part's right and bottom edges: a pan takes a new part only after it
    // has moved the view up to this far, not at every pixel.
    static constexpr int64_t kEndStep = 512;

    // Image pixels, right and bottom exclusive.
    struct Rect {
        int64_t left = 0, top = 0, right = 0, bottom = 0;
        bool Empty() const { return right <= left || bottom <= top; }
        bool Contains(const Rect& other) const {
            return left <= other.left && top <= other.top && right >= other.right &&
                   bottom >= other.bottom;
        }
    };

    // The part of a width x height image to render for the visible rectangle: the
    // rectangle grown by kMargin on every side, its top left corner moved up and left to a
    // multiple of kAlign and its right and bottom edges on to a multiple of kEndStep, all
    // within the image. Empty when no pixel of the image is visible.
    static Rect PartFor(const Rect& visible, uint64_t width, uint64_t height);

    // The working image; the part held is retired. Not owned; null stops the cropping.
    void SetImage(qv::filter::xImage* source);
    // Follows the visible rectangle: a new part when the one held does not cover what the
    // rectangle needs. True when the images to filter on changed. Without room for a copy
    // the part is left (the whole image serves).
    bool Follow(const Rect& visible);
    // Leaves the cropping; true when a part was held.
    bool Clear();

    bool IsActive() const { return part.source != nullptr; }
    qv::filter::xImage* GetSource() const { return part.source.get(); }
    qv::filter::xImage* GetTarget() const { return part.target.get(); }
    const Rect& GetPart() const { return held; }
    // With automatic resolution on ('kdAr' 1), the values with it off and the resolution
    // ('kdRs') and blur ('kdBl') of the whole image in its place, as the engine derives them;
    // else the values as they are.
    void AdjustValues(const CValueList& values, CValueList& adjusted) const;

private:
    void Retire();

    qv::filter::xImage* image = nullptr;
    ui::image::ReducedImages part;
    Rect held;
    // The pair before: the queue's engine may still run on it, or hold it until its next
    // job comes with other images, so it lives until the pair after the current one is made.
    ui::image::ReducedImages retired;
};

}  // namespace kelvadi
