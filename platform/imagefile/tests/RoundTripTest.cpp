// Images written and read back: exact for PNG and TIFF, close for JPEG.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

// Writes generated wave images into a temporary folder, decodes them again and compares the result
// with the source through CompareSamples. The lossless formats share one parameterised body fed by
// a generated table of cases, while the JPEG tests accept a bounded difference or check one flat
// value. Further tests cover how a format is chosen on writing and reading, and calls made from
// several threads at once. Every test that touches files makes its own TempFolder, so a name can
// be reused between tests, and within a test a later encode replaces the earlier file.
struct RoundTripCase {
    std::string name;
    const char* fileName;
    TiffCompression compression;
    int channels;
    int bits;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTripCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.name;
}

// Odd sizes, so that JPEG blocks and TIFF strips end part-way through the image.
constexpr uint32_t kWidth = 45;
// In 8 x 8 JPEG blocks, 45 columns leave 5 over (5 x 8 + 5) and 70 rows leave 6 (8 x 8 + 6).
constexpr uint32_t kHeight = 70;

// Crosses 3 formats, 4 channel counts and 2 depths into 24 cases. The joined name, such as
// TiffDeflateRgba16, becomes part of the test's name, so it must stay unique and free of spaces
// and punctuation.
std::vector<RoundTripCase> LosslessCases() {
    std::vector<RoundTripCase> cases;
    const struct {
        const char* name;
        const char* fileName;
        TiffCompression compression;
    } formats[] = {{"Png", "image.png", TiffCompression::None},
                   {"Tiff", "image.tif", TiffCompression::None},
                   {"TiffDeflate", "image.tiff", TiffCompression::Deflate}};
    // Indexed by channels - 1, so the order must follow the channel count: 2 channels give
    // GreyAlpha.
    const char* layouts[] = {"Grey", "GreyAlpha", "Rgb", "Rgba"};
    for (const auto& format : formats) {
        for (int channels = 1; channels <= 4; ++channels) {
            for (int bits : {8, 16}) {
                cases.push_back(
                    {std::string(format.name) + layouts[channels - 1] + std::to_string(bits),
                     format.fileName, format.compression, channels, bits});
            }
        }
    }
    return cases;
}

class LosslessRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LosslessRoundTrip, GivesBackEverySample) {
    const RoundTripCase& c = GetParam();
    TempFolder folder;
    const TestImage image = MakeWaveImage(kWidth, kHeight, c.channels, c.bits);
    EncodeOptions options;
    options.tiffCompression = c.compression;
    EncodeOrFail(folder.Path(c.fileName), image, options);

    DecodedImage decoded;
    const ImageFileStatus status = DecodeImageFile(folder.Path(c.fileName), decoded);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_EQ(decoded.width, kWidth);
    EXPECT_EQ(decoded.height, kHeight);
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.bitsPerChannel, c.bits);
    // Decoded rows are packed without padding, unlike the source's: 16-bit Rgba takes 45 x 4 x 2 =
    // 360 bytes a row.
    EXPECT_EQ(decoded.rowBytes, size_t{kWidth} * c.channels * (c.bits / 8));
    // Fatal on purpose: the comparison below should not read samples from a buffer of the wrong
    // size.
    ASSERT_EQ(decoded.pixels.size(), decoded.rowBytes * kHeight);
    EXPECT_EQ(CompareSamples(image, decoded).largest, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, LosslessRoundTrip, ::testing::ValuesIn(LosslessCases()),
                         [](const auto& info) { return info.param.name; });

// At the default quality the smooth test image comes back within a few levels; 16-bit
// images are written as their samples rounded to 8 bits.
TEST(JpegRoundTrip, ComesBackCloseAt8Bits) {
    // Only 1 and 3 channels, as JPEG files carry no alpha here.
    const struct {
        int channels;
        int bits;
    } cases[] = {{1, 8}, {1, 16}, {3, 8}, {3, 16}};
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        const TestImage image = MakeWaveImage(kWidth, kHeight, c.channels, c.bits);
        EncodeOrFail(folder.Path("image.jpg"), image);
        DecodedImage decoded;
        const ImageFileStatus status = DecodeImageFile(folder.Path("image.jpg"), decoded);
        ASSERT_TRUE(status.ok()) << status.error;
        EXPECT_EQ(decoded.width, kWidth);
        EXPECT_EQ(decoded.height, kHeight);
        EXPECT_EQ(decoded.channels, c.channels);
        EXPECT_EQ(decoded.bitsPerChannel, 8);
        // The decoded side has 8 bits, so 16-bit sources are compared at 8 bits too and both
        // limits below count 8-bit levels.
        const SampleDifference difference = CompareSamples(image, decoded);
        EXPECT_LE(difference.mean, 1.5);
        EXPECT_LE(difference.largest, 12);
    }
}

// A higher quality keeps the picture closer and costs a larger file.
TEST(JpegRoundTrip, QualityTradesSizeForFidelity) {
    TempFolder folder;
    const TestImage image = MakeWaveImage(kWidth, kHeight, 3, 8);
    double meanError[2];
    uintmax_t size[2];
    const float qualities[] = {0.5f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        EncodeOptions options;
        options.jpegQuality = qualities[i];
        EncodeOrFail(folder.Path("image.jpg"), image, options);
        // Taken inside the loop because the next pass overwrites the same file.
        size[i] = ReadBytes(folder.Path("image.jpg")).size();
        DecodedImage decoded;
        ASSERT_TRUE(DecodeImageFile(folder.Path("image.jpg"), decoded).ok());
        meanError[i] = CompareSamples(image, decoded).mean;
    }
    EXPECT_LT(meanError[1], meanError[0]);
    EXPECT_GT(size[1], size[0]);
}

// 16-bit samples go into JPEG files rounded to nearest: v x 255 / 65535 + 0.5. A flat grey
// image keeps its one value exactly through the codec.
TEST(JpegRoundTrip, SixteenBitSamplesAreRoundedToNearest) {
    // 128 and 129 lie on either side of the rounding step: 0.498 + 0.5 stays below 1, 0.502 + 0.5
    // passes it. Merely dropping the low byte would turn 129 into 0.
    const struct {
        uint16_t sample;
        uint8_t expected;
    } cases[] = {
        {0, 0},        {128, 0},  // 128 x 255 / 65535 = 0.498
        {129, 1},                 // 0.502
        {0x8080, 128},            // 32896 x 255 / 65535 = 128.0 exactly
        {65535, 255},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        // Supplies only the layout; the loops below replace every sample.
        TestImage image = MakeWaveImage(16, 16, 1, 16);
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                image.SetSample(x, y, 0, c.sample);
        EncodeOrFail(folder.Path("flat.jpg"), image);
        DecodedImage decoded;
        ASSERT_TRUE(DecodeImageFile(folder.Path("flat.jpg"), decoded).ok());
        EXPECT_EQ(DecodedSample(decoded, 7, 9, 0), c.expected);
    }
}

// The format is found from the file's content when reading and can be given explicitly when
// writing, whatever the name says.
TEST(ImageFileFormat, ExplicitFormatOverridesTheNameAndReadingIgnoresIt) {
    TempFolder folder;
    const TestImage image = MakeWaveImage(9, 5, 3, 16);
    EncodeOptions options;
    options.format = ImageFileFormat::Tiff;
    EncodeOrFail(folder.Path("really-a-tiff.png"), image, options);
    const std::vector<uint8_t> bytes = ReadBytes(folder.Path("really-a-tiff.png"));
    ASSERT_GE(bytes.size(), 2u);
    // A TIFF file begins with its byte order, II for little-endian or MM for big-endian, and
    // either is accepted; a PNG file begins with neither.
    EXPECT_TRUE((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M'));
    DecodedImage decoded;
    ASSERT_TRUE(DecodeImageFile(folder.Path("really-a-tiff.png"), decoded).ok());
    EXPECT_EQ(CompareSamples(image, decoded).largest, 0);
}

TEST(ImageFileFormat, ExtensionsNameTheirFormatWithoutRegardToCase) {
    // The last entries fix the edges: a name without a dot has no extension, a dot in a folder's
    // name does not count, and only the final extension decides, so a.tiff.gz is no TIFF.
    const struct {
        const char* path;
        std::optional<ImageFileFormat> format;
    } cases[] = {
        {"a.jpg", ImageFileFormat::Jpeg},
        {"/x/a.JPEG", ImageFileFormat::Jpeg},
        {"a.Jpe", ImageFileFormat::Jpeg},
        {"a.jfif", ImageFileFormat::Jpeg},
        {"a.PNG", ImageFileFormat::Png},
        {"a.tif", ImageFileFormat::Tiff},
        {"b.Tiff", ImageFileFormat::Tiff},
        {"a.bmp", std::nullopt},
        {"jpg", std::nullopt},
        {"dir.jpg/file", std::nullopt},
        {"a.tiff.gz", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageFileFormatFromPath(c.path), c.format) << c.path;
}

// Calls share no state: threads reading, writing and failing on different files at once all
// get their own results and messages.
TEST(ImageFileThreads, CallsOnDifferentFilesRunTogether) {
    TempFolder folder;
    const char* names[] = {"t.jpg", "t.png", "t.tif"};
    std::vector<std::thread> threads;
    // Atomic because all three threads add to it; they only count, and the check is made on the
    // main thread.
    std::atomic<int> failures{0};
    for (int t = 0; t < 3; ++t) {
        // t is copied because the loop changes it while the threads run. The rest is captured by
        // reference, which holds only because the threads are joined before those locals go.
        threads.emplace_back([&, t] {
            const TestImage image = MakeWaveImage(33, 17, 3, 8);
            const std::string path = folder.Path(names[t]);
            const std::string damaged = folder.Path(std::string("damaged-") + names[t]);
            for (int i = 0; i < 10; ++i) {
                DecodedImage decoded;
                if (!EncodeImageFile(path, image.Rows()).ok() ||
                    !DecodeImageFile(path, decoded).ok() || decoded.width != 33)
                    ++failures;
                std::vector<uint8_t> bytes = ReadBytes(path);
                bytes.resize(bytes.size() / 2);
                WriteBytes(damaged, bytes);
                // decoded still holds the good image at this point, so the error message alone
                // tells that the halved file was refused.
                if (DecodeImageFile(damaged, decoded).error.empty())
                    ++failures;
            }
        });
    }
    // Joining must come before the count is read and the folder removed; destroying a thread that
    // is still joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace qv::platform::test
