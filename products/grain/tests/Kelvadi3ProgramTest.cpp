// The Kelvadi3 program end to end: photos written by the test (with EXIF, IPTC, XMP and a
// colour profile) are filtered with -h and saved in place exactly as the engine filters them,
// with every metadata block kept; list files; files that must not be saved over; the
// hand-over of a second start's paths to a running first program; and a batch killed while
// it saves, which leaves every file whole.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/presets/CPreferences.h"
#include "app/shell/CAddableStandalonePluginApplication.h"
#include "app/shell/HandOverIntake.h"
#include "app/shell/ImageFileDecoding.h"
#include "app/shell/ImageFileEncoding.h"
#include "app/shell/tests/StandaloneProgramTest.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ColourProfile.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/ImageMetadata.h"
#include "platform/imagefile/MakerNote.h"
#include "platform/ipc/InstanceFolder.h"
#include "platform/ipc/InstanceLock.h"
#include "products/grain/KelvadiProduct.h"
#include "products/grain/tests/FilmGrainApplication.h"

namespace {

namespace fs = std::filesystem;
using qv::platform::DecodedImage;
using qv::platform::ImageMetadata;
using qv::platform::MetadataItem;
using testphotos::Bytes;
using testphotos::WritePhoto;
using testphotos::WriteText;
using namespace std::chrono_literals;
using programtest::ExpectMetadataKept;
using programtest::PhotoCase;
using programtest::ProfileOf;
using programtest::ProgramResult;

// The built Kelvadi3 and the film-grain product it runs.
class Kelvadi3Program : public programtest::StandaloneProgramTest {
protected:
    Kelvadi3Program()
        : StandaloneProgramTest({QV_KELVADI3_PROGRAM, kelvadi::kStandaloneProduct,
                                 qv::filter::processor::kd::BuildCPU_VLKernels,
                                 [](CPhotoApplication* application) {
                                     return new kelvadi::CVLFunction(application);
                                 }}) {}
};

// -h on JPEG and TIFF photos of 8 and 16 bits: each is saved over with exactly the bytes the
// engine's result gives, and keeps its metadata, profile and resolution.
TEST_F(Kelvadi3Program, NoWindowRunFiltersEachPhotoAndSavesItInPlaceWithItsMetadata) {
    CheckNoWindowRunFiltersEachPhotoAndSavesItInPlaceWithItsMetadata();
}

// Each photo alone, the JPEG and TIFF ones filtered as their rows arrive and the grey and the
// turned JPEG read whole first, and a batch of two sizes (the first one arriving, the second
// read beside its filter): every file is saved with the bytes the engine's result of a whole
// read gives.
TEST_F(Kelvadi3Program, EachPhotoIsSavedAsTheEngineFiltersAWholeRead) {
    const struct {
        const char* name;
        uint32_t width, height;
        int bits;
        testphotos::PhotoLayout layout;
    } photos[] = {
        {"photo.jpg", 400, 336, 8, testphotos::PhotoLayout::Colour},
        {"photo16.tif", 400, 336, 16, testphotos::PhotoLayout::Colour},
        {"grey.jpg", 400, 336, 8, testphotos::PhotoLayout::Grey},
        {"turned.jpg", 400, 336, 8, testphotos::PhotoLayout::Turned},
        {"tall.jpg", 336, 448, 8, testphotos::PhotoLayout::Colour},
    };
    std::vector<std::vector<uint8_t>> expected;
    for (const auto& photo : photos) {
        testphotos::WritePhotoLaidOut(Photo(photo.name), photo.width, photo.height, photo.bits,
                                      photo.layout);
        expected.push_back(ExpectedSave(Photo(photo.name), std::string("expected-") + photo.name));
    }
    const auto expectSaved = [&](size_t i) {
        SCOPED_TRACE(photos[i].name);
        EXPECT_TRUE(Bytes(Photo(photos[i].name)) == expected[i])
            << "the saved file differs from the engine's result";
    };
    for (size_t i = 0; i < std::size(photos); ++i) {
        const ProgramResult result = RunProgram({"-h", Photo(photos[i].name).string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        expectSaved(i);
    }
    // The same photos again (their writes give the same bytes), as one batch.
    for (size_t i : {0, 4}) {
        testphotos::WritePhotoLaidOut(Photo(photos[i].name), photos[i].width, photos[i].height,
                                      photos[i].bits, photos[i].layout);
    }
    const ProgramResult batch =
        RunProgram({"-h", Photo("photo.jpg").string(), Photo("tall.jpg").string()});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    expectSaved(0);
    expectSaved(4);
}

// A JPEG cut halfway through its image data, first of a batch: its filter has started on its
// rows when the decode fails, yet it is named with the reason a whole read gives and keeps its
// bytes, no temporary file stays, and the photo after it is saved as the engine filters it.
TEST_F(Kelvadi3Program, APhotoCutShortFirstInABatchFailsAsAWholeReadWould) {
    WritePhoto(Photo("cut.jpg"), 400, 336, 8);
    std::vector<uint8_t> cut = Bytes(Photo("cut.jpg"));
    size_t scan = 0;  // the image data begins at the start-of-scan marker FF DA
    while (scan + 1 < cut.size() && !(cut[scan] == 0xFF && cut[scan + 1] == 0xDA)) {
        ++scan;
    }
    cut.resize((scan + cut.size()) / 2);
    WriteText(Photo("cut.jpg"), std::string(cut.begin(), cut.end()));
    WritePhoto(Photo("good.jpg"), 400, 336, 8);
    const std::vector<uint8_t> expected = ExpectedSave(Photo("good.jpg"), "expected-good.jpg");
    ImageFileInfo info;
    qv::parallel::x_device* device = CreateFilterDevice(u"Unused", shelltest::NoKernels);
    EXPECT_EQ(DecodeImageFile(AnsiToWide(Photo("cut.jpg").string()), info, device, 0), nullptr);
    DeleteDevice(device);
    ASSERT_FALSE(info.lastError.empty());

    const ProgramResult result =
        RunProgram({"-h", Photo("cut.jpg").string(), Photo("good.jpg").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(Photo("cut.jpg").string() + ": " + info.lastError), std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find("1 of 2 images saved"), std::string::npos) << result.out;
    EXPECT_TRUE(Bytes(Photo("cut.jpg")) == cut);
    EXPECT_TRUE(Bytes(Photo("good.jpg")) == expected);
    for (const fs::directory_entry& entry : fs::directory_iterator(folders.root())) {
        EXPECT_EQ(entry.path().filename().string().find(".qvsave"), std::string::npos)
            << entry.path();
    }
}

// The tests run with the offscreen platform, so the runs above showed the progress window;
// without any display the run prints its progress and saves the same bytes.
TEST_F(Kelvadi3Program, NoWindowRunWithoutADisplayPrintsItsProgress) {
    WritePhoto(Photo("photo.jpg"), 400, 336, 8);
    const std::vector<uint8_t> expected = ExpectedSave(Photo("photo.jpg"), "expected.jpg");
    const ProgramResult result = Finish(Start({"-h", Photo("photo.jpg").string()}, RLIM_INFINITY,
                                              {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Processing 1 of 1 photo.jpg..."), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("1 of 1 images saved"), std::string::npos);
    EXPECT_TRUE(Bytes(Photo("photo.jpg")) == expected);
}

// A display named but not there (a stale DISPLAY): the progress window goes offscreen and the
// run goes on, instead of the window system ending the program.
TEST_F(Kelvadi3Program, NoWindowRunWithAnUnreachableDisplayStillRuns) {
    WritePhoto(Photo("photo.jpg"), 400, 336, 8);
    const std::vector<uint8_t> expected = ExpectedSave(Photo("photo.jpg"), "expected.jpg");
    const ProgramResult result =
        Finish(Start({"-h", Photo("photo.jpg").string()}, RLIM_INFINITY,
                     {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}, {{"DISPLAY", ":97"}}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Processing 1 of 1 photo.jpg..."), std::string::npos) << result.out;
    EXPECT_TRUE(Bytes(Photo("photo.jpg")) == expected);
}

// A list file of three lines: a label and a TAB before the path, a CR LF line end, a plain
// path; the paths are opened here (no hand-over) and all three saved.
TEST_F(Kelvadi3Program, ListFileOpensEveryLinesPath) {
    std::vector<std::vector<uint8_t>> before;
    for (const char* name : {"one.jpg", "two.jpg", "three.tif"}) {
        WritePhoto(Photo(name), 320, 320, 8);
        before.push_back(Bytes(Photo(name)));
    }
    WriteText(Photo("list.txt"), "First photo\t" + Photo("one.jpg").string() + "\r\n" +
                                     Photo("two.jpg").string() + "\n" +
                                     Photo("three.tif").string() + "\n");
    const ProgramResult result = RunProgram({"-h", "-l", Photo("list.txt").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Processing 1 of 3 one.jpg..."), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Processing 2 of 3 two.jpg..."), std::string::npos);
    EXPECT_NE(result.out.find("3 of 3 images saved"), std::string::npos);
    int index = 0;
    for (const char* name : {"one.jpg", "two.jpg", "three.tif"}) {
        EXPECT_NE(Bytes(Photo(name)), before[index++]) << name;
    }
}

// Files that cannot or must not be saved over: the program says which and why, leaves them
// as they were, saves the others, and ends with a non-zero code.
TEST_F(Kelvadi3Program, FilesThatCannotBeSavedAreReportedUntouchedWithANonZeroExit) {
    CheckFilesThatCannotBeSavedAreReportedUntouchedWithANonZeroExit();
}

// A save that fails (here: the file-size limit) is named with its reason, and the file stays.
TEST_F(Kelvadi3Program, FailedSaveIsReportedWithTheFileAndTheReason) {
    CheckFailedSaveIsReportedWithTheFileAndTheReason();
}

// Starts that cannot or must not run say why, leave the photo as it was and end with 2; a
// mistyped option is never taken for another one (U+1E68 once acted as -h, "-help" too).
TEST_F(Kelvadi3Program, StartsThatHaveNothingToDoSayWhyAndTouchNothing) {
    WritePhoto(Photo("a.jpg"), 352, 320, 8);
    const std::vector<uint8_t> before = Bytes(Photo("a.jpg"));
    const std::string photo = Photo("a.jpg").string();
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{}, "usage:"},
        {{"-p"}, "option -p needs a preset id"},
        {{"-h", "-l"}, "option -l needs a list file"},
        {{"-h", "-l", Photo("missing.txt").string()}, "cannot read the list file"},
        {{"-h", "-x", photo}, "Kelvadi3: unknown option -x\nusage:"},
        {{"-\xE1\xB9\xA8", photo}, "Kelvadi3: unknown option -\xE1\xB9\xA8\n"},
        {{"-help", photo}, "Kelvadi3: unknown option -help\n"},
        {{"-h", "-p", "777777", photo}, "no preset has the id 777777, so nothing was filtered"},
        {{"-h", "-p", "abc", photo}, "no preset has the id abc,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramResult result = RunProgram(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("Processing"), std::string::npos) << result.out;
    }
    // The hint names where the presets are.
    const ProgramResult unknown = RunProgram({"-h", "-p", "5", photo});
    EXPECT_NE(unknown.err.find((folders.config() / "Qorvane/KD/3.0/Settings").string()),
              std::string::npos)
        << unknown.err;
    EXPECT_TRUE(Bytes(Photo("a.jpg")) == before);
}

// A built-in preset's id (its four-character code 'seF5', 0x73654635) is found before the
// run and the photo is filtered with it: the file is saved, and not as the default settings
// filter it.
TEST_F(Kelvadi3Program, PresetIdOfABuiltInPresetFiltersWithIt) {
    WritePhoto(Photo("a.jpg"), 352, 320, 8);
    const std::vector<uint8_t> before = Bytes(Photo("a.jpg"));
    const std::vector<uint8_t> withDefaults = ExpectedSave(Photo("a.jpg"), "expected.jpg");
    const ProgramResult result = RunProgram({"-h", "-p", "1936016949", Photo("a.jpg").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("1 of 1 images saved"), std::string::npos) << result.out;
    const std::vector<uint8_t> saved = Bytes(Photo("a.jpg"));
    EXPECT_NE(saved, before);
    EXPECT_NE(saved, withDefaults);
}

TEST_F(Kelvadi3Program, HelpPrintsTheUsageAndSucceeds) {
    const ProgramResult result = RunProgram({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("usage: Kelvadi3 [-h] [-p PRESET-ID] [--] IMAGE...", 0), 0u)
        << result.out;
    EXPECT_NE(result.out.find("--help"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

// After "--" a photo whose name begins with "-" is a photo, not an option.
TEST_F(Kelvadi3Program, DoubleDashEndsTheOptions) {
    WritePhoto(Photo("-h.jpg"), 352, 320, 8);
    const std::vector<uint8_t> expected = ExpectedSave(Photo("-h.jpg"), "expected.jpg");
    const ProgramResult result = RunProgram({"-h", "--", "-h.jpg"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("1 of 1 images saved"), std::string::npos) << result.out;
    EXPECT_TRUE(Bytes(Photo("-h.jpg")) == expected);
}

// A photo named twice, by the same path, another spelling, a link or a hard link, is filtered
// once: its bytes are the engine's result of one pass, and the summary counts one file.
TEST_F(Kelvadi3Program, APhotoNamedTwiceIsFilteredOnce) {
    WritePhoto(Photo("a.jpg"), 352, 320, 8);
    const std::vector<uint8_t> expected = ExpectedSave(Photo("a.jpg"), "expected.jpg");
    fs::create_symlink(Photo("a.jpg"), Photo("link.jpg"));
    fs::create_hard_link(Photo("a.jpg"), Photo("hard.jpg"));
    const ProgramResult result = RunProgram(
        {"-h", Photo("a.jpg").string(), "./a.jpg", Photo("link.jpg").string(), "hard.jpg"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("./a.jpg is " + Photo("a.jpg").string() + " again"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Processing 1 of 1 a.jpg..."), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("1 of 1 images saved"), std::string::npos);
    EXPECT_TRUE(Bytes(Photo("a.jpg")) == expected);
}

// A list file's notes and blank lines are no files: the summary counts the two photos only.
TEST_F(Kelvadi3Program, ListFileNotesAndBlankLinesAreNotCounted) {
    WritePhoto(Photo("one.jpg"), 320, 320, 8);
    WritePhoto(Photo("two.tif"), 320, 320, 8);
    WriteText(Photo("list.txt"), "# the photos of the day\n\n" + Photo("one.jpg").string() +
                                     "\r\n   \r\n#" + Photo("two.tif").string() + "\nlabel\t" +
                                     Photo("two.tif").string() + "\n\n");
    const ProgramResult result = RunProgram({"-h", "-l", Photo("list.txt").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("2 of 2 images saved"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find(": "), std::string::npos) << result.err;
}

// A photo whose folder may not be written is refused before the run, as a read-only photo
// is: nothing is filtered for it (no "Processing" line), the others are saved.
TEST_F(Kelvadi3Program, ReadOnlyFoldersAndFilesAreRefusedBeforeTheRun) {
    fs::create_directory(Photo("locked"));
    WritePhoto(Photo("locked/in.jpg"), 352, 320, 8);
    WritePhoto(Photo("readonly.jpg"), 352, 320, 8);
    WritePhoto(Photo("good.jpg"), 352, 320, 8);
    ASSERT_EQ(chmod(Photo("readonly.jpg").c_str(), 0444), 0);
    if (!RunAsOtherUser()) {
        GTEST_SKIP() << "the other user cannot run the program here";
    }
    ASSERT_EQ(chmod(Photo("locked").c_str(), 0555), 0);
    const std::vector<uint8_t> locked = Bytes(Photo("locked/in.jpg"));
    const std::vector<uint8_t> readonly = Bytes(Photo("readonly.jpg"));
    const ProgramResult result = RunProgram(
        {"-h", Photo("locked/in.jpg").string(), Photo("readonly.jpg").string(), "good.jpg"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(Photo("locked/in.jpg").string() + ": its folder is read-only"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(Photo("readonly.jpg").string() + ": the file is read-only"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.out.find("Processing 1 of 1 good.jpg..."), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("1 of 3 images saved"), std::string::npos) << result.out;
    EXPECT_TRUE(Bytes(Photo("locked/in.jpg")) == locked);
    EXPECT_TRUE(Bytes(Photo("readonly.jpg")) == readonly);
    chmod(Photo("locked").c_str(), 0755);
}

// Two real programs: the first listens from its start, before it has read its first photo
// (here a FIFO that holds its first read until the test writes it), so a second start hands
// its paths over and ends; the first takes each file once and filters the handed-over photo
// in its own batch run. So it does when its own paths come from a list file (which are never
// handed over themselves).
TEST_F(Kelvadi3Program, SecondProgramHandsItsPhotosToTheFirstOneFromItsStart) {
    WriteText(Photo("list.txt"), "wait.jpg\na.jpg\n");
    const std::vector<std::vector<std::string>> firstStarts = {{"-h", "wait.jpg", "a.jpg"},
                                                               {"-h", "-l", "list.txt"}};
    for (const std::vector<std::string>& firstStart : firstStarts) {
        SCOPED_TRACE(firstStart[1]);
        WritePhoto(Photo("a.jpg"), 352, 320, 8);
        WritePhoto(Photo("b.jpg"), 352, 320, 8);
        fs::remove_all(Photo("expected-a.jpg"));
        fs::remove_all(Photo("expected-b.jpg"));
        const std::vector<uint8_t> expectedA = ExpectedSave(Photo("a.jpg"), "expected-a.jpg");
        const std::vector<uint8_t> expectedB = ExpectedSave(Photo("b.jpg"), "expected-b.jpg");
        fs::remove(Photo("wait.jpg"));
        ASSERT_EQ(mkfifo(Photo("wait.jpg").c_str(), 0600), 0);
        const pid_t first = Start(firstStart, RLIM_INFINITY, {}, {}, "first");
        const fs::path socket = runtime / "Qorvane" / "qorvanekelvadi.sock";
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        if (!fs::exists(socket)) {
            // Let the first program's read end (when it waits on the FIFO), so that it ends.
            const int unblock = open(Photo("wait.jpg").c_str(), O_WRONLY | O_NONBLOCK);
            close(unblock);
            kill(first, SIGKILL);
            waitpid(first, nullptr, 0);
            FAIL() << "the first program does not listen before it reads its first photo";
        }

        const ProgramResult second =
            Finish(Start({"-h", "b.jpg", Photo("a.jpg").string()}, RLIM_INFINITY, {}, {}, "second"),
                   "second");
        EXPECT_EQ(second.exitCode, 0) << second.err;
        EXPECT_NE(second.out.find("2 images handed to the running program"), std::string::npos)
            << second.out;
        EXPECT_EQ(second.out.find("Processing"), std::string::npos) << second.out;

        // The first program's first read ends (an empty file) and its run begins.
        const int fifo = open(Photo("wait.jpg").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        close(fifo);
        const ProgramResult result = Finish(first, "first");
        EXPECT_EQ(result.exitCode, 1);  // wait.jpg is no photo
        EXPECT_NE(result.err.find("wait.jpg: "), std::string::npos) << result.err;
        EXPECT_NE(result.out.find("Processing 1 of 2 a.jpg..."), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("Processing 2 of 2 b.jpg..."), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("2 of 3 images saved"), std::string::npos) << result.out;
        EXPECT_TRUE(Bytes(Photo("a.jpg")) == expectedA);
        EXPECT_TRUE(Bytes(Photo("b.jpg")) == expectedB);
        EXPECT_FALSE(fs::exists(socket));
    }
}

// An interrupt (Ctrl+C) cancels the run: the photo being filtered is not saved, no other one
// starts, and the program says how many of how many were saved and that the run was
// cancelled, and ends with 1. Every photo is either as it was or saved whole.
TEST_F(Kelvadi3Program, InterruptedRunSaysSoAndEndsWithOne) {
    constexpr int kPhotos = 16;
    std::vector<std::string> arguments = {"-h"};
    std::vector<std::vector<uint8_t>> originals;
    for (int i = 0; i < kPhotos; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        WritePhoto(Photo(name), 640, 480, 8);
        originals.push_back(Bytes(Photo(name)));
        arguments.push_back(name);
    }
    const pid_t child = Start(arguments);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (Output().find("Processing 1 of") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    kill(child, SIGINT);
    const ProgramResult result = Finish(child);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    int changed = 0;
    for (int i = 0; i < kPhotos; ++i) {
        changed += Bytes(Photo("p" + std::to_string(i) + ".jpg")) != originals[i];
    }
    EXPECT_LT(changed, kPhotos);
    EXPECT_NE(result.out.find("Kelvadi3: the run was cancelled: " + std::to_string(changed) +
                              " of " + std::to_string(kPhotos) + " images saved"),
              std::string::npos)
        << result.out;
}

// The running program's window learns of images that later starts added.
class CountingAddableApplication : public CAddableStandalonePluginApplication {
public:
    using CAddableStandalonePluginApplication::CAddableStandalonePluginApplication;
    ~CountingAddableApplication() override { CloseImageIntake(); }
    void OnImagesAdded() override { ++notices; }
    std::atomic<int> notices{0};
};

// A second start hands its paths to the program that runs already (here this test, serving
// as the first program does while its window is open) and ends without opening them.
TEST_F(Kelvadi3Program, SecondStartHandsItsPathsToTheRunningProgram) {
    WritePhoto(Photo("first.jpg"), 352, 320, 8);
    WritePhoto(Photo("second.jpg"), 352, 320, 8);
    const std::vector<uint8_t> before = Bytes(Photo("second.jpg"));
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::optional<fs::path> folder = qv::platform::GetInstanceFolder();
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(folder);
    qv::platform::InstanceLock lock(qv::platform::InstanceLockPath(*folder, "qorvanekelvadi"));
    ASSERT_TRUE(lock.Acquire(0ms));
    CStandaloneImageList images;
    images.Append(AnsiToWide(Photo("first.jpg").string()));
    HandOverIntake intake(images);
    ASSERT_TRUE(intake.Start(qv::platform::InstanceSocketPath(*folder, "qorvanekelvadi")));
    lock.Release();
    CountingAddableApplication first(kelvadi::kStandaloneProduct,
                                     qv::filter::processor::kd::BuildCPU_VLKernels, &images, -1,
                                     false, &intake);
    first.BeforeMainDialog();
    EXPECT_EQ(first.GetEntryCount(), 1);

    // The second path is relative to the second start's working folder (the test's folder).
    // A file that could not be saved over is refused before the hand-over, and named.
    const ProgramResult result =
        RunProgram({"-h", Photo("first.jpg").string(), "./second.jpg", "picture.png"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("picture.png: only JPEG and TIFF"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("2 images handed to the running program"), std::string::npos);
    EXPECT_TRUE(Bytes(Photo("second.jpg")) == before);
    // The server answers the second start before it adds the paths on its own thread, so the
    // second start may end first: the test waits for the notice that follows the adding.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (first.notices.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // The file open already is not opened twice; the relative path arrives absolute.
    ASSERT_EQ(images.Size(), 2u);
    EXPECT_EQ(images.At(1)->GetFilePath(), AnsiToWide(Photo("second.jpg").string()));
    EXPECT_EQ(first.notices, 1);
    EXPECT_EQ(first.GetEntryCount(), 1);  // entries come when the window asks for them
    first.CloseImageIntake();
    EXPECT_FALSE(intake.IsTaking());
    EXPECT_FALSE(fs::exists(qv::platform::InstanceSocketPath(*folder, "qorvanekelvadi")));
}

// Killed while it works through its photos, the batch leaves every photo as it was or fully
// written. The kill comes once the first photo was saved, and a little later each time, so
// that it meets the later photos' renders and saves.
TEST_F(Kelvadi3Program, KilledBatchLeavesEveryFileWhole) {
    CheckKilledBatchLeavesEveryFileWhole();
}

// What exiv2's own program prints for the file: "-pa" every item with its type, count and
// value, "-pR" the EXIF structure with each tag's offset. Its warnings are printed too.
std::string Exiv2Prints(const std::string& option, const fs::path& path) {
    const std::string command = "exiv2 " + option + " '" + path.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof(buffer), pipe.get()) != nullptr) {
        text += buffer;
    }
    return text;
}

// The lines of text that hold one of the words.
std::vector<std::string> LinesWith(const std::string& text, const std::vector<std::string>& words) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        for (const std::string& word : words) {
            if (line.find(word) != std::string::npos) {
                lines.push_back(line);
                break;
            }
        }
        start = end + 1;
    }
    return lines;
}

// The structure's maker note line from its tag on (the address of the entry may move; the
// offset of the note's bytes must not).
std::vector<std::string> MakerNotePlace(const fs::path& path) {
    std::vector<std::string> lines = LinesWith(Exiv2Prints("-pR", path), {"MakerNote"});
    for (std::string& line : lines) {
        line = line.substr(std::min(line.find('|'), line.size()));
    }
    return lines;
}

MetadataItem Iptc(const char* key, const char* name, uint16_t tag, const std::string& text) {
    const std::string group = std::string(key).substr(5, std::string(key).rfind('.') - 5);
    MetadataItem item = testphotos::TextItem(qv::platform::MetadataFamily::Iptc, key, "", name, tag,
                                             0, text, false);
    item.group = group;
    return item;
}

// An unknown maker's note whose one entry points, by an offset from the start of the EXIF
// structure, at text inside the note: right only while the note stays where it was written.
std::vector<uint8_t> MakerNoteAt(uint32_t at) {
    std::vector<uint8_t> note = {'Q', 'V', 'N', 'O', 'T', 'E', 0, 0, 1, 0, 1, 0, 2, 0, 12, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        note.push_back(static_cast<uint8_t>((at + 26) >> (8 * i)));
    }
    note.insert(note.end(), {0, 0, 0, 0});
    const std::string text = "maker text";
    note.insert(note.end(), text.begin(), text.end());
    note.insert(note.end(), {0, 0});
    return note;
}

// A camera's JPEG photo with repeated keywords, UTF-8 text that the envelope says is UTF-8, an
// unknown maker's note with its own offsets and an exposure program; written twice, the second
// time with the note's offsets made for where the first put it.
void WriteCameraPhoto(const fs::path& path) {
    ImageMetadata metadata = testphotos::PhotoMetadata();
    metadata.items.push_back(Iptc("Iptc.Envelope.CharacterSet", "CharacterSet", 90, "\x1B%G"));
    metadata.items.push_back(Iptc("Iptc.Application2.Keywords", "Keywords", 25, "ikw1"));
    metadata.items.push_back(Iptc("Iptc.Application2.Keywords", "Keywords", 25, "ikw2"));
    metadata.items.push_back(Iptc("Iptc.Application2.City", "City", 90, "Z\xC3\xBCrich"));
    MetadataItem program;
    program.key = "Exif.Photo.ExposureProgram";
    program.group = "Photo";
    program.tag = 34850;
    program.type = 3;
    program.count = 1;
    program.bytes = {2, 0};
    metadata.items.push_back(program);
    MetadataItem note;
    note.key = "Exif.Photo.MakerNote";
    note.group = "Photo";
    note.tag = qv::platform::kMakerNoteTag;
    note.type = 7;
    note.bytes = MakerNoteAt(0);
    note.count = static_cast<uint32_t>(note.bytes.size());
    metadata.items.push_back(note);
    testphotos::EncodeOptions options = testphotos::PhotoOptions();
    options.metadata = &metadata;
    testphotos::WritePhotoWith(path, 400, 336, 8, options);
    const std::optional<qv::platform::MakerNotePlace> place = qv::platform::FindMakerNote(path);
    ASSERT_TRUE(place);
    metadata.items.back().bytes = MakerNoteAt(place->offset);
    metadata.items.back().storedOffset = place->offset;
    testphotos::WritePhotoWith(path, 400, 336, 8, options);
}

std::string Attribute(const fs::path& path, const char* name) {
    char value[64];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof(value));
    return size < 0 ? "<none>" : std::string(value, static_cast<size_t>(size));
}

// -h on a camera's JPEG photo and on an LZW TIFF with a predictor keeps, as exiv2 itself reads
// them before and after: every IPTC data set with its repetitions and the envelope (so the
// UTF-8 city reads back as it was), the unknown maker's note byte for byte at its offset, the
// exposure program, the TIFF's compression and predictor; and the files' user attributes.
TEST_F(Kelvadi3Program, SaveKeepsWhatExiv2ReadsAndTheFilesAttributes) {
    ASSERT_EQ(system("exiv2 --version > /dev/null 2>&1"), 0) << "scripts/setup installs exiv2";
    WriteCameraPhoto(Photo("camera.jpg"));
    {
        const ImageMetadata metadata = testphotos::PhotoMetadata();
        testphotos::EncodeOptions options = testphotos::PhotoOptions();
        options.metadata = &metadata;
        options.tiffCompression = qv::platform::TiffCompression::Lzw;
        options.tiffPredictor = true;
        testphotos::WritePhotoWith(Photo("lzw.tif"), 400, 336, 8, options);
    }
    const std::vector<std::string> kept = {"Iptc.",       "MakerNote", "ExposureProgram",
                                           "Compression", "Predictor", "Exif.Image.Make"};
    std::vector<std::vector<std::string>> before, places;
    for (const char* name : {"camera.jpg", "lzw.tif"}) {
        ASSERT_EQ(setxattr(Photo(name).c_str(), "user.comment", "kept", 4, 0), 0);
        ASSERT_EQ(setxattr(Photo(name).c_str(), "user.rating", "5", 1, 0), 0);
        before.push_back(LinesWith(Exiv2Prints("-pa", Photo(name)), kept));
        places.push_back(MakerNotePlace(Photo(name)));
    }
    ASSERT_EQ(before[0].size(), 8u) << Exiv2Prints("-pa", Photo("camera.jpg"));
    const auto holds = [](const std::vector<std::string>& lines, const std::string& word) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(word) != std::string::npos;
        });
    };
    EXPECT_TRUE(holds(before[0], "Z\xC3\xBCrich"));
    ASSERT_EQ(places[0].size(), 1u);
    EXPECT_TRUE(holds(before[1], "LZW"));
    EXPECT_TRUE(holds(before[1], "Horizontal differencing"));

    const std::vector<uint8_t> original = Bytes(Photo("camera.jpg"));
    const ProgramResult result =
        RunProgram({"-h", Photo("camera.jpg").string(), Photo("lzw.tif").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("2 of 2 images saved"), std::string::npos) << result.out;
    EXPECT_NE(Bytes(Photo("camera.jpg")), original);
    int index = 0;
    for (const char* name : {"camera.jpg", "lzw.tif"}) {
        SCOPED_TRACE(name);
        const std::string printed = Exiv2Prints("-pa", Photo(name));
        EXPECT_EQ(printed.find("Warning"), std::string::npos) << printed;
        EXPECT_EQ(LinesWith(printed, kept), before[index]);
        EXPECT_EQ(MakerNotePlace(Photo(name)), places[index]);
        EXPECT_EQ(Attribute(Photo(name), "user.comment"), "kept");
        EXPECT_EQ(Attribute(Photo(name), "user.rating"), "5");
        ++index;
    }
}

// A photo replaced by another while the run filters it is left as it was replaced: the run
// says so, saves nothing over it and exits non-zero. The swap comes once the run says it
// processes the photo (it has read it by then); a run that saved before the swap came is
// tried again with a larger photo.
TEST_F(Kelvadi3Program, PhotoSwappedDuringTheRunIsLeftAsSwapped) {
    WritePhoto(Photo("other.jpg"), 64, 48, 8);
    const std::vector<uint8_t> swapped = Bytes(Photo("other.jpg"));
    bool swappedInTime = false;
    for (uint32_t width = 2400; width <= 9600 && !swappedInTime; width *= 2) {
        SCOPED_TRACE(width);
        WritePhoto(Photo("photo.jpg"), width, width * 2 / 3, 8);
        fs::copy_file(Photo("other.jpg"), Photo("swap.jpg"), fs::copy_options::overwrite_existing);
        const pid_t child = Start({"-h", Photo("photo.jpg").string()});
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        const auto processing = [&] {
            const std::vector<uint8_t> out = Bytes(folders.root() / "out.txt");
            return std::string(out.begin(), out.end()).find("Processing 1 of 1") !=
                   std::string::npos;
        };
        while (!processing() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        fs::rename(Photo("swap.jpg"), Photo("photo.jpg"));
        const ProgramResult result = Finish(child);
        if (result.out.find("1 of 1 images saved") != std::string::npos) {
            continue;  // saved before the swap came
        }
        swappedInTime = true;
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.err.find("photo.jpg"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("replaced, moved or deleted"), std::string::npos) << result.err;
        EXPECT_TRUE(Bytes(Photo("photo.jpg")) == swapped);
    }
    EXPECT_TRUE(swappedInTime);
}

// Files are judged by what they hold: a PNG named ".jpg" is refused before the run and left
// untouched; a JPEG named ".tif" is filtered and saved as the JPEG it is.
TEST_F(Kelvadi3Program, FilesAreJudgedByTheirContentNotTheirName) {
    {
        testphotos::EncodeOptions options = testphotos::PhotoOptions();
        options.format = qv::platform::ImageFileFormat::Png;
        testphotos::WritePhotoWith(Photo("png.jpg"), 400, 336, 8, options);
        options.format = qv::platform::ImageFileFormat::Jpeg;
        testphotos::WritePhotoWith(Photo("jpeg.tif"), 400, 336, 8, options);
    }
    const std::vector<uint8_t> png = Bytes(Photo("png.jpg"));
    const std::vector<uint8_t> jpeg = Bytes(Photo("jpeg.tif"));
    const ProgramResult result =
        RunProgram({"-h", Photo("png.jpg").string(), Photo("jpeg.tif").string()});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("png.jpg: only JPEG and TIFF"), std::string::npos) << result.err;
    EXPECT_TRUE(Bytes(Photo("png.jpg")) == png);
    EXPECT_NE(Bytes(Photo("jpeg.tif")), jpeg);
    EXPECT_EQ(qv::platform::ImageFileFormatOfContent(Photo("jpeg.tif").string()),
              qv::platform::ImageFileFormat::Jpeg);
}

}  // namespace
