#pragma once
// What the face-features and person networks share: a 512 x 512 ImageNet-normalised RGB
// blob in, one score plane per class out, turned into a label map (the class of highest
// score per pixel) and 0/255 class masks. The label map and the masks are working state of
// one call: they are emptied before every inference and by ClearWorkingState.

#include <cstdint>
#include <map>

#include "engines/detection/Model.h"

namespace qv::cvmodel {

class segmentation_model : public model {
public:
    segmentation_model(std::vector<uint8_t> modelBytes, int32_t classCount);

    // Sets the 512 x 512 settings with this network's class count, then builds it.
    bool Load() override;

    // A shallow copy of the cached mask of that id; empty when there is none or the
    // settings are not valid.
    cv::Mat GetClassMask(int32_t id) const;

    void ClearWorkingState();

    const cv::Mat& GetLabelMap() const { return labelMap_; }

protected:
    // Runs the network on image (any size, blue, green, red) and fills the label map.
    // False without a network, for an empty image or an output of another shape; OpenCV's
    // exceptions pass to the caller.
    bool Label(const cv::Mat& image);

    // The caller's pixels: 24 bits per pixel are blue, green, red; anything else is read as
    // four 8-bit channels.
    static cv::Mat ViewInput(int32_t width, int32_t height, uint32_t bitsPerPixel, int32_t rowBytes,
                             void* pixels);

    cv::Mat labelMap_;                      // 8-bit class numbers, input height x width
    std::map<int32_t, cv::Mat> maskCache_;  // 0/255 masks by id, from the label map

private:
    int32_t classCount_;
};

// Scales each of the blob's three planes in place: divide by 255, subtract the channel's
// ImageNet mean, divide by its deviation (planes red, green, blue).
void NormaliseImageNet(cv::Mat& blob);

// Per pixel the lowest class of highest score among count planes of plane size (scores
// must exceed -10000 to count; class 0 otherwise), into the 8-bit labels.
void ArgMaxLabels(const float* scores, int32_t count, int64_t planeSize, uint8_t* labels);

}  // namespace qv::cvmodel
