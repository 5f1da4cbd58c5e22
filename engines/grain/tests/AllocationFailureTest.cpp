// A film-grain engine that runs out of memory answers false or null and keeps working once
// memory is back: checked in a child process whose address space is capped just above what
// it uses.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "compute/tests/MemoryLimit.h"
#include "engines/grain/GrainPlaneBuilder.h"
#include "engines/grain/KDFilterObject.h"
#include "engines/grain/tests/KDRunFixture.h"

QV_ALLOW_NULL_ALLOCATIONS

namespace {

namespace kd = qv::filter::processor::kd;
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

// A plane build that cannot have its blocks (digital noise in colour: twelve of 4 MiB) fails
// before it writes any, and the same builder gives a fresh builder's planes once memory is
// back.
TEST_F(GrainAllocationFailure, APlaneBuildWithoutMemoryFailsAndTheNextBuildIsWhole) {
    if (!qv::test::kAddressCapsWork)
        GTEST_SKIP() << "the thread sanitizer cannot run under an address-space cap";
    kd::KDFilterGlobalData block;
    kd::KDFilterParams& p = block.params;
    p.lumaGrain = 70;
    p.colorGrain = 40;
    p.grainSizes = {96, 64, 32};
    p.grainStyle = 1;
    p.resolution = 1800;
    p.darkLightPlus = p.darkLightMinus = p.greenRedPlus = p.greenRedMinus = 128;
    p.blueYellowPlus = p.blueYellowMinus = 128;
    EXPECT_TRUE(qv::test::InChildProcess([&] {
        kd::GrainPlaneBuilder builder;
        builder.Prepare(block);
        if (!qv::test::CapAddressSpace(16ull << 20))
            return Failed("cap");
        kd::KDFilterGlobalData result;
        if (builder.BuildPlanes(nullptr))
            return Failed("build under the cap");
        if (!qv::test::CapAddressSpace(0))
            return Failed("uncap");
        kd::GrainPlaneBuilder fresh;
        fresh.Prepare(block);
        if (!builder.BuildPlanes(nullptr) || !fresh.BuildPlanes(nullptr))
            return Failed("build after the cap");
        for (int k = 0; k < kd::GrainPlaneBuilder::kPlanes; ++k) {
            if (std::memcmp(builder.Block(k, 0), fresh.Block(k, 0),
                            kd::kGrainPlaneEntries * sizeof(int32_t)) != 0)
                return Failed("planes after the cap");
        }
        // The copy into a run's block fails whole under the cap and leaves the block empty.
        if (!qv::test::CapAddressSpace(6ull << 20))
            return Failed("second cap");
        const bool copied = builder.CopyResult(result);
        if (!qv::test::CapAddressSpace(0))
            return Failed("second uncap");
        return !copied && result.grainPlanes[0].empty() ? true : Failed("copy under the cap");
    }));
}

}  // namespace
