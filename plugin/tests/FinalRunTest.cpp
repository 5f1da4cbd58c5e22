// The final run on its own thread beside the host's: it starts before the source is read,
// takes the source's rows as they are marked, hands its own rows over as it marks them, and a
// source that cannot be read, a failed run or a thrown one are answered, never waited on.

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/shell/tests/StubFunction.h"
#include "compute/FinishedRows.h"
#include "plugin/FinalRun.h"

namespace {

using qv::parallel::FinishedRows;
using qv::plugin::FinalRun;

constexpr uint32_t kHeight = 64;

// A function object whose final run is the given body, with the rows it was handed.
class RowsFunction : public shelltest::StubFunction {
public:
    RowsFunction() : StubFunction(nullptr) {}
    void SetSourceRows(FinishedRows* rows) override { source = rows; }
    void SetFinishedRows(FinishedRows* rows) override { finished = rows; }
    bool API_RunFilter(bool reinit) override {
        runThread = std::this_thread::get_id();
        return reinit && body(*this);
    }

    std::function<bool(RowsFunction&)> body;
    FinishedRows* source = nullptr;
    FinishedRows* finished = nullptr;
    std::thread::id runThread;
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
    RowsFunction function;
    Gate started;
    function.body = [&](RowsFunction& self) {
        started.Open();
        // The top half first, then the whole source.
        return self.source->WaitForRows(kHeight / 2) >= kHeight / 2 &&
               self.source->AwaitAll(nullptr);
    };
    FinalRun run(function, kHeight, false);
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
}

TEST(FinalRunTest, AFollowedRunHandsItsRowsOverBeforeItEnds) {
    RowsFunction function;
    Gate marked;
    Gate release;
    function.body = [&](RowsFunction& self) {
        self.finished->MarkRows(0, 16);
        marked.Open();
        release.Wait();
        self.finished->MarkRows(16, kHeight);
        return true;
    };
    FinalRun run(function, kHeight, true);
    ASSERT_NE(function.finished, nullptr);
    run.ConcludeSource(true);
    marked.Wait();
    // Sixteen rows, fewer than the height: the run is still under way.
    EXPECT_EQ(run.WaitForRows(16), 16u);
    release.Open();
    EXPECT_EQ(run.WaitForRows(kHeight), kHeight);
    EXPECT_TRUE(run.Finish());
    EXPECT_EQ(function.finished, nullptr);
}

// Whatever ends the run early, its rows are refused, its answer is false and nothing hangs.
TEST(FinalRunTest, UnreadSourcesAndFailedRunsAreAnsweredNotWaitedOn) {
    struct Case {
        const char* what;
        bool concludeSource;  // false: Finish concludes it
        bool sourceRead;
        bool runAnswers;
    };
    for (const Case c : {Case{"source failed", true, false, true},
                         Case{"source never concluded", false, false, true},
                         Case{"run failed", true, true, false}}) {
        RowsFunction function;
        function.body = [&](RowsFunction& self) {
            return self.source->AwaitAll(nullptr) && c.runAnswers;
        };
        FinalRun run(function, kHeight, true);
        if (c.concludeSource) {
            run.ConcludeSource(c.sourceRead);
            EXPECT_EQ(run.WaitForRows(kHeight), 0u) << c.what;
        }
        EXPECT_FALSE(run.Finish()) << c.what;
        EXPECT_EQ(run.WaitForRows(1), 0u) << c.what;
    }
}

TEST(FinalRunTest, WhatTheRunThrowsIsThrownOnTheHostsThread) {
    RowsFunction function;
    function.body = [](RowsFunction&) -> bool { throw std::runtime_error("no memory"); };
    FinalRun run(function, kHeight, true);
    run.ConcludeSource(true);
    EXPECT_EQ(run.WaitForRows(kHeight), 0u);
    EXPECT_THROW(run.Finish(), std::runtime_error);
    EXPECT_FALSE(run.Finish());  // thrown once
}

}  // namespace
