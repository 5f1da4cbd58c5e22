#pragma once
// A network held in memory and built with OpenCV's dnn module. The derived models give
// their settings in Load; everything OpenCV throws while building ends as false here.

#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/dnn.hpp>

#include "engines/detection/ModelSettings.h"

namespace qv::cvmodel {

class model {
public:
    explicit model(std::vector<uint8_t> modelBytes);
    model(const model&) = delete;
    model& operator=(const model&) = delete;
    virtual ~model();

    // Builds the network from the bytes with the reader of the settings' kind. False (no
    // network) without bytes, for kind none or when the reader refuses the bytes.
    virtual bool Load();

    void SetSettings(const ModelSettings& settings) { settings_ = settings; }
    const ModelSettings& GetSettings() const { return settings_; }
    bool HasNetwork() const { return network_ != nullptr; }

protected:
    // Runs the network on blob and returns its first output; empty without a network.
    // OpenCV's exceptions pass to the caller, which turns them into its failure.
    cv::Mat Forward(const cv::Mat& blob);

private:
    std::vector<uint8_t> modelBytes_;
    std::vector<uint8_t> configBytes_;  // empty for every shipped network
    ModelSettings settings_;
    std::unique_ptr<cv::dnn::Net> network_;
};

}  // namespace qv::cvmodel
