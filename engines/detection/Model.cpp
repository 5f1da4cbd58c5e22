/*
 * Builds an OpenCV network from bytes in memory and runs it. The settings must be in place before
 * Load, since their kind picks the reader. The bytes are kept afterwards, so Load can be called
 * again.
 */
#include "engines/detection/Model.h"

namespace qv::cvmodel {

model::model(std::vector<uint8_t> modelBytes) : modelBytes_(std::move(modelBytes)) {}

model::~model() = default;

bool model::Load() {
    if (modelBytes_.empty()) {
        return false;
    }
    network_ = std::make_unique<cv::dnn::Net>();
    try {
        switch (settings_.kind) {
            case kModelOnnx:
                *network_ = cv::dnn::readNetFromONNX(modelBytes_);
                break;
            case kModelCaffe:
                *network_ = cv::dnn::readNet("Caffe", modelBytes_, configBytes_);
                break;
            case kModelTensorFlow:
                *network_ = cv::dnn::readNet("TensorFlow", modelBytes_, configBytes_);
                break;
            // Leaves the new network without layers, which the empty() test below turns into a
            // failure.
            default:
                break;
        }
    } catch (...) {
        // HasNetwork only tests the pointer, so a failed load must not leave an object behind.
        network_.reset();
        return false;
    }
    if (network_->empty()) {
        network_.reset();
        return false;
    }
    return true;
}

cv::Mat model::Forward(const cv::Mat& blob) {
    if (network_ == nullptr) {
        return {};
    }
    // Scale 1 and a zero mean leave the values as they are; the caller has normalised the blob
    // already.
    network_->setInput(blob, "", 1.0, cv::Scalar());
    return network_->forward();
}

}  // namespace qv::cvmodel
