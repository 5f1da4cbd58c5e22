// Writers that follow rows still being made (EncodeOptions::waitForRows): rows handed over in
// bands give the very file the whole image gives, no row is read before it is granted, and a
// refusal part-way leaves the target as it was and no temporary file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

namespace fs = std::filesystem;

// Every writer, with layouts that take each one's own row path: JPEG from 8 and 16 bits,
// uncompressed TIFF strips written as they are, compressed TIFF strips of several rows.
struct WriterCase {
    const char* name;
    int channels;
    int bits;
    TiffCompression compression;
};
const WriterCase kWriterCases[] = {
    {"a.jpg", 3, 8, TiffCompression::None},     {"b.jpg", 1, 16, TiffCompression::None},
    {"c.tif", 3, 16, TiffCompression::None},    {"d.tif", 4, 8, TiffCompression::Deflate},
    {"e.tif", 3, 8, TiffCompression::PackBits}, {"f.png", 3, 16, TiffCompression::None},
    {"g.tif", 1, 8, TiffCompression::Lzw},
};

// 61 x 53: odd sides, and a height that is no multiple of the band.
constexpr uint32_t kWidth = 61;
constexpr uint32_t kHeight = 53;
constexpr uint32_t kBand = 7;
constexpr uint8_t kUnfinished = 0xAB;

// The rows the writer reads, made band by band as it asks: a row not yet granted holds
// kUnfinished, so a writer that read ahead of its grant writes another file.
struct BandedRows {
    explicit BandedRows(const TestImage& whole) : whole(whole), made(whole) {
        std::fill(made.bytes.begin(), made.bytes.end(), kUnfinished);
    }

    uint32_t Grant(uint32_t rows) {
        asked.push_back(rows);
        const uint32_t end = std::min(kHeight, std::max(rows, granted) + kBand - 1);
        const size_t rowBytes = whole.layout.rowBytes;
        std::memcpy(made.bytes.data() + rowBytes * granted, whole.bytes.data() + rowBytes * granted,
                    rowBytes * (end - granted));
        granted = end;
        return granted;
    }

    const TestImage& whole;
    TestImage made;
    uint32_t granted = 0;
    std::vector<uint32_t> asked;
};

EncodeOptions OptionsOf(const WriterCase& writer) {
    EncodeOptions options;
    options.tiffCompression = writer.compression;
    options.tiffPredictor = writer.compression != TiffCompression::None;
    return options;
}

TEST(FollowedRows, RowsInBandsGiveTheWholeImagesFile) {
    TempFolder folder;
    for (const WriterCase& writer : kWriterCases) {
        SCOPED_TRACE(writer.name);
        const TestImage whole = MakeWaveImage(kWidth, kHeight, writer.channels, writer.bits);
        const std::string reference = folder.Path(std::string("whole-") + writer.name);
        EncodeOrFail(reference, whole, OptionsOf(writer));

        BandedRows rows(whole);
        EncodeOptions options = OptionsOf(writer);
        options.waitForRows = [&rows](uint32_t asked) { return rows.Grant(asked); };
        EncodeOrFail(folder.Path(writer.name), rows.made, options);
        EXPECT_EQ(ReadBytes(folder.Path(writer.name)), ReadBytes(reference));
        // Each ask lies past the rows granted before it: the grant is remembered.
        ASSERT_FALSE(rows.asked.empty());
        for (size_t i = 1; i < rows.asked.size(); ++i)
            EXPECT_GT(rows.asked[i], std::min(kHeight, rows.asked[i - 1] + kBand - 1));
    }
}

// Refusals at the first row, part-way and at the last row: the write fails saying why, the
// file it would have replaced keeps its bytes and no temporary file is left.
TEST(FollowedRows, RefusalLeavesTheTargetAsItWas) {
    for (const WriterCase& writer : kWriterCases) {
        for (const uint32_t refusedAt : {1u, 20u, kHeight}) {
            SCOPED_TRACE(std::string(writer.name) + " refused at " + std::to_string(refusedAt));
            TempFolder folder;
            const std::string path = folder.Path(writer.name);
            WriteBytes(path, {1, 2, 3, 4});
            const TestImage whole = MakeWaveImage(kWidth, kHeight, writer.channels, writer.bits);
            EncodeOptions options = OptionsOf(writer);
            options.waitForRows = [refusedAt](uint32_t asked) {
                return asked >= refusedAt ? 0u : refusedAt - 1;
            };
            const ImageFileStatus status = EncodeImageFile(path, whole.Rows(), options);
            EXPECT_FALSE(status.ok());
            EXPECT_NE(status.error.find("the rows to write were not finished"), std::string::npos)
                << status.error;
            EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3, 4}));
            EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()),
                                    fs::directory_iterator()),
                      1);
        }
    }
}

}  // namespace
}  // namespace qv::platform::test
