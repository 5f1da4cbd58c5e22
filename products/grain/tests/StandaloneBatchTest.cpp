// The final batch run of the standalone application with the film-grain function object, on
// photos written by the test: images that cannot be read are skipped and named while the
// others are saved, the status line counts every image, and Cancel stops the run at once
// without saving the image being filtered.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/CFilterProgressRun.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "foundation/ValueDataCopy.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/KelvadiProduct.h"
#include "products/grain/tests/TestPhotos.h"

namespace {

namespace fs = std::filesystem;
using kdphotos::Bytes;
using kdphotos::WritePhoto;
using namespace std::chrono_literals;

struct DeviceDeleter {
    void operator()(qv::parallel::x_device* device) const { DeleteDevice(device); }
};

// Records the status lines and the bar of a run that it runs without a window.
class RecordingProgress : public CProgressView, public CProgressRunner {
public:
    void SetStatusText(const std::u16string& text) override { statusLines.push_back(text); }
    void SetElapsedText(const std::u16string&) override {}
    void SetRemainingText(const std::u16string&) override {}
    void SetBarPosition(int32_t percent) override { bar.push_back(percent); }
    void RunProgress(CFilterProgressRun& run) override { RunProgressWithoutWindow(run, this); }

    std::vector<std::u16string> statusLines;
    std::vector<int32_t> bar;
};

class StandaloneBatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(device, nullptr);
        images.SetDevice(device.get());
    }

    // Opens photos p0.jpg ... (count of them, the ones listed in broken as text files) and
    // makes the application with the function object attached, running without a window.
    void Open(int count, const std::vector<int>& broken = {}) {
        for (int i = 0; i < count; ++i) {
            const fs::path path = folders.root() / ("p" + std::to_string(i) + ".jpg");
            if (std::find(broken.begin(), broken.end(), i) != broken.end()) {
                kdphotos::WriteText(path, "not a photo");
            } else {
                WritePhoto(path, 352, 320, 8);
            }
            paths.push_back(path);
            originals.push_back(Bytes(path));
            images.Append(AnsiToWide(path.string()));
        }
        application = std::make_unique<CStandalonePluginApplication>(
            kelvadi::kStandaloneProduct, qv::filter::processor::kd::BuildCPU_VLKernels, &images, -1,
            true);
        application->SetFunction(new kelvadi::CVLFunction(application.get()));
        application->LoadPreferences();
        application->SetProgressRunner(&progress);
    }

    bool Changed(int i) { return Bytes(paths[i]) != originals[i]; }

    qv::testing::ScopedUserFolders folders;
    std::unique_ptr<qv::parallel::x_device, DeviceDeleter> device{
        CreateFilterDevice(u"VLLR", qv::filter::processor::kd::BuildCPU_VLKernels)};
    CStandaloneImageList images;
    std::vector<fs::path> paths;
    std::vector<std::vector<uint8_t>> originals;
    RecordingProgress progress;
    std::unique_ptr<CStandalonePluginApplication> application;
};

TEST_F(StandaloneBatch, AnImageThatCannotBeReadIsNamedAndTheOthersAreSaved) {
    Open(5, {2});
    EXPECT_TRUE(application->RunFinal());
    EXPECT_EQ(progress.statusLines,
              (std::vector<std::u16string>{
                  u"Processing 1 of 5 p0.jpg...", u"Processing 2 of 5 p1.jpg...",
                  u"Processing 4 of 5 p3.jpg...", u"Processing 5 of 5 p4.jpg..."}));
    for (int i : {0, 1, 3, 4}) {
        EXPECT_TRUE(Changed(i)) << i;
    }
    EXPECT_FALSE(Changed(2));
    EXPECT_EQ(application->GetSavedCount(), 4);
    ASSERT_EQ(application->GetBatchFailures().size(), 1u);
    EXPECT_EQ(application->GetBatchFailures()[0].path, AnsiToWide(paths[2].string()));
    EXPECT_FALSE(application->GetBatchFailures()[0].reason.empty());
    // The bar only moves forward, and reaches the end.
    ASSERT_FALSE(progress.bar.empty());
    EXPECT_TRUE(std::is_sorted(progress.bar.begin(), progress.bar.end()));
    EXPECT_EQ(progress.bar.back(), 100);
}

TEST_F(StandaloneBatch, TheLastImageUnreadableEndsTheRunNormally) {
    Open(3, {2});
    EXPECT_TRUE(application->RunFinal());
    EXPECT_TRUE(Changed(0));
    EXPECT_TRUE(Changed(1));
    EXPECT_FALSE(Changed(2));
    EXPECT_EQ(application->GetSavedCount(), 2);
}

TEST_F(StandaloneBatch, CancelDuringTheSecondImageSavesNothingFurther) {
    Open(3);
    std::shared_ptr<CFilterProgressRun> run = CFilterProgressRun::Create(*application);
    application->SetBatchOwner(run.get());
    run->StartProgress(0);
    EXPECT_FALSE(run->OnProgressTimer(0));  // image 1 starts
    ASSERT_TRUE(run->WaitForStep(60s));
    EXPECT_FALSE(run->OnProgressTimer(1));  // image 1 saved, image 2 starts
    // Cancel answers at once: while image 2 is still being filtered the run stays open for
    // the next tick; when it has just finished, the run ends here.
    const bool endedAtOnce = run->CanCancel();
    if (!endedAtOnce) {
        ASSERT_TRUE(run->WaitForStep(60s));
        EXPECT_TRUE(run->OnProgressTimer(2));
    }
    EXPECT_TRUE(run->HasEnded());
    application->SetBatchOwner(nullptr);
    EXPECT_TRUE(Changed(0));
    EXPECT_FALSE(Changed(1));
    EXPECT_FALSE(Changed(2));
    EXPECT_EQ(application->GetSavedCount(), 1);
    EXPECT_TRUE(application->GetBatchFailures().empty());
    EXPECT_TRUE(application->IsCancelled());
    EXPECT_FALSE(application->RunFinal());  // a cancelled application runs nothing
}

TEST_F(StandaloneBatch, ImagesNeverShownTakeTheCurrentValuesOrTheStartValues) {
    Open(2);
    CSession& session = *application->GetSession();
    CValue& first = session.values.entries.front();
    session.startValues.entries.clear();
    CopyValueDataFromValues(session.startValues.entries, session.values.entries);
    first.SetValue(first.GetValue(-1) + 1);  // the current image's edit
    {
        std::shared_ptr<CFilterProgressRun> run = CFilterProgressRun::Create(*application);
        run->StartProgress(0);
        EXPECT_TRUE(application->GetEntry(1)->inherited);
        EXPECT_EQ(application->GetEntry(1)->values.entries.front().GetValue(-1),
                  first.GetValue(-1));
        run->CanOK();
    }
    application->GetEntry(1)->values.entries.clear();
    application->GetEntry(1)->inherited = false;
    application->GetPreferences()->SetRawValue(qv::FourCC("prBo"), 1);
    {
        std::shared_ptr<CFilterProgressRun> run = CFilterProgressRun::Create(*application);
        run->StartProgress(0);
        EXPECT_FALSE(application->GetEntry(1)->inherited);
        EXPECT_EQ(application->GetEntry(1)->values.entries.front().GetValue(-1),
                  first.GetValue(-1) - 1);
        run->CanOK();
    }
}

}  // namespace
