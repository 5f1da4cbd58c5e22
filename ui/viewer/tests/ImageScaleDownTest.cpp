#include "ui/viewer/CImageScaleDown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "image/CScaleDownBilinearProcessor.h"
#include "platform/loop/UiLoop.h"
#include "ui/viewer/tests/ViewTestImages.h"

namespace {

using ui::image::CImage;
using ui::image::test::MakeViewImage;
using ui::image::test::MakeViewTarget;
using ui::image::test::NoiseByte;
using ui::image::test::ReadPicture;

// The service as its owner sees it, with a look at its controller.
class ScaleDownService : public CImageScaleDown {
public:
    int32_t Pending() const { return controller.PendingCount(0); }
    int32_t Running() const { return controller.RunningCount(0); }

    // The RGB workers wait before their first band until they are asked to stop, so that a
    // test sees them running however the machine schedules the threads: a job that started
    // and ended within one pump tick would otherwise be collected before the test could look.
    void HoldRgbTiles() {
        auto held = std::make_unique<HeldRgbProcessor>();
        heldRgb = held.get();
        rgbProcessor = std::move(held);
    }
    // The number of held RGB workers now waiting.
    int32_t HeldTiles() const { return heldRgb->waiting.load(); }
    // Holds only the bands of target tiles whose left edge lies at or right of left; the
    // others are made at once.
    void HoldFrom(int32_t left) { heldRgb->holdFrom = left; }

private:
    struct HeldRgbProcessor : RgbProcessor {
        std::atomic<int32_t> waiting{0};
        int32_t holdFrom = 0;

        void ProcessTileRows(const ui::image::CImageTile& source, ui::image::CImageTile& target,
                             void* jobData, int32_t firstRow, int32_t endRow,
                             const ui::image::StopFlag* stop) override {
            if (target.left >= holdFrom) {
                ++waiting;
                while (!ui::image::StopRequested(stop))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --waiting;
            }
            RgbProcessor::ProcessTileRows(source, target, jobData, firstRow, endRow, stop);
        }
    };
    HeldRgbProcessor* heldRgb = nullptr;
};

class ImageScaleDownTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qv::platform::EnsureHeadlessApplication()); }

    // Pumps the UI loop until done() holds; false after 20 s.
    template <class Done>
    static bool PumpUntil(Done done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            qv::platform::PumpEvents();
        }
        return true;
    }

    static void PumpAFewTimes() {
        for (int i = 0; i < 5; ++i) {
            qv::platform::PostToUiThread([] {});
            qv::platform::PumpEvents();
        }
    }

    // A grey picture of large tiles.
    static std::unique_ptr<CViewImage<RRGGBB8Info>> Slow(int32_t tiles) {
        auto image = std::make_unique<CViewImage<RRGGBB8Info>>();
        image->width = 2048 * tiles;
        image->height = 2048;
        image->SplitIntoTiles(2048, 2048, false);
        for (int32_t i = 0; i < image->TileCount(); ++i) {
            ui::image::CImageTile* tile = image->GetTile(i);
            std::memset(tile->pixels, 128, static_cast<size_t>(tile->GetRowBytes() * 2048));
        }
        image->SetTilesReady(true);
        return image;
    }

    template <class P>
    static std::unique_ptr<CViewImage<P>> Noise(int32_t width, int32_t height, int32_t tile) {
        return MakeViewImage<P>(width, height, tile, tile, [](int32_t x, int32_t y, int32_t c) {
            return NoiseByte(x, y, c, 17);
        });
    }

    // What the bilinear processor makes of source at a / 1024.
    template <class P>
    static std::vector<uint8_t> Expected(CImage& source, int32_t a) {
        auto target = MakeViewTarget<P>(source, a, 1024);
        ui::image::CScaleDownBilinearProcessor<CViewImageTile<P>, CViewImageTile<P>> processor;
        processor.RunInline(source, *target, &a, false);
        return ReadPicture(*target);
    }

    // A service of the given workers scales noise as the processor does tile by tile,
    // waited for on this thread (which then works too) or run from the pump timer.
    template <class P>
    static void ExpectSharedRun(int32_t width, int32_t height, int32_t tile, int32_t ratio,
                                int32_t workers, bool waited) {
        auto source = Noise<P>(width, height, tile);
        auto target = MakeViewTarget<P>(*source, ratio, 1024);
        CImageScaleDown service(workers);
        int done = 0;
        ASSERT_TRUE(service.ScaleDown(source.get(), target.get(), ratio));
        service.onComplete = [&] { ++done; };
        service.WaitForJob(waited);
        ASSERT_TRUE(PumpUntil([&] { return done > 0; }));
        PumpAFewTimes();
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(target->AreAllTilesReady());
        EXPECT_EQ(ReadPicture(*target), Expected<P>(*source, ratio));
    }

    int completions = 0;
};

TEST_F(ImageScaleDownTest, ScalesEveryTileAndReportsOnce) {
    auto source = Noise<RRGGBB8Info>(300, 200, 100);  // 3 x 2 tiles
    auto target = MakeViewTarget<RRGGBB8Info>(*source, 437, 1024);
    ScaleDownService service;
    ASSERT_TRUE(service.ScaleDown(source.get(), target.get(), 437));
    // Fewer target pixels than one worker's share: one worker.
    EXPECT_EQ(service.Pending(), 1);
    EXPECT_GE(service.GetCurrentJob(), 2);
    service.onComplete = [&] { ++completions; };
    EXPECT_TRUE(service.WaitForJob(true));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(target->AreAllTilesReady());
    EXPECT_EQ(ReadPicture(*target), Expected<RRGGBB8Info>(*source, 437));
}

// Odd sizes, tiles of unequal size, ratios with and without whole weights, both pixel
// layouts, one worker to more than the machine has, waited for or not: the bytes the tile by
// tile run makes.
TEST_F(ImageScaleDownTest, WorkersSharingBandsMakeTheBytesOfTheTileByTileRun) {
    struct Case {
        int32_t width, height, tile, ratio, workers;
        bool alpha;
    };
    const Case cases[] = {
        {517, 389, 128, 437, 1, false},  {517, 389, 128, 437, 3, false},
        {517, 389, 200, 962, 16, false}, {1031, 129, 256, 512, 4, false},
        {333, 777, 100, 1000, 7, true},  {64, 65, 64, 1024, 2, true},
        {901, 603, 512, 300, 64, true},  {1, 700, 64, 700, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << " x " << c.height << " tiles " << c.tile << " a " << c.ratio
                     << " workers " << c.workers << (c.alpha ? " RGBA" : " RGB"));
        for (const bool waited : {true, false}) {
            SCOPED_TRACE(waited ? "waited" : "pumped");
            if (c.alpha)
                ExpectSharedRun<RRGGBBAA8Info>(c.width, c.height, c.tile, c.ratio, c.workers,
                                               waited);
            else
                ExpectSharedRun<RRGGBB8Info>(c.width, c.height, c.tile, c.ratio, c.workers, waited);
        }
    }
}

TEST_F(ImageScaleDownTest, RunsFromThePumpTimer) {
    auto source = Noise<RRGGBBAA8Info>(256, 256, 64);
    auto target = MakeViewTarget<RRGGBBAA8Info>(*source, 300, 1024);
    ScaleDownService service;
    ASSERT_TRUE(service.ScaleDown(source.get(), target.get(), 300));
    service.onComplete = [&] { ++completions; };
    EXPECT_TRUE(service.WaitForJob(false));
    ASSERT_TRUE(PumpUntil([&] { return completions > 0; }));
    // The next ticks find nothing to do; the callback does not come again.
    PumpAFewTimes();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(ReadPicture(*target), Expected<RRGGBBAA8Info>(*source, 300));
}

TEST_F(ImageScaleDownTest, ASupersededJobNeverReportsCompletion) {
    auto large = Slow(1);
    auto first = MakeViewTarget<RRGGBB8Info>(*large, 700, 1024);
    ScaleDownService service;
    service.HoldRgbTiles();
    ASSERT_TRUE(service.ScaleDown(large.get(), first.get(), 700));
    int firstCompletions = 0;
    service.onComplete = [&] { ++firstCompletions; };
    service.WaitForJob(false);
    // 1400 x 1400 target pixels: the four workers the service may use.
    ASSERT_TRUE(PumpUntil([&] { return service.HeldTiles() == 4; }));
    ASSERT_EQ(service.Running(), 4);
    ASSERT_EQ(service.Pending(), 0);
    // The first job's workers all run and nothing of it is pending: a new request stops
    // them, and its stale callback must not report a half-scaled image.
    ASSERT_EQ(firstCompletions, 0);
    auto source = Noise<RRGGBBAA8Info>(200, 100, 64);
    auto second = MakeViewTarget<RRGGBBAA8Info>(*source, 512, 1024);
    const int64_t firstJob = service.GetCurrentJob();
    ASSERT_TRUE(service.ScaleDown(source.get(), second.get(), 512));
    EXPECT_EQ(firstCompletions, 0);
    EXPECT_EQ(service.GetCurrentJob(), firstJob + 1);
    service.onComplete = [&] { ++completions; };
    service.WaitForJob(true);
    EXPECT_EQ(firstCompletions, 0);
    EXPECT_EQ(completions, 1);
    // The 4-channel source went through the RGBA processor after the RGB job.
    EXPECT_EQ(ReadPicture(*second), Expected<RRGGBBAA8Info>(*source, 512));
}

TEST_F(ImageScaleDownTest, CancelDropsTheJobWithoutCallback) {
    auto source = Slow(3);
    auto target = MakeViewTarget<RRGGBB8Info>(*source, 400, 1024);
    ScaleDownService service;
    service.HoldRgbTiles();
    ASSERT_TRUE(service.ScaleDown(source.get(), target.get(), 400));
    service.onComplete = [&] { ++completions; };
    service.WaitForJob(false);
    ASSERT_TRUE(PumpUntil([&] { return service.HeldTiles() > 0; }));
    ASSERT_GT(service.Running(), 0);
    service.Cancel();
    EXPECT_EQ(service.GetCurrentJob(), 0);
    EXPECT_FALSE(service.WaitForJob(true));
    EXPECT_EQ(service.Pending(), 0);
    EXPECT_EQ(service.Running(), 0);
    PumpAFewTimes();
    EXPECT_EQ(completions, 0);
}

TEST_F(ImageScaleDownTest, ACancelledJobLeavesOnlyWholeTilesReady) {
    auto source = Noise<RRGGBB8Info>(600, 300, 200);  // 3 x 2 tiles
    auto target = MakeViewTarget<RRGGBB8Info>(*source, 800, 1024);
    const std::vector<uint8_t> expected = Expected<RRGGBB8Info>(*source, 800);
    ScaleDownService service;
    service.HoldRgbTiles();
    // The right-hand column waits until the job is stopped; the others are made at once.
    service.HoldFrom(target->GetTile(2)->left);
    ASSERT_TRUE(service.ScaleDown(source.get(), target.get(), 800));
    service.onComplete = [&] { ++completions; };
    service.WaitForJob(false);
    // Every band before the held column has run once all four workers are held.
    ASSERT_TRUE(PumpUntil([&] { return service.HeldTiles() == 4; }));
    service.Cancel();
    EXPECT_EQ(completions, 0);
    const std::vector<uint8_t> made = ReadPicture(*target);
    for (int32_t i = 0; i < target->TileCount(); ++i) {
        const ui::image::CImageTile* tile = target->GetTile(i);
        const bool held = tile->column == 2;
        EXPECT_EQ(tile->ready, !held) << "tile " << i;
        for (int32_t y = tile->top; y < tile->bottom && !held; ++y) {
            const size_t from = (size_t(y) * target->width + tile->left) * 3;
            const size_t to = from + size_t(tile->Width()) * 3;
            ASSERT_TRUE(std::equal(made.begin() + from, made.begin() + to, expected.begin() + from))
                << "tile " << i << " row " << y;
        }
    }
}

TEST_F(ImageScaleDownTest, RefusalsAndEmptySources) {
    auto source = Noise<RRGGBB8Info>(64, 64, 64);
    ScaleDownService service;
    EXPECT_FALSE(service.ScaleDown(nullptr, source.get(), 512));
    EXPECT_FALSE(service.ScaleDown(source.get(), nullptr, 512));
    EXPECT_FALSE(service.WaitForJob(true));  // no job yet
    CViewImage<RRGGBB8Info> empty;
    CViewImage<RRGGBB8Info> emptyTarget;
    ASSERT_TRUE(service.ScaleDown(&empty, &emptyTarget, 512));
    service.onComplete = [&] { ++completions; };
    EXPECT_TRUE(service.WaitForJob(true));
    EXPECT_EQ(completions, 0);  // nothing ran, so nothing finished
}

}  // namespace
