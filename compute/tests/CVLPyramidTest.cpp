#include "compute/CVLPyramid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compute/FinishedRows.h"
#include "compute/GenericKernels.h"
#include "compute/ObjectRegistry.h"
#include "compute/YccPixel.h"
#include "compute/tests/BandProducer.h"
#include "compute/tests/ImageFixture.h"
#include "compute/xKernel.h"
#include "compute/x_device.h"

namespace qv::filter::common {
namespace {

using generic::kYccFormat;
using generic::test::BytesOf;
using generic::test::RowOf;
using generic::test::Workbench;

constexpr int32_t kScratchFormat = 16406;

// A device, the reduction scratch registered under its name at the source's width (three
// rows a worker), and a pyramid; the scratch leaves the process-wide registry with the fixture.
class PyramidTest : public ::testing::Test {
protected:
    explicit PyramidTest(uint32_t workers = 4) : bench(workers) {}
    ~PyramidTest() override {
        pyramid.reset();
        GetObjectRegistry().ReleaseAll();
    }

    void RegisterScratch(uint64_t width, uint64_t height) {
        auto scratch = std::make_unique<xImage>(bench.device());
        ASSERT_TRUE(scratch->Allocate(width, height, kScratchFormat, 0, nullptr, true, false, 32,
                                      true, false));
        ObjectRegistry& registry = GetObjectRegistry();
        const auto lock = registry.Lock();
        registry.GetObjects()[std::u16string(kPyramidScratchName)] = {std::move(scratch), true};
    }

    // A source of constant bytes, with the scratch registered at its size.
    xImage* Source(uint64_t width, uint64_t height, int32_t format, uint8_t fill) {
        xImage* source = bench.Image(width, height, format);
        for (int32_t y = 0; y < static_cast<int32_t>(height); ++y) {
            std::memset(RowOf<uint8_t>(source, y), fill, width * source->GetBitsPerPixel() / 8);
        }
        RegisterScratch(width, PyramidScratchRows(bench.device()));
        return source;
    }

    bool Build(xImage* source, int32_t count, int32_t format = kYccFormat,
               const qv::parallel::CancelByte* cancel = nullptr) {
        return BuildPyramid(pyramid.get(), nullptr, bench.device(), source, count, format, false,
                            cancel);
    }

    // The working pixels of a level, as words.
    std::vector<uint16_t> Words(size_t level) const {
        const CVLPyramidLevel* l = pyramid->GetLevel(level);
        const std::vector<uint8_t> bytes = BytesOf(l, l->GetWidth() * 8);
        std::vector<uint16_t> words(bytes.size() / 2);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return words;
    }

    Workbench bench;
    std::unique_ptr<CVLPyramid> pyramid = std::make_unique<CVLPyramid>();
};

// Level k + 1 of a w x h level is (w + 1) / 2 x (h / 2 + 1): one row more than half for an
// even height, rounded up for an odd one.
TEST_F(PyramidTest, LevelSizesForOddAndEvenWidthsAndHeights) {
    struct Case {
        uint64_t w, h;
        int count;
        std::vector<std::pair<uint64_t, uint64_t>> levels;  // levels 1 ..
    };
    const Case cases[] = {
        {1001, 600, 2, {{501, 301}}},
        {1000, 601, 2, {{500, 301}}},
        {100, 100, 2, {{50, 51}}},
        {101, 101, 2, {{51, 51}}},
        {1, 1, 3, {{1, 1}, {1, 1}}},
        {2, 2, 3, {{1, 2}, {1, 2}}},
        {37, 70, 5, {{19, 36}, {10, 19}, {5, 10}, {3, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        xImage* source = Source(c.w, c.h, 0x501, 100);
        ASSERT_TRUE(Build(source, c.count));
        ASSERT_EQ(pyramid->GetLevelCount(), static_cast<size_t>(c.count));
        EXPECT_EQ(pyramid->GetLevel(0)->GetBuffer(), source->GetBuffer());
        EXPECT_EQ(source->GetOwnerPyramid(), pyramid.get());
        for (size_t k = 0; k < pyramid->GetLevelCount(); ++k) {
            const CVLPyramidLevel* level = pyramid->GetLevel(k);
            EXPECT_EQ(level->GetLevelIndex(), static_cast<int32_t>(k));
            EXPECT_EQ(level->GetOwnerPyramid(), pyramid.get());
            if (k > 0) {
                EXPECT_EQ(level->GetWidth(), c.levels[k - 1].first);
                EXPECT_EQ(level->GetHeight(), c.levels[k - 1].second);
                EXPECT_EQ(level->GetFormat(), kYccFormat);
                EXPECT_EQ(level->GetRowBytes(), level->GetWidth() * 8);
            }
        }
    }
}

// 8-bit white becomes {43812, 32767, 7, 7} on level 1 and stays so on every deeper level.
TEST_F(PyramidTest, ConstantSourceGivesConstantLevels) {
    xImage* source = Source(37, 70, 0x1505, 255);
    ASSERT_TRUE(Build(source, 4));
    for (size_t k = 1; k < 4; ++k) {
        const std::vector<uint16_t> words = Words(k);
        for (size_t i = 0; i < words.size(); i += 4) {
            ASSERT_EQ(std::vector<uint16_t>(&words[i], &words[i] + 4),
                      (std::vector<uint16_t>{43812, 32767, 7, 7}))
                << "level " << k << " word " << i;
        }
    }
}

// A deeper level's last row may name a row past its own source, where the level above had
// one. From a 6-row source level 1 has 4 rows and level 2 3 rows, whose last row needs S(4):
// it must be taken as S(3), not from sums a worker still holds of level 0.
TEST_F(PyramidTest, DeeperLevelsIgnoreScratchRowsPastTheirSource) {
    xImage* source = Source(8, 6, 0x502, 200);
    ASSERT_TRUE(Build(source, 3));
    ASSERT_EQ(pyramid->GetLevel(1)->GetHeight(), 4u);
    ASSERT_EQ(pyramid->GetLevel(2)->GetHeight(), 3u);
    const int32_t v = 200 * 256;
    const uint16_t grey = static_cast<uint16_t>(generic::LumaOf(v, v, v));  // 34375
    const uint16_t diff = static_cast<uint16_t>(v >> 13);                   // 6
    const std::vector<uint16_t> words = Words(2);
    for (size_t i = 0; i < words.size(); i += 4) {
        ASSERT_EQ(std::vector<uint16_t>(&words[i], &words[i] + 4),
                  (std::vector<uint16_t>{grey, 32767, diff, diff}))
            << "word " << i;
    }
}

// One-channel sources are read as R = G = B, never leaving the levels unwritten: 8-bit grey
// 128 gives {21992, 32767, 4, 4}, 16-bit grey 0x8080 = 32896 {22077, 32767, 4, 4}.
TEST_F(PyramidTest, GreySourcesGiveGreyLevels) {
    for (int32_t format : {0x413, 0x814, 0x818}) {
        SCOPED_TRACE(format);
        xImage* source = Source(9, 5, format, 0x80);  // 16-bit: 0x8080
        ASSERT_TRUE(Build(source, 3));
        const uint16_t y = format == 0x413 ? 21992 : 22077;  // 32896 x 5498 >> 13 = 22077
        for (size_t k = 1; k < 3; ++k) {
            const std::vector<uint16_t> words = Words(k);
            for (size_t i = 0; i < words.size(); i += 4) {
                ASSERT_EQ(std::vector<uint16_t>(&words[i], &words[i] + 4),
                          (std::vector<uint16_t>{y, 32767, 4, 4}));
            }
        }
    }
}

// The 4 x 4 picture with R = 10 x column + 40 x row: level 1 (2 x 3) holds the 3 x 3 means
// 17, 33 / 83, 100 / 123, 140 of R; level 2 (1 x 2) averages level 1's working pixels.
TEST_F(PyramidTest, LevelsHoldTheBlockMeans) {
    xImage* source = Source(4, 4, 0x502, 0);
    for (int32_t y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            RowOf<uint8_t>(source, y)[3 * x] = static_cast<uint8_t>(10 * x + 40 * y);
        }
    }
    ASSERT_TRUE(Build(source, 3));
    const int32_t means[6] = {17, 33, 83, 100, 123, 140};
    const std::vector<uint16_t> level1 = Words(1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(level1[static_cast<size_t>(4 * i)], generic::LumaOf(means[i] * 256, 0, 0));
    }
    // Y of the means x 256: 17 -> 873, 33 -> 1696, 83 -> 4266, 100 -> 5140 (1645 R >> 13).
    // Level 2 (1 wide, even flag 1), row 0: S(1) + 2 S(0) with S(y) = 2 p0 + p1 of level-1
    // row y: (2 x 4266 + 5140) + 2 x (2 x 873 + 1696) = 20556 -> 20556 / 9 + 0.5 -> 2284.
    EXPECT_EQ(level1[0], 873);
    EXPECT_EQ(level1[4], 1696);
    EXPECT_EQ(level1[8], 4266);
    EXPECT_EQ(level1[12], 5140);
    EXPECT_EQ(Words(2)[0], 2284);
}

TEST(PyramidWorkers, SameBytesWithTwoAndEightWorkers) {
    std::vector<uint16_t> results[2];
    for (int i = 0; i < 2; ++i) {
        Workbench bench(i == 0 ? 2 : 8);
        xImage* source = bench.Image(37, 70, 0x90a);
        for (int32_t y = 0; y < 70; ++y) {
            auto* row = RowOf<uint16_t>(source, y);
            for (int x = 0; x < 37 * 3; ++x) {
                row[x] = static_cast<uint16_t>((x * 7919 + y * 104729) * 2654435761u >> 16);
            }
        }
        auto scratch = std::make_unique<xImage>(bench.device());
        ASSERT_TRUE(
            scratch->Allocate(37, 70, kScratchFormat, 0, nullptr, true, false, 32, true, false));
        {
            const auto lock = GetObjectRegistry().Lock();
            GetObjectRegistry().GetObjects()[std::u16string(kPyramidScratchName)] = {
                std::move(scratch), true};
        }
        CVLPyramid pyramid;
        ASSERT_TRUE(
            BuildPyramid(&pyramid, nullptr, bench.device(), source, 4, kYccFormat, true, nullptr));
        for (size_t k = 1; k < 4; ++k) {
            const CVLPyramidLevel* l = pyramid.GetLevel(k);
            const std::vector<uint8_t> bytes = BytesOf(l, l->GetWidth() * 8);
            results[i].insert(results[i].end(), bytes.begin(), bytes.end());
        }
        GetObjectRegistry().ReleaseAll();
    }
    EXPECT_EQ(results[0], results[1]);
}

// Level 1 made while its source is still written: a producer fills the source in bands of 5
// rows and marks them (failing, in the second case, at the band that holds row 66); the fill waits
// for the rows each chunk reads and gives BuildPyramid's bytes (with a scratch of its own), and
// each level row it marks holds its final bytes when the reader takes it. A producer that fails
// fails the fill, and the level rows are refused once it is concluded.
TEST_F(PyramidTest, LevelOneFollowsTheRowsOfASourceStillBeingWritten) {
    constexpr uint32_t kWidth = 29;
    constexpr uint32_t kHeight = 133;  // level 1: 15 x 67, three chunks
    xImage* whole = Source(kWidth, kHeight, 0x90a, 0);
    for (int32_t y = 0; y < static_cast<int32_t>(kHeight); ++y) {
        auto* row = RowOf<uint16_t>(whole, y);
        for (uint32_t x = 0; x < kWidth * 3; ++x) {
            row[x] = static_cast<uint16_t>((x * 7919 + y * 104729) * 2654435761u >> 16);
        }
    }
    ASSERT_TRUE(Build(whole, 2));
    const std::vector<uint16_t> expected = Words(1);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        xImage* source = Source(kWidth, kHeight, 0x90a, 0xEE);
        CVLPyramid followed;
        ASSERT_TRUE(
            MakePyramidLevels(&followed, nullptr, bench.device(), source, 2, kYccFormat, false));
        const CVLPyramidLevel* level = followed.GetLevel(1);
        // A scratch of the fill's own, not the registry's.
        const std::unique_ptr<xImage> scratch = MakePyramidScratch(source);
        ASSERT_NE(scratch, nullptr);
        EXPECT_FALSE(FillPyramidLevels(&followed, nullptr, nullptr, nullptr, nullptr));
        qv::parallel::FinishedRows sourceRows;
        qv::parallel::FinishedRows levelRows;
        sourceRows.Reset(kHeight);
        levelRows.Reset(static_cast<uint32_t>(level->GetHeight()));
        qv::parallel::test::BandProducer producer(
            *whole, *source, sourceRows, qv::parallel::test::BandProducer::InOrder(kHeight, 5),
            fails ? kHeight / 2 : -1, std::chrono::microseconds(200));
        std::vector<std::vector<uint8_t>> taken;
        std::thread reader([&] {
            uint32_t next = 0;
            while (next < level->GetHeight()) {
                const uint32_t granted = levelRows.WaitForRows(next + 1);
                if (granted <= next) {
                    return;
                }
                for (; next < granted; ++next) {
                    const uint8_t* row = RowOf<uint8_t>(level, static_cast<int32_t>(next));
                    taken.emplace_back(row, row + level->GetWidth() * 8);
                }
            }
        });
        const bool filled =
            FillPyramidLevels(&followed, scratch.get(), nullptr, &sourceRows, &levelRows);
        levelRows.Conclude(filled);
        producer.Join();
        reader.join();
        EXPECT_EQ(filled, !fails);
        if (fails) {
            EXPECT_EQ(levelRows.FinalRows(), 0u);
            continue;
        }
        const std::vector<uint8_t> bytes = BytesOf(level, level->GetWidth() * 8);
        std::vector<uint16_t> words(bytes.size() / 2);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        EXPECT_EQ(words, expected);
        ASSERT_EQ(taken.size(), level->GetHeight());
        for (size_t y = 0; y < taken.size(); ++y) {
            const uint8_t* row = RowOf<uint8_t>(level, static_cast<int32_t>(y));
            EXPECT_EQ(taken[y], std::vector<uint8_t>(row, row + level->GetWidth() * 8)) << y;
        }
    }
}

TEST_F(PyramidTest, RefusalsBeforeBuildingLeaveThePyramidAsItWas) {
    xImage* source = Source(8, 8, 0x502, 1);
    ASSERT_TRUE(Build(source, 3));
    EXPECT_FALSE(Build(source, 1));
    EXPECT_FALSE(Build(nullptr, 3));
    EXPECT_FALSE(
        BuildPyramid(pyramid.get(), nullptr, nullptr, source, 3, kYccFormat, false, nullptr));
    EXPECT_FALSE(
        BuildPyramid(nullptr, nullptr, bench.device(), source, 3, kYccFormat, false, nullptr));
    // A source no halving kernel reads (four 8-bit channels of no stated order) would
    // leave every level unwritten.
    EXPECT_FALSE(Build(Source(8, 8, 0x412, 1), 3));
    EXPECT_EQ(pyramid->GetLevelCount(), 3u);
}

// The one launch over level 1's rows, each worker summing the source rows it needs into rows
// of its own, gives the bytes of the two stages with a row of sums for every source row:
// 8-bit, 16-bit and working sources, odd and even sides, heights that leave a short last
// chunk, and workers whose chunks meet at every kind of row boundary.
TEST(PyramidHalving, OneLaunchGivesTheBytesOfTheTwoStages) {
    struct Case {
        uint64_t width, height;
        int32_t format;
        uint32_t workers;
    };
    const Case cases[] = {
        {37, 131, 0x502, 2}, {38, 130, 0x502, 3}, {1, 77, 0x502, 7},        {41, 1, 0x502, 2},
        {29, 97, 0x90A, 5},  {30, 2, 0x90A, 2},   {23, 101, kYccFormat, 4}, {24, 64, kYccFormat, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " format " << c.format
                                          << ", " << c.workers << " workers");
        Workbench bench(c.workers);
        xImage* source = bench.Image(c.width, c.height, c.format);
        const uint64_t rowBytes = c.width * source->GetBitsPerPixel() / 8;
        for (int32_t y = 0; y < static_cast<int32_t>(c.height); ++y) {
            uint8_t* row = RowOf<uint8_t>(source, y);
            for (uint64_t i = 0; i < rowBytes; ++i) {
                row[i] =
                    static_cast<uint8_t>((i * 7919 + uint64_t(y) * 104729) * 2654435761u >> 24);
            }
        }
        const uint64_t dw = (c.width + 1) / 2;
        const uint64_t dh = c.height / 2 + 1;
        xImage* oneLaunch = bench.Image(dw, dh, kYccFormat);
        xImage* twoStages = bench.Image(dw, dh, kYccFormat);
        xImage* rowsPerWorker =
            bench.Image(dw + 1, PyramidScratchRows(bench.device()), kScratchFormat);
        xImage* rowPerSourceRow = bench.Image(dw + 1, c.height, kScratchFormat);
        ASSERT_TRUE(oneLaunch && twoStages && rowsPerWorker && rowPerSourceRow);

        std::unique_ptr<qv::parallel::xKernel> kernel(bench.device()->CreateKernel(""));
        ASSERT_TRUE(kernel != nullptr && kernel->Prepare());
        LaunchLevelScaleDown(kernel.get(), source, oneLaunch, rowsPerWorker);
        ASSERT_TRUE(kernel->RunKernel(nullptr, true));

        using qv::parallel::KernelArg;
        const auto sw = static_cast<int32_t>(c.width), sh = static_cast<int32_t>(c.height);
        const auto w = static_cast<int32_t>(dw), h = static_cast<int32_t>(dh);
        const int32_t even = c.width == 2 * dw ? 1 : 0;
        const KernelArg s(source->GetBuffer()), t(rowPerSourceRow->GetBuffer()),
            d(twoStages->GetBuffer());
        std::unique_ptr<qv::parallel::xKernel> stages(bench.device()->CreateKernel(""));
        ASSERT_TRUE(stages != nullptr && stages->Prepare());
        if (c.format == kYccFormat) {
            stages->SetKernelName(generic::kScaleDownYccStage1);
            stages->Launch({s, t, sw, sh, w, even}, sh);
            stages->SetKernelName(generic::kScaleDownYccStage2);
            stages->Launch({d, t, sh, w, h}, sh);
        } else {
            const bool wide = c.format == 0x90A;
            stages->SetKernelName(wide ? generic::kScaleDownRgb16Stage1
                                       : generic::kScaleDownRgb8Stage1);
            stages->Launch({s, t, sh, sw, w, even}, sh);
            stages->SetKernelName(wide ? generic::kScaleDownRgb16Stage2
                                       : generic::kScaleDownRgb8Stage2);
            stages->Launch({d, t, sh, w, h, w}, sh);
        }
        ASSERT_TRUE(stages->RunKernel(nullptr, true));
        const std::vector<uint8_t> made = BytesOf(twoStages, dw * 8);
        EXPECT_TRUE(std::any_of(made.begin(), made.end(), [](uint8_t b) { return b != 0; }));
        EXPECT_EQ(BytesOf(oneLaunch, dw * 8), made);
    }
}

// A level format outside the working space: false after level 0 was made.
TEST_F(PyramidTest, LevelFormatMustBeTheWorkingSpace) {
    xImage* source = Source(8, 8, 0x502, 1);
    EXPECT_FALSE(Build(source, 2, 1281));
    EXPECT_EQ(pyramid->GetLevelCount(), 1u);
    EXPECT_EQ(source->GetOwnerPyramid(), nullptr);
}

TEST_F(PyramidTest, MissingOrSmallScratchFails) {
    xImage* source = Source(16, 16, 0x502, 1);
    GetObjectRegistry().ReleaseAll();
    EXPECT_FALSE(Build(source, 2));
    const uint64_t rows = PyramidScratchRows(bench.device());
    EXPECT_EQ(rows, 12u);           // three rows for each of the four workers
    RegisterScratch(16, rows - 1);  // one row short
    EXPECT_FALSE(Build(source, 2));
    RegisterScratch(8, rows);  // narrower than level 1 and one entry
    EXPECT_FALSE(Build(source, 2));
    RegisterScratch(9, rows);
    EXPECT_TRUE(Build(source, 2));
}

// A cancelled run: false, the levels exist but are not valid, the source has no pyramid.
TEST_F(PyramidTest, CancelledRunFails) {
    xImage* source = Source(40, 40, 0x502, 1);
    qv::parallel::CancelByte cancel{1};
    EXPECT_FALSE(Build(source, 3, kYccFormat, &cancel));
    EXPECT_EQ(pyramid->GetLevelCount(), 3u);
    EXPECT_EQ(source->GetOwnerPyramid(), nullptr);
}

TEST_F(PyramidTest, ScratchImagesFollowTheLevel) {
    xImage* source = Source(37, 20, 0x502, 1);
    ASSERT_TRUE(
        BuildPyramid(pyramid.get(), nullptr, bench.device(), source, 2, kYccFormat, true, nullptr));
    for (size_t k = 0; k < 2; ++k) {
        const CVLPyramidLevel* level = pyramid->GetLevel(k);
        for (const xImage* scratch : {level->GetScratchA(), level->GetScratchB()}) {
            ASSERT_NE(scratch, nullptr);
            EXPECT_EQ(scratch->GetWidth(), level->GetWidth());
            EXPECT_EQ(scratch->GetHeight(), level->GetHeight());
            EXPECT_EQ(scratch->GetFormat(), kYccFormat);
            EXPECT_EQ(scratch->GetRowBytes(), level->GetWidth() * 8);
        }
    }
    CVLPyramidLevel empty(bench.device());
    EXPECT_FALSE(empty.AllocateScratchImages(nullptr));
    EXPECT_EQ(empty.GetScratchA(), nullptr);
    // Deleting the pyramid leaves the source's pixels to the source.
    pyramid.reset();
    EXPECT_EQ(RowOf<uint8_t>(source, 19)[0], 1);
}

TEST_F(PyramidTest, NextLevelFollowsTheOwner) {
    xImage* source = Source(40, 30, 0x502, 9);
    ASSERT_TRUE(Build(source, 3));
    EXPECT_EQ(pyramid->GetLevel(0)->GetNextLevel(), pyramid->GetLevel(1));
    EXPECT_EQ(pyramid->GetLevel(1)->GetNextLevel(), pyramid->GetLevel(2));
    EXPECT_EQ(pyramid->GetLevel(2)->GetNextLevel(), nullptr);  // the last level
    CVLPyramidLevel loose(bench.device());
    EXPECT_EQ(loose.GetNextLevel(), nullptr);  // no owner
}

// A working pyramid over a source pyramid's levels: the same pixels, the records copied,
// scratch images of its own.
TEST_F(PyramidTest, PyramidFromLevelsSharesThePixelsAndCopiesTheRecords) {
    xImage* source = Source(40, 30, 0x502, 9);
    ASSERT_TRUE(Build(source, 4));
    LevelRecord16 record16;
    record16.bytes[0] = 16;
    LevelRecord24 record24;
    record24.bytes[23] = 24;
    pyramid->GetLevel(2)->GetRecords16().push_back(record16);
    pyramid->GetLevel(2)->GetRecords24().push_back(record24);

    const std::vector<uint16_t> before = Words(1);
    CVLPyramid working;
    ASSERT_TRUE(BuildPyramidFromLevels(&working, nullptr, pyramid.get(), 3));
    ASSERT_EQ(working.GetLevelCount(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const CVLPyramidLevel* from = pyramid->GetLevel(k);
        const CVLPyramidLevel* level = working.GetLevel(k);
        EXPECT_EQ(level->GetLevelIndex(), static_cast<int32_t>(k));
        EXPECT_EQ(level->GetOwnerPyramid(), &working);
        EXPECT_EQ(level->GetBuffer(), from->GetBuffer());
        EXPECT_EQ(level->GetWidth(), from->GetWidth());
        EXPECT_EQ(level->GetHeight(), from->GetHeight());
        for (const xImage* scratch : {level->GetScratchA(), level->GetScratchB()}) {
            ASSERT_NE(scratch, nullptr);
            EXPECT_EQ(scratch->GetRowBytes(), level->GetWidth() * 8);
            EXPECT_EQ(scratch->GetHeight(), level->GetHeight());
        }
    }
    ASSERT_EQ(working.GetLevel(2)->GetRecords16().size(), 1u);
    EXPECT_EQ(working.GetLevel(2)->GetRecords16()[0].bytes[0], 16);
    ASSERT_EQ(working.GetLevel(2)->GetRecords24().size(), 1u);
    EXPECT_EQ(working.GetLevel(2)->GetRecords24()[0].bytes[23], 24);
    EXPECT_TRUE(working.GetLevel(1)->GetRecords16().empty());
    // The working pyramid goes first; the source's pixels stay.
    working.Clear();
    EXPECT_EQ(Words(1), before);
}

TEST_F(PyramidTest, PyramidFromLevelsRefusals) {
    xImage* source = Source(40, 30, 0x502, 9);
    ASSERT_TRUE(Build(source, 3));
    CVLPyramid working;
    ASSERT_TRUE(BuildPyramidFromLevels(&working, nullptr, pyramid.get(), 2));
    EXPECT_FALSE(BuildPyramidFromLevels(&working, nullptr, pyramid.get(), 4));  // too few levels
    EXPECT_EQ(working.GetLevelCount(), 0u);
    EXPECT_FALSE(BuildPyramidFromLevels(&working, nullptr, pyramid.get(), 1));
    EXPECT_FALSE(BuildPyramidFromLevels(&working, nullptr, nullptr, 2));
    EXPECT_FALSE(BuildPyramidFromLevels(nullptr, nullptr, pyramid.get(), 2));
    CVLPyramid empty;
    EXPECT_FALSE(BuildPyramidFromLevels(&working, nullptr, &empty, 2));
}

// The mask stages read a scratch image as one array of width x height eight-byte values.
TEST_F(PyramidTest, ScratchImagesAreOneZeroedArray) {
    xImage* source = Source(37, 70, 0x502, 1);  // three chunks of rows at level 0
    ASSERT_TRUE(
        BuildPyramid(pyramid.get(), nullptr, bench.device(), source, 2, kYccFormat, true, nullptr));
    const xImage* scratch = pyramid->GetLevel(0)->GetScratchB();
    ASSERT_NE(scratch->Data(), nullptr);
    for (int32_t y = 0; y < 70; ++y) {
        ASSERT_EQ(RowOf<uint8_t>(scratch, y), scratch->Data() + y * 37 * 8) << y;
    }
    const uint8_t* bytes = scratch->Data();
    EXPECT_TRUE(std::all_of(bytes, bytes + 37 * 70 * 8, [](uint8_t b) { return b == 0; }));
}

TEST_F(PyramidTest, PyramidScratchHoldsTheSumsOfLevelOne) {
    GetObjectRegistry().SetDevice(bench.device());
    xImage* source = bench.Image(100, 20, 0x502);
    xImage* scratch = AcquirePyramidScratch(source);
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->GetFormat(), kScratchFormat);
    EXPECT_EQ(scratch->GetWidth(), 51u);          // level 1 is 50 wide, and one entry more
    EXPECT_EQ(scratch->GetHeight(), 20u);         // as high as the source
    EXPECT_TRUE(scratch->IsWrittenBeforeRead());  // kept blocks come uncleared
    EXPECT_EQ(scratch->GetRowBytes(), 816u);      // four 32-bit sums a pixel
    EXPECT_EQ(GetObjectRegistry().FindImage(std::u16string(kPyramidScratchName)), scratch);
    {
        const auto lock = GetObjectRegistry().Lock();
        EXPECT_TRUE(
            GetObjectRegistry().GetObjects().at(std::u16string(kPyramidScratchName)).temporary);
    }
    EXPECT_EQ(AcquirePyramidScratch(source), scratch);  // same size: reused
    EXPECT_EQ(AcquirePyramidScratch(nullptr), nullptr);
    // The pyramid builds with what was acquired; released, the scratch is gone and the next
    // build needs a new one.
    EXPECT_TRUE(Build(source, 2));
    ReleasePyramidScratch();
    EXPECT_EQ(GetObjectRegistry().FindImage(std::u16string(kPyramidScratchName)), nullptr);
    EXPECT_FALSE(Build(source, 2));
    xImage* odd = bench.Image(101, 5, 0x502);
    ASSERT_NE(AcquirePyramidScratch(odd), nullptr);
    EXPECT_EQ(GetObjectRegistry().FindImage(std::u16string(kPyramidScratchName))->GetWidth(), 52u);
    // A source lower than the rows the halving's workers need gets those rows.
    EXPECT_EQ(GetObjectRegistry().FindImage(std::u16string(kPyramidScratchName))->GetHeight(), 12u);
    EXPECT_TRUE(Build(odd, 2));
    GetObjectRegistry().ReleaseAll();
    GetObjectRegistry().SetDevice(nullptr);
}

}  // namespace
}  // namespace qv::filter::common
