#include "engines/portrait/PyramidProcessor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/ObjectRegistry.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/tests/PortraitImageFixture.h"

namespace {

using qv::filter::xImage;
using qv::filter::common::CVLPyramid;
using vl::test::YccPixel;

TEST(PyramidLevelCount, BothSidesDecide) {
    struct Case {
        uint64_t w, h;
        int32_t levels;
    };
    const Case cases[] = {
        {4000, 3000, 8}, {1024, 1024, 8}, {1000, 3000, 7}, {3000, 1023, 7},
        {512, 512, 7},   {600, 400, 6},   {511, 4000, 6},  {320, 320, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PyramidLevelCount(c.w, c.h), c.levels) << c.w << " x " << c.h;
    }
}

class SourcePyramid : public ::testing::Test {
protected:
    void TearDown() override { Release(); }

    // The registry's images were made on the engine's device: they go first.
    void Release() {
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
        delete tab;
        tab = nullptr;
    }

    // An engine object for a uniform picture, with its source pyramid built.
    const CVLPyramid& Build(uint64_t w, uint64_t h) {
        qv::filter::xImage* image = picture.Uniform(w, h, kBlue, kGreen, kRed);
        EXPECT_NE(image, nullptr);
        tab = VLFilterCreate(image, false);
        EXPECT_NE(tab, nullptr);
        GetObjectRegistry().SetDevice(tab->device);
        EXPECT_TRUE(VLFilterInitPyramid(tab));
        EXPECT_NE(tab->pyramid, nullptr);
        return *tab->pyramid;
    }

    static std::vector<std::pair<uint64_t, uint64_t>> SizesOf(const CVLPyramid& pyramid) {
        std::vector<std::pair<uint64_t, uint64_t>> sizes;
        for (size_t k = 0; k < pyramid.GetLevelCount(); ++k) {
            sizes.emplace_back(pyramid.GetLevel(k)->GetWidth(), pyramid.GetLevel(k)->GetHeight());
        }
        return sizes;
    }

    static constexpr uint8_t kBlue = 40, kGreen = 120, kRed = 200;
    // The working pixel of (R, G, B) = (200, 120, 40):
    // Y = (200 x 421120 + 120 x 825856 + 40 x 160512) >> 13 = 189747200 >> 13 = 23162;
    // Cr = (200 x 719360 - 120 x 602880 - 40 x 116224) >> 13 = 66877440 >> 13 = 8163;
    // Cb = (40 x 719360 - 200 x 242432 - 120 x 476672) >> 13 = -76912640 >> 13 = -9389;
    // alpha (255 x 257) >> 1 = 32767, Y positive so bit 15 clear.
    // Deeper levels average working pixels: nine equal values v give v / 9.0 + 0.5
    // truncated toward zero, which is v for v >= 0 but v + 1 for negative v, so Cb moves
    // one step toward 0 with every level after the first.
    static YccPixel ExpectedAt(size_t level) {
        return {23162, 0x7FFF, 8163, static_cast<uint16_t>(-9389 + static_cast<int>(level) - 1)};
    }

    vl::test::SourcePicture picture;
    FilterDataTab* tab = nullptr;
};

TEST_F(SourcePyramid, LevelSizesOfAnOddPicture) {
    const CVLPyramid& pyramid = Build(1001, 801);
    EXPECT_EQ(SizesOf(pyramid),
              (std::vector<std::pair<uint64_t, uint64_t>>{
                  {1001, 801}, {501, 401}, {251, 201}, {126, 101}, {63, 51}, {32, 26}, {16, 14}}));
    EXPECT_EQ(pyramid.GetLevel(0)->GetFormat(), 0x501);
    for (size_t k = 1; k < pyramid.GetLevelCount(); ++k) {
        EXPECT_EQ(pyramid.GetLevel(k)->GetFormat(), 0x3811) << k;
        EXPECT_EQ(pyramid.GetLevel(k)->GetRowBytes(), pyramid.GetLevel(k)->GetWidth() * 8) << k;
        EXPECT_EQ(pyramid.GetLevel(k)->GetLevelIndex(), static_cast<int32_t>(k));
    }
    // Level 0 shares the source's pixels.
    EXPECT_EQ(pyramid.GetLevel(0)->GetBuffer(), tab->source->GetBuffer());
}

// Every level of a uniform picture holds its one working pixel everywhere, the last row
// included. With an even height the last destination row of a halving has no source row
// below it: it must use the rows that exist (never the scratch row at the source height,
// which no stage-1 call writes and which lies past the scratch at level 1). Heights 322 and
// 644 make the first and second halvings even; the sanitizer build checks every read.
TEST_F(SourcePyramid, UniformPictureGivesUniformLevelsAtEveryHeight) {
    for (const auto& [w, h] : std::vector<std::pair<uint64_t, uint64_t>>{
             {320, 320}, {321, 323}, {330, 322}, {333, 644}}) {
        const CVLPyramid& pyramid = Build(w, h);
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(pyramid.GetLevelCount(), static_cast<size_t>(PyramidLevelCount(w, h)));
        for (size_t k = 1; k < pyramid.GetLevelCount(); ++k) {
            const qv::filter::xImage* level = pyramid.GetLevel(k);
            const auto lw = static_cast<int32_t>(level->GetWidth());
            const auto lh = static_cast<int32_t>(level->GetHeight());
            for (int32_t y = 0; y < lh; ++y) {
                for (int32_t x = 0; x < lw; x += std::max(1, lw - 1)) {
                    ASSERT_EQ(vl::test::YccAt(level, x, y), ExpectedAt(k))
                        << w << " x " << h << " level " << k << " (" << x << ", " << y << ")";
                }
            }
        }
        Release();
    }
}

// A 16-bit picture of the same colour (each sample x 256) halves through the 16-bit pair of
// kernels to the same working pixels.
TEST_F(SourcePyramid, SixteenBitPicturesGiveTheSameLevels) {
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("p", 2));
    xImage deep(device.get());
    ASSERT_TRUE(deep.Allocate(400, 330, 0x90A, 0, nullptr, true, true, 32, true, false));
    for (int32_t y = 0; y < 330; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(deep.GetBuffer()->RowPointer(y));
        for (int32_t x = 0; x < 400; ++x) {
            row[3 * x] = kRed * 256;  // red, green, blue
            row[3 * x + 1] = kGreen * 256;
            row[3 * x + 2] = kBlue * 256;
        }
    }
    tab = VLFilterCreate(&deep, true);
    ASSERT_NE(tab, nullptr);
    GetObjectRegistry().SetDevice(tab->device);
    ASSERT_TRUE(VLFilterInitPyramid(tab));
    for (size_t k = 1; k < tab->pyramid->GetLevelCount(); ++k) {
        const xImage* level = tab->pyramid->GetLevel(k);
        EXPECT_EQ(vl::test::YccAt(level, 0, 0), ExpectedAt(k)) << k;
        EXPECT_EQ(vl::test::YccAt(level, static_cast<int32_t>(level->GetWidth()) - 1,
                                  static_cast<int32_t>(level->GetHeight()) - 1),
                  ExpectedAt(k))
            << k;
    }
    Release();
}

TEST_F(SourcePyramid, RunPyramidSharesLevelsAndHasItsOwnScratch) {
    const CVLPyramid& source = Build(640, 480);
    PyramidProcessor stage(tab->device);
    StageInput input;
    input.source = tab->source;
    input.sourcePyramid = tab->pyramid;
    StageOutput output;
    ASSERT_TRUE(stage.Process(&input, &output));
    ASSERT_EQ(output.pyramid->GetLevelCount(), source.GetLevelCount());
    for (size_t k = 0; k < source.GetLevelCount(); ++k) {
        const auto* level = output.pyramid->GetLevel(k);
        EXPECT_EQ(level->GetBuffer()->RowPointer(0),
                  source.GetLevel(k)->GetBuffer()->RowPointer(0));
        ASSERT_NE(level->GetScratchA(), nullptr) << k;
        ASSERT_NE(level->GetScratchB(), nullptr) << k;
        EXPECT_EQ(level->GetScratchA()->GetWidth(), level->GetWidth());
        EXPECT_EQ(level->GetScratchB()->GetFormat(), 0x3811);
    }
}

TEST_F(SourcePyramid, FailuresLeaveAnEmptyPyramid) {
    Build(400, 400);
    PyramidProcessor stage(tab->device);
    StageOutput output;
    EXPECT_FALSE(stage.Process(nullptr, &output));
    StageInput nothing;
    EXPECT_FALSE(stage.Process(&nothing, &output));  // no source
    StageInput neither;
    neither.source = tab->source;
    EXPECT_FALSE(stage.Process(&neither, &output));  // no build, no source pyramid
    ASSERT_NE(output.pyramid, nullptr);
    EXPECT_EQ(output.pyramid->GetLevelCount(), 0u);

    // A cancel byte of 1 or 2 stops the halving rows and fails the build.
    for (uint8_t byte : {1, 2}) {
        qv::parallel::CancelByte cancel{byte};
        StageInput build;
        build.source = tab->source;
        build.buildFromSource = true;
        build.cancel = &cancel;
        StageOutput cancelled;
        PyramidProcessor again(tab->device);
        EXPECT_FALSE(again.Process(&build, &cancelled)) << int{byte};
        EXPECT_EQ(cancelled.pyramid->GetLevelCount(), 0u);
    }
}

}  // namespace
