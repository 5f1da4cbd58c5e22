// The shared test photos decode to their known size and content.

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

struct ChannelStatistics {
    double mean = 0;
    double deviation = 0;
};

ChannelStatistics Statistics(const DecodedImage& image, int c) {
    double sum = 0, squares = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const double v = DecodedSample(image, x, y, c);
            sum += v;
            squares += v * v;
        }
    }
    const double n = double(image.width) * image.height;
    const double mean = sum / n;
    return {mean, std::sqrt(squares / n - mean * mean)};
}

class TestPhoto : public ::testing::Test {
protected:
    // Decodes a photo of the shared test folder, both of which are 512 x 512 8-bit RGB; the
    // test is skipped where the folder is not present (a source tree without the shared data).
    void Decode(const char* name) {
        if (!std::filesystem::exists(QV_TESTDATA_DIR))
            GTEST_SKIP() << "no test data folder " << QV_TESTDATA_DIR;
        const ImageFileStatus status =
            DecodeImageFile(std::string(QV_TESTDATA_DIR) + "/" + name, image_);
        ASSERT_TRUE(status.ok()) << status.error;
        ASSERT_EQ(image_.width, 512u);
        ASSERT_EQ(image_.height, 512u);
        ASSERT_EQ(image_.channels, 3);
        ASSERT_EQ(image_.bitsPerChannel, 8);
    }

    DecodedImage image_;
};

// A lossless file: pixels and channel means were computed by an independent PNG reader
// (inflate and unfilter written out by hand).
TEST_F(TestPhoto, AstronautPng) {
    Decode("astronaut.png");
    if (IsSkipped() || HasFatalFailure())
        return;
    const struct {
        uint32_t x, y;
        uint16_t rgb[3];
    } pixels[] = {{0, 0, {154, 147, 151}},
                  {100, 50, {178, 169, 157}},
                  {256, 256, {19, 14, 7}},
                  {300, 400, {131, 118, 97}},
                  {511, 511, {0, 0, 0}}};
    for (const auto& p : pixels) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(DecodedSample(image_, p.x, p.y, c), p.rgb[c]) << p.x << "," << p.y;
    }
    const double means[] = {141.5625, 105.7594, 96.4751};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Statistics(image_, c).mean, means[c], 0.001) << c;
}

// Mean of channel c over the pixels x0 <= x < x1, y0 <= y < y1.
double RegionMean(const DecodedImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                  int c) {
    double sum = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            sum += DecodedSample(image, x, y, c);
    return sum / (double(x1 - x0) * (y1 - y0));
}

// A lossy file, whose exact values depend on the decoder: a colour portrait before a blue
// backdrop, checked by regions a person picked out on the picture (backdrop at the top
// right, the face in the middle, the dark uniform at the bottom left) with wide margins.
TEST_F(TestPhoto, GraceHopperJpeg) {
    Decode("grace_hopper_512x512.jpg");
    if (IsSkipped() || HasFatalFailure())
        return;
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(Statistics(image_, c).deviation, 30.0) << c;  // a photo, not a flat image

    constexpr int kRed = 0, kBlue = 2;
    // Blue backdrop (about 75, 114, 184 here).
    EXPECT_GT(RegionMean(image_, 440, 60, 500, 120, kBlue),
              RegionMean(image_, 440, 60, 500, 120, kRed) + 60);
    // Skin (about 213, 133, 106).
    EXPECT_GT(RegionMean(image_, 220, 200, 290, 260, kRed),
              RegionMean(image_, 220, 200, 290, 260, kBlue) + 60);
    // Dark uniform (about 52, 48, 52).
    for (int c = 0; c < 3; ++c)
        EXPECT_LT(RegionMean(image_, 40, 440, 120, 500, c), 80.0) << c;
}

// The photos as the libraries decode them with nothing around: the plain JPEG decoder reading
// RGB rows, and the PNG library's own simplified reader giving RGB.
std::vector<uint8_t> PlainJpegPixels(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<uint8_t> pixels(size_t{info.output_width} * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t{info.output_scanline} * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return pixels;
}

std::vector<uint8_t> PlainPngPixels(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        pixels.clear();
    return pixels;
}

// Bounding the decoders' memory and checking for damage changes no decoded byte.
TEST_F(TestPhoto, PixelsAreThoseOfThePlainLibraries) {
    Decode("grace_hopper_512x512.jpg");
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_TRUE(image_.pixels ==
                PlainJpegPixels(std::string(QV_TESTDATA_DIR) + "/grace_hopper_512x512.jpg"));
    Decode("astronaut.png");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(image_.pixels == PlainPngPixels(std::string(QV_TESTDATA_DIR) + "/astronaut.png"));
}

}  // namespace
}  // namespace qv::platform::test
