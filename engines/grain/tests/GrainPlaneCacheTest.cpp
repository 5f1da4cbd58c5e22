// The engine's plane cache: kept planes equal a fresh build, every input of the planes
// rebuilds them and nothing else does, a build replaced in flight or waited for by a
// cancelled job, and the stages that hand the planes on through it.

#include "engines/grain/GrainPlaneCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/xKernel.h"
#include "engines/grain/FilterGrainProcessor.h"
#include "engines/grain/FilterParamsProcessor.h"
#include "engines/grain/FilterProcessor.h"
#include "engines/grain/GrainPlaneBuilder.h"
#include "engines/grain/KDFilterObject.h"
#include "engines/grain/KDLUT.h"
#include "engines/grain/KDParameterTable.h"
#include "engines/grain/KDPyramidProcessor.h"
#include "engines/grain/tests/KDRunFixture.h"
#include "foundation/CValueList.h"

namespace kd = qv::filter::processor::kd;
using qv::filter::xImage;

namespace {

constexpr int32_t kIdBlur = 4;

using Planes = std::array<std::vector<int32_t>, 3>;

// Digital noise (the quickest build with noise in it) with uneven balances.
kd::KDFilterGlobalData BlockOf(bool monochrome = false) {
    kd::KDFilterGlobalData block;
    kd::KDFilterParams& p = block.params;
    p.lumaGrain = 70;
    p.colorGrain = 40;
    p.grainSizes = {96, 64, 32};
    p.grainStyle = 1;
    p.resolution = 1800;
    p.darkLightPlus = 150;
    p.darkLightMinus = 106;
    p.greenRedPlus = 140;
    p.greenRedMinus = 116;
    p.blueYellowPlus = 120;
    p.blueYellowMinus = 136;
    p.grainShadows = p.grainMidtones = p.grainMidtones2 = p.grainHighlights = 64;
    block.monochromeSource = monochrome ? 1 : 0;
    return block;
}

// The block with other luminance grain.
kd::KDFilterGlobalData OtherBlock() {
    kd::KDFilterGlobalData block = BlockOf();
    block.params.lumaGrain = 20;
    return block;
}

// The planes a builder of its own makes for the block.
Planes FreshPlanes(const kd::KDFilterGlobalData& block) {
    kd::GrainPlaneBuilder builder;
    builder.Prepare(block);
    EXPECT_TRUE(builder.BuildPlanes(nullptr));
    kd::KDFilterGlobalData out;
    EXPECT_TRUE(builder.CopyResult(out));
    Planes planes;
    for (int k = 0; k < 3; ++k) {
        planes[k].assign(out.grainPlanes[k].begin(), out.grainPlanes[k].end());
    }
    return planes;
}

Planes CachedPlanes(kd::GrainPlaneCache& cache, const kd::KDFilterGlobalData& block) {
    cache.Start(block);
    EXPECT_TRUE(cache.Wait(nullptr));
    Planes planes;
    for (int k = 0; k < 3; ++k) {
        planes[k].assign(cache.Plane(k), cache.Plane(k) + kd::kGrainPlaneEntries);
    }
    return planes;
}

// Fresh builds of both blocks, made once for the suite.
class GrainPlaneCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fresh_ = new Planes(FreshPlanes(BlockOf()));
        freshOther_ = new Planes(FreshPlanes(OtherBlock()));
    }
    static void TearDownTestSuite() {
        delete fresh_;
        delete freshOther_;
    }

    static Planes* fresh_;
    static Planes* freshOther_;
};

Planes* GrainPlaneCacheTest::fresh_ = nullptr;
Planes* GrainPlaneCacheTest::freshOther_ = nullptr;

// Parameters the planes are not made from keep them: no new build, the same planes. A changed
// input of the planes rebuilds them (the next test shows that every input counts).
TEST_F(GrainPlaneCacheTest, KeptWhileTheirInputsStayAndRebuiltWhenOneChanges) {
    kd::GrainPlaneCache cache;
    const kd::KDFilterGlobalData block = BlockOf();
    const Planes planes = CachedPlanes(cache, block);
    EXPECT_EQ(planes, *fresh_);
    EXPECT_EQ(cache.GetBuildCount(), 1);
    const std::vector<std::function<void(kd::KDFilterGlobalData&)>> others = {
        [](auto& b) { b.params.blurAmount = 77; },
        [](auto& b) { b.params.grainShadows = 10; },  // the responses, not the planes
        [](auto& b) { b.params.masterSaturation = 30; },
        [](auto& b) { b.saturation = 900; },
        [](auto& b) { b.deepSource = 1; },
    };
    for (size_t i = 0; i < others.size(); ++i) {
        kd::KDFilterGlobalData changed = BlockOf();
        others[i](changed);
        EXPECT_EQ(CachedPlanes(cache, changed), planes) << "change " << i;
        EXPECT_EQ(cache.GetBuildCount(), 1) << "change " << i;
    }
    EXPECT_EQ(CachedPlanes(cache, OtherBlock()), *freshOther_);
    EXPECT_EQ(cache.GetBuildCount(), 2);
}

using BlockChange = std::function<void(kd::KDFilterGlobalData&)>;

// Every parameter the planes are made from, changed one at a time.
const std::vector<BlockChange>& PlaneInputChanges() {
    static const std::vector<BlockChange> changes = {
        [](auto& b) { b.params.lumaGrain = 71; },
        [](auto& b) { b.params.colorGrain = 41; },
        [](auto& b) { b.params.grainSizes[0] = 100; },
        [](auto& b) { b.params.grainSizes[1] = 40; },
        [](auto& b) { b.params.grainSizes[2] = 9; },
        [](auto& b) { b.params.grainStyle = 0; },
        [](auto& b) { b.params.grainDensity = 3; },
        [](auto& b) { b.params.resolution = 2400; },
        [](auto& b) { b.params.convertToBw = 1; },
        [](auto& b) { b.params.darkLightPlus = 151; },
        [](auto& b) { b.params.darkLightMinus = 107; },
        [](auto& b) { b.params.greenRedPlus = 141; },
        [](auto& b) { b.params.greenRedMinus = 117; },
        [](auto& b) { b.params.blueYellowPlus = 121; },
        [](auto& b) { b.params.blueYellowMinus = 137; },
        [](auto& b) { b.monochromeSource = 1; },
    };
    return changes;
}

// The cache compares the inputs record, the only thing the builder reads: each of those
// parameters must change it.
TEST_F(GrainPlaneCacheTest, TheInputsRecordHoldsEveryParameterOfThePlanes) {
    const kd::KDFilterGlobalData block = BlockOf();
    const kd::GrainPlaneInputs inputs = kd::GrainPlaneInputsOf(block);
    for (size_t i = 0; i < PlaneInputChanges().size(); ++i) {
        kd::KDFilterGlobalData changed = BlockOf();
        PlaneInputChanges()[i](changed);
        EXPECT_FALSE(kd::GrainPlaneInputsOf(changed) == inputs) << "change " << i;
    }
}

// A Start with other inputs while a build is in flight stops it; the planes are the newer
// inputs'.
TEST_F(GrainPlaneCacheTest, BuildReplacedInFlight) {
    kd::GrainPlaneCache cache;
    cache.Start(BlockOf());
    EXPECT_EQ(CachedPlanes(cache, OtherBlock()), *freshOther_);
    EXPECT_EQ(cache.GetBuildCount(), 2);
}

// A cancelled job stops waiting for planes still in the making; the build goes on and the
// next run of the same inputs takes it without a new one.
TEST_F(GrainPlaneCacheTest, CancelledWaitLeavesTheBuildForTheNextRun) {
    kd::GrainPlaneCache cache;
    const kd::KDFilterGlobalData block = BlockOf();
    qv::parallel::CancelByte cancel{1};
    cache.Start(block);
    cache.Wait(&cancel);  // false unless the build was already done
    EXPECT_EQ(CachedPlanes(cache, block), *fresh_);
    EXPECT_EQ(cache.GetBuildCount(), 1);
}

TEST_F(GrainPlaneCacheTest, WaitWithoutStartAndDestroyDuringABuild) {
    {
        kd::GrainPlaneCache cache;
        EXPECT_FALSE(cache.Wait(nullptr));
        cache.Start(BlockOf());
    }  // stops and joins the build
    // A monochrome source's chroma planes come out zero.
    kd::GrainPlaneCache cache;
    const Planes planes = CachedPlanes(cache, BlockOf(true));
    EXPECT_EQ(planes[1], std::vector<int32_t>(kd::kGrainPlaneEntries, 0));
    EXPECT_EQ(planes[2], planes[1]);
    EXPECT_NE(planes[0], planes[1]);
}

// The grain and filter stages through the cache give the target of the stages without it,
// on the stage's own kernel object (the planes waited for after the film look and the blur)
// and on a caller's (waited for before anything is queued).
class GrainPlaneCacheStagesTest : public kdtest::KDRunFixture {
protected:
    static constexpr uint64_t kWidth = 45;
    static constexpr uint64_t kHeight = 70;

    void SetUp() override {
        KDRunFixture::SetUp();
        kd::BuildKDParameterList(values);
        values.SetValue(kd::kIdLumaGrain, 60);
        values.SetValue(kd::kIdAutoResolution, 0);
        values.SetValue(kIdBlur, 40);
        source = NewPicture(kWidth, kHeight, 0x502);
        scratchA = NewImage(kWidth, kHeight, 0x3811);
        scratchB = NewImage(kWidth, kHeight, 0x3811);
        ASSERT_TRUE(lut.Build(true));
        kd::StageInput in;
        in.source = source;
        kd::PyramidResult out;
        ASSERT_TRUE(kd::KDPyramidProcessor(device(), nullptr).Process(&in, &out));
        pyramid = out.pyramid;
    }

    // The target of the grain and filter stages, through the cache when one is given, on a
    // caller's kernel object when asked.
    uint64_t TargetHash(kd::GrainPlaneCache* cache, bool callersKernel) {
        kd::StageInput in;
        in.values = &values;
        in.source = source;
        kd::PyramidResult parameters;
        EXPECT_TRUE(kd::FilterParamsProcessor().Process(&in, &parameters));
        kd::KDFilterGlobalData* block = parameters.globalData.get();
        lut.Update(block->params);
        in.parameters = block;
        kd::PyramidResult unused;
        EXPECT_TRUE(kd::FilterGrainProcessor(device(), nullptr, cache).Process(&in, &unused));
        xImage* target = NewImage(kWidth, kHeight, 0x502);
        kd::StageInput filterIn{&values,  nullptr, block,         source, scratchA,
                                scratchB, target,  pyramid.get(), &lut,   nullptr};
        std::unique_ptr<qv::parallel::xKernel> kernel(callersKernel ? device()->CreateKernel("")
                                                                    : nullptr);
        kd::FilterProcessor stage(callersKernel ? nullptr : device(), kernel.get(), cache);
        EXPECT_TRUE(stage.Process(&filterIn, &unused));
        if (callersKernel) {
            EXPECT_TRUE(kernel->RunKernel(nullptr, true));
        }
        return HashOf(target);
    }

    CValueList values;
    kd::KDLUT lut;
    std::shared_ptr<qv::filter::common::CVLPyramid> pyramid;
    xImage* source = nullptr;
    xImage* scratchA = nullptr;
    xImage* scratchB = nullptr;
};

TEST_F(GrainPlaneCacheStagesTest, SameTargetAsWithoutTheCache) {
    const uint64_t plain = TargetHash(nullptr, false);
    kd::GrainPlaneCache cache;
    EXPECT_EQ(TargetHash(&cache, false), plain);
    EXPECT_EQ(TargetHash(&cache, false), plain);  // kept planes
    EXPECT_EQ(TargetHash(&cache, true), plain);
    EXPECT_EQ(cache.GetBuildCount(), 1);
}

// One engine re-rendering as a preview does: the planes kept across a change of tone and
// rebuilt for a change of grain give the bytes of fresh engines (the first look is the 8-bit
// golden look of the handle tests, with its hash).
class KeptPlanesEngineTest : public kdtest::KDRunFixture {
protected:
    using Look = std::vector<std::pair<int32_t, int32_t>>;

    // An engine on a new 72 x 50 BGR picture and its target, prepared.
    KDFilterObject* Engine(xImage*& target) {
        KDFilterObject* handle = KDFilterCreate();
        target = NewImage(72, 50, 0x501);
        KDFilterImage* s = KDFilterCreateImage(NewPicture(72, 50, 0x501));
        KDFilterImage* t = KDFilterCreateImage(target);
        EXPECT_TRUE(KDFilterSetSource(handle, s) && KDFilterSetTarget(handle, t));
        KDFilterReleaseImage(&s);
        KDFilterReleaseImage(&t);
        EXPECT_TRUE(KDFilterPrepare(handle));
        return handle;
    }

    uint64_t Run(KDFilterObject* handle, const xImage* target, const Look& look) {
        for (const auto& [id, value] : look) {
            EXPECT_TRUE(KDFilterSetParameter(handle, id, value));
        }
        EXPECT_TRUE(KDFilterRunSync(handle, nullptr));
        return HashOf(target);
    }

    uint64_t Fresh(const Look& look) {
        xImage* target = nullptr;
        KDFilterObject* handle = Engine(target);
        const uint64_t hash = Run(handle, target, look);
        KDFilterDestroy(&handle);
        return hash;
    }
};

TEST_F(KeptPlanesEngineTest, SameBytesAsFreshEngines) {
    const Look golden = {{62, 60}, {63, 40}, {1, 0},  {4, 30}, {11, 25},
                         {12, 10}, {6, 20},  {9, 30}, {70, 10}};
    constexpr uint64_t kGoldenHash = 0xa460156d0b75e006ull;
    xImage* target = nullptr;
    KDFilterObject* engine = Engine(target);
    // The golden grain (ids 62, 63, 1, 70) and blur, other brightness, contrast, saturation
    // and hue (ids 6, 9, 11, 12).
    Run(engine, target,
        {{62, 60}, {63, 40}, {1, 0}, {4, 30}, {70, 10}, {6, -20}, {9, -30}, {11, -40}, {12, -10}});
    EXPECT_EQ(Run(engine, target, golden), kGoldenHash) << "kept planes, other tone";
    const Look otherGrain = {{62, 25}};
    Look changed = golden;
    changed.push_back(otherGrain[0]);
    EXPECT_EQ(Run(engine, target, otherGrain), Fresh(changed)) << "rebuilt planes";
    KDFilterDestroy(&engine);
}

}  // namespace
