// The batch run in its progress window: the window follows the run to its end, and Cancel
// stops the run without waiting for the images that are left.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "app/presets/tests/DialogTestSupport.h"
#include "app/shell/CFilterProgressDialog.h"
#include "app/shell/CStandaloneImageList.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/imagefile/ImageFile.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CGenericProgress.h"

namespace {

using namespace dialogtest;
namespace fs = std::filesystem;

struct DeviceDeleter {
    void operator()(qv::parallel::x_device* device) const { DeleteDevice(device); }
};

// An application whose images each take a while to render and are then not filtered.
class SlowRenderApplication : public CStandalonePluginApplication {
public:
    using CStandalonePluginApplication::CStandalonePluginApplication;
    bool RenderFinalImage() override {
        std::this_thread::sleep_for(renderTime);
        return false;
    }
    std::chrono::milliseconds renderTime{0};
};

// Every image loads but cannot be filtered: each is recorded as a failure, and no file is
// written. The run moves on as soon as an image is done, so the images take their render time.
class FilterProgressDialogTest : public DialogTest {
protected:
    void Open(int count, std::chrono::milliseconds renderTime) {
        images.SetDevice(device.get());
        std::vector<uint8_t> pixels(8 * 6 * 3, 90);
        qv::platform::ImageRows rows;
        rows.width = 8;
        rows.height = 6;
        rows.channels = 3;
        rows.bitsPerChannel = 8;
        rows.rowBytes = 8 * 3;
        rows.pixels = pixels.data();
        for (int i = 0; i < count; ++i) {
            const fs::path path = folders.root() / ("p" + std::to_string(i) + ".png");
            ASSERT_TRUE(qv::platform::EncodeImageFile(path.string(), rows, {}).ok());
            images.Append(AnsiToWide(path.string()));
        }
        auto slow = std::make_unique<SlowRenderApplication>(
            shelltest::kTestProduct, shelltest::NoKernels, &images, -1, false);
        slow->renderTime = renderTime;
        application = std::move(slow);
        application->AttachImages();
    }

    qv::testing::ScopedUserFolders folders;
    std::unique_ptr<qv::parallel::x_device, DeviceDeleter> device{
        CreateFilterDevice(u"Unused", shelltest::NoKernels)};
    CStandaloneImageList images;
    std::unique_ptr<CStandalonePluginApplication> application;
};

TEST_F(FilterProgressDialogTest, TheWindowClosesWhenTheRunHasTakenEveryImage) {
    Open(2, std::chrono::milliseconds(500));
    CFilterProgressDialog dialog(application.get());
    std::u16string status;
    int32_t bar = -1;
    // 0.8 s into the run the second image is being rendered: it started as soon as the first
    // was done, not at the next half-second tick after that (1 s).
    After(800, [&] {
        status = dialog.GetStatusLabel()->GetText();
        bar = dialog.GetProgressBar()->GetPosition();
    });
    application->SetProgressRunner(&dialog);
    application->RunFinal();
    EXPECT_EQ(status.rfind(u"Processing 2 of 2 ", 0), 0u) << WideToAnsi(status);
    EXPECT_GE(bar, 0);
    EXPECT_EQ(application->GetBatchFailures().size(), 2u);
    EXPECT_FALSE(application->IsCancelled());
}

TEST_F(FilterProgressDialogTest, CancelStopsTheRunBeforeTheImagesLeft) {
    Open(6, std::chrono::milliseconds(200));
    CFilterProgressDialog dialog(application.get());
    After(100, [&] { Click(dialog.GetCancelButton()); });
    application->SetProgressRunner(&dialog);
    EXPECT_FALSE(application->RunFinal());
    EXPECT_TRUE(application->IsCancelled());
    EXPECT_LT(application->GetBatchFailures().size(), 6u);
}

}  // namespace
