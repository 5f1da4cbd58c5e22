// The batch run writes each file beside its own filter, taking the rows as the filter
// finishes them: the file is the one a save after the whole render makes, and a render that
// fails or is cancelled while its file is being written leaves the original untouched and no
// temporary file behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/CFilterProgressRun.h"
#include "app/shell/CStandaloneImageList.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/tests/BandedRender.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "app/shell/tests/TestPhotos.h"
#include "compute/FinishedRows.h"
#include "compute/xImage.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FollowedSave : public shelltest::BandedRenderTest {
protected:
    // Opens the one photo (8-bit JPEG or 16-bit TIFF, 101 rows: no whole number of bands)
    // alone in its folder.
    void Open(const std::string& name, int bits) {
        run.reset();
        application.reset();  // before the list it opened
        path = folders.root() / name;
        for (const fs::path& other : OtherNames()) {
            fs::remove(folders.root() / other);  // the photo of the case before
        }
        testphotos::WritePhoto(path, 40, 101, bits);
        original = testphotos::Bytes(path);
        OpenPaths({path});
    }

    // Names in the photo's folder other than the photo's own.
    std::vector<std::string> OtherNames() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folders.root())) {
            if (entry.is_regular_file() && entry.path() != path) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // Waits (a minute at most) until the save has made its temporary file.
    bool SaveHasStarted() const {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (OtherNames().empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return !OtherNames().empty();
    }

    fs::path path;
    std::vector<uint8_t> original;
};

struct Format {
    const char* name;
    int bits;
};
const Format kFormats[] = {{"photo.jpg", 8}, {"photo.tif", 16}};

// Halfway through the render the file is already being written; it ends as the file of a
// render that hands every row over at its end.
TEST_F(FollowedSave, RowsTakenAsTheyComeGiveTheFileOfAWholeRender) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        Open(format.name, format.bits);
        application->marking = false;
        Run();
        ASSERT_EQ(application->GetSavedCount(), 1);
        const std::vector<uint8_t> whole = testphotos::Bytes(path);
        EXPECT_NE(whole, original);

        Open(format.name, format.bits);
        bool writing = false;
        application->midway = [&] { writing = SaveHasStarted(); };
        Run();
        EXPECT_TRUE(writing);
        EXPECT_EQ(application->GetSavedCount(), 1);
        EXPECT_TRUE(application->GetBatchFailures().empty());
        EXPECT_TRUE(testphotos::Bytes(path) == whole);
        EXPECT_TRUE(OtherNames().empty());
    }
}

// A render that fails, or a run cancelled, while half the rows are written: the original
// keeps its bytes and no temporary file stays; a failure is recorded, a cancel is not.
TEST_F(FollowedSave, AFailedOrCancelledRenderLeavesTheOriginal) {
    for (const Format& format : kFormats) {
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(std::string(format.name) + (cancel ? " cancelled" : " failed"));
            Open(format.name, format.bits);
            application->succeed = cancel;
            bool writing = false;
            application->midway = [&] {
                writing = SaveHasStarted();
                if (cancel) {
                    EXPECT_FALSE(run->CanCancel());  // the image is still being filtered
                }
            };
            Run();
            EXPECT_TRUE(writing);
            EXPECT_EQ(application->GetSavedCount(), 0);
            EXPECT_EQ(application->GetBatchFailures().size(), cancel ? 0u : 1u);
            EXPECT_TRUE(testphotos::Bytes(path) == original);
            EXPECT_EQ(OtherNames(), std::vector<std::string>{});
        }
    }
}

}  // namespace
