#pragma once
// The face-features network: a face crop in, eleven classes per pixel out (FaceMaskTables.h
// names them), turned into the face masks of FaceMaskTable.

#include <span>

#include "engines/detection/FaceMaskTables.h"
#include "engines/detection/SegmentationModel.h"

namespace qv::cvmodel {

class face_features : public segmentation_model {
public:
    explicit face_features(std::vector<uint8_t> modelBytes);

    // Labels the pixels (24 bits: blue, green, red; otherwise four 8-bit channels).
    bool Segment(int32_t width, int32_t height, uint32_t bitsPerPixel, int32_t rowBytes,
                 void* pixels);

    // One 0/255 mask per table id, set where the label is one of the id's classes.
    void BuildFaceClassMasks(std::span<const FaceMaskDefinition> table);
};

}  // namespace qv::cvmodel
