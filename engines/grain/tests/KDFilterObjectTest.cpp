#include "engines/grain/KDFilterObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

#include "engines/grain/KDFilterDataTab.h"
#include "engines/grain/tests/KDRunFixture.h"
#include "foundation/CValueList.h"

using qv::filter::xImage;

namespace {

constexpr int32_t kRgb8 = 0x502;

using Pair = std::pair<int32_t, int32_t>;
const std::vector<Pair> kAllPairs = {{0, 5}, {5, 10}, {10, 20}, {20, 30}, {40, 70}, {100, 100}};

// What the callbacks of asynchronous runs report, collected under a lock and waited for.
class RunLog {
public:
    // With a gate, the run waits at its first report until the gate opens.
    KDProgressCallback Progress(std::shared_future<void> gate = {}) {
        return [this, gate](KDFilterObject*, int32_t a, int32_t b) {
            if (gate.valid() && a == 0) {
                gate.wait();
            }
            const std::lock_guard lock(mutex_);
            pairs_.emplace_back(a, b);
        };
    }
    // Records the result and whether the engine still counted as running at that moment.
    KDCompletionCallback Completion() {
        return [this](KDFilterObject* handle, bool result) {
            const std::lock_guard lock(mutex_);
            results_.push_back(result);
            runningAtCompletion_.push_back(KDFilterIsRunning(handle));
            done_.notify_all();
        };
    }
    // The results once count completions arrived (fails the test after a minute).
    std::vector<bool> WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(done_.wait_for(lock, std::chrono::minutes(1),
                                   [&] { return results_.size() >= count; }));
        return results_;
    }
    std::vector<Pair> Pairs() {
        const std::lock_guard lock(mutex_);
        return pairs_;
    }
    std::vector<bool> RunningAtCompletion() {
        const std::lock_guard lock(mutex_);
        return runningAtCompletion_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<Pair> pairs_;
    std::vector<bool> results_;
    std::vector<bool> runningAtCompletion_;
};

class KDFilterObjectTest : public kdtest::KDRunFixture {
protected:
    void SetUp() override {
        KDRunFixture::SetUp();
        handle = KDFilterCreate();
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        KDFilterDestroy(&handle);
        KDRunFixture::TearDown();
    }

    // Attaches source and target through holders released right away: the engine keeps
    // its own references.
    void Attach(xImage* source, xImage* target) {
        KDFilterImage* s = KDFilterCreateImage(source);
        KDFilterImage* t = KDFilterCreateImage(target);
        ASSERT_TRUE(KDFilterSetSource(handle, s));
        ASSERT_TRUE(KDFilterSetTarget(handle, t));
        KDFilterReleaseImage(&s);
        KDFilterReleaseImage(&t);
        EXPECT_EQ(s, nullptr);
    }

    // A small picture and an 8-bit target, prepared.
    xImage* Prepared(uint64_t width = 24, uint64_t height = 20) {
        xImage* target = NewImage(width, height, kRgb8);
        Attach(NewPicture(width, height, kRgb8), target);
        EXPECT_TRUE(KDFilterPrepare(handle));
        return target;
    }

    int32_t StoredValue(int32_t id) { return handle->engine->GetValues()->GetLevelValue(-1, id); }

    KDFilterObject* handle = nullptr;
};

TEST(KDFilterObjectNullTest, EveryFunctionToleratesNullHandlesAndArguments) {
    bool called = false;
    const KDProgressCallback progress = [&](KDFilterObject*, int32_t, int32_t) { called = true; };
    const KDCompletionCallback completion = [&](KDFilterObject*, bool) { called = true; };
    KDFilterObject empty;  // a cell without engine
    for (KDFilterObject* h : {static_cast<KDFilterObject*>(nullptr), &empty}) {
        int32_t* counts = nullptr;
        int32_t triples[234];
        EXPECT_FALSE(KDFilterSetSource(h, nullptr));
        EXPECT_FALSE(KDFilterSetTarget(h, nullptr));
        EXPECT_FALSE(KDFilterPrepare(h));
        EXPECT_FALSE(KDFilterGetHistogram(h, &counts));
        EXPECT_FALSE(KDFilterGetParameterRanges(h, triples));
        EXPECT_FALSE(KDFilterSetParameter(h, 0, 0));
        EXPECT_FALSE(KDFilterRunAsync(h, progress, completion));
        EXPECT_FALSE(KDFilterRunSync(h, progress));
        EXPECT_FALSE(KDFilterStop(h));
        EXPECT_FALSE(KDFilterIsRunning(h));
        EXPECT_FALSE(KDFilterIsFinished(h));
        EXPECT_EQ(KDFilterGetProgress(h), -1);
        KDFilterSetFinished(h, 1);
        KDFilterSetProgress(h, 50);
    }
    EXPECT_FALSE(called);
    KDFilterDestroy(nullptr);
    KDFilterObject* none = nullptr;
    KDFilterDestroy(&none);
    EXPECT_EQ(KDFilterCreateImage(nullptr), nullptr);
    KDFilterReleaseImage(nullptr);
    KDFilterImage* noImage = nullptr;
    KDFilterReleaseImage(&noImage);
}

TEST_F(KDFilterObjectTest, ImagesNeedADeviceAndAFormat) {
    xImage noDevice(nullptr);
    EXPECT_EQ(KDFilterCreateImage(&noDevice), nullptr);
    xImage noFormat(device());
    EXPECT_EQ(KDFilterCreateImage(&noFormat), nullptr);
    EXPECT_FALSE(KDFilterSetSource(handle, nullptr));
    EXPECT_FALSE(KDFilterPrepare(handle));  // no source
}

TEST_F(KDFilterObjectTest, ParameterRangesAndClamping) {
    std::vector<int32_t> triples(234, -7);
    ASSERT_TRUE(KDFilterGetParameterRanges(handle, triples.data()));
    // Id 3, the resolution: 1800 .. 7200, default 1800; id 62, luminance grain: 0 .. 100.
    EXPECT_EQ((std::vector<int32_t>(triples.begin() + 9, triples.begin() + 12)),
              (std::vector<int32_t>{1800, 7200, 1800}));
    EXPECT_EQ((std::vector<int32_t>(triples.begin() + 186, triples.begin() + 189)),
              (std::vector<int32_t>{0, 100, 0}));
    EXPECT_EQ(triples[233], 0);  // the default of id 77, the last triple

    EXPECT_FALSE(KDFilterSetParameter(handle, 78, 1));
    EXPECT_FALSE(KDFilterSetParameter(handle, -1, 1));
    struct {
        int32_t index, value, stored;
    } const cases[] = {
        {3, 9999, 7200},                   // 9999 x 100 clamped to 720000, / 100
        {3, 100, 1800},  {3, 2550, 2550},  // inside the range, not rounded to the step
        {62, 50, 50},    {62, -5, 0},     {12, 400, 180},  // master hue -180 .. 180
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(KDFilterSetParameter(handle, c.index, c.value));
        EXPECT_EQ(StoredValue(c.index), c.stored) << c.index << " " << c.value;
    }
}

TEST_F(KDFilterObjectTest, HistogramAfterPreparation) {
    int32_t* counts = reinterpret_cast<int32_t*>(1);
    ASSERT_TRUE(KDFilterGetHistogram(handle, &counts));
    EXPECT_EQ(counts, nullptr);
    Prepared(24, 20);
    ASSERT_TRUE(KDFilterGetHistogram(handle, &counts));
    ASSERT_NE(counts, nullptr);
    // Level 1 of 24 x 20 is 12 x 11.
    EXPECT_EQ(std::accumulate(counts, counts + 256, 0), 12 * 11);
}

// A run needs a prepared engine and both images; the synchronous run reports the run's own
// answer.
TEST_F(KDFilterObjectTest, SynchronousRunReportsItsOwnResult) {
    xImage* target = NewImage(24, 20, kRgb8);
    xImage* source = NewPicture(24, 20, kRgb8);
    KDFilterImage* s = KDFilterCreateImage(source);
    ASSERT_TRUE(KDFilterSetSource(handle, s));
    std::vector<Pair> pairs;
    const KDProgressCallback progress = [&](KDFilterObject* h, int32_t a, int32_t b) {
        EXPECT_EQ(h, handle);
        pairs.emplace_back(a, b);
    };
    ASSERT_TRUE(KDFilterPrepare(handle));
    EXPECT_FALSE(KDFilterRunSync(handle, progress));  // no target
    EXPECT_EQ(pairs, (std::vector<Pair>{{0, 5}}));

    KDFilterImage* t = KDFilterCreateImage(target);
    ASSERT_TRUE(KDFilterSetTarget(handle, t));
    KDFilterDestroy(&handle);
    handle = KDFilterCreate();  // a fresh engine, not prepared
    ASSERT_TRUE(KDFilterSetSource(handle, s));
    ASSERT_TRUE(KDFilterSetTarget(handle, t));
    KDFilterReleaseImage(&s);
    KDFilterReleaseImage(&t);
    const uint64_t untouched = HashOf(target);
    EXPECT_FALSE(KDFilterRunSync(handle, nullptr));
    EXPECT_EQ(HashOf(target), untouched);

    ASSERT_TRUE(KDFilterPrepare(handle));
    pairs.clear();
    EXPECT_TRUE(KDFilterRunSync(handle, progress));
    EXPECT_EQ(pairs, kAllPairs);
    EXPECT_NE(HashOf(target), untouched);
    EXPECT_FALSE(KDFilterIsRunning(handle));
}

// The finished flag and the progress value belong to the caller.
TEST_F(KDFilterObjectTest, CallersRunState) {
    EXPECT_FALSE(KDFilterIsFinished(handle));
    EXPECT_EQ(KDFilterGetProgress(handle), 0);
    KDFilterSetFinished(handle, 0x101);  // the low byte counts
    EXPECT_TRUE(KDFilterIsFinished(handle));
    KDFilterSetFinished(handle, 0x100);
    EXPECT_FALSE(KDFilterIsFinished(handle));
    KDFilterSetProgress(handle, 70);
    EXPECT_EQ(KDFilterGetProgress(handle), 70);
    Prepared();
    ASSERT_TRUE(KDFilterRunSync(handle, nullptr));
    EXPECT_EQ(KDFilterGetProgress(handle), 70);
    EXPECT_FALSE(KDFilterIsFinished(handle));
}

// A new run cancels the one before it. The engine counts as running from the first start
// until the last run ended, also at the first run's completion.
TEST_F(KDFilterObjectTest, NewerAsynchronousRunCancelsTheOlder) {
    Prepared();
    RunLog first;
    RunLog second;
    // The first run waits at its start until the second has been queued.
    std::promise<void> queued;
    ASSERT_TRUE(
        KDFilterRunAsync(handle, first.Progress(queued.get_future().share()), first.Completion()));
    EXPECT_TRUE(KDFilterIsRunning(handle));
    ASSERT_TRUE(KDFilterRunAsync(handle, second.Progress(), second.Completion()));
    queued.set_value();
    EXPECT_EQ(first.WaitFor(1), std::vector<bool>{false});
    EXPECT_EQ(first.RunningAtCompletion(), std::vector<bool>{true});
    EXPECT_EQ(second.WaitFor(1), std::vector<bool>{true});
    EXPECT_EQ(second.RunningAtCompletion(), std::vector<bool>{false});
    EXPECT_EQ(second.Pairs(), kAllPairs);
    // The cancelled run ended at its first cancel test.
    EXPECT_EQ(first.Pairs(), (std::vector<Pair>{{0, 5}}));
    ASSERT_TRUE(KDFilterStop(handle));
    EXPECT_FALSE(KDFilterIsRunning(handle));
}

TEST_F(KDFilterObjectTest, StopLeavesNoRunBehind) {
    Prepared();
    RunLog log;
    ASSERT_TRUE(KDFilterRunAsync(handle, log.Progress(), log.Completion()));
    ASSERT_TRUE(KDFilterStop(handle));
    // Stop joined the worker: the completion has been reported and nothing runs.
    EXPECT_EQ(log.WaitFor(1).size(), 1u);
    EXPECT_FALSE(KDFilterIsRunning(handle));
    EXPECT_TRUE(KDFilterStop(handle));  // stopping an idle engine
    // The engine runs again afterwards.
    RunLog again;
    ASSERT_TRUE(KDFilterRunAsync(handle, again.Progress(), again.Completion()));
    EXPECT_EQ(again.WaitFor(1), std::vector<bool>{true});
}

TEST_F(KDFilterObjectTest, DestroyDuringARunIsSafe) {
    Prepared();
    RunLog log;
    ASSERT_TRUE(KDFilterRunAsync(handle, log.Progress(), log.Completion()));
    KDFilterDestroy(&handle);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(log.WaitFor(1).size(), 1u);
}

// Whole-image results of fixed looks on fixed pictures. Each hash was taken from a result
// that was looked at once (grain visible, look plausible); a change means the pixels
// changed. Parameters are engine ids with their values.
struct GoldenCase {
    const char* what;
    int32_t sourceFormat;
    int32_t targetFormat;
    uint64_t width, height;
    std::vector<std::pair<int32_t, int32_t>> look;
    uint64_t hash;
};

const GoldenCase kGoldenCases[] = {
    // 8-bit BGR: film grain with colour grain, a fixed image blur, saturation, hue and
    // brightness changes, a finer grain.
    {"rgb8",
     0x501,
     0x501,
     72,
     50,
     {{62, 60}, {63, 40}, {1, 0}, {4, 30}, {11, 25}, {12, 10}, {6, 20}, {9, 30}, {70, 10}},
     0xa460156d0b75e006ull},
    // 16-bit RGB: automatic resolution for a 6x8 film, split toning, medium density, a
    // shifted tone curve mid point.
    {"rgb16",
     0x90a,
     0x90a,
     64,
     45,
     {{62, 40},
      {63, 20},
      {2, 4},
      {48, -40},
      {49, 30},
      {52, 50},
      {54, 150},
      {55, 20},
      {0, 1},
      {73, 15}},
     0x6dbfb014dd4249dcull},
    // 8-bit RGBA: black and white through a colour filter, a red response, a blend and more
    // grain in the shadows than in the highlights.
    {"rgba8",
     0x1505,
     0x1505,
     60,
     44,
     {{58, 1},
      {31, 1},
      {33, 30},
      {34, 80},
      {41, 40},
      {76, 30},
      {62, 80},
      {64, 10},
      {66, -10},
      {67, 5}},
     0x7f7d3274bc94e56cull},
    // 8-bit grey into 8-bit RGB: the digital-noise grain style at high density.
    {"grey",
     0x413,
     0x502,
     56,
     40,
     {{62, 70}, {63, 50}, {57, 1}, {0, 2}, {1, 0}, {3, 3600}},
     0x8aaccf4058bdad1eull},
};

TEST_F(KDFilterObjectTest, GoldenLooks) {
    for (const GoldenCase& c : kGoldenCases) {
        KDFilterDestroy(&handle);
        handle = KDFilterCreate();
        xImage* target = NewImage(c.width, c.height, c.targetFormat);
        Attach(NewPicture(c.width, c.height, c.sourceFormat), target);
        for (const auto& [id, value] : c.look) {
            ASSERT_TRUE(KDFilterSetParameter(handle, id, value));
            ASSERT_EQ(StoredValue(id), value) << c.what << " id " << id;
        }
        ASSERT_TRUE(KDFilterPrepare(handle)) << c.what;
        ASSERT_TRUE(KDFilterRunSync(handle, nullptr)) << c.what;
        EXPECT_EQ(HashOf(target), c.hash) << c.what << std::hex << " 0x" << HashOf(target);
    }
}

}  // namespace
