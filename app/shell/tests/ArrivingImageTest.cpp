// The first image of a batch run is filtered as it arrives: its filter starts once the picture
// is made and follows its rows as they are decoded, reading the very pixels a whole read
// gives; pictures that are converted or turned after their decode come whole first. A decode
// that fails or finds damage after the filter started fails its image with the reason a whole
// read gives, and nothing is saved over the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/CFilterProgressRun.h"
#include "app/shell/CStandaloneImageList.h"
#include "app/shell/ImageFileDecoding.h"
#include "app/shell/tests/BandedRender.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "app/shell/tests/TestPhotos.h"
#include "compute/xImage.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/imagefile/ImageFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint32_t kWidth = 40;
constexpr uint32_t kHeight = 101;  // no whole number of bands

using testphotos::PhotoLayout;

void WritePhoto(const fs::path& path, PhotoLayout layout, int bits = 8) {
    testphotos::WritePhotoLaidOut(path, kWidth, kHeight, bits, layout);
}

class ArrivingImage : public shelltest::BandedRenderTest {
protected:
    // The engine image a whole read of the file gives, packed; info tells what else it found.
    std::vector<uint8_t> ReadWhole(const fs::path& path, ImageFileInfo& info) {
        std::unique_ptr<qv::filter::xImage> image(
            DecodeImageFile(AnsiToWide(path.string()), info, device.get(), 0));
        std::vector<uint8_t> pixels;
        for (uint64_t y = 0; image && y < image->GetHeight(); ++y) {
            const uint8_t* row = image->Data() + image->GetRowBytes() * y;
            pixels.insert(pixels.end(), row,
                          row + image->GetWidth() * image->GetBytesPerChannel() * 3);
        }
        return pixels;
    }

    // The photos' own folder, made empty.
    fs::path EmptyFolder() const {
        const fs::path folder = folders.root() / "photos";
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }

    // The files in the photos' folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folders.root() / "photos")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Alone or first of two: the picture decoded straight into its engine image arrives, the
// others come whole; each render reads the pixels of a whole read, and the file is saved.
TEST_F(ArrivingImage, TheFirstPictureArrivesWithThePixelsOfAWholeRead) {
    const struct {
        const char* name;
        PhotoLayout layout;
        int bits;
        bool arrives;
    } cases[] = {
        {"colour.jpg", PhotoLayout::Colour, 8, true},
        {"colour8.tif", PhotoLayout::Colour, 8, true},
        {"colour16.tif", PhotoLayout::Colour, 16, true},
        {"grey.jpg", PhotoLayout::Grey, 8, false},      // widened to 16-bit colour after its decode
        {"turned.jpg", PhotoLayout::Turned, 8, false},  // turned upright after its decode
    };
    for (const auto& c : cases) {
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (alone ? " alone" : " first of two"));
            const fs::path path = EmptyFolder() / c.name;
            const fs::path next = folders.root() / "photos" / "next.jpg";
            WritePhoto(path, c.layout, c.bits);
            WritePhoto(next, PhotoLayout::Colour);
            ImageFileInfo info;
            const std::vector<uint8_t> whole = ReadWhole(path, info);
            ASSERT_FALSE(whole.empty());
            if (alone) {
                OpenPaths({path});
            } else {
                OpenPaths({path, next});
            }
            Run();
            EXPECT_EQ(application->GetSavedCount(), alone ? 1 : 2);
            EXPECT_TRUE(application->GetBatchFailures().empty());
            ASSERT_EQ(application->arriving.size(), alone ? 1u : 2u);
            EXPECT_EQ(application->arriving[0], c.arrives);
            if (!alone) {
                EXPECT_FALSE(application->arriving[1]);  // read beside the first one's filter
            }
            EXPECT_TRUE(application->read[0] == whole);
        }
    }
}

// A decode that fails part-way (a file cut short) or finds damage at its end (stray bytes
// before the end marker), after the picture's filter started on its rows: the image fails
// with the reason a whole read gives, its file keeps its bytes and no temporary file stays,
// whether it was written as it was filtered (alone) or was to be saved after (first of two).
TEST_F(ArrivingImage, ADecodeThatFailsLateFailsItsImageAsAWholeReadWould) {
    const fs::path photo = EmptyFolder() / "photo.jpg";
    const fs::path next = folders.root() / "photos" / "next.jpg";
    const fs::path path = folders.root() / "photos" / "bad.jpg";
    WritePhoto(photo, PhotoLayout::Colour);
    const std::vector<uint8_t> bytes = testphotos::Bytes(photo);
    // Cut halfway through the image data, which begins at the start-of-scan marker FF DA.
    size_t scan = 0;
    while (scan + 1 < bytes.size() && !(bytes[scan] == 0xFF && bytes[scan + 1] == 0xDA)) {
        ++scan;
    }
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (scan + bytes.size()) / 2);
    std::vector<uint8_t> stray = bytes;
    stray.insert(stray.end() - 2, 200, 0x5A);  // before the end marker FF D9
    fs::remove(photo);
    for (const auto& [name, file] : {std::pair{"cut", cut}, std::pair{"stray bytes", stray}}) {
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(std::string(name) + (alone ? " alone" : " first of two"));
            testphotos::WriteText(path, std::string(file.begin(), file.end()));
            WritePhoto(next, PhotoLayout::Colour);
            ImageFileInfo info;
            const bool read = !ReadWhole(path, info).empty();
            ASSERT_TRUE(!read || !info.keepOriginalReason.empty());  // the file is bad
            const std::string reason =
                read ? "the file is kept as it is: " + info.keepOriginalReason : info.lastError;
            if (alone) {
                OpenPaths({path});
            } else {
                OpenPaths({path, next});
            }
            Run();
            ASSERT_FALSE(application->arriving.empty());
            EXPECT_TRUE(application->arriving[0]);  // the failure came after the filter started
            ASSERT_EQ(application->GetBatchFailures().size(), 1u);
            EXPECT_EQ(application->GetBatchFailures()[0].path, AnsiToWide(path.string()));
            EXPECT_EQ(application->GetBatchFailures()[0].reason, reason);
            EXPECT_EQ(application->GetSavedCount(), alone ? 0 : 1);
            EXPECT_TRUE(testphotos::Bytes(path) == file);
            EXPECT_EQ(Names(), (std::vector<std::string>{"bad.jpg", "next.jpg"}));
        }
    }
}

}  // namespace
