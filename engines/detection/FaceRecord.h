#pragma once
// What detection knows about one face, and the map of all faces of a picture. Every
// coordinate is in full-picture pixels, right and bottom exclusive.

#include <cstdint>
#include <map>

#include "engines/detection/MaskHsll.h"

struct FaceRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const FaceRect&) const = default;
};

// A record made by a map lookup that inserts its key has every field zero except weight
// 1.0 and index -1, with empty settings.
struct FaceRecord {
    FaceRect box;     // the face, squared and clipped; the whole picture for key -1
    FaceRect region;  // the box grown by the detection margin and clipped
    uint32_t reserved[3] = {0, 0, 0};
    float weight = 1.0f;  // never changed by detection
    float reservedFloat = 0.0f;
    int32_t reservedInt = 0;
    MASK_HSLL settings;       // skin colours, filled by the portrait engine's sampling
    float angle = 0.0f;       // tilt in degrees, from face alignment
    float score = 0.0f;       // network confidence of the face; 0 for the whole picture
    float tone = 0.0f;        // 2.0 after detection, then from the colour measurement
    float toneOffset = 0.0f;  // from the colour measurement
    int64_t index = -1;       // the record's own key
};

// The key of the whole-picture entry that face detection always adds.
inline constexpr int64_t kWholeImageKey = -1;

// Faces by key: 0, 1, 2, ... in decreasing network score, and kWholeImageKey.
using FaceMap = std::map<int64_t, FaceRecord>;
