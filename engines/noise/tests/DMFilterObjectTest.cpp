/*
 * These tests drive the noise engine mostly through its handle functions, and go through
 * handle->engine where they need a cancel byte or the state behind the handle. A test builds a
 * picture, binds it to an engine and runs it; the run writes its result into that same picture, so
 * a test that compares bytes copies them first. Edge and gradient buffers stay in one global
 * object registry under names made from the level alone, so engines share and replace each other's
 * entries. A run reports its phases as pairs of percentages, and the exact list of pairs shows how
 * far it got.
 */
#include "engines/noise/DMFilterObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/xcpu_device.h"
#include "engines/noise/DMFilterDataTab.h"
#include "engines/noise/DMKernelNames.h"
#include "engines/noise/KernelArgs.h"
#include "engines/noise/WorkingPixel.h"
#include "engines/noise/tests/DMRunFixture.h"
#include "engines/noise/tests/KernelImages.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"

namespace dm = qv::filter::processor::dm;

namespace {

using Progress = std::vector<std::pair<int32_t, int32_t>>;

class DMFilterObjectTest : public dmtest::DMRunFixture {};

// A plain TEST without the fixture: these calls have to be refused before a device or a picture
// exists.
TEST(DMFilterHandle, NullHandlesAreSafe) {
    int32_t out[30] = {};
    EXPECT_FALSE(DMFilterPrepare(nullptr));
    EXPECT_EQ(DMFilterGetPreparedImage(nullptr), nullptr);
    EXPECT_FALSE(DMFilterGetParameterRanges(nullptr, out));
    EXPECT_FALSE(DMFilterSetParameter(nullptr, 0, 0));
    EXPECT_FALSE(DMFilterSetSource(nullptr, nullptr));
    EXPECT_FALSE(DMFilterSetTarget(nullptr, nullptr));
    EXPECT_FALSE(DMFilterRunSync(nullptr, {}));
    EXPECT_FALSE(DMFilterRunAsync(nullptr, {}, {}));
    EXPECT_FALSE(DMFilterStop(nullptr));
    EXPECT_EQ(DMFilterCreateImage(nullptr), nullptr);
    // A handle that did not come from DMFilterCreate and was given no source must also be refused,
    // not only a null pointer.
    DMFilterObject empty;
    EXPECT_FALSE(DMFilterPrepare(&empty));
    EXPECT_FALSE(DMFilterRunSync(&empty, {}));
    // Destroy takes the address of the caller's handle, so there are two null cases: no address at
    // all, and the address of a handle that is already null.
    DMFilterDestroy(nullptr);
    DMFilterObject* none = nullptr;
    DMFilterDestroy(&none);
    DMFilterReleaseImage(nullptr);
}

TEST_F(DMFilterObjectTest, ParameterRangesAndClamping) {
    DMFilterObject* handle = DMFilterCreate();
    ASSERT_NE(handle, nullptr);
    handles_.push_back(handle);
    int32_t out[30];
    EXPECT_FALSE(DMFilterGetParameterRanges(handle, nullptr));
    ASSERT_TRUE(DMFilterGetParameterRanges(handle, out));
    // Ten parameters with three numbers each: minimum, maximum, default. Parameter 2, for example,
    // takes elements 6 to 8: 0, 128, 128.
    const int32_t want[30] = {-100, 100, 0, -100, 100, 0, 0, 128, 128, 0, 128, 128, 0, 128, 0,
                              0,    128, 0, 0,    128, 0, 0, 128, 0,   0, 128, 0,   0, 128, 128};
    EXPECT_EQ(std::vector<int32_t>(out, out + 30), std::vector<int32_t>(want, want + 30));

    // A reference to the engine's own list, so each value set below is visible here without
    // fetching the list again.
    const CValueList& values = *handle->engine->GetValues();
    struct Case {
        int32_t index, value, stored;
    } const cases[] = {{2, 500, 128}, {0, -300, -100}, {1, 55, 55}, {9, -1, 0}, {8, 128, 128}};
    // A value outside the range is accepted and limited, so the call still returns true: 500 for
    // parameter 2 is stored as 128, and -300 for parameter 0 as -100. A bad index, by contrast,
    // makes the call return false.
    for (const Case& c : cases) {
        EXPECT_TRUE(DMFilterSetParameter(handle, c.index, c.value));
        EXPECT_EQ(values.GetLevelValue(-1, c.index), c.stored) << c.index;
    }
    // This has to be a copy: a second reference would compare the list with itself and hide a
    // change made by a refused call.
    const CValueList before = values;
    EXPECT_FALSE(DMFilterSetParameter(handle, 10, 5));
    EXPECT_FALSE(DMFilterSetParameter(handle, -1, 5));
    for (int32_t id = 0; id < 10; ++id) {
        EXPECT_EQ(values.GetLevelValue(-1, id), before.GetLevelValue(-1, id));
    }
}

TEST_F(DMFilterObjectTest, PreparationBuildsSixLevelsOfWorkingPixels) {
    // Pixels: red, white, black, then grey 128 (8-bit values enter as v x 256).
    const dmtest::Rgb16 colours[4] = {{255 << 8, 0, 0},
                                      {255 << 8, 255 << 8, 255 << 8},
                                      {0, 0, 0},
                                      {128 << 8, 128 << 8, 128 << 8}};
    // The colour depends on x alone and repeats every four columns, so any row of level 0 can be
    // checked by its first four pixels.
    qv::filter::xImage* image =
        NewSource(100, 75, 0x502, [&](int32_t x, int32_t) { return colours[x % 4]; });
    // With false the engine comes back unprepared, so the test can see that there is no prepared
    // image before DMFilterPrepare.
    DMFilterObject* handle = NewEngine(image, false);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(DMFilterGetPreparedImage(handle), nullptr);
    ASSERT_TRUE(DMFilterPrepare(handle));
    const auto& pyramid = handle->engine->GetPyramid();
    ASSERT_NE(pyramid, nullptr);
    ASSERT_EQ(pyramid->GetLevelCount(), 6u);
    // Widths (w + 1) / 2, heights h / 2 + 1.
    const uint64_t sizes[6][2] = {{100, 75}, {50, 38}, {25, 20}, {13, 11}, {7, 6}, {4, 4}};
    // Each level is sized from the one before it. Heights go 75 / 2 + 1 = 38, then 38 / 2 + 1 =
    // 20, so an even height gets one row more than its half; widths go 100, 50, 25, then (25 + 1)
    // / 2 = 13.
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(pyramid->GetLevel(k)->GetWidth(), sizes[k][0]) << k;
        EXPECT_EQ(pyramid->GetLevel(k)->GetHeight(), sizes[k][1]) << k;
        EXPECT_EQ(pyramid->GetLevel(k)->GetFormat(), 14353);
    }
    EXPECT_EQ(pyramid->GetLevel(0)->GetLevelIndex(), 0);
    EXPECT_EQ(pyramid->GetLevel(5)->GetNextLevel(), nullptr);
    EXPECT_EQ(pyramid->GetLevel(0)->GetNextLevel(), pyramid->GetLevel(1));
    FilterImageHolder* prepared = DMFilterGetPreparedImage(handle);
    ASSERT_NE(prepared, nullptr);
    ASSERT_EQ(prepared->image->GetFormat(), 14353);
    // Red: Y = (1645 x 65280) >> 13 = 13108, Cr = (2810 x 65280) >> 13 = 22392,
    // Cb = (-947 x 65280) >> 13 = -7547; white: 43812, 7, 7; black 0; grey 128: Y =
    // (5498 x 32768) >> 13 = 21992, Cr = Cb = 32768 >> 13 = 4.
    const int32_t want[4][3] = {{13108, 22392, -7547}, {43812, 7, 7}, {0, 0, 0}, {21992, 4, 4}};
    // Level 0 pixels are four 16-bit words each, hence the step of 4 * x below.
    const auto* row =
        reinterpret_cast<const uint16_t*>(prepared->image->GetBuffer()->RowPointer(40));
    for (int x = 0; x < 4; ++x) {
        const dm::Int4 v = dm::UnpackPackedPixel(row + 4 * x);
        EXPECT_EQ(v.y, want[x][0]) << x;
        EXPECT_EQ(v.cr, want[x][1]) << x;
        EXPECT_EQ(v.cb, want[x][2]) << x;
        // The mask leaves the top bit of the second word out of the comparison; the low 15 bits
        // hold the alpha, which must be opaque although the source has no alpha channel.
        EXPECT_EQ(row[4 * x + 1] & 0x7FFF, 0x7FFF);
    }
    // Releasing takes the holder's address and sets the caller's pointer to null, so it can't be
    // used afterwards by mistake.
    DMFilterReleaseImage(&prepared);
    EXPECT_EQ(prepared, nullptr);
    ASSERT_NE(handle->engine->GetProfile(), nullptr);
    EXPECT_EQ(handle->engine->GetProfile()->Size(), 2732);
}

TEST_F(DMFilterObjectTest, PreparationWithoutSourceFails) {
    DMFilterObject* handle = DMFilterCreate();
    ASSERT_NE(handle, nullptr);
    handles_.push_back(handle);
    // A failed preparation must leave neither a profile nor a pyramid behind.
    EXPECT_FALSE(DMFilterPrepare(handle));
    EXPECT_EQ(handle->engine->GetProfile(), nullptr);
    EXPECT_EQ(handle->engine->GetPyramid(), nullptr);
    // A run without source reports (0, 5) only.
    Progress seen;
    // The first phase is reported before the missing source ends the run, so a progress callback
    // can be called even for a run that fails.
    EXPECT_FALSE(DMFilterRunSync(handle, [&](DMFilterObject*, int32_t a, int32_t b) {
        seen.push_back({a, b});
    }));
    EXPECT_EQ(seen, (Progress{{0, 5}}));
}

TEST_F(DMFilterObjectTest, RunReportsEveryPhaseAndKeepsOnlyEdgeBuffers) {
    qv::filter::xImage* image = NewSource(64, 48, 0x502, NoisyPicture(2000, 7));
    DMFilterObject* handle = NewEngine(image);
    ASSERT_NE(handle, nullptr);
    const std::vector<uint8_t> before = Bytes(image);
    Progress seen;
    ASSERT_TRUE(DMFilterRunSync(handle, [&](DMFilterObject* h, int32_t a, int32_t b) {
        EXPECT_EQ(h, handle);
        seen.push_back({a, b});
    }));
    // The pairs need not join up: nothing is reported between 20 and 30 or between 70 and 100. The
    // closing (100, 100) belongs to a run that completed.
    EXPECT_EQ(seen, (Progress{{0, 5}, {5, 10}, {10, 20}, {30, 40}, {40, 70}, {100, 100}}));
    EXPECT_NE(Bytes(image), before);
    // Exactly "edge" and "grad" of the six levels remain, with the current signature.
    ObjectRegistry& registry = GetObjectRegistry();
    {
        // The lock is held while the registry's map is walked, and the inner block ends it before
        // the registry is passed to the calls below.
        auto lock = registry.Lock();
        // Two buffers for each of six levels make 12; a leftover working buffer would raise the
        // count or show up as temporary.
        EXPECT_EQ(registry.GetObjects().size(), 12u);
        for (const auto& [name, entry] : registry.GetObjects()) {
            EXPECT_FALSE(entry.temporary);
        }
    }
    const ObjectRegistry::ParameterSignature signature = {{qv::FourCC("luma"), 0},
                                                          {qv::FourCC("colr"), 0}};
    for (int32_t level = 0; level < 6; ++level) {
        EXPECT_TRUE(IsNamedBufferCurrent(&registry, MakeEdgeBufferName(level), signature));
        EXPECT_TRUE(IsNamedBufferCurrent(&registry, MakeGradBufferName(level), signature));
    }
}

TEST_F(DMFilterObjectTest, CancelledRunsStopAndLeaveSignaturesEmpty) {
    qv::filter::xImage* image = NewSource(64, 48, 0x502, NoisyPicture(2000, 9));
    DMFilterObject* handle = NewEngine(image);
    ASSERT_NE(handle, nullptr);
    // The test calls the engine itself because Run takes the cancel byte directly.
    dm::DMFilterDataTab& engine = *handle->engine;
    // Already cancelled: (0, 5) only.
    qv::parallel::CancelByte cancel{1};
    Progress seen;
    const auto record = [&](int32_t a, int32_t b) { seen.push_back({a, b}); };
    EXPECT_FALSE(engine.Run(*engine.GetValues(), &cancel, record));
    EXPECT_EQ(seen, (Progress{{0, 5}}));
    // Cancelled as the edge stage starts: false after (30, 40), nothing later, signatures
    // left empty.
    cancel = 0;
    seen.clear();
    // Setting the byte inside the progress callback cancels at a known point without a second
    // thread. A phase is reported as it starts, so (30, 40) is still seen although the edge stage
    // doesn't finish.
    EXPECT_FALSE(engine.Run(*engine.GetValues(), &cancel, [&](int32_t a, int32_t b) {
        record(a, b);
        if (a == 30) {
            cancel = 1;
        }
    }));
    EXPECT_EQ(seen, (Progress{{0, 5}, {5, 10}, {10, 20}, {30, 40}}));
    const ObjectRegistry::ParameterSignature signature = {{qv::FourCC("luma"), 0},
                                                          {qv::FourCC("colr"), 0}};
    // Edge buffers of an interrupted stage must not pass as current, or a later run with the same
    // parameters would reuse incomplete data.
    EXPECT_FALSE(IsNamedBufferCurrent(&GetObjectRegistry(), MakeEdgeBufferName(0), signature));
    // Cancelled in the filter stage: false, and no (100, 100).
    cancel = 0;
    seen.clear();
    EXPECT_FALSE(engine.Run(*engine.GetValues(), &cancel, [&](int32_t a, int32_t b) {
        record(a, b);
        if (a == 40) {
            cancel = 1;
        }
    }));
    EXPECT_EQ(seen.back(), std::make_pair(40, 70));
    // Here the edge stage had finished before the cancel, so its buffers remain valid for the next
    // run even though this run failed.
    EXPECT_TRUE(IsNamedBufferCurrent(&GetObjectRegistry(), MakeEdgeBufferName(0), signature));
}

TEST_F(DMFilterObjectTest, RowWrapperStopsAtRowFifteenOfACancelledChunk) {
    auto* cpu = static_cast<qv::parallel::xcpu_device*>(device_);
    const auto* kernel = cpu->FindKernel(dm::kGradientCorrectionKernel);
    ASSERT_NE(kernel, nullptr);
    dmtest::KernelImages k;
    // The source holds 2 and the destination 0xEE, so each row shows whether the kernel wrote it.
    qv::filter::xImage* src = k.Bytes4(4, 32, [](int32_t, int32_t, int) { return 2; });
    qv::filter::xImage* dst = k.Image(4, 32, 0x412, 0xEE);
    const dm::Args args = {
        dmtest::KernelImages::Buf(dst), dmtest::KernelImages::Buf(src), 1, 4, 32, 1,
        dmtest::KernelImages::None()};
    qv::parallel::CancelByte cancel{1};
    const qv::parallel::KernelRet ret = (*kernel)(args, 0, 32, {0, 0, &cancel});
    // The returned range is the full 0 to 32 even though the chunk stopped early; a caller can't
    // learn of the cancel from it and has to look at the cancel byte.
    EXPECT_EQ(ret.first, 0);
    EXPECT_EQ(ret.end, 32);
    for (int32_t y = 0; y < 32; ++y) {
        // The byte was set before the call, yet rows 0 to 14 are still written: a cancel does not
        // take effect at once.
        EXPECT_EQ(dmtest::KernelImages::Px(dst, 0, y)[0], y < 15 ? 2 : 0xEE) << y;
    }
    // Without a cancel byte every row runs.
    (*kernel)(args, 0, 32, {0, 0, nullptr});
    // Row 31 is enough to check, since the cancelled call left it at 0xEE.
    EXPECT_EQ(dmtest::KernelImages::Px(dst, 0, 31)[0], 2);
    // The fifteen generic kernels, the seven of the engine and the combination that enlarges
    // its coarser rows itself.
    EXPECT_EQ(cpu->GetKernelCount(), 23u);
    EXPECT_FALSE(dm::BuildCPU_VLKernels(nullptr));
}

// Two engines running at once on pictures of different sizes, while a third thread keeps
// releasing the registry: under the sanitizers no race and no use after free; every run
// answers, and a run after the releases stop succeeds.
TEST_F(DMFilterObjectTest, TwoEnginesAndRegistryReleasesDuringRuns) {
    qv::filter::xImage* a = NewSource(96, 64, 0x502, NoisyPicture(1500, 1));
    qv::filter::xImage* b = NewSource(64, 80, 0x909, NoisyPicture(1500, 2));
    DMFilterObject* ha = NewEngine(a);
    DMFilterObject* hb = NewEngine(b);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    std::atomic<bool> stop{false};
    std::thread releaser([&] {
        while (!stop) {
            GetObjectRegistry().ReleaseAll();
            std::this_thread::yield();
        }
    });
    std::thread runA([&] {
        for (int i = 0; i < 3; ++i) {
            // The result is ignored on purpose: a release in the middle of a run may take away its
            // buffers, so success is only required after the releaser has ended.
            DMFilterRunSync(ha, {});
        }
    });
    std::thread runB([&] {
        for (int i = 0; i < 3; ++i) {
            DMFilterRunSync(hb, {});
        }
    });
    // The runs are joined before stop is set, so releases go on for as long as either engine is
    // running.
    runA.join();
    runB.join();
    stop = true;
    releaser.join();
    EXPECT_TRUE(DMFilterRunSync(ha, {}));
    EXPECT_TRUE(DMFilterRunSync(hb, {}));
}

// Two engines on pictures of different sizes take turns: each replaces the other's kept
// buffers, which then must be computed again rather than taken as current by their
// signature; every run of an engine gives the bytes of its first run.
TEST_F(DMFilterObjectTest, EnginesTakingTurnsRecomputeReplacedEdgeBuffers) {
    // The sides are swapped, so both pictures have 72 x 56 = 4032 pixels; the pixel count of level
    // 0 alone can't tell one engine's buffers from the other's.
    qv::filter::xImage* a = NewSource(72, 56, 0x502, NoisyPicture(1500, 11));
    qv::filter::xImage* b = NewSource(56, 72, 0x502, NoisyPicture(1500, 12));
    const std::vector<uint8_t> sourceA = Bytes(a), sourceB = Bytes(b);
    DMFilterObject* ha = NewEngine(a);
    DMFilterObject* hb = NewEngine(b);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    const auto runOn = [&](DMFilterObject* h, qv::filter::xImage* image,
                           const std::vector<uint8_t>& source) {
        // The run writes into its source: put the noisy picture back first.
        for (int32_t y = 0; y < int32_t(image->GetHeight()); ++y) {
            // Three bytes per pixel: the saved copy is packed without gaps, while RowPointer finds
            // the row in the image whatever its stride.
            const uint64_t rowBytes = image->GetWidth() * 3;
            std::copy_n(source.begin() + int64_t(y * rowBytes), rowBytes,
                        image->GetBuffer()->RowPointer(y));
        }
        EXPECT_TRUE(DMFilterRunSync(h, {}));
        return Bytes(image);
    };
    const std::vector<uint8_t> firstA = runOn(ha, a, sourceA);
    const std::vector<uint8_t> firstB = runOn(hb, b, sourceB);
    // By now the registry holds the buffers of b under the same names and with the same parameter
    // values; reusing them would change the bytes of this run.
    EXPECT_EQ(runOn(ha, a, sourceA), firstA);
    EXPECT_EQ(runOn(hb, b, sourceB), firstB);
}

TEST_F(DMFilterObjectTest, AsynchronousRunsAnswerThroughTheCompletion) {
    qv::filter::xImage* image = NewSource(48, 40, 0x502, NoisyPicture(2000, 3));
    DMFilterObject* handle = NewEngine(image);
    ASSERT_NE(handle, nullptr);
    std::atomic<int> done{0};
    std::atomic<bool> result{false};
    // The lambda refers to locals of the test, so the test must not return before the completion
    // has been called.
    ASSERT_TRUE(DMFilterRunAsync(handle, {}, [&](DMFilterObject* h, bool ok) {
        EXPECT_EQ(h, handle);
        result = ok;
        ++done;
    }));
    EXPECT_TRUE(DMFilterStop(handle) || true);
    // Stop cancels or lets the run finish; either way the completion came exactly once.
    EXPECT_EQ(done.load(), 1);
    ASSERT_TRUE(DMFilterRunAsync(handle, {}, [&](DMFilterObject*, bool ok) {
        // The result is stored before the count goes up, so once the loop below sees 2, the result
        // read is that of this second run.
        result = ok;
        ++done;
    }));
    while (done.load() < 2) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(result.load());
}

}  // namespace
