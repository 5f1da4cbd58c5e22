/*
 * Runs a segmentation network on a picture and reduces its scores to one class number per pixel.
 * Load fixes the input size and colour order, and Label then makes the blob, normalises it, runs
 * the network and fills the label map. Derived classes build their masks in maskCache_ from that
 * map, and GetClassMask hands them out. Clearing drops both together, so masks do not outlast the
 * labels they came from.
 */
#include "engines/detection/SegmentationModel.h"

#include <vector>

#include "engines/detection/PixelMatrix.h"

namespace qv::cvmodel {

namespace {

constexpr int32_t kSegmentationSize = 512;
constexpr float kNoScore = -10000.0f;

struct ChannelNormalisation {
    // In units of 0..1, so it is subtracted after the division by 255.
    double mean;
    double factor;
};

// Red, green, blue: mean and 1 / deviation of the ImageNet pictures.
constexpr ChannelNormalisation kImageNet[3] = {
    {0.485, 4.366812227074235},
    {0.456, 4.464285714285714},
    {0.406, 4.444444444444445},
};

}  // namespace

void NormaliseImageNet(cv::Mat& blob) {
    for (int c = 0; c < 3; ++c) {
        // A header over the blob's own memory. Type -1 keeps the depth, so each step writes back
        // in place. A red value of 255 becomes 1, then 0.515, then about 2.249.
        cv::Mat plane(blob.size[2], blob.size[3], CV_32F, blob.ptr<float>(0, c));
        plane.convertTo(plane, -1, 0.00392156862745098);
        cv::subtract(plane, cv::Scalar(kImageNet[c].mean), plane);
        plane.convertTo(plane, -1, kImageNet[c].factor);
    }
}

void ArgMaxLabels(const float* scores, int32_t count, int64_t planeSize, uint8_t* labels) {
    std::vector<float> best(static_cast<size_t>(planeSize), kNoScore);
    std::fill(labels, labels + planeSize, uint8_t{0});
    for (int32_t k = 0; k < count; ++k) {
        const float* plane = scores + k * planeSize;
        for (int64_t p = 0; p < planeSize; ++p) {
            // Strictly greater, so a tie stays with the lower class: scores 0.2, 0.9, 0.9 give
            // label 1. A NaN score never wins.
            if (plane[p] > best[p]) {
                best[p] = plane[p];
                labels[p] = static_cast<uint8_t>(k);
            }
        }
    }
}

segmentation_model::segmentation_model(std::vector<uint8_t> modelBytes, int32_t classCount)
    : model(std::move(modelBytes)), classCount_(classCount) {}

bool segmentation_model::Load() {
    ModelSettings settings;
    // Scale 1 and the default zero mean make the blob maker pass on raw 0..255 values;
    // NormaliseImageNet expects exactly those.
    settings.scale = 1.0;
    settings.kind = kModelOnnx;
    settings.classCount = classCount_;
    settings.inputWidth = kSegmentationSize;
    settings.inputHeight = kSegmentationSize;
    settings.swapRedBlue = 1;
    SetSettings(settings);
    return model::Load();
}

cv::Mat segmentation_model::ViewInput(int32_t width, int32_t height, uint32_t bitsPerPixel,
                                      int32_t rowBytes, void* pixels) {
    return ViewPixels(width, height, bitsPerPixel == 24 ? CV_8UC3 : CV_8UC4, rowBytes, pixels);
}

cv::Mat segmentation_model::GetClassMask(int32_t id) const {
    if (!GetSettings().IsValid()) {
        return {};
    }
    const auto found = maskCache_.find(id);
    return found != maskCache_.end() ? found->second : cv::Mat();
}

void segmentation_model::ClearWorkingState() {
    labelMap_.release();
    maskCache_.clear();
}

bool segmentation_model::Label(const cv::Mat& image) {
    const ModelSettings& settings = GetSettings();
    if (!HasNetwork() || image.empty() || !settings.IsValid()) {
        return false;
    }
    ClearWorkingState();
    // Without cropping, the picture is stretched to the input size whatever its proportions; a
    // caller who wants them kept must pass a square.
    cv::Mat blob = cv::dnn::blobFromImage(
        image, settings.scale, cv::Size(settings.inputWidth, settings.inputHeight),
        cv::Scalar(settings.mean[0], settings.mean[1], settings.mean[2]), settings.swapRedBlue != 0,
        false, CV_32F);
    // NormaliseImageNet walks exactly three planes, so a blob with another channel count is
    // refused.
    if (blob.empty() || blob.dims != 4 || blob.size[1] != 3) {
        return false;
    }
    NormaliseImageNet(blob);
    const cv::Mat out = Forward(blob);
    // ArgMaxLabels reads all planes through one bare pointer; the shape and continuity tests keep
    // it within the output.
    if (out.empty() || out.dims != 4 || out.type() != CV_32F || !out.isContinuous() ||
        out.size[1] != settings.classCount || out.size[2] != settings.inputHeight ||
        out.size[3] != settings.inputWidth) {
        return false;
    }
    // Freshly allocated and therefore without gaps between rows, so the labels can be written as
    // one run of 512 * 512 bytes.
    labelMap_.create(settings.inputHeight, settings.inputWidth, CV_8UC1);
    ArgMaxLabels(out.ptr<float>(), settings.classCount,
                 int64_t{settings.inputWidth} * settings.inputHeight, labelMap_.ptr<uint8_t>());
    return true;
}

}  // namespace qv::cvmodel
