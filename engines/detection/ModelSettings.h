#pragma once
// How a network's input blob is made from a picture, and which network reader builds it.

#include <cstdint>

namespace qv::cvmodel {

enum ModelKind : int32_t {
    kModelOnnx = 1,
    kModelCaffe = 2,
    kModelTensorFlow = 3,
    kModelNone = 4,  // never given settings: nothing is built
};

struct ModelSettings {
    double scale = 1.0;  // applied to pixel values by the blob maker
    double mean[3] = {0.0, 0.0, 0.0};
    int32_t kind = kModelNone;
    int32_t classCount = 0;  // output channels (or rows) inference requires
    int32_t inputWidth = 0;
    int32_t inputHeight = 0;
    uint8_t swapRedBlue = 0;  // detection images are blue, green, red; the networks take RGB

    bool IsValid() const { return inputWidth >= 1 && inputHeight >= 1 && classCount >= 1; }
};

}  // namespace qv::cvmodel
