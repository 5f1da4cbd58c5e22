// The Dusmere6 program end to end, with the checks every product's -h run must pass: photos
// written by the test (with EXIF, IPTC, XMP and a colour profile) are denoised and saved in
// place exactly as the engine gives them, with every metadata block kept; files that cannot
// be saved over are refused untouched with exit code 1; a failed save is named; a batch
// killed while it saves leaves every file whole; starts with nothing to do end with 2.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/tests/StandaloneProgramTest.h"
#include "engines/noise/BuildCPU_VLKernels.h"
#include "products/noise/CVLFunction.h"
#include "products/noise/DusmereProduct.h"

namespace {

using programtest::ProgramResult;
using testphotos::Bytes;
using testphotos::WritePhoto;

class Dusmere6Program : public programtest::StandaloneProgramTest {
protected:
    Dusmere6Program()
        : StandaloneProgramTest({QV_DUSMERE6_PROGRAM, dusmere::kStandaloneProduct,
                                 qv::filter::processor::dm::BuildCPU_VLKernels,
                                 [](CPhotoApplication* application) {
                                     return new dusmere::CVLFunction(application);
                                 }}) {}
};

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
        {{photo}, 2, "the filter window is not available yet", false},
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
