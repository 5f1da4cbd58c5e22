#pragma once
// The face detector network: one 256 x 256 RGB blob in [0, 1] in, five rows of candidates
// out (centre x, centre y, width, height in input pixels, score).

#include <cstdint>

#include "engines/detection/FaceRecord.h"
#include "engines/detection/Model.h"

namespace qv::cvmodel {

// What turns candidates into faces.
struct FaceThresholds {
    float score = 0.4f;       // candidates below it are ignored; also the overlap limit
    float confidence = 0.5f;  // grouped confidence a face needs
    int32_t faceLimit = 5;    // keys 0 .. faceLimit + 1 are stored
};

// Faces from the network's output rows (rows[r * count + i] is row r of candidate i),
// for a detection image of cols x rows pixels: squared-off boxes grown by 5 % on each side,
// in detection-image pixels, keyed 0, 1, ... in decreasing score. Candidates with values
// that are not finite or give no box inside the image are dropped.
FaceMap DecodeFaceCandidates(const float* output, int32_t count, int32_t inputWidth,
                             int32_t inputHeight, int32_t cols, int32_t rows,
                             const FaceThresholds& thresholds);

class face_detector : public model {
public:
    explicit face_detector(std::vector<uint8_t> modelBytes,
                           const FaceThresholds& thresholds = FaceThresholds{});

    bool Load() override;

    // The faces of the image in its own pixels; empty without a network, for an empty
    // image or an output of another shape. OpenCV's exceptions pass to the caller.
    FaceMap Detect(int32_t width, int32_t height, uint32_t bitsPerPixel, int32_t rowBytes,
                   void* pixels);

    const FaceThresholds& GetThresholds() const { return thresholds_; }

private:
    FaceThresholds thresholds_;
};

}  // namespace qv::cvmodel
