#pragma once
// Fixtures shared by the image-file tests: a temporary folder, byte-level file access and
// test images with padded rows.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imagefile/ImageFile.h"

namespace qv::platform::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// An image owned by a test, its rows padded beyond their pixels so that encoders must honour
// rowBytes.
struct TestImage {
    ImageLayout layout;
    std::vector<uint8_t> bytes;

    ImageRows Rows() const;
    // Sample c of pixel (x, y).
    uint16_t Sample(uint32_t x, uint32_t y, int c) const;
    void SetSample(uint32_t x, uint32_t y, int c, uint16_t value);
};

// A smooth wave per channel (so that JPEG keeps it closely), whose 16-bit samples also differ
// in their low byte (so that a byte-order fault shows).
TestImage MakeWaveImage(uint32_t width, uint32_t height, int channels, int bits);

// Sample c of pixel (x, y) of a decoded image.
uint16_t DecodedSample(const DecodedImage& image, uint32_t x, uint32_t y, int c);

// Largest and mean absolute difference between the samples of two images of one size and
// channel count (a test failure otherwise); samples of 16-bit expected images are compared at
// 8 bits when actual has 8.
struct SampleDifference {
    int largest = 0;
    double mean = 0;
};
SampleDifference CompareSamples(const TestImage& expected, const DecodedImage& actual);

// Encodes image to path or fails the test with the encoder's message.
void EncodeOrFail(const std::string& path, const TestImage& image,
                  const EncodeOptions& options = {});

}  // namespace qv::platform::test
