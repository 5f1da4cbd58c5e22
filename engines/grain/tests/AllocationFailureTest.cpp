// A film-grain engine that runs out of memory answers false or null and keeps working once
// memory is back: checked in a child process whose address space is capped just above what
// it uses.

#include <gtest/gtest.h>

#include <cstdio>

#include "compute/tests/MemoryLimit.h"
#include "engines/grain/KDFilterObject.h"
#include "engines/grain/tests/KDRunFixture.h"

QV_ALLOW_NULL_ALLOCATIONS

namespace {

using qv::filter::xImage;

constexpr int32_t kRgb8 = 0x502;
constexpr uint64_t kHeadroom = 24ull << 20;
constexpr uint64_t kLargeWidth = 4096;
constexpr uint64_t kLargeHeight = 3072;

bool Failed(const char* step) {
    std::fprintf(stderr, "failed: %s\n", step);
    return false;
}

class GrainAllocationFailure : public kdtest::KDRunFixture {
protected:
    // A prepared engine on source and target; null when that fails.
    static KDFilterObject* PreparedEngine(xImage* source, xImage* target) {
        KDFilterObject* handle = KDFilterCreate();
        KDFilterImage* s = KDFilterCreateImage(source);
        KDFilterImage* t = KDFilterCreateImage(target);
        const bool ready = handle != nullptr && KDFilterSetSource(handle, s) &&
                           KDFilterSetTarget(handle, t) && KDFilterPrepare(handle);
        KDFilterReleaseImage(&s);
        KDFilterReleaseImage(&t);
        if (!ready) {
            KDFilterDestroy(&handle);
        }
        return handle;
    }
};

// The two scratch images of a run on the large source (192 MiB) cannot come out of memory
// the process already holds; a failed run leaves the engine as good as new for the next.
TEST_F(GrainAllocationFailure, ARunWithoutMemoryFailsAndTheEngineRunsOnAfterwards) {
    if (!qv::test::kAddressCapsWork)
        GTEST_SKIP() << "the thread sanitizer cannot run under an address-space cap";
#if defined(__SANITIZE_ADDRESS__)
    // The run's grain planes are standard vectors: when one of those cannot be had, the
    // address sanitizer stops the process instead of letting the failure reach the job's
    // end, so the sanitizer build checks only the preparation below.
    GTEST_SKIP() << "a failed vector allocation is fatal under the address sanitizer";
#endif
    xImage* large = NewImage(kLargeWidth, kLargeHeight, kRgb8);
    xImage* largeTarget = NewImage(kLargeWidth, kLargeHeight, kRgb8);
    xImage* source = NewPicture(96, 64, kRgb8);
    xImage* target = NewImage(96, 64, kRgb8);
    xImage* expected = NewImage(96, 64, kRgb8);
    ASSERT_NE(largeTarget, nullptr);
    EXPECT_TRUE(qv::test::InChildProcess([&] {
        KDFilterObject* handle = PreparedEngine(large, largeTarget);
        if (handle == nullptr)
            return Failed("engine");
        if (!qv::test::CapAddressSpace(kHeadroom))
            return Failed("cap");
        if (KDFilterRunSync(handle, nullptr))
            return Failed("run under the cap");
        bool failedRun = false;
        const bool posted = KDFilterRunAsync(
            handle, nullptr, [&](KDFilterObject*, bool result) { failedRun = !result; });
        KDFilterStop(handle);  // joins the worker, if one could start
        if ((posted && !failedRun) || KDFilterIsRunning(handle))
            return Failed("asynchronous run under the cap");
        if (!qv::test::CapAddressSpace(0))
            return Failed("uncap");
        // The same engine on a small picture gives what a fresh engine gives.
        KDFilterImage* s = KDFilterCreateImage(source);
        KDFilterImage* t = KDFilterCreateImage(target);
        const bool ran = KDFilterSetSource(handle, s) && KDFilterSetTarget(handle, t) &&
                         KDFilterPrepare(handle) && KDFilterRunSync(handle, nullptr);
        KDFilterReleaseImage(&s);
        KDFilterReleaseImage(&t);
        KDFilterDestroy(&handle);
        if (!ran)
            return Failed("run after the cap");
        KDFilterObject* fresh = PreparedEngine(source, expected);
        if (fresh == nullptr || !KDFilterRunSync(fresh, nullptr))
            return Failed("fresh engine");
        KDFilterDestroy(&fresh);
        return HashOf(target) == HashOf(expected) ? true : Failed("result after the cap");
    }));
}

TEST_F(GrainAllocationFailure, PreparingALargeSourceWithoutMemoryFails) {
    if (!qv::test::kAddressCapsWork)
        GTEST_SKIP() << "the thread sanitizer cannot run under an address-space cap";
    xImage* small = NewPicture(64, 48, kRgb8);
    xImage* target = NewImage(64, 48, kRgb8);
    xImage* large = NewImage(kLargeWidth, kLargeHeight, kRgb8);  // its half-size level: 24 MiB
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(qv::test::InChildProcess([&] {
        KDFilterObject* handle = PreparedEngine(small, target);
        if (handle == nullptr)
            return Failed("engine");
        KDFilterImage* l = KDFilterCreateImage(large);
        if (!qv::test::CapAddressSpace(kHeadroom))
            return Failed("cap");
        const bool attached = KDFilterSetSource(handle, l);
        if (!attached || KDFilterPrepare(handle))
            return Failed("prepare under the cap");
        // Engines made under the cap are either refused or whole.
        KDFilterObject* another = KDFilterCreate();
        KDFilterDestroy(&another);
        if (!qv::test::CapAddressSpace(0))
            return Failed("uncap");
        const bool prepared = KDFilterPrepare(handle);
        KDFilterReleaseImage(&l);
        KDFilterDestroy(&handle);
        return prepared ? true : Failed("prepare after the cap");
    }));
}

}  // namespace
