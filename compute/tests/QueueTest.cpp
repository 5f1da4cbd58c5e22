#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compute/QueueRunner.h"
#include "compute/params_queue.h"

namespace {

using qo::queue::params_queue;
using qo::queue::queue_data;

// A job named by a letter, with its cancel flag.
struct TestJob : queue_data {
    explicit TestJob(char name) : name(name) {}
    void Cancel() override { cancelled.exchange(true); }
    char name;
    std::atomic<bool> cancelled{false};
};

// Handles jobs in order, recording "name+" for a job that finished uncancelled and "name-"
// for a cancelled one. A job can be held inside Handle until the test lets it go.
class RecordingHandler : public qo::queue::queue_handler {
public:
    void Handle(std::shared_ptr<queue_data> job) override {
        auto* test = static_cast<TestJob*>(job.get());
        const int now = ++inside_;
        maxInside_ = std::max(maxInside_.load(), now);
        {
            std::unique_lock lock(mutex_);
            if (now > 1) {
                holding_ = false;  // two jobs at once already failed the test: drain quickly
            }
            started_ += test->name;
            changed_.notify_all();
            // Cancelling does not notify, so the held job looks again every millisecond. A
            // job nobody cancels is let go after a while, so that a fault fails the test
            // instead of hanging it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            while (holding_ && !test->cancelled && std::chrono::steady_clock::now() < deadline) {
                changed_.wait_for(lock, std::chrono::milliseconds(1));
            }
            log_ += test->name;
            log_ += test->cancelled ? '-' : '+';
        }
        --inside_;
    }
    bool IsFinished() override { return true; }
    void OnStop(bool) override { ++stops_; }

    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    // Waits until the job has entered Handle.
    void AwaitStart(char name) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_.find(name) != std::string::npos; });
    }
    std::string Log() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    int MaxInside() const { return maxInside_; }
    int Stops() const { return stops_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    std::string started_;
    std::string log_;
    std::atomic<int> inside_{0};
    std::atomic<int> maxInside_{0};
    std::atomic<int> stops_{0};
};

class QueueTest : public ::testing::Test {
protected:
    std::shared_ptr<TestJob> Job(char name) {
        auto job = std::make_shared<TestJob>(name);
        jobs.push_back(job);
        return job;
    }

    params_queue queue;
    RecordingHandler handler;
    QueueRunner runner{&queue, &handler};
    std::vector<std::shared_ptr<TestJob>> jobs;
};

TEST_F(QueueTest, LatestJobWins) {
    handler.Hold();
    runner.Post(Job('A'));
    handler.AwaitStart('A');
    // B cancels A; C cancels B. All three are handled in order by the one worker.
    runner.Post(Job('B'));
    runner.Post(Job('C'));
    EXPECT_TRUE(jobs[0]->cancelled);
    EXPECT_TRUE(jobs[1]->cancelled);
    EXPECT_FALSE(jobs[2]->cancelled);
    handler.Release();
    runner.Join();
    EXPECT_EQ(handler.Log(), "A-B-C+");
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(QueueTest, StopWithoutWaitingReturnsAtOnceAndJoinWaits) {
    handler.Hold();
    runner.Post(Job('A'));
    handler.AwaitStart('A');
    runner.Stop(false);  // cancels A, which the held handler then lets go
    EXPECT_EQ(handler.Stops(), 1);
    EXPECT_TRUE(jobs[0]->cancelled);
    runner.Join();
    EXPECT_EQ(handler.Log(), "A-");
}

TEST_F(QueueTest, PostingAfterTheWorkerEndedStartsAnother) {
    runner.Post(Job('A'));
    runner.Join();
    runner.Post(Job('B'));
    runner.Join();
    EXPECT_EQ(handler.Log(), "A+B+");
}

TEST_F(QueueTest, AClosedQueueKeepsItsJobsUntilReopened) {
    queue.Close();
    runner.Post(Job('A'));
    runner.Join();
    EXPECT_EQ(handler.Log(), "");
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_FALSE(queue.Reopen());
    runner.Post(Job('B'));
    runner.Join();
    EXPECT_EQ(handler.Log(), "A-B+");
}

// Regression: a post that followed a post before the new worker had marked the queue active
// started a second worker, and two jobs ran at once. The data tab posts this way: stop
// without waiting, then post.
TEST_F(QueueTest, RapidPostsNeverRunTwoJobsAtOnce) {
    handler.Hold();  // every job waits until it is cancelled
    for (int i = 0; i < 50; ++i) {
        runner.Stop(false);
        runner.Post(Job(static_cast<char>('a' + i % 26)));
    }
    runner.Stop(true);
    EXPECT_EQ(handler.MaxInside(), 1);
    EXPECT_TRUE(queue.IsEmpty());
    const std::string log = handler.Log();
    ASSERT_FALSE(log.empty());
    // Only the last job may finish uncancelled, and Stop cancelled even that one.
    EXPECT_EQ(log.find('+'), std::string::npos);
}

TEST_F(QueueTest, QueueOperations) {
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.Front(), nullptr);
    EXPECT_EQ(queue.PopFront(), nullptr);
    EXPECT_FALSE(queue.UpdateActive(false));
    EXPECT_FALSE(queue.Push(Job('A')));  // nobody drains it: the caller starts a worker
    EXPECT_TRUE(queue.Push(Job('B')));   // that worker counts as draining already
    EXPECT_EQ(queue.Front(), jobs[0]);
    EXPECT_TRUE(queue.UpdateActive(false));
    EXPECT_FALSE(queue.UpdateActive(true));
    queue.CancelLast();
    EXPECT_TRUE(jobs[1]->cancelled);
    EXPECT_EQ(queue.PopFront(), jobs[0]);
    EXPECT_TRUE(queue.Clear());
    EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
