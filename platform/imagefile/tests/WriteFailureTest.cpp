// Writing fails visibly: a folder that is missing or not a folder, a device that is full, a
// file-size limit reached part-way, and arguments the format cannot take.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

const ImageFileFormat kFormats[] = {ImageFileFormat::Jpeg, ImageFileFormat::Png,
                                    ImageFileFormat::Tiff};

EncodeOptions Format(ImageFileFormat format) {
    EncodeOptions options;
    options.format = format;
    return options;
}

TEST(WriteFailure, FolderMissingOrNotAFolder) {
    TempFolder folder;
    WriteBytes(folder.Path("plain-file"), {1, 2, 3});
    const TestImage image = MakeWaveImage(8, 8, 3, 8);
    for (const char* name : {"missing/image.png", "plain-file/image.png"}) {
        const ImageFileStatus status = EncodeImageFile(folder.Path(name), image.Rows());
        EXPECT_NE(status.error.find("cannot open the file for writing"), std::string::npos)
            << name << ": " << status.error;
    }
}

// Every write to /dev/full fails with "no space"; the failure must not be reported as
// success, whichever stage of the encoder or the final flush meets it, and the device must
// be left in place.
TEST(WriteFailure, FullDeviceFailsEveryFormat) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_FAIL() << "this test needs /dev/full";
    const TestImage image = MakeWaveImage(64, 64, 3, 8);
    for (ImageFileFormat format : kFormats) {
        const ImageFileStatus status = EncodeImageFile("/dev/full", image.Rows(), Format(format));
        EXPECT_FALSE(status.ok()) << static_cast<int>(format);
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }
}

// With the process's file-size limit below the encoded size, a write fails part-way. The
// encode reports it, and the partial file it created is gone.
TEST(WriteFailure, WriteFailingPartWayLeavesNoPartialFile) {
    TempFolder folder;
    const TestImage image = MakeWaveImage(200, 200, 3, 16);  // larger than the limit in any format
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    // Beyond the limit a write fails with EFBIG instead of the process being stopped.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ImageFileStatus statuses[3];
    for (int i = 0; i < 3; ++i)
        statuses[i] = EncodeImageFile(folder.Path("image"), image.Rows(), Format(kFormats[i]));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    for (const ImageFileStatus& status : statuses) {
        EXPECT_FALSE(status.ok());
        EXPECT_FALSE(std::filesystem::exists(folder.Path("image")));
    }
}

// The failure names the system's reason. The TIFF library reports a write that fails when a
// seek flushes the stream as "Maximum TIFF file size exceeded", which hid a full disk; the
// process's file-size limit makes writes fail the same way ("File too large").
TEST(WriteFailure, FailedWriteNamesTheCause) {
    TempFolder folder;
    const TestImage image = MakeWaveImage(200, 200, 3, 16);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ImageFileStatus statuses[3];
    for (int i = 0; i < 3; ++i)
        statuses[i] = EncodeImageFile(folder.Path("image"), image.Rows(), Format(kFormats[i]));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    const std::string cause = std::strerror(EFBIG);
    for (const ImageFileStatus& status : statuses) {
        EXPECT_NE(status.error.find("cannot write the file: " + cause), std::string::npos)
            << status.error;
        EXPECT_EQ(status.error.find("Maximum TIFF file size"), std::string::npos);
    }
}

// Requests a format cannot hold fail before the file is opened: an existing file keeps its
// content.
TEST(WriteFailure, BadRequestsLeaveTheFileUntouched) {
    TempFolder folder;
    const std::vector<uint8_t> original = {'k', 'e', 'e', 'p'};
    const TestImage rgba = MakeWaveImage(8, 8, 4, 8);
    TestImage threeBits = MakeWaveImage(8, 8, 3, 8);
    threeBits.layout.bitsPerChannel = 3;
    TestImage shortRows = MakeWaveImage(8, 8, 3, 8);
    shortRows.layout.rowBytes = 23;
    TestImage noPixels = MakeWaveImage(8, 8, 1, 8);
    noPixels.layout.width = 0;
    EncodeOptions badQuality;
    badQuality.jpegQuality = 1.5f;
    const TestImage rgb = MakeWaveImage(8, 8, 3, 8);

    const struct {
        const char* name;
        const TestImage& image;
        EncodeOptions options;
        const char* errorPart;
    } cases[] = {
        {"a.jpg", rgba, {}, "alpha"},          {"a.png", threeBits, {}, "8 or 16 bits"},
        {"a.tif", shortRows, {}, "shorter"},   {"a.png", noPixels, {}, "empty"},
        {"a.jpg", rgb, badQuality, "quality"}, {"a.bmp", rgb, {}, "extension"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorPart);
        WriteBytes(folder.Path(c.name), original);
        const ImageFileStatus status =
            EncodeImageFile(folder.Path(c.name), c.image.Rows(), c.options);
        EXPECT_NE(status.error.find(c.errorPart), std::string::npos) << status.error;
        EXPECT_EQ(ReadBytes(folder.Path(c.name)), original);
    }
}

// Writing over an existing file replaces all of its content.
TEST(WriteFailure, ExistingFileIsReplacedWhole) {
    TempFolder folder;
    WriteBytes(folder.Path("a.png"), std::vector<uint8_t>(100000, 0x42));
    const TestImage image = MakeWaveImage(8, 8, 1, 8);
    EncodeOrFail(folder.Path("a.png"), image);
    DecodedImage decoded;
    const ImageFileStatus status = DecodeImageFile(folder.Path("a.png"), decoded);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_LT(ReadBytes(folder.Path("a.png")).size(), 1000u);
}

}  // namespace
}  // namespace qv::platform::test
