// A safe save replaces a file only through a complete new one that keeps the old one's mode,
// extended attributes and access list and a link's place; it leaves alone a target that is no
// longer the file that was read; it clears the temporary files killed saves left.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/safesave/SafeSave.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

class SafeSaveFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qv-safesave-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Every name in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

mode_t ModeOf(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof(value));
    return size < 0 ? "<none>" : std::string(value, static_cast<size_t>(size));
}

// An access list granting one more user read access: owner rw, user 4242 r, group r, mask r,
// others nothing (entries of tag, permissions and id after the version, all little-endian).
std::string AccessListWithOneUser() {
    std::string list;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            list += static_cast<char>(v >> (8 * i));
    };
    auto entry = [&](uint16_t tag, uint16_t permissions, uint32_t id) {
        list += static_cast<char>(tag & 0xFF);
        list += static_cast<char>(tag >> 8);
        list += static_cast<char>(permissions & 0xFF);
        list += static_cast<char>(permissions >> 8);
        put32(id);
    };
    put32(2);
    entry(0x01, 6, 0xFFFFFFFF);  // owner
    entry(0x02, 4, 4242);        // user 4242
    entry(0x04, 4, 0xFFFFFFFF);  // group
    entry(0x10, 4, 0xFFFFFFFF);  // mask
    entry(0x20, 0, 0xFFFFFFFF);  // others
    return list;
}

TEST_F(SafeSaveFolder, NewContentKeepsModeAttributesAccessListAndTheLink) {
    const std::string real = Path("real.txt");
    const std::string link = Path("link.txt");
    Write(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
    if (::setxattr(real.c_str(), "user.comment", "kept", 4, 0) != 0)
        GTEST_SKIP() << "the file system keeps no extended attributes";
    ASSERT_EQ(::setxattr(real.c_str(), "user.empty", "", 0, 0), 0);
    const std::string list = AccessListWithOneUser();
    const bool hasList =
        ::setxattr(real.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0;

    const SaveStatus status = SaveFileSafely(link, "new content");
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new content");
    EXPECT_EQ(ModeOf(real), 0640u);
    EXPECT_EQ(Attribute(real, "user.comment"), "kept");
    EXPECT_EQ(Attribute(real, "user.empty"), "");
    if (hasList) {
        EXPECT_EQ(Attribute(real, "system.posix_acl_access"), list);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

TEST_F(SafeSaveFolder, NewFileTakesTheUmasksMode) {
    const mode_t previous = ::umask(027);
    const SaveStatus status = SaveFileSafely(Path("new.txt"), "text");
    ::umask(previous);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_EQ(ModeOf(Path("new.txt")), 0640u);  // 0666 less 027
    EXPECT_EQ(Read(Path("new.txt")), "text");
}

TEST_F(SafeSaveFolder, OnlyRegularFilesAreReplaced) {
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    for (const char* name : {"pipe", "folder"}) {
        const SaveStatus status = SaveFileSafely(Path(name), "text");
        EXPECT_FALSE(status.ok()) << name;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "pipe"}));
}

struct ChangeCase {
    const char* name;
    std::function<void(const std::string& path)> change;  // null: the file stays as read
    bool saved;
};

// The target is checked against the file that was read, both when the save starts and just
// before the new file replaces it: another file in its place, a file moved away, deleted or
// written to is left as it is then.
TEST_F(SafeSaveFolder, TargetThatIsNoLongerTheFileReadIsLeftAsItIs) {
    const std::vector<ChangeCase> cases = {
        {"unchanged", nullptr, true},
        {"replaced",
         [](const std::string& path) {
             Write(path + ".other", "swapped in");
             fs::rename(path + ".other", path);
         },
         false},
        {"moved", [](const std::string& path) { fs::rename(path, path + ".moved"); }, false},
        {"deleted", [](const std::string& path) { fs::remove(path); }, false},
        {"written to", [](const std::string& path) { Write(path, "written over"); }, false},
    };
    for (bool beforeCommit : {false, true}) {
        for (const ChangeCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (beforeCommit ? " before the rename" : " at start"));
            const std::string path = Path("photo.jpg");
            Write(path, "as read");
            const std::optional<FileIdentity> read = IdentityOfFile(path);
            ASSERT_TRUE(read);
            SaveStatus status;
            {
                SafeSaveFile file;
                if (c.change && !beforeCommit)
                    c.change(path);
                status = file.Open(path, read);
                if (status.ok()) {
                    ASSERT_EQ(::write(file.Descriptor(), "saved", 5), 5);
                    if (c.change && beforeCommit)
                        c.change(path);
                    status = file.Commit();
                }
            }
            EXPECT_EQ(status.ok(), c.saved) << status.error;
            EXPECT_EQ(status.targetChanged, !c.saved);
            // Saved, or left as the change made it (a deleted file is not made anew).
            if (fs::exists(path)) {
                EXPECT_EQ(Read(path) == "saved", c.saved);
            } else {
                EXPECT_FALSE(c.saved);
            }
            for (const std::string& name : Names())  // no temporary file stays
                EXPECT_EQ(name.find(".qvsave-"), std::string::npos) << name;
            for (const std::string& name : Names())
                fs::remove(Path(name));
        }
    }
}

void Age(const std::string& path, time_t secondsAgo) {
    const timespec times[2] = {{::time(nullptr) - secondsAgo, 0},
                               {::time(nullptr) - secondsAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A save removes the temporary files killed saves left in its folder: its target's, and any
// other of the same naming left before the program started; it keeps those a running save
// holds, newer ones of other files, and every other name.
TEST_F(SafeSaveFolder, StaleTemporaryFilesOfTheFolderAreRemoved) {
    const std::vector<std::string> stale = {".a.jpg.qvsave-Ab12Cd", ".b.tif.qvsave-zz99zz"};
    const std::vector<std::string> kept = {
        ".c.jpg.qvsave-Q1w2E3",   // new: may belong to a save of another running program
        ".d.jpg.qvsave-locked",   // held by a running save
        ".e.jpg.qvsave-short",    // not of the naming
        "f.jpg.qvsave-Ab12Cd",    // not hidden
        ".g.jpg.qvsave-Ab12Cd~",  // not of the naming
    };
    for (const std::string& name : stale) {
        Write(Path(name), "left");
        Age(Path(name), 3600);
    }
    for (const std::string& name : kept) {
        Write(Path(name), "left");
        if (name != kept[0])
            Age(Path(name), 3600);
    }
    Age(Path(kept[0]), -60);  // made after this program started
    const int held = ::open(Path(kept[1]).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A killed save of the target itself, just now: removed whatever its age.
    Write(Path(".x.txt.qvsave-Zy98Xw"), "left");
    Age(Path(".x.txt.qvsave-Zy98Xw"), -60);

    const SaveStatus status = SaveFileSafely(Path("x.txt"), "text");
    ::close(held);
    ASSERT_TRUE(status.ok()) << status.error;
    std::vector<std::string> expected = kept;
    expected.push_back("x.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

}  // namespace
}  // namespace qv::platform
