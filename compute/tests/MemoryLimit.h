#pragma once
// Runs a check in a forked child whose address space is capped a little above what the child
// already uses, so that every larger allocation fails as it would on a machine out of
// memory. The child's answer comes back as its exit status; an exception or crash in the
// child (an allocation that threw instead of failing) is a failed check.
//
// AddressSanitizer builds reserve terabytes of shadow memory up front, which the cap counts
// too; the cap is taken relative to the current size, so it works there as well, and the
// sanitizer's allocator is told to answer null instead of stopping the process (its option
// allocator_may_return_null, set by QV_ALLOW_NULL_ALLOCATIONS in the test program). That
// covers malloc, calloc and nothrow new only: a throwing new that fails stops a sanitizer
// build whatever the option.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
// Defines the sanitizer's default options for the test program that uses it, once.
#define QV_ALLOW_NULL_ALLOCATIONS                     \
    extern "C" const char* __asan_default_options() { \
        return "allocator_may_return_null=1";         \
    }
#else
#define QV_ALLOW_NULL_ALLOCATIONS
#endif

namespace qv::test {

// The thread sanitizer's own bookkeeping stops the process once a cap is reached, so its
// builds skip the capped checks (the address sanitizer's runs them).
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressCapsWork = false;
#else
inline constexpr bool kAddressCapsWork = true;
#endif

// The process's current address-space size in bytes.
inline uint64_t AddressSpaceInUse() {
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Caps (or, with 0, uncaps) the soft address-space limit at the current size plus headroom.
// The hard limit stays, so a capped child can lift its cap again. Blocks of 128 KiB and more
// are then mapped afresh for every request, so that address space the process reserved
// before (freed blocks, idle allocator arenas) cannot serve them and each one counts
// against the cap. (The sanitizer's allocator maps such blocks afresh anyway.)
inline bool CapAddressSpace(uint64_t headroom) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = headroom == 0 ? limit.rlim_max : AddressSpaceInUse() + headroom;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Runs check in a child process; true when the child answered true. The check may call
// CapAddressSpace itself (to cap only around the step under test) and must not use the
// test framework's assertions, whose failures the parent would not see.
inline bool InChildProcess(const std::function<bool()>& check) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qv::test
