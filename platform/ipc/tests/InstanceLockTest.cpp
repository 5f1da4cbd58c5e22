// The single-instance lock and the instance folder.

#include "platform/ipc/InstanceLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/ipc/InstanceFolder.h"
#include "platform/ipc/tests/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using qv::platform::GetInstanceFolder;
using qv::platform::InstanceLock;
using qv::testing::TempFolder;
using namespace std::chrono_literals;

// Sets XDG_RUNTIME_DIR for one test (unset for nullopt) and restores it.
class ScopedRuntimeDir {
public:
    // The old value is copied into a string before the variable changes, since setenv or unsetenv
    // may invalidate the pointer getenv returned. A variable that was unset leaves saved_ empty,
    // which stays distinct from one set to an empty string, so the destructor knows whether to set
    // or unset it.
    explicit ScopedRuntimeDir(const std::optional<std::string>& value) {
        if (const char* old = getenv("XDG_RUNTIME_DIR")) {
            saved_ = old;
        }
        if (value) {
            setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    ~ScopedRuntimeDir() {
        if (saved_) {
            setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

private:
    std::optional<std::string> saved_;
};

TEST(InstanceLock, ASecondHolderWaitsABoundedTimeUntilTheFirstReleases) {
    TempFolder folder;
    const fs::path file = folder.path() / "p.lock";
    InstanceLock first(file);
    // Both objects live in one process, so the test needs a lock that conflicts between two
    // holders there too, not just between processes.
    InstanceLock second(file);
    ASSERT_TRUE(first.Acquire(0ms));
    EXPECT_TRUE(first.Acquire(0ms));  // held already
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.Acquire(100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    // With a wait of 0 ms there is no time to retry, so this passes only if Release has already
    // freed the lock when it returns.
    EXPECT_TRUE(second.Acquire(0ms));
    EXPECT_FALSE(first.Acquire(0ms));
}

TEST(InstanceLock, IsFreedWhenItsHolderIsKilled) {
    TempFolder folder;
    const fs::path file = folder.path() / "p.lock";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test: it would run the rest of the test program a second
    // time, and its copy of folder would delete the directory the parent still uses. It holds the
    // lock in pause until the parent kills it.
    if (child == 0) {
        InstanceLock lock(file);
        const char held = lock.Acquire(1s) ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        pause();
        _exit(0);
    }
    char held = 0;
    // Blocks until the child has reported its result, so the attempt below cannot run before the
    // child holds the lock.
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    InstanceLock mine(file);
    EXPECT_FALSE(mine.Acquire(50ms));
    kill(child, SIGKILL);
    // SIGKILL runs no destructors, so the system itself has to drop the lock. Once the child is
    // reaped its descriptors are closed.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(mine.Acquire(1s));
    close(ready[0]);
    close(ready[1]);
}

TEST(InstanceLock, DoesNotFollowALinkToAnotherFile) {
    TempFolder folder;
    const fs::path target = folder.path() / "target";
    const fs::path link = folder.path() / "p.lock";
    // The target does not exist, so an open that followed the link and created the file would make
    // it appear, which the last check would catch.
    fs::create_symlink(target, link);
    InstanceLock lock(link);
    EXPECT_FALSE(lock.Acquire(0ms));
    EXPECT_FALSE(fs::exists(target));
}

TEST(InstanceFolder, IsAPrivateFolderOfTheRuntimeFolderOnly) {
    TempFolder runtime;
    {
        ScopedRuntimeDir env(runtime.path().string());
        const auto folder = GetInstanceFolder();
        ASSERT_TRUE(folder);
        EXPECT_EQ(*folder, runtime.path() / "Qorvane");
        struct stat status {};
        // lstat looks at the entry itself, so a link to a 0700 folder would not pass as one.
        ASSERT_EQ(lstat(folder->c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        EXPECT_EQ(qv::platform::InstanceSocketPath(*folder, "qorvanekelvadi"),
                  *folder / "qorvanekelvadi.sock");
        EXPECT_EQ(qv::platform::InstanceLockPath(*folder, "qorvanekelvadi"),
                  *folder / "qorvanekelvadi.lock");
        // A folder others may enter is refused.
        ASSERT_EQ(chmod(folder->c_str(), 0755), 0);
        EXPECT_FALSE(GetInstanceFolder());
    }
    {
        ScopedRuntimeDir env(std::nullopt);
        EXPECT_FALSE(GetInstanceFolder());
    }
    {
        ScopedRuntimeDir env(std::string("relative/run"));
        EXPECT_FALSE(GetInstanceFolder());
    }
    {
        TempFolder other;
        fs::create_directory(runtime.path() / "linked-parent");
        // The link leads to a folder made by mkdtemp with mode 0700, so the target's mode gives no
        // reason for the refusal.
        fs::create_symlink(other.path(), runtime.path() / "linked-parent" / "Qorvane");
        ScopedRuntimeDir env((runtime.path() / "linked-parent").string());
        EXPECT_FALSE(GetInstanceFolder());
    }
}

}  // namespace
