#pragma once
// The single-instance lock of a product: an advisory lock (flock) on a lock file. It is
// released when the holder releases it or ends in any way, so a crashed program never
// leaves it taken. Waits are bounded: a program that holds the lock and hangs cannot keep
// later starts waiting for ever. One object per thread that uses it.

#include <chrono>
#include <filesystem>

namespace qv::platform {

class InstanceLock {
public:
    // The lock file is opened (made with mode 0600 when missing, never through a symbolic
    // link) on the first Acquire.
    explicit InstanceLock(std::filesystem::path file);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock, waiting at most timeout for another holder to release it; true when
    // held (also when this object held it already). False when the file cannot be opened.
    bool Acquire(std::chrono::milliseconds timeout);
    // Releases the lock when held; the file stays for the next start.
    void Release();
    bool IsHeld() const { return held_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace qv::platform
