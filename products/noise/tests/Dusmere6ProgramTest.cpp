// The Dusmere6 program end to end, with the checks every product's -h run must pass: photos
// written by the test (with EXIF, IPTC, XMP and a colour profile) are denoised and saved in
// place exactly as the engine gives them, with every metadata block kept; files that cannot
// be saved over are refused untouched with exit code 1; a failed save is named; a batch
// killed while it saves leaves every file whole; starts with nothing to do end with 2. The
// start with the filter window runs in this process: OK saves as -h does, Cancel and a
// declined licence touch nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CImgBtnContainer.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/tests/StandaloneProgramTest.h"
#include "app/shell/tests/WindowedProgramTest.h"
#include "engines/noise/BuildCPU_VLKernels.h"
#include "platform/loop/tests/PumpUntil.h"
#include "products/noise/CDusmereFilter.h"
#include "products/noise/CFilterPresetButton.h"
#include "products/noise/CImageViewer.h"
#include "products/noise/CVLFunction.h"
#include "products/noise/DusmereProduct.h"
#include "ui/controls/CSelectionButton.h"

namespace {

using programtest::ProgramResult;
using testphotos::Bytes;
using testphotos::WritePhoto;

CVLApplicationMeta* MakeFunction(CPhotoApplication* application) {
    return new dusmere::CVLFunction(application);
}

// Pumps the UI loop until done holds, for at most two minutes (a loaded machine); done's
// answer.
bool PumpUntil(const std::function<bool()>& done) {
    return qv::platform::test::PumpUntil(done, std::chrono::minutes(2));
}

const programtest::ProgramUnderTest kProgram = {QV_DUSMERE6_PROGRAM, dusmere::kStandaloneProduct,
                                                qv::filter::processor::dm::BuildCPU_VLKernels,
                                                MakeFunction};

class Dusmere6Program : public programtest::StandaloneProgramTest {
protected:
    Dusmere6Program() : StandaloneProgramTest(kProgram) {}
};

// The program's own product, as its main gives it.
StandaloneProduct Dusmere6Product() {
    StandaloneProduct product;
    product.info = dusmere::kStandaloneProduct;
    product.kernels = qv::filter::processor::dm::BuildCPU_VLKernels;
    product.makeFunction = MakeFunction;
    product.instanceName = "qorvanedusmere";
    product.hasMainWindow = true;
    product.programName = "Dusmere6";
    return product;
}

class Dusmere6Window : public programtest::WindowedProgramTest {
protected:
    Dusmere6Window() : WindowedProgramTest(kProgram, Dusmere6Product()) {}

    // An 8-bit photo of the size written to the test's folder; its bytes.
    std::vector<uint8_t> WriteJpeg(const std::string& name, uint32_t width, uint32_t height) {
        WritePhoto(Photo(name), width, height, 8);
        return Bytes(Photo(name));
    }
};

TEST_F(Dusmere6Window, OkSavesEachPhotoInPlaceWithItsMetadata) {
    CheckOkSavesEachPhotoInPlaceWithItsMetadata();
}

// The preview denoises its own copy of the photo: OK pressed once the viewer has taken the
// first preview run's result saves the engine's result of the untouched photo, not of the
// preview's.
TEST_F(Dusmere6Window, OkAfterThePreviewRanSavesThePhotoFilteredOnce) {
    const FilterCases photos = WriteFilterCases();
    AcceptLicence();
    bool previewTaken = false;
    const auto act = [&previewTaken](CPhotoApplication& application, CGenericDialog& shown) {
        auto& window = dynamic_cast<dusmere::CDusmereFilter&>(shown);
        auto* function = dynamic_cast<dusmere::CVLFunction*>(application.GetFunction());
        previewTaken = function != nullptr && PumpUntil([&] {
                           return function->IsDone() && !window.GetViewer()->IsPolling();
                       });
        qv::platform::SendKey(window.GetDialogWindow(), qv::platform::kKeyEnter, true);
    };
    const programtest::WindowedResult result = RunWithWindow(photos.paths, act);
    EXPECT_TRUE(result.windowShown);
    EXPECT_TRUE(previewTaken);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ExpectSavedAsTheEngineGivesThem(photos);
}

TEST_F(Dusmere6Window, CancelLeavesEveryFileByteForByte) {
    CheckCancelLeavesEveryFileByteForByte();
}

// The window on two photos: the header holds the history list, the logo and About, the
// settings column the preset drop-down with Save Settings and Manage Presets. Previous and
// Next show by the current photo's place; Next moves to the second photo, whose preview the
// viewer then shows, and a preset button chosen there shows as current and names its preset
// in the drop-down. OK then saves both photos, each with its own values.
TEST_F(Dusmere6Window, NextMovesToTheSecondPhotoAndOkSavesBoth) {
    const std::vector<uint8_t> a = WriteJpeg("a.jpg", 400, 336);
    const std::vector<uint8_t> b = WriteJpeg("b.jpg", 352, 320);
    AcceptLicence();
    struct Seen {
        bool header = false, presetRow = false;
        bool previousFirst = true, nextFirst = false, previousSecond = false, nextSecond = true;
        int32_t index = -1;
        uint32_t imageWidth = 0;
        int32_t selected = 0;
        std::u16string caption, presetName;
    } seen;
    const auto act = [&seen](CPhotoApplication& application, CGenericDialog& shown) {
        auto& window = dynamic_cast<dusmere::CDusmereFilter&>(shown);
        seen.header = window.GetUndoRedoDropDown() && window.GetLogo() && window.GetAboutButton();
        seen.presetRow = window.GetPresetDropDown() && window.GetSaveSettingsButton() &&
                         window.GetManagePresetsButton();
        seen.previousFirst = window.GetPreviousButton()->IsVisible();
        seen.nextFirst = window.GetNextButton()->IsVisible();
        window.HandleAction(nullptr, 0, dusmere::CDusmereFilter::kNextCommand);
        seen.index = dynamic_cast<CStandalonePluginApplication&>(application).GetCurrentIndex();
        const qv::filter::xImage* image = application.GetFunction()->GetImage();
        seen.imageWidth = image ? static_cast<uint32_t>(image->GetWidth()) : 0;
        seen.previousSecond = window.GetPreviousButton()->IsVisible();
        seen.nextSecond = window.GetNextButton()->IsVisible();
        window.GetPresetButton(3)->OnClick({1, 1});  // "3"
        seen.selected = window.GetSelectedPreset();
        seen.caption = window.GetPresetDropDown()->GetSelectionButton()->GetText();
        seen.presetName = application.FindPreset(qv::FourCC("setD"))->name;
        qv::platform::SendKey(window.GetDialogWindow(), qv::platform::kKeyEnter, true);
    };
    const programtest::WindowedResult result =
        RunWithWindow({Photo("a.jpg").string(), Photo("b.jpg").string()}, act);
    EXPECT_TRUE(result.windowShown);
    EXPECT_TRUE(seen.header);
    EXPECT_TRUE(seen.presetRow);
    EXPECT_FALSE(seen.previousFirst);
    EXPECT_TRUE(seen.nextFirst);
    EXPECT_EQ(seen.index, 1);
    EXPECT_EQ(seen.imageWidth, 352u);
    EXPECT_TRUE(seen.previousSecond);
    EXPECT_FALSE(seen.nextSecond);
    EXPECT_EQ(seen.selected, static_cast<int32_t>(qv::FourCC("setD")));
    EXPECT_EQ(seen.caption, u"  " + seen.presetName) << WideToAnsi(seen.caption);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("2 of 2 images saved"), std::string::npos) << result.out;
    EXPECT_NE(Bytes(Photo("a.jpg")), a);
    EXPECT_NE(Bytes(Photo("b.jpg")), b);
}

// A second start while the window is open, behind another window the user works in: the
// navigator lists both photos and the window comes to the front. Cancel then saves neither.
TEST_F(Dusmere6Window, ASecondStartHandsItsPhotoToTheWindowWhichComesToTheFront) {
    const std::vector<uint8_t> first = WriteJpeg("first.jpg", 352, 320);
    const std::vector<uint8_t> second = WriteJpeg("second.jpg", 352, 320);
    AcceptLicence();
    pid_t child = -1;
    bool otherWasActive = false;
    int32_t images = 0;
    bool broughtToFront = false;
    const auto act = [&](CPhotoApplication&, CGenericDialog& shown) {
        auto& window = dynamic_cast<dusmere::CDusmereFilter&>(shown);
        qv::platform::NativeWindow* dialog = window.GetDialogWindow();
        qv::platform::NativeWindow* other =
            qv::platform::CreateTopLevelWindow(nullptr, nullptr, 40, 40, 120, 80);
        qv::platform::ShowWindow(other, true);
        qv::platform::ActivateWindow(other);
        otherWasActive = PumpUntil([&] { return qv::platform::IsActiveWindow(other); }) &&
                         !qv::platform::IsActiveWindow(dialog);
        child = Start({Photo("second.jpg").string()}, RLIM_INFINITY, {},
                      {{"QT_QPA_PLATFORM", "offscreen"}}, "second");
        PumpUntil([&] {
            images = window.GetImageStrip()->GetImageCount();
            return images == 2 && qv::platform::IsActiveWindow(dialog);
        });
        broughtToFront = qv::platform::IsActiveWindow(dialog);
        qv::platform::DestroyWindow(other);
        qv::platform::SendKey(dialog, qv::platform::kKeyEscape, true);
    };
    const programtest::WindowedResult result = RunWithWindow({Photo("first.jpg").string()}, act);
    EXPECT_TRUE(result.windowShown);
    EXPECT_TRUE(otherWasActive);
    EXPECT_EQ(images, 2);
    EXPECT_TRUE(broughtToFront);
    ASSERT_GT(child, 0);
    const programtest::ProgramResult handed = Finish(child, "second");
    EXPECT_EQ(handed.exitCode, 0) << handed.err;
    EXPECT_NE(handed.out.find("1 images handed to the running program"), std::string::npos)
        << handed.out;
    EXPECT_TRUE(Bytes(Photo("first.jpg")) == first);
    EXPECT_TRUE(Bytes(Photo("second.jpg")) == second);
}

TEST_F(Dusmere6Window, LicenceComesFirstAndADeclineTouchesNothing) {
    CheckLicenceComesFirstAndADeclineTouchesNothing();
}

TEST_F(Dusmere6Program, NoWindowRunFiltersEachPhotoAndSavesItInPlaceWithItsMetadata) {
    CheckNoWindowRunFiltersEachPhotoAndSavesItInPlaceWithItsMetadata();
}

TEST_F(Dusmere6Program, FilesThatCannotBeSavedAreReportedUntouchedWithANonZeroExit) {
    CheckFilesThatCannotBeSavedAreReportedUntouchedWithANonZeroExit();
}

TEST_F(Dusmere6Program, FailedSaveIsReportedWithTheFileAndTheReason) {
    CheckFailedSaveIsReportedWithTheFileAndTheReason();
}

TEST_F(Dusmere6Program, KilledBatchLeavesEveryFileWhole) {
    CheckKilledBatchLeavesEveryFileWhole();
}

// The noise profile needs 320 x 320 pixels: a smaller photo is named with its size and left
// as it is, and the run ends with 1.
TEST_F(Dusmere6Program, PhotoTooSmallForTheNoiseProfileIsRefused) {
    WritePhoto(Photo("small.jpg"), 400, 200, 8);
    const std::vector<uint8_t> before = Bytes(Photo("small.jpg"));
    const ProgramResult result = RunProgram({"-h", Photo("small.jpg").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Bytes(Photo("small.jpg")) == before);
    EXPECT_NE(result.err.find("400 x 200"), std::string::npos) << result.err;
}

// Starts with nothing to do say why, touch nothing and end with 2; -p names a built-in
// preset by its id, -l a list file, --help prints the program's usage.
TEST_F(Dusmere6Program, OptionsAreThoseOfEveryStandaloneProgram) {
    WritePhoto(Photo("a.jpg"), 352, 320, 8);
    const std::vector<uint8_t> before = Bytes(Photo("a.jpg"));
    const std::string photo = Photo("a.jpg").string();
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
        bool onOutput;
    };
    const std::vector<Case> cases = {
        {{}, 2, "usage:", false},
        {{"-h", "-x", photo}, 2, "Dusmere6: unknown option -x\nusage:", false},
        {{"-h", "-p", "777777", photo}, 2, "no preset has the id 777777", false},
        {{"--help"}, 0, "usage: Dusmere6 [-h]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramResult result = RunProgram(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE((c.onOutput ? result.out : result.err).find(c.message), std::string::npos)
            << result.out << result.err;
    }
    EXPECT_TRUE(Bytes(Photo("a.jpg")) == before);
    // The filter window needs a display: without one, or with one that cannot be reached, the
    // start is refused before anything is opened.
    for (const auto& display :
         {std::vector<std::pair<std::string, std::string>>{}, {{"DISPLAY", ":97"}}}) {
        SCOPED_TRACE(display.empty() ? "no display" : "unreachable display");
        const ProgramResult refused = Finish(Start(
            {photo}, RLIM_INFINITY, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}, display));
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_NE(refused.err.find("Dusmere6: no display to show the filter window on"),
                  std::string::npos)
            << refused.err;
        EXPECT_TRUE(Bytes(Photo("a.jpg")) == before);
    }
    // 'setF' ("Full noise reduction") as an integer.
    const std::string full = std::to_string(qv::FourCC("setF"));
    const ProgramResult result = RunProgram({"-h", "-p", full, photo});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<uint8_t> denoised = Bytes(Photo("a.jpg"));
    EXPECT_NE(denoised, before);
    // -l takes the photos from a list file, notes and blank lines left out.
    WritePhoto(Photo("b.jpg"), 352, 320, 8);
    const std::vector<uint8_t> second = Bytes(Photo("b.jpg"));
    testphotos::WriteText(Photo("list.txt"),
                          "# photos\n\n" + photo + "\n" + Photo("b.jpg").string() + "\n");
    const ProgramResult listed = RunProgram({"-h", "-l", Photo("list.txt").string()});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("2 of 2 images saved"), std::string::npos) << listed.out;
    EXPECT_NE(Bytes(Photo("a.jpg")), denoised);
    EXPECT_NE(Bytes(Photo("b.jpg")), second);
}

}  // namespace
