// The batch run in its progress window: the window follows the run to its end, and Cancel
// stops the run without waiting for the images that are left.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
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
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CGenericProgress.h"
#include "ui/controls/tests/TextFitCheck.h"

namespace {

using namespace dialogtest;
namespace fs = std::filesystem;

struct DeviceDeleter {
    void operator()(qv::parallel::x_device* device) const { DeleteDevice(device); }
};

// An application whose images each take a while to render and are then not filtered. The
// hooks run on the worker's thread after each render (with the number of renders so far) and
// when the run stops taking images.
class SlowRenderApplication : public CStandalonePluginApplication {
public:
    using CStandalonePluginApplication::CStandalonePluginApplication;
    bool RenderFinalImage() override {
        std::this_thread::sleep_for(renderTime);
        const int count = ++renders;
        if (afterRender) {
            afterRender(count);
        }
        return false;
    }
    void CloseImageIntake() override {
        ++intakeClosed;
        if (onClose) {
            onClose();
        }
    }
    std::chrono::milliseconds renderTime{0};
    std::atomic<int> renders{0};
    int intakeClosed = 0;
    std::function<void(int)> afterRender;
    std::function<void()> onClose;
};

// Every image loads but cannot be filtered: each is recorded as a failure, and no file is
// written. The run moves on as soon as an image is done, so the images take their render time.
class FilterProgressDialogTest : public DialogTest {
protected:
    // Writes count pictures and opens the first opened of them.
    void Open(int count, std::chrono::milliseconds renderTime, int opened = -1) {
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
            const fs::path path = Picture(i);
            ASSERT_TRUE(qv::platform::EncodeImageFile(path.string(), rows, {}).ok());
            if (opened < 0 || i < opened) {
                images.Append(AnsiToWide(path.string()));
            }
        }
        // The 8 x 6 pictures reach the render step: the product takes photos of any size.
        ProductInfo product = shelltest::kTestProduct;
        product.minimumSourceSide = 1;
        auto slow = std::make_unique<SlowRenderApplication>(product, shelltest::NoKernels, &images,
                                                            -1, false);
        slow->renderTime = renderTime;
        this->slow = slow.get();
        application = std::move(slow);
        application->AttachImages();
    }

    fs::path Picture(int i) const { return folders.root() / ("p" + std::to_string(i) + ".png"); }

    std::vector<std::string> FailedPaths() const {
        std::vector<std::string> paths;
        for (const BatchFailure& failure : application->GetBatchFailures()) {
            paths.push_back(WideToAnsi(failure.path));
        }
        return paths;
    }

    qv::testing::ScopedUserFolders folders;
    std::unique_ptr<qv::parallel::x_device, DeviceDeleter> device{
        CreateFilterDevice(u"Unused", shelltest::NoKernels)};
    CStandaloneImageList images;
    std::unique_ptr<CStandalonePluginApplication> application;
    SlowRenderApplication* slow = nullptr;  // the application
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

// Images opened while the run works join it: one added during the first image's render (as
// the hand-over server's thread adds them), and one added just as the run has no image left
// and stops taking more. Each of the four is run once, in order.
TEST_F(FilterProgressDialogTest, ImagesAddedDuringTheRunJoinIt) {
    Open(4, std::chrono::milliseconds(0), 2);
    slow->afterRender = [&](int count) {
        if (count == 1) {
            images.Append(AnsiToWide(Picture(2).string()));
        }
    };
    slow->onClose = [&] {
        if (slow->intakeClosed == 1) {
            images.Append(AnsiToWide(Picture(3).string()));
        }
    };
    EXPECT_TRUE(application->RunFinal());
    EXPECT_EQ(slow->renders, 4);
    EXPECT_EQ(slow->intakeClosed, 2);
    const std::vector<std::string> expected = {Picture(0).string(), Picture(1).string(),
                                               Picture(2).string(), Picture(3).string()};
    EXPECT_EQ(FailedPaths(), expected);
}

// A stop request (an interrupt signal) cancels the run at the step after it came: the image
// being rendered is not saved or counted, no further image starts, and no more are taken.
TEST_F(FilterProgressDialogTest, AStopRequestCancelsTheRunAtTheNextStep) {
    Open(5, std::chrono::milliseconds(0));
    std::atomic<bool> stop{false};
    application->SetStopRequest([&] { return stop.load(); });
    slow->afterRender = [&](int count) {
        if (count == 2) {
            stop = true;
        }
    };
    EXPECT_FALSE(application->RunFinal());
    EXPECT_TRUE(application->IsCancelled());
    EXPECT_EQ(slow->renders, 2);
    EXPECT_EQ(slow->intakeClosed, 0);
    EXPECT_EQ(FailedPaths(), std::vector<std::string>{Picture(0).string()});
}

// No text of the progress window is cut off by its box, at any display scale.
TEST_F(FilterProgressDialogTest, TheWindowsTextsFitTheirBoxes) {
    Open(2, std::chrono::milliseconds(300));
    qv::controls::test::TextFitCheck fit;
    CFilterProgressDialog dialog(application.get());
    After(400, [&] { qv::platform::RenderWindow(dialog.GetDialogWindow()); });
    application->SetProgressRunner(&dialog);
    application->RunFinal();
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
