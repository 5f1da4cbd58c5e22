/*
 * Takes an exclusive flock without blocking and tries again every 20 ms until a deadline; the
 * descriptor opened by the first successful open stays open after Release, for the next Acquire,
 * until the object is destroyed.
 */
#include "platform/ipc/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace qv::platform {

namespace {

constexpr std::chrono::milliseconds kRetryInterval{20};

}  // namespace

InstanceLock::InstanceLock(std::filesystem::path file) : file_(std::move(file)) {}

InstanceLock::~InstanceLock() {
    Release();
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool InstanceLock::Acquire(std::chrono::milliseconds timeout) {
    if (held_) {
        return true;
    }
    if (fd_ < 0) {
        fd_ = open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            return false;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return true;
        }
        // EWOULDBLOCK means that another holder has the lock; errors other than these two end the
        // attempt at once.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        // Checked after an attempt, so a timeout of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

void InstanceLock::Release() {
    if (held_) {
        flock(fd_, LOCK_UN);
        held_ = false;
    }
}

}  // namespace qv::platform
