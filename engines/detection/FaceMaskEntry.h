#pragma once
// The masks detection makes for every face and for the persons of a picture.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "compute/xImage.h"

struct FacePoint {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const FacePoint&) const = default;
};

using FacePointList = std::vector<FacePoint>;

struct FaceMaskEntry {
    // One 8-bit channel (format 0x413): 0 outside the mask, 255 inside, softened edges
    // where resizing blended them. Made without pixel memory; allocated when written.
    std::shared_ptr<qv::filter::xImage> image;
    FacePointList pointsA;  // face alignment: corners of the left region of mask 6
    FacePointList pointsB;  // face alignment: corners of the right region of mask 6
    FacePointList pointsC;  // face alignment: corners of the region of mask 4
    FacePointList pointsD;  // left empty by detection
    // 1: the image covers the face's region at 1 / mask divisor of the picture size;
    // 0: the image covers the whole detection image.
    uint8_t cropped = 1;
    float gain = 0.0f;    // brightness stretch outside the person (person mask 13 only)
    float offset = 0.0f;  // brightness stretch outside the person (person mask 13 only)
};

// Masks of one face (or of the persons) by mask id.
using FaceMaskSet = std::map<int32_t, FaceMaskEntry>;

// Mask sets by face key; the person masks live under key -1.
using FaceFeatureData = std::map<int64_t, FaceMaskSet>;
