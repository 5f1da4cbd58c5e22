#pragma once
// A standalone program end to end, for the tests of every product's program: it is started
// in a private home with its own runtime folder, its output and exit code collected; what
// it must write for a photo is computed in this process by the product's function object
// with the same settings; and the checks every product's -h run must pass (photos saved in
// place exactly as the engine gives them, with every metadata block; files that cannot be
// saved over refused untouched with a non-zero exit; a failed save named with its reason; a
// batch killed while it saves leaving every file whole) are methods its tests call.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/presets/CPreferences.h"
#include "app/shell/ImageFileDecoding.h"
#include "app/shell/ImageFileEncoding.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "app/shell/tests/TestPhotos.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/ImageMetadata.h"

namespace programtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qv::platform::DecodedImage;
using qv::platform::ImageMetadata;
using qv::platform::MetadataItem;
using testphotos::Bytes;
using testphotos::WritePhoto;
using testphotos::WriteText;

struct PhotoCase {
    const char* name;
    int bits;
};

// The program a test runs and the product it is built from.
struct ProgramUnderTest {
    std::string path;
    ProductInfo product;
    qv::filter::KernelRegistrar kernels = nullptr;
    std::function<CVLApplicationMeta*(CPhotoApplication*)> makeFunction;
};

// The product's function object in this process, on a test application with the default
// settings, filtering a picture in place as the final run does.
struct ReferenceFilter {
    explicit ReferenceFilter(const ProgramUnderTest& program) : application(program.kernels) {
        function = program.makeFunction(&application);
        application.SetFunction(function);
        application.LoadPreferences();
    }
    bool Filter(qv::filter::xImage* image) {
        application.source = image;
        return function->API_RunFilter(true);
    }

    shelltest::TestPhotoApplication application;
    CVLApplicationMeta* function = nullptr;  // owned by the application
};

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The colour profile a file holds.
inline std::vector<uint8_t> ProfileOf(const fs::path& path) {
    DecodedImage decoded;
    EXPECT_TRUE(qv::platform::DecodeImageFile(path.string(), decoded).ok());
    return decoded.iccProfile;
}

inline void ExpectMetadataKept(const fs::path& path, const std::vector<uint8_t>& profile,
                               const std::string& creatorStamp) {
    ImageMetadata metadata;
    const auto status = qv::platform::ReadImageMetadata(path.string(), metadata);
    ASSERT_TRUE(status.ok()) << status.error;
    const MetadataItem* make = metadata.Find("Exif.Image.Make");
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(make->Text(), "Qorvane Test Camera");
    ASSERT_NE(metadata.Find("Exif.Image.Artist"), nullptr);
    const MetadataItem* caption = metadata.Find("Iptc.Application2.Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->Text(), "Harbour at dawn");
    EXPECT_NE(metadata.xmpPacket.find("Morning boats"), std::string::npos);
    // The creator stamp replaces the software and the XMP creator tool.
    const MetadataItem* software = metadata.Find("Exif.Image.Software");
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(software->Text(), creatorStamp);
    EXPECT_NE(metadata.xmpPacket.find(creatorStamp), std::string::npos);
    EXPECT_EQ(metadata.xmpPacket.find("Camera firmware"), std::string::npos);
    DecodedImage decoded;
    ASSERT_TRUE(qv::platform::DecodeImageFile(path.string(), decoded).ok());
    EXPECT_FALSE(decoded.iccProfile.empty());
    EXPECT_TRUE(decoded.iccProfile == profile);
    EXPECT_EQ(decoded.dpiX, 300);
}

class StandaloneProgramTest : public ::testing::Test {
protected:
    explicit StandaloneProgramTest(ProgramUnderTest program) : program(std::move(program)) {}

    void SetUp() override {
        ASSERT_TRUE(fs::exists(program.path)) << program.path;
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    }

    fs::path Photo(const std::string& name) const { return folders.root() / name; }

    // Starts the program with the private user folders, without the environment variables
    // named in unset; returns at once. Its output goes to out.txt and err.txt, or with a name
    // to NAME.out and NAME.err.
    pid_t Start(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY,
                const std::vector<std::string>& unset = {},
                const std::vector<std::pair<std::string, std::string>>& set = {},
                const std::string& name = {}) {
        const pid_t child = fork();
        if (child != 0) {
            return child;
        }
        if (asOtherUser &&
            (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)) {
            _exit(125);
        }
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        for (const std::string& name : unset) {
            unsetenv(name.c_str());
        }
        for (const auto& [name, value] : set) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (chdir(folders.root().c_str()) != 0) {
            _exit(126);
        }
        const int out = open(OutputFile(name, true).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(OutputFile(name, false).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        if (fileSizeLimit != RLIM_INFINITY) {
            // The save then fails with "File too large" instead of ending the program.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        std::string path = program.path;
        argv.push_back(path.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }

    fs::path OutputFile(const std::string& name, bool out) const {
        return folders.root() /
               (name.empty() ? (out ? "out.txt" : "err.txt") : name + (out ? ".out" : ".err"));
    }

    std::string Output(const std::string& name = {}) const {
        const std::vector<uint8_t> bytes = Bytes(OutputFile(name, true));
        return {bytes.begin(), bytes.end()};
    }

    ProgramResult Finish(pid_t child, const std::string& name = {}) {
        ProgramResult result;
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const std::vector<uint8_t> out = Bytes(OutputFile(name, true));
        const std::vector<uint8_t> err = Bytes(OutputFile(name, false));
        result.out.assign(out.begin(), out.end());
        result.err.assign(err.begin(), err.end());
        return result;
    }

    ProgramResult RunProgram(const std::vector<std::string>& arguments,
                             rlim_t fileSizeLimit = RLIM_INFINITY) {
        return Finish(Start(arguments, fileSizeLimit));
    }

    // What the program must write for the photo: its decode, filtered in this process by the
    // product's function object with the same (default) settings, saved the same way.
    std::vector<uint8_t> ExpectedSave(const fs::path& original, const std::string& name) {
        const fs::path expected = folders.root() / name;
        fs::copy_file(original, expected);
        ReferenceFilter reference(program);
        ImageFileInfo info;
        std::unique_ptr<qv::filter::xImage> image(DecodeImageFile(
            AnsiToWide(expected.string()), info, reference.application.GetDevice(), 0));
        EXPECT_NE(image, nullptr);
        if (!image) {
            return {};
        }
        EXPECT_TRUE(reference.Filter(image.get()));
        const CPreferences preferences = *reference.application.GetPreferences();
        info.jpegQuality = GetJpegQuality(preferences);
        info.tiffCompression = GetTiffCompression(preferences);
        EXPECT_TRUE(
            EncodeImageFile(AnsiToWide(expected.string()), info, image.get(), program.product))
            << info.lastError;
        return Bytes(expected);
    }

    // The superuser may write any file: to see read-only files and folders refused, a test
    // run by it runs the program as another user, who then owns the test's folders. False
    // when that user cannot run the program.
    bool RunAsOtherUser() {
        if (geteuid() != 0) {
            return true;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folders.root())) {
            EXPECT_EQ(lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0) << entry.path();
        }
        EXPECT_EQ(chown(folders.root().c_str(), kOtherUser, kOtherUser), 0);
        asOtherUser = true;
        const pid_t child = fork();
        if (child == 0) {
            _exit(setgid(kOtherUser) == 0 && setuid(kOtherUser) == 0 &&
                          access(program.path.c_str(), X_OK) == 0
                      ? 0
                      : 1);
        }
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The product's settings folder under the private home.
    fs::path SettingsFolder() const {
        return folders.config() / "Qorvane" / WideToAnsi(program.product.code) /
               WideToAnsi(program.product.version) / "Settings";
    }

    static constexpr uid_t kOtherUser = 65534;  // "nobody"
    ProgramUnderTest program;
    qv::testing::ScopedUserFolders folders;
    fs::path runtime = folders.root() / "run";
    bool asOtherUser = false;

    // JPEG and TIFF photos of 8 and 16 bits, each with the bytes the engine's result with the
    // default settings must give when it is saved over.
    struct FilterCases {
        std::vector<PhotoCase> cases = {{"photo.jpg", 8}, {"photo8.tif", 8}, {"photo16.tif", 16}};
        std::vector<std::string> paths;
        std::vector<std::vector<uint8_t>> originals, expected, profiles;
    };
    FilterCases WriteFilterCases() {
        FilterCases photos;
        for (const PhotoCase& c : photos.cases) {
            WritePhoto(Photo(c.name), 400, 336, c.bits);
            photos.originals.push_back(Bytes(Photo(c.name)));
            photos.profiles.push_back(ProfileOf(Photo(c.name)));
            photos.expected.push_back(
                ExpectedSave(Photo(c.name), std::string("expected-") + c.name));
            photos.paths.push_back(Photo(c.name).string());
        }
        return photos;
    }
    // Each photo was saved over with exactly the bytes the engine's result gives, and keeps its
    // metadata, profile, resolution, depth and size.
    void ExpectSavedAsTheEngineGivesThem(const FilterCases& photos) {
        for (size_t i = 0; i < photos.cases.size(); ++i) {
            const PhotoCase& c = photos.cases[i];
            SCOPED_TRACE(c.name);
            const std::vector<uint8_t> saved = Bytes(Photo(c.name));
            EXPECT_NE(saved, photos.originals[i]);
            EXPECT_TRUE(saved == photos.expected[i])
                << "the saved file differs from the engine's result";
            ExpectMetadataKept(Photo(c.name), photos.profiles[i],
                               BuildCreatorStampA(program.product));
            DecodedImage decoded;
            ASSERT_TRUE(qv::platform::DecodeImageFile(Photo(c.name).string(), decoded).ok());
            EXPECT_EQ(decoded.bitsPerChannel, c.bits);
            EXPECT_EQ(decoded.width, 400u);
        }
    }

    // -h on JPEG and TIFF photos of 8 and 16 bits: each is saved over with exactly the bytes the
    // engine's result gives, and keeps its metadata, profile and resolution.
    void CheckNoWindowRunFiltersEachPhotoAndSavesItInPlaceWithItsMetadata() {
        const FilterCases photos = WriteFilterCases();
        std::vector<std::string> arguments = {"-h"};
        arguments.insert(arguments.end(), photos.paths.begin(), photos.paths.end());
        const ProgramResult result = RunProgram(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("Processing 1 of 3 photo.jpg..."), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("Processing 3 of 3 photo16.tif..."), std::string::npos);
        EXPECT_NE(result.out.find("3 of 3 images saved"), std::string::npos);
        ExpectSavedAsTheEngineGivesThem(photos);
        // A run without the window leaves no status behind.
        EXPECT_FALSE(fs::exists(SettingsFolder() / "status.status"));
    }

    // Files that cannot or must not be saved over: the program says which and why, leaves them
    // as they were, saves the others, and ends with a non-zero code.
    void CheckFilesThatCannotBeSavedAreReportedUntouchedWithANonZeroExit() {
        WritePhoto(Photo("good.jpg"), 352, 320, 8);
        WritePhoto(Photo("picture.png"), 352, 320, 8, false);
        WritePhoto(Photo("damaged.jpg"), 352, 320, 8);
        // Two stray bytes after the first segment: the decoder steps over them and says so.
        std::vector<uint8_t> damaged = Bytes(Photo("damaged.jpg"));
        const size_t next = 4 + (size_t{damaged[4]} << 8 | damaged[5]);
        damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(next), {0x00, 0x00});
        std::ofstream(Photo("damaged.jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
        WriteText(Photo("notaphoto.jpg"), "just text");
        std::vector<std::string> names = {"picture.png", "damaged.jpg", "notaphoto.jpg"};
        // The superuser may write any file, so only others see a read-only file refused.
        if (geteuid() != 0) {
            WritePhoto(Photo("readonly.jpg"), 352, 320, 8);
            ASSERT_EQ(chmod(Photo("readonly.jpg").c_str(), 0444), 0);
            names.push_back("readonly.jpg");
        }
        std::vector<std::vector<uint8_t>> before;
        for (const std::string& name : names) {
            before.push_back(Bytes(Photo(name)));
        }
        const std::vector<uint8_t> good = Bytes(Photo("good.jpg"));
        std::vector<std::string> arguments = {"-h"};
        for (const std::string& name : names) {
            arguments.push_back(Photo(name).string());
        }
        arguments.push_back(Photo("good.jpg").string());
        const ProgramResult result = RunProgram(arguments);
        EXPECT_EQ(result.exitCode, 1);
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_TRUE(Bytes(Photo(names[i])) == before[i]);
            EXPECT_NE(result.err.find(Photo(names[i]).string() + ": "), std::string::npos)
                << result.err;
        }
        EXPECT_NE(result.err.find("only JPEG and TIFF files can be saved over"), std::string::npos);
        EXPECT_NE(result.err.find("kept as it is"), std::string::npos) << result.err;
        EXPECT_NE(Bytes(Photo("good.jpg")), good);
        const std::string summary = "1 of " + std::to_string(names.size() + 1) + " images saved";
        EXPECT_NE(result.out.find(summary), std::string::npos) << result.out;
    }

    // A save that fails (here: the file-size limit) is named with its reason, and the file stays.
    void CheckFailedSaveIsReportedWithTheFileAndTheReason() {
        WritePhoto(Photo("big.jpg"), 640, 480, 8);
        const std::vector<uint8_t> before = Bytes(Photo("big.jpg"));
        ASSERT_GT(before.size(), 20000u);
        const ProgramResult result = RunProgram({"-h", Photo("big.jpg").string()}, 16384);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(Bytes(Photo("big.jpg")) == before);
        EXPECT_NE(result.err.find(Photo("big.jpg").string() + ": "), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("large"), std::string::npos) << result.err;
    }

    // Killed while it works through its photos, the batch leaves every photo as it was or fully
    // written. The kill comes once the first photo was saved, and a little later each time, so
    // that it meets the later photos' renders and saves.
    void CheckKilledBatchLeavesEveryFileWhole() {
        constexpr int kPhotos = 4;
        std::vector<std::string> names;
        for (int i = 0; i < kPhotos; ++i) {
            names.push_back("kill" + std::to_string(i) + (i % 2 ? ".tif" : ".jpg"));
        }
        for (const auto extra : {0ms, 15ms, 40ms}) {
            SCOPED_TRACE(extra.count());
            std::vector<std::vector<uint8_t>> originals, profiles;
            std::vector<std::string> arguments = {"-h"};
            for (const std::string& name : names) {
                WritePhoto(Photo(name), 800, 600, 8);
                originals.push_back(Bytes(Photo(name)));
                profiles.push_back(ProfileOf(Photo(name)));
                arguments.push_back(Photo(name).string());
            }
            const auto firstSaved = fs::last_write_time(Photo(names[0]));
            const pid_t child = Start(arguments);
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while (fs::last_write_time(Photo(names[0])) == firstSaved &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(2ms);
            }
            std::this_thread::sleep_for(extra);
            kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            int written = 0;
            for (size_t i = 0; i < names.size(); ++i) {
                SCOPED_TRACE(names[i]);
                if (Bytes(Photo(names[i])) == originals[i]) {
                    continue;
                }
                ++written;
                DecodedImage decoded;
                const auto read = qv::platform::DecodeImageFile(Photo(names[i]).string(), decoded);
                EXPECT_TRUE(read.ok()) << read.error;
                EXPECT_FALSE(read.damaged()) << read.damage;
                EXPECT_EQ(decoded.width, 800u);
                ExpectMetadataKept(Photo(names[i]), profiles[i],
                                   BuildCreatorStampA(program.product));
            }
            EXPECT_GE(written, 1);
            for (const std::string& name : names) {
                fs::remove(Photo(name));
            }
        }
    }
};

}  // namespace programtest
