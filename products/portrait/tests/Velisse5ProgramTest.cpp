// The Velisse5 program end to end, with the checks every product's -h run must pass: photos
// written by the test (with EXIF, IPTC, XMP and a colour profile) are retouched and saved in
// place exactly as the engine gives them, with every metadata block kept; files that cannot
// be saved over are refused untouched with exit code 1; a failed save is named; a batch
// killed while it saves leaves every file whole; starts with nothing to do end with 2. The
// start with the filter window runs in this process: OK saves as -h does, Cancel and a
// declined licence touch nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/tests/StandaloneProgramTest.h"
#include "app/shell/tests/WindowedProgramTest.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "products/portrait/CVLFunction.h"
#include "products/portrait/VelisseProduct.h"

namespace {

using programtest::ProgramResult;
using testphotos::Bytes;
using testphotos::WritePhoto;

CVLApplicationMeta* MakeFunction(CPhotoApplication* application) {
    return new velisse::CVLFunction(application);
}

const programtest::ProgramUnderTest kProgram = {QV_VELISSE5_PROGRAM, velisse::kStandaloneProduct,
                                                vl::BuildCPU_VLKernels, MakeFunction};

class Velisse5Program : public programtest::StandaloneProgramTest {
protected:
    Velisse5Program() : StandaloneProgramTest(kProgram) {}
};

// The program's own product, as its main gives it.
StandaloneProduct Velisse5Product() {
    StandaloneProduct product;
    product.info = velisse::kStandaloneProduct;
    product.kernels = vl::BuildCPU_VLKernels;
    product.makeFunction = MakeFunction;
    product.instanceName = "qorvanevelisse";
    product.hasMainWindow = true;
    product.programName = "Velisse5";
    return product;
}

class Velisse5Window : public programtest::WindowedProgramTest {
protected:
    Velisse5Window() : WindowedProgramTest(kProgram, Velisse5Product()) {}
};

TEST_F(Velisse5Window, OkSavesEachPhotoInPlaceWithItsMetadata) {
    CheckOkSavesEachPhotoInPlaceWithItsMetadata();
}

TEST_F(Velisse5Window, CancelLeavesEveryFileByteForByte) {
    CheckCancelLeavesEveryFileByteForByte();
}

TEST_F(Velisse5Window, LicenceComesFirstAndADeclineTouchesNothing) {
    CheckLicenceComesFirstAndADeclineTouchesNothing();
}

TEST_F(Velisse5Program, NoWindowRunFiltersEachPhotoAndSavesItInPlaceWithItsMetadata) {
    CheckNoWindowRunFiltersEachPhotoAndSavesItInPlaceWithItsMetadata();
}

TEST_F(Velisse5Program, FilesThatCannotBeSavedAreReportedUntouchedWithANonZeroExit) {
    CheckFilesThatCannotBeSavedAreReportedUntouchedWithANonZeroExit();
}

TEST_F(Velisse5Program, FailedSaveIsReportedWithTheFileAndTheReason) {
    CheckFailedSaveIsReportedWithTheFileAndTheReason();
}

TEST_F(Velisse5Program, KilledBatchLeavesEveryFileWhole) {
    CheckKilledBatchLeavesEveryFileWhole();
}

// The engine and the detection need 320 x 320 pixels: a smaller photo is named with its
// size and left as it is, and the run ends with 1.
TEST_F(Velisse5Program, PhotoTooSmallForThePortraitEngineIsRefused) {
    WritePhoto(Photo("small.jpg"), 400, 200, 8);
    const std::vector<uint8_t> before = Bytes(Photo("small.jpg"));
    const ProgramResult result = RunProgram({"-h", Photo("small.jpg").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Bytes(Photo("small.jpg")) == before);
    EXPECT_NE(result.err.find("400 x 200"), std::string::npos) << result.err;
}

// Starts with nothing to do say why, touch nothing and end with 2; -p names a built-in
// preset by its id, --help prints the program's usage.
TEST_F(Velisse5Program, OptionsAreThoseOfEveryStandaloneProgram) {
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
        {{"-h", "-x", photo}, 2, "Velisse5: unknown option -x\nusage:", false},
        {{"-h", "-p", "777777", photo}, 2, "no preset has the id 777777", false},
        {{"--help"}, 0, "usage: Velisse5 [-h]", true},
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
        EXPECT_NE(refused.err.find("Velisse5: no display to show the filter window on"),
                  std::string::npos)
            << refused.err;
        EXPECT_TRUE(Bytes(Photo("a.jpg")) == before);
    }
    // 'setG' ("Enhance: Glamour") as an integer.
    const std::string glamour = std::to_string(qv::FourCC("setG"));
    const ProgramResult result = RunProgram({"-h", "-p", glamour, photo});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(Bytes(Photo("a.jpg")), before);
}

}  // namespace
