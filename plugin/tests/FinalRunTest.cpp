// The final run on its own thread beside the host's: it starts before the source is read,
// takes the source's rows as they are marked, hands its own rows over as it marks them, frees
// what it leaves once it has handed them all, and a source that cannot be read, a failed run,
// a result elsewhere than the source or a thrown run are answered, never waited on.

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/shell/tests/StubFunction.h"
#include "compute/FinishedRows.h"
#include "compute/KernelRegistry.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "plugin/FinalRun.h"

namespace {

using qv::parallel::FinishedRows;
using qv::plugin::FinalRun;

constexpr uint32_t kHeight = 64;

// A source image of kHeight rows, and the function object's working image over its pixels.
class Images {
public:
    Images()
        : device(CreateFilterDevice(u"FinalRun", qv::filter::processor::kd::BuildCPU_VLKernels)) {
        source.reset(qv::filter::xImageBuilder()
                         .SetDevice(device)
                         .SetWidth(8)
                         .SetHeight(kHeight)
                         .SetFormat(0x0603)
                         .SetChunked(true)
                         .Build());
        working = std::make_unique<qv::filter::xImage>(device);
        working->ShareFrom(source.get());
    }
    ~Images() {
        working.reset();
        source.reset();
        DeleteDevice(device);
    }

    qv::parallel::x_device* device;
    std::unique_ptr<qv::filter::xImage> source;
    std::unique_ptr<qv::filter::xImage> working;
};

// A function object whose final run is the given body, with the rows it was handed; its
// result is the working image unless told otherwise.
class RowsFunction : public shelltest::StubFunction {
public:
    explicit RowsFunction(qv::filter::xImage* result) : StubFunction(nullptr), result(result) {}
    void SetSourceRows(FinishedRows* rows) override { source = rows; }
    void SetFinishedRows(FinishedRows* rows) override { finished = rows; }
    bool API_RunFilter(bool reinit) override {
        runThread = std::this_thread::get_id();
        return reinit && body(*this);
    }
    qv::filter::xImage* GetImage() override { return result; }
    void ReleaseFinalRun() override {
        releaseThread = std::this_thread::get_id();
        result = nullptr;
    }

    qv::filter::xImage* result;
    std::function<bool(RowsFunction&)> body;
    FinishedRows* source = nullptr;
    FinishedRows* finished = nullptr;
    std::thread::id runThread;
    std::thread::id releaseThread;
};

// A gate a run waits at until the test opens it.
class Gate {
public:
    void Open() {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

TEST(FinalRunTest, TheRunStartsBeforeTheSourceAndTakesItsRowsAsTheyAreMarked) {
    Images images;
    RowsFunction function(images.working.get());
    Gate started;
    function.body = [&](RowsFunction& self) {
        started.Open();
        // The top half first, then the whole source.
        return self.source->WaitForRows(kHeight / 2) >= kHeight / 2 &&
               self.source->AwaitAll(nullptr);
    };
    FinalRun run(function, images.source.get(), false);
    ASSERT_EQ(function.source, &run.SourceRows());
    EXPECT_EQ(function.finished, nullptr);  // not followed
    started.Wait();  // the run is under way while nothing of the source is read
    run.SourceRows().MarkRows(0, kHeight / 2);
    run.SourceRows().MarkRows(kHeight / 2, kHeight);
    run.ConcludeSource(true);
    EXPECT_EQ(run.WaitForRows(kHeight), kHeight);
    EXPECT_TRUE(run.Finish());
    EXPECT_NE(function.runThread, std::this_thread::get_id());
    EXPECT_EQ(function.source, nullptr);
    // Not followed: the result stays for the write-back after the run.
    EXPECT_EQ(function.releaseThread, std::thread::id());
}

TEST(FinalRunTest, AFollowedRunHandsItsRowsOverBeforeItEndsThenFreesWhatItLeaves) {
    Images images;
    RowsFunction function(images.working.get());
    Gate marked;
    Gate release;
    function.body = [&](RowsFunction& self) {
        self.finished->MarkRows(0, 16);
        marked.Open();
        release.Wait();
        self.finished->MarkRows(16, kHeight);
        return true;
    };
    FinalRun run(function, images.source.get(), true);
    ASSERT_NE(function.finished, nullptr);
    // The write-back is quick: the whole result soonest comes before its first rows early.
    EXPECT_FALSE(function.finished->EarlyRowsWanted());
    run.ConcludeSource(true);
    marked.Wait();
    // Sixteen rows, fewer than the height: the run is still under way.
    EXPECT_EQ(run.WaitForRows(16), 16u);
    release.Open();
    EXPECT_EQ(run.WaitForRows(kHeight), kHeight);
    EXPECT_TRUE(run.Finish());
    EXPECT_EQ(function.finished, nullptr);
    EXPECT_EQ(function.releaseThread, function.runThread);
}

// Whatever ends the run early, its rows are refused, its answer is false, it keeps what it
// made and nothing hangs.
TEST(FinalRunTest, UnreadSourcesAndFailedRunsAreAnsweredNotWaitedOn) {
    struct Case {
        const char* what;
        bool concludeSource;  // false: Finish concludes it
        bool sourceRead;
        bool runAnswers;
        bool resultIsSource;
        bool withSource;
    };
    for (const Case c : {Case{"source failed", true, false, true, true, true},
                         Case{"source never concluded", false, false, true, true, true},
                         Case{"run failed", true, true, false, true, true},
                         Case{"result elsewhere", true, true, true, false, true},
                         Case{"no source", true, false, true, true, false}}) {
        Images images;
        Images elsewhere;
        RowsFunction function(c.resultIsSource ? images.working.get() : elsewhere.source.get());
        function.body = [&](RowsFunction& self) {
            return self.source->AwaitAll(nullptr) && c.runAnswers;
        };
        FinalRun run(function, c.withSource ? images.source.get() : nullptr, true);
        if (c.concludeSource) {
            run.ConcludeSource(c.sourceRead);
            EXPECT_EQ(run.WaitForRows(kHeight), 0u) << c.what;
        }
        EXPECT_FALSE(run.Finish()) << c.what;
        EXPECT_EQ(run.WaitForRows(1), 0u) << c.what;
        EXPECT_EQ(function.releaseThread, std::thread::id()) << c.what;
    }
}

TEST(FinalRunTest, WhatTheRunThrowsIsThrownOnTheHostsThread) {
    Images images;
    RowsFunction function(images.working.get());
    function.body = [](RowsFunction&) -> bool { throw std::runtime_error("no memory"); };
    FinalRun run(function, images.source.get(), true);
    run.ConcludeSource(true);
    EXPECT_EQ(run.WaitForRows(kHeight), 0u);
    EXPECT_THROW(run.Finish(), std::runtime_error);
    EXPECT_FALSE(run.Finish());  // thrown once
}

}  // namespace
