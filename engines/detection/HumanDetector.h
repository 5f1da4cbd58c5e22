#pragma once
// The person network: the letterboxed detection image in, four classes per pixel out
// (background, body skin, hair, person), turned into the person masks of PersonMaskTable.

#include <span>

#include "engines/detection/FaceMaskTables.h"
#include "engines/detection/SegmentationModel.h"

namespace qv::cvmodel {

class human_detector : public segmentation_model {
public:
    explicit human_detector(std::vector<uint8_t> modelBytes);

    // Labels the pixels of the whole image (24 bits: blue, green, red; otherwise four 8-bit
    // channels) and remembers the size it was scaled to in the square input.
    bool Segment(int32_t width, int32_t height, uint32_t bitsPerPixel, int32_t rowBytes,
                 void* pixels);

    // One 0/255 mask per class of the table; a pixel counts for the first entry (ascending
    // mask id) whose class is its label.
    void BuildPersonClassMasks(std::span<const PersonMaskDefinition> table);

    int GetScaledWidth() const { return scaledWidth_; }
    int GetScaledHeight() const { return scaledHeight_; }

private:
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
};

}  // namespace qv::cvmodel
