/*
 * Finds faces in an image with a neural network run through OpenCV. Load fixes the input size,
 * scaling and expected row count before the model is loaded, and Detect later reads the same
 * settings to build the blob and check the output's shape. DecodeFaceCandidates then maps
 * candidates to image pixels, drops weak or unusable ones, groups those that overlap and stores
 * records for groups with enough confidence, up to a limit.
 */
#include "engines/detection/FaceDetector.h"

#include <algorithm>
#include <cmath>

#include "engines/detection/PixelMatrix.h"
#include "engines/detection/SuppressOverlaps.h"

namespace qv::cvmodel {

namespace {

constexpr int32_t kOutputRows = 5;

// The candidate's box in the image, or false when it has none there.
bool CandidateBox(float cx, float cy, float w, float h, int32_t cols, int32_t rows, FaceBox& box) {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(w) || !std::isfinite(h) ||
        !(w >= 1.0f) || !(h >= 1.0f)) {
        return false;
    }
    // Clamped as floats first, so that no value outside the int range is converted.
    const float left = std::clamp(cx - 0.5f * w, 0.0f, static_cast<float>(cols));
    const float top = std::clamp(cy - 0.5f * h, 0.0f, static_cast<float>(rows));
    box.x = static_cast<int32_t>(left);
    box.y = static_cast<int32_t>(top);
    // Cut at the right edge: with cols = 100, cx = 95 and w = 20, left is 85 and the width becomes
    // 15.
    box.width = std::min(static_cast<int32_t>(std::min(w, static_cast<float>(cols))), cols - box.x);
    box.height =
        std::min(static_cast<int32_t>(std::min(h, static_cast<float>(rows))), rows - box.y);
    return box.width > 0 && box.height > 0;
}

}  // namespace

FaceMap DecodeFaceCandidates(const float* output, int32_t count, int32_t inputWidth,
                             int32_t inputHeight, int32_t cols, int32_t rows,
                             const FaceThresholds& thresholds) {
    FaceMap faces;
    if (output == nullptr || count < 1 || inputWidth < 1 || inputHeight < 1 || cols < 1 ||
        rows < 1) {
        return faces;
    }
    std::vector<FaceBox> boxes;
    std::vector<float> scores;
    const float* centreX = output;
    const float* centreY = output + count;
    const float* widths = output + 2 * int64_t{count};
    const float* heights = output + 3 * int64_t{count};
    const float* candidateScores = output + 4 * int64_t{count};
    for (int32_t i = 0; i < count; ++i) {
        // Each axis has its own factor because the blob is stretched, not cropped: with an input
        // width of 256 and cols = 512, a width of 64 becomes 128.
        const float w = widths[i] / static_cast<float>(inputWidth) * static_cast<float>(cols);
        const float h = heights[i] / static_cast<float>(inputHeight) * static_cast<float>(rows);
        const float cx = centreX[i] / static_cast<float>(inputWidth) * static_cast<float>(cols);
        const float cy = centreY[i] / static_cast<float>(inputHeight) * static_cast<float>(rows);
        FaceBox box;
        // A NaN score fails this comparison too. Boxes and scores grow together, so one index
        // serves both.
        if (candidateScores[i] >= thresholds.score && CandidateBox(cx, cy, w, h, cols, rows, box)) {
            boxes.push_back(box);
            scores.push_back(candidateScores[i]);
        }
    }

    std::vector<int32_t> kept;
    std::vector<std::vector<float>> groups;
    SuppressOverlaps(boxes, scores, thresholds.score, kept, groups);

    int64_t key = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
        const std::vector<float>& group = groups[k];
        float confidence = group[0];
        // Overlapping candidates raise the confidence by a tenth of their score relative to the
        // first. Scores 0.45, 0.45 and 0.36 give 0.45 + 0.1 + 0.08 = 0.63 and pass the default
        // 0.5, which 0.45 alone would not.
        for (size_t j = 1; j < group.size(); ++j) {
            confidence += group[j] / group[0] / 10.0f;
        }
        if (!(confidence >= thresholds.confidence)) {
            continue;
        }
        const FaceBox& box = boxes[kept[k]];
        // Whole-number division: a width of 30 grows by 1 on each side, a width under 20 not at
        // all.
        const int32_t gx = box.width * 5 / 100;
        const int32_t gy = box.height * 5 / 100;
        FaceRecord& face = faces[key];
        face.box = {std::max(0, box.x - gx), std::max(0, box.y - gy),
                    std::min(cols, box.x + box.width + gx),
                    std::min(rows, box.y + box.height + gy)};
        face.score = group[0];
        face.tone = 2.0f;
        face.index = key;
        // Tested after storing and before counting up: with the default limit of 5, key 6 is still
        // stored and ends the loop, making seven faces at most.
        if (key > thresholds.faceLimit) {
            break;
        }
        ++key;
    }
    return faces;
}

face_detector::face_detector(std::vector<uint8_t> modelBytes, const FaceThresholds& thresholds)
    : model(std::move(modelBytes)), thresholds_(thresholds) {}

bool face_detector::Load() {
    ModelSettings settings;
    settings.scale = 0.00392156862745098;
    settings.kind = kModelOnnx;
    settings.classCount = kOutputRows;
    settings.inputWidth = 256;
    settings.inputHeight = 256;
    settings.swapRedBlue = 1;
    SetSettings(settings);
    return model::Load();
}

FaceMap face_detector::Detect(int32_t width, int32_t height, uint32_t bitsPerPixel,
                              int32_t rowBytes, void* pixels) {
    const ModelSettings& settings = GetSettings();
    const cv::Mat image =
        ViewPixels(width, height, bitsPerPixel == 24 ? CV_8UC3 : CV_16UC3, rowBytes, pixels);
    if (!HasNetwork() || image.empty() || !settings.IsValid()) {
        return {};
    }
    const cv::Mat blob = cv::dnn::blobFromImage(
        image, settings.scale, cv::Size(settings.inputWidth, settings.inputHeight),
        cv::Scalar(settings.mean[0], settings.mean[1], settings.mean[2], 0.0),
        settings.swapRedBlue != 0, false, CV_32F);
    if (blob.empty()) {
        return {};
    }
    const cv::Mat out = Forward(blob);
    // The decoder walks the rows with plain pointer offsets, so the data must be contiguous
    // floats, with the five rows in size[1] and the candidates in size[2].
    if (out.empty() || out.dims != 3 || out.type() != CV_32F ||
        out.size[1] != settings.classCount || !out.isContinuous()) {
        return {};
    }
    return DecodeFaceCandidates(out.ptr<float>(), out.size[2], settings.inputWidth,
                                settings.inputHeight, image.cols, image.rows, thresholds_);
}

}  // namespace qv::cvmodel
