/*
 * Checks the image files themselves: each PNG is read from the directory given by QV_SKINS_DIR or
 * QV_CURSORS_DIR, decoded and compared with what is expected of it. File names are the resource
 * numbers, so 10001 is looked up as 10001.png. Skins are checked for size and a clear corner,
 * cursors for size and for a hot spot that touches the drawing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/CanvasImage.h"
#include "platform/ui/WidgetApplication.h"
#include "ui/controls/SkinResources.h"

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so the tests notice it
// when the decoded image is checked.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t n = 0;
        // A short block is normal at the end of the file; the loop stops when nothing more is
        // read.
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// The skin images the library draws by number, with their sizes: both theme variants of
// every themed image, and the disabled and checked variants.
TEST(SkinFilesTest, EverySkinImageOfTheLibraryIsAPngOfItsSize) {
    ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    struct Skin {
        int id, width, height;
    } skins[] = {
        {10001, 180, 26}, {11001, 180, 26}, {10002, 16, 16}, {11002, 16, 16}, {2108, 48, 48},
        {2208, 48, 48},   {10023, 48, 48},  {11023, 48, 48}, {10003, 32, 32}, {11003, 32, 32},
        {10004, 28, 28},  {11004, 28, 28},  {20004, 28, 28}, {10005, 24, 24}, {11005, 24, 24},
        {20005, 24, 24},  {10006, 24, 24},  {11006, 24, 24}, {20006, 24, 24}, {10007, 10, 6},
        {11007, 10, 6},   {20007, 10, 6},   {10008, 24, 24}, {10009, 24, 24}, {10012, 32, 32},
        {10018, 24, 24},  {11018, 24, 24},  {10020, 24, 24}, {11020, 24, 24}, {10024, 32, 32},
        {11024, 32, 32},  {10025, 32, 32},  {11025, 32, 32}, {202, 42, 42},   {203, 150, 30},
        {10203, 150, 30}, {10101, 16, 16},  {11101, 16, 16},
    };
    for (const Skin& skin : skins) {
        const auto bytes =
            ReadFile(std::string(QV_SKINS_DIR) + "/" + std::to_string(skin.id) + ".png");
        auto image = qv::platform::CanvasImage::DecodePng(bytes);
        // Fatal, because the checks below use the image; the number in the message tells which
        // file failed.
        ASSERT_NE(image, nullptr) << skin.id;
        EXPECT_EQ(image->Width(), skin.width) << skin.id;
        EXPECT_EQ(image->Height(), skin.height) << skin.id;
        // Painted on a clear ground: the corner pixel is transparent.
        EXPECT_EQ(image->PixelAt(0, image->Height() - 1).a, 0) << skin.id;
    }
}

TEST(SkinFilesTest, EveryCursorOfTheLibraryIsA32By32PngWithItsHotSpotOnThePicture) {
    ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    for (int id = 128; id <= 141; ++id) {
        const auto bytes =
            ReadFile(std::string(QV_CURSORS_DIR) + "/" + std::to_string(id) + ".png");
        auto image = qv::platform::CanvasImage::DecodePng(bytes);
        ASSERT_NE(image, nullptr) << id;
        EXPECT_EQ(image->Width(), 32) << id;
        EXPECT_EQ(image->Height(), 32) << id;
        const CursorHotSpot spot = ResourceCursorHotSpot(id);
        // The pixel that points is part of the drawing (or right beside it, for the cross).
        int covered = 0;
        // Looks at the hot spot and its eight neighbours and counts those that are not fully
        // transparent. One of the nine is enough.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                covered += image->PixelAt(spot.x + dx, spot.y + dy).a > 0 ? 1 : 0;
        EXPECT_GT(covered, 0) << id;
    }
}

}  // namespace
