// Writing replaces a file only once the new one is complete: a failed or killed save leaves
// the old file as it was, the new file keeps the old one's mode, and no temporary file stays.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

namespace fs = std::filesystem;

// Names in folder other than the given ones.
std::vector<std::string> OtherNames(const TempFolder& folder, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(folder.Path(keep)).parent_path())) {
        if (entry.path().filename() != keep)
            names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(SafeSave, ModeIsKeptAndNewFilesFollowTheUmask) {
    TempFolder folder;
    const TestImage image = MakeWaveImage(16, 16, 3, 8);
    const std::string path = folder.Path("a.png");
    WriteBytes(path, {1, 2, 3});
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EncodeOrFail(path, image);
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_uid, ::getuid());

    const mode_t previous = ::umask(027);
    EncodeOrFail(folder.Path("new.tif"), image);
    ::umask(previous);
    ASSERT_EQ(::stat(folder.Path("new.tif").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);              // 0666 less 027
    EXPECT_TRUE(OtherNames(folder, "a.png").size() == 1);  // new.tif only
}

// A symbolic link stays a link: the file it names gets the new content.
TEST(SafeSave, LinkedFileIsReplacedAndTheLinkKept) {
    TempFolder folder;
    const std::string real = folder.Path("real.png");
    const std::string link = folder.Path("link.png");
    WriteBytes(real, {1, 2, 3});
    ASSERT_EQ(::symlink("real.png", link.c_str()), 0);
    EncodeOrFail(link, MakeWaveImage(8, 8, 1, 8));
    EXPECT_TRUE(fs::is_symlink(link));
    DecodedImage image;
    EXPECT_TRUE(DecodeImageFile(real, image).ok());
}

// An existing file is untouched by a save that fails part-way (here at the process's file
// size limit), and the failed save leaves no temporary file.
TEST(SafeSave, FailedSaveLeavesTheOriginal) {
    TempFolder folder;
    const std::string path = folder.Path("a.jpg");
    EncodeOrFail(path, MakeWaveImage(8, 8, 3, 8));
    const std::vector<uint8_t> original = ReadBytes(path);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ImageFileStatus status = EncodeImageFile(path, MakeWaveImage(400, 400, 3, 8).Rows());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_TRUE(OtherNames(folder, "a.jpg").empty());
}

// Owner and group of the file replaced are kept where the process may set them.
TEST(SafeSave, OwnerIsKept) {
    TempFolder folder;
    const std::string path = folder.Path("a.png");
    WriteBytes(path, {1, 2, 3});
    constexpr uid_t kOther = 4321;
    if (::chown(path.c_str(), kOther, kOther) != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    EncodeOrFail(path, MakeWaveImage(8, 8, 3, 8));
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kOther);
    EXPECT_EQ(status.st_gid, kOther);
}

// A child saves a large image over an existing file and is killed at several moments. Each
// time the file under the name is the whole old one or the whole new one, and the next save
// leaves no temporary file behind.
TEST(SafeSave, SaveKilledAtAnyMomentLeavesAWholeFile) {
    TempFolder folder;
    const std::string path = folder.Path("photo.tif");
    const TestImage small = MakeWaveImage(64, 48, 3, 8);
    const TestImage large = MakeWaveImage(1500, 1000, 3, 16);  // 9 MB uncompressed
    EncodeOrFail(path, small);
    const std::vector<uint8_t> oldBytes = ReadBytes(path);
    EncodeOrFail(folder.Path("reference.tif"), large);
    const std::vector<uint8_t> newBytes = ReadBytes(folder.Path("reference.tif"));
    fs::remove(folder.Path("reference.tif"));

    int sawOld = 0, sawNew = 0;
    for (int delayMs : {0, 1, 2, 4, 8, 15, 30, 60, 120}) {
        SCOPED_TRACE(delayMs);
        EncodeOrFail(path, small);  // the old file again, for every round
        const pid_t pid = ::fork();
        if (pid == 0) {
            const ImageFileStatus status = EncodeImageFile(path, large.Rows());
            ::_exit(status.ok() ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(pid, SIGKILL);
        int wait = 0;
        ::waitpid(pid, &wait, 0);
        const std::vector<uint8_t> bytes = ReadBytes(path);
        const bool isOld = bytes == oldBytes;
        const bool isNew = bytes == newBytes;
        EXPECT_TRUE(isOld || isNew) << bytes.size() << " bytes under the name";
        sawOld += isOld ? 1 : 0;
        sawNew += isNew ? 1 : 0;
    }
    EXPECT_GT(sawOld, 0);  // killed before the rename at least once

    // The next save removes what the killed ones left.
    EncodeOrFail(path, small);
    EXPECT_TRUE(OtherNames(folder, "photo.tif").empty());
    RecordProperty("killed before the rename", sawOld);
    RecordProperty("killed after the rename", sawNew);
}

// A temporary file that a running save holds is not taken for one a killed save left.
TEST(SafeSave, RunningSavesKeepTheirTemporaryFiles) {
    TempFolder folder;
    const std::string path = folder.Path("a.png");
    const TestImage image = MakeWaveImage(300, 300, 3, 16);
    std::vector<std::thread> threads;
    std::vector<ImageFileStatus> statuses(6);
    for (size_t i = 0; i < statuses.size(); ++i)
        threads.emplace_back([&, i] { statuses[i] = EncodeImageFile(path, image.Rows()); });
    for (std::thread& thread : threads)
        thread.join();
    for (const ImageFileStatus& status : statuses)
        EXPECT_TRUE(status.ok()) << status.error;
    EXPECT_TRUE(OtherNames(folder, "a.png").empty());
}

}  // namespace
}  // namespace qv::platform::test
