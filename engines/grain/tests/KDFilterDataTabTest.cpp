#include "engines/grain/KDFilterDataTab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "compute/HostMemoryRegistry.h"
#include "compute/xcpu_device.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "engines/grain/KDParameterTable.h"
#include "engines/grain/tests/KDRunFixture.h"
#include "foundation/CValueList.h"

namespace kd = qv::filter::processor::kd;
using qv::filter::xImage;

namespace {

constexpr int32_t kRgb8 = 0x502;
using Pair = std::pair<int32_t, int32_t>;

// An engine whose device plans for a chosen number of workers.
class TabWithWorkers : public kd::KDFilterDataTab {
public:
    explicit TabWithWorkers(uint32_t workers) {
        device_ = qv::parallel::CreateCpuDevice("test", workers);
        qv::filter::processor::kd::BuildCPU_VLKernels(device_);
        InitDevice();
        BuildParameterTable();
        CreateQueue();
    }
};

class KDFilterDataTabTest : public kdtest::KDRunFixture {
protected:
    void SetUp() override {
        KDRunFixture::SetUp();
        engine = std::make_unique<kd::KDFilterDataTab>();
        engine->InitDevice();
        engine->BuildParameterTable();
        engine->CreateQueue();
        kd::BuildKDParameterList(values);
        values.SetValue(kd::kIdLumaGrain, 50);
    }

    // Attaches a fresh picture and target of that size and prepares the engine for them.
    xImage* Attach(kd::KDFilterDataTab& engine, uint64_t width, uint64_t height) {
        xImage* target = NewImage(width, height, kRgb8);
        engine.SetSource(std::make_shared<xImage>(device()));
        engine.GetSource()->ShareFrom(NewPicture(width, height, kRgb8));
        engine.SetTarget(std::make_shared<xImage>(device()));
        engine.GetTarget()->ShareFrom(target);
        EXPECT_TRUE(engine.InitPyramid());
        return target;
    }

    bool Run(kd::KDFilterDataTab& engine, const qv::parallel::CancelByte* cancel = nullptr) {
        pairs.clear();
        return engine.Run(values, cancel,
                          [this](int32_t a, int32_t b) { pairs.emplace_back(a, b); });
    }

    // The engine goes before the images and the device of the fixture.
    void TearDown() override {
        engine.reset();
        KDRunFixture::TearDown();
    }

    std::unique_ptr<kd::KDFilterDataTab> engine;
    CValueList values;
    std::vector<Pair> pairs;
};

TEST_F(KDFilterDataTabTest, RunsThatCannotStartReportOnlyTheirStart) {
    EXPECT_FALSE(Run(*engine));  // no images
    EXPECT_EQ(pairs, (std::vector<Pair>{{0, 5}}));

    Attach(*engine, 20, 16);
    const std::shared_ptr<xImage> target = engine->GetTarget();
    engine->SetTarget(nullptr);
    EXPECT_FALSE(Run(*engine));
    EXPECT_EQ(pairs, (std::vector<Pair>{{0, 5}}));
    engine->SetTarget(target);

    qv::parallel::CancelByte cancelled{1};
    EXPECT_FALSE(Run(*engine, &cancelled));
    EXPECT_EQ(pairs, (std::vector<Pair>{{0, 5}}));

    CValueList none;
    EXPECT_FALSE(engine->Run(none, nullptr, nullptr));
    EXPECT_EQ(engine->GetLookupTables(), nullptr);  // no stage ran
}

TEST_F(KDFilterDataTabTest, TablesAndScratchImagesStayFromRunToRun) {
    Attach(*engine, 20, 16);
    ASSERT_TRUE(Run(*engine));
    EXPECT_EQ(pairs,
              (std::vector<Pair>{{0, 5}, {5, 10}, {10, 20}, {20, 30}, {40, 70}, {100, 100}}));
    const std::shared_ptr<kd::KDLUT> tables = engine->GetLookupTables();
    xImage* scratchA = engine->GetScratchA();
    ASSERT_NE(tables, nullptr);
    ASSERT_NE(scratchA, nullptr);
    EXPECT_EQ(scratchA->GetFormat(), 0x3811);
    EXPECT_EQ(scratchA->GetRowBytes(), 20u * 8);
    ASSERT_TRUE(Run(*engine));
    EXPECT_EQ(engine->GetLookupTables(), tables);
    EXPECT_EQ(engine->GetScratchA(), scratchA);
}

// Scratch images made for a smaller source would be written past their ends by a run on a
// larger one; they follow the source of each run. Scratch image B serves the blur only: a
// run without blur drops it (it is as large as A) and gives the same bytes as ever.
TEST_F(KDFilterDataTabTest, ScratchImagesFollowALargerSourceAndTheBlur) {
    values.SetValue(kd::kIdAutoResolution, 0);
    values.SetValue(4, 40);  // blur
    Attach(*engine, 20, 16);
    ASSERT_TRUE(Run(*engine));
    xImage* target = Attach(*engine, 45, 70);
    ASSERT_TRUE(Run(*engine));
    for (xImage* scratch : {engine->GetScratchA(), engine->GetScratchB()}) {
        ASSERT_NE(scratch, nullptr);
        EXPECT_EQ(scratch->GetWidth(), 45u);
        EXPECT_EQ(scratch->GetHeight(), 70u);
    }
    // The same result as an engine that only ever saw the larger source.
    const auto expectFreshResult = [&] {
        kd::KDFilterDataTab fresh;
        fresh.InitDevice();
        fresh.BuildParameterTable();
        xImage* freshTarget = Attach(fresh, 45, 70);
        ASSERT_TRUE(Run(fresh));
        EXPECT_EQ(HashOf(target), HashOf(freshTarget));
    };
    expectFreshResult();

    values.SetValue(4, 0);
    target = Attach(*engine, 45, 70);
    ASSERT_TRUE(Run(*engine));
    EXPECT_NE(engine->GetScratchA(), nullptr);
    EXPECT_EQ(engine->GetScratchB(), nullptr);
    expectFreshResult();
}

// In a batch the scratch images take the blocks the image before left (they are not cleared:
// the film look and the blur write every byte of them first). Blocks full of other bytes
// give the bytes of fresh memory, with and without the blur.
TEST_F(KDFilterDataTabTest, ScratchImagesOnKeptBlocksGiveTheBytesOfFreshOnes) {
    // 32-row chunks of 1031 working pixels are blocks a batch keeps; the 3 rows left are not.
    constexpr uint64_t kWidth = 1031;
    constexpr uint64_t kHeight = 67;
    constexpr uint64_t kChunkBytes = 32 * kWidth * 8;
    auto& host = qv::parallel::HostMemoryRegistry::Instance();
    ASSERT_GE(kChunkBytes, qv::parallel::HostMemoryRegistry::kKeptBlockBytes);
    values.SetValue(kd::kIdAutoResolution, 0);
    for (const int32_t blur : {0, 40}) {
        values.SetValue(4, blur);
        uint64_t freshHash = 0;
        {
            kd::KDFilterDataTab fresh;
            fresh.InitDevice();
            fresh.BuildParameterTable();
            xImage* target = Attach(fresh, kWidth, kHeight);
            ASSERT_TRUE(Run(fresh));
            freshHash = HashOf(target);
        }
        const qv::parallel::KeptHostBlocks keep;
        std::vector<uint8_t*> dirty;
        for (int k = 0; k < 8; ++k) {  // more than the two scratch images take
            dirty.push_back(host.Allocate(kChunkBytes, false));
            ASSERT_NE(dirty.back(), nullptr);
            std::memset(dirty.back(), 0xC3, kChunkBytes);
        }
        for (uint8_t* block : dirty) {
            host.Free(block);
        }
        kd::KDFilterDataTab batch;
        batch.InitDevice();
        batch.BuildParameterTable();
        xImage* target = Attach(batch, kWidth, kHeight);
        ASSERT_TRUE(Run(batch));
        EXPECT_EQ(HashOf(target), freshHash) << "blur " << blur;
        EXPECT_LT(host.GetKeptBytes(), 8 * kChunkBytes) << "the scratch images took kept blocks";
    }
}

// The split of the rows over the workers never shows in the result.
TEST_F(KDFilterDataTabTest, SameBytesWithTwoAndEightWorkers) {
    values.SetValue(kd::kIdAutoResolution, 0);
    values.SetValue(4, 40);    // blur
    values.SetValue(63, 30);   // colour grain
    values.SetValue(11, -20);  // saturation
    std::vector<uint64_t> hashes;
    for (uint32_t workers : {2u, 8u}) {
        TabWithWorkers engine(workers);
        xImage* target = Attach(engine, 61, 97);
        ASSERT_TRUE(Run(engine));
        hashes.push_back(HashOf(target));
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

// The film-grain engine keeps no noise profile: none is answered, and one handed over is
// freed at once rather than kept or leaked.
TEST_F(KDFilterDataTabTest, NoNoiseProfileIsKept) {
    struct Profile : qv::filter::processor::NoiseProfileBase {
        explicit Profile(bool* freed) : freed(freed) {}
        ~Profile() override { *freed = true; }
        bool* freed;
    };
    EXPECT_EQ(engine->GetNoiseProfile(), nullptr);
    bool freed = false;
    engine->SetNoiseProfile(std::make_unique<Profile>(&freed));
    EXPECT_TRUE(freed);
    EXPECT_EQ(engine->GetNoiseProfile(), nullptr);
    EXPECT_EQ(engine->GetPreparedImage(), nullptr);
}

}  // namespace
