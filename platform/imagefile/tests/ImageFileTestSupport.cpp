/*
 * Builds synthetic images, moves files in and out of a temporary folder and measures how far
 * decoded samples stray from the expected ones. A test image is filled sample by sample, handed to
 * the encoder as a borrowed view of its rows, and after decoding compared with the result at the
 * same coordinates. Test images and decoded images share one offset calculation, so row padding
 * and sample depth are treated alike on both sides. Failures are reported through GoogleTest
 * rather than thrown.
 */
#include "platform/imagefile/tests/ImageFileTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qv::platform::test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "imagefile-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so the path can be taken from pattern only
    // after this call.
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot create a temporary folder";
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // A new file rather than a truncated one: ext4 flushes a file truncated and rewritten
    // when it is closed, which made the tests that rewrite one file often slow.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// The view borrows bytes, so it holds only while this image lives and its buffer is not
// reallocated.
ImageRows TestImage::Rows() const {
    ImageRows rows;
    static_cast<ImageLayout&>(rows) = layout;
    rows.pixels = bytes.data();
    return rows;
}

namespace {

// With 3 channels of 16 bits and rowBytes 372, sample x 2, y 1, c 1 lies at 372 + (2 * 3 + 1) * 2
// = 386.
size_t SampleOffset(const ImageLayout& layout, uint32_t x, uint32_t y, int c) {
    const size_t sampleBytes = static_cast<size_t>(layout.bitsPerChannel / 8);
    return layout.rowBytes * y + (size_t{x} * layout.channels + c) * sampleBytes;
}

uint16_t LoadSample(const uint8_t* data, const ImageLayout& layout, uint32_t x, uint32_t y, int c) {
    const uint8_t* at = data + SampleOffset(layout, x, y, c);
    if (layout.bitsPerChannel == 8)
        return *at;
    uint16_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

}  // namespace

uint16_t TestImage::Sample(uint32_t x, uint32_t y, int c) const {
    return LoadSample(bytes.data(), layout, x, y, c);
}

void TestImage::SetSample(uint32_t x, uint32_t y, int c, uint16_t value) {
    uint8_t* at = bytes.data() + SampleOffset(layout, x, y, c);
    if (layout.bitsPerChannel == 8)
        *at = static_cast<uint8_t>(value);
    else
        std::memcpy(at, &value, sizeof(value));
}

TestImage MakeWaveImage(uint32_t width, uint32_t height, int channels, int bits) {
    constexpr size_t kRowPadding = 6;  // even, so 16-bit samples stay aligned
    TestImage image;
    image.layout = {width, height, channels, bits,
                    size_t{width} * channels * (bits / 8) + kRowPadding};
    // Padding keeps 0xEE, so code that ignores rowBytes picks up visibly wrong samples.
    image.bytes.assign(image.layout.rowBytes * height, 0xEE);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // The wave stays within 28 to 228, so it fits 8 bits without clipping.
                const auto wave = static_cast<uint16_t>(
                    std::lround(127.5 + 100.0 * std::sin(0.09 * x + 0.05 * y + 1.7 * c)));
                // Varies the low bits of 16-bit samples; the largest possible value, 228 * 257 +
                // 127 = 58723, still fits.
                const auto low = static_cast<uint16_t>((x * 31 + y * 17 + c * 7) & 0x7F);
                image.SetSample(x, y, c,
                                bits == 8 ? wave : static_cast<uint16_t>(wave * 257 + low));
            }
        }
    }
    return image;
}

uint16_t DecodedSample(const DecodedImage& image, uint32_t x, uint32_t y, int c) {
    return LoadSample(image.pixels.data(), image, x, y, c);
}

SampleDifference CompareSamples(const TestImage& expected, const DecodedImage& actual) {
    SampleDifference difference;
    const ImageLayout& layout = expected.layout;
    // The buffer size is checked too, since the loops below index pixels without bounds checks.
    if (actual.width != layout.width || actual.height != layout.height ||
        actual.channels != layout.channels ||
        actual.pixels.size() != actual.rowBytes * actual.height) {
        ADD_FAILURE() << "the images differ in size or channels";
        difference.largest = 65535;
        return difference;
    }
    const bool narrowed = layout.bitsPerChannel == 16 && actual.bitsPerChannel == 8;
    double sum = 0;
    for (uint32_t y = 0; y < layout.height; ++y) {
        for (uint32_t x = 0; x < layout.width; ++x) {
            for (int c = 0; c < layout.channels; ++c) {
                int want = expected.Sample(x, y, c);
                if (narrowed)
                    want = (want * 255 + 32767) / 65535;
                const int delta = std::abs(want - DecodedSample(actual, x, y, c));
                difference.largest = std::max(difference.largest, delta);
                sum += delta;
            }
        }
    }
    difference.mean = sum / (double(layout.width) * layout.height * layout.channels);
    return difference;
}

void EncodeOrFail(const std::string& path, const TestImage& image, const EncodeOptions& options) {
    const ImageFileStatus status = EncodeImageFile(path, image.Rows(), options);
    // ASSERT_TRUE leaves only this function; the calling test carries on.
    ASSERT_TRUE(status.ok()) << path << ": " << status.error;
}

}  // namespace qv::platform::test
