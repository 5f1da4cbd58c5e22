// Kelvadi3 started with its filter window, end to end in this process through the program's
// own start: OK saves every photo in place with the engine's bytes and every metadata block,
// Cancel and the close box leave every file byte for byte, the licence agreement comes
// first; with several photos the thumbnail column switches between them and Previous and
// Next page through them; a second start of the built program hands its photo to the open
// window. CTest runs it under xvfb-run (offscreen where no xvfb-run is installed).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/shell/CImgBtnContainer.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/tests/WindowedProgramTest.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "products/grain/CKelvadiFilter.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/Kelvadi3Program.h"
#include "products/grain/KelvadiProduct.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace {

using testphotos::Bytes;
using testphotos::WritePhoto;

const programtest::ProgramUnderTest kProgram = {QV_KELVADI3_PROGRAM, kelvadi::kStandaloneProduct,
                                                qv::filter::processor::kd::BuildCPU_VLKernels,
                                                kelvadi::Kelvadi3Product().makeFunction};

class Kelvadi3Window : public programtest::WindowedProgramTest {
protected:
    Kelvadi3Window() : WindowedProgramTest(kProgram, kelvadi::Kelvadi3Product()) {}

    // Runs the work on the UI thread every 50 ms until it answers true, then ends the window
    // with Cancel (also when the time is up, so that the run always ends).
    static void UntilThenCancel(CGenericDialog& window, std::function<bool()> work,
                                int32_t ticksLeft = 1200) {
        qv::controls::test::After(50, [&window, work, ticksLeft] {
            if (work() || ticksLeft == 0)
                window.EndWithCancel();
            else
                UntilThenCancel(window, work, ticksLeft - 1);
        });
    }
};

TEST_F(Kelvadi3Window, OkSavesEachPhotoInPlaceWithItsMetadata) {
    CheckOkSavesEachPhotoInPlaceWithItsMetadata();
}

TEST_F(Kelvadi3Window, CancelLeavesEveryFileByteForByte) {
    CheckCancelLeavesEveryFileByteForByte();
}

TEST_F(Kelvadi3Window, LicenceComesFirstAndADeclineTouchesNothing) {
    CheckLicenceComesFirstAndADeclineTouchesNothing();
}

TEST_F(Kelvadi3Window, TheThumbnailsSwitchBetweenThePhotosAndPreviousAndNextPageThroughThem) {
    // Ten photos, each a different width, more than the column shows at once.
    std::vector<std::string> paths;
    std::vector<std::vector<uint8_t>> before;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "photo" + std::to_string(i) + ".jpg";
        WritePhoto(Photo(name), 300 + 8 * i, 240, 8);
        paths.push_back(Photo(name).string());
        before.push_back(Bytes(Photo(name)));
    }
    AcceptLicence();
    std::vector<int64_t> widths;
    bool firstPage = false, nextPage = false;
    const programtest::WindowedResult result =
        RunWithWindow(paths, [&](CPhotoApplication& application, CGenericDialog& shown) {
            auto& window = dynamic_cast<kelvadi::CKelvadiFilter&>(shown);
            auto& standalone = dynamic_cast<CStandalonePluginApplication&>(application);
            CImgBtnContainer* strip = window.GetImageStrip();
            ASSERT_EQ(strip->GetImageCount(), 10);
            // The first page: Next shows, Previous does not.
            firstPage =
                !window.GetPreviousButton()->IsVisible() && window.GetNextButton()->IsVisible();
            window.HandleAction(nullptr, 0, kelvadi::CKelvadiFilter::kNextAction);
            nextPage = window.GetPreviousButton()->IsVisible() && !strip->IsButtonVisible(0);
            window.HandleAction(nullptr, 0, kelvadi::CKelvadiFilter::kPreviousAction);
            // A click on the second thumbnail, then on the first: the window works on each.
            for (int32_t index : {1, 0}) {
                strip->SetSelectedIndex(index);
                window.HandleAction(nullptr, 0, kelvadi::CKelvadiFilter::kSelectImageAction);
                EXPECT_EQ(standalone.GetCurrentIndex(), index);
                widths.push_back(application.GetFunction()->GetImage()->GetWidth());
            }
            window.EndWithCancel();
        });
    EXPECT_TRUE(result.windowShown);
    EXPECT_TRUE(firstPage);
    EXPECT_TRUE(nextPage);
    EXPECT_EQ(widths, (std::vector<int64_t>{308, 300}));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Bytes(paths[i]) == before[i]) << i;
}

TEST_F(Kelvadi3Window, ASecondStartHandsItsPhotoToTheOpenWindow) {
    WritePhoto(Photo("first.jpg"), 320, 240, 8);
    WritePhoto(Photo("second.jpg"), 320, 240, 8);
    const std::vector<uint8_t> second = Bytes(Photo("second.jpg"));
    AcceptLicence();
    pid_t child = -1;
    int32_t images = 0;
    const programtest::WindowedResult result = RunWithWindow(
        {Photo("first.jpg").string()}, [&](CPhotoApplication&, CGenericDialog& shown) {
            auto& window = dynamic_cast<kelvadi::CKelvadiFilter&>(shown);
            // The second start as the user makes it, with the filter window's platform.
            child = Start({Photo("second.jpg").string()}, RLIM_INFINITY, {},
                          {{"QT_QPA_PLATFORM", "offscreen"}}, "second");
            UntilThenCancel(window, [&] {
                images = window.GetImageStrip()->GetImageCount();
                return images == 2;
            });
        });
    EXPECT_TRUE(result.windowShown);
    EXPECT_EQ(images, 2);
    ASSERT_GT(child, 0);
    const programtest::ProgramResult handed = Finish(child, "second");
    EXPECT_EQ(handed.exitCode, 0) << handed.err;
    EXPECT_NE(handed.out.find("1 images handed to the running program"), std::string::npos)
        << handed.out;
    EXPECT_TRUE(Bytes(Photo("second.jpg")) == second);  // Cancel: neither photo was saved
}

}  // namespace
