/*
 * Runs jobs on real threads under a controller and checks which job starts when, and what is then
 * kept, dropped or reported. A job blocks until the test releases it or its stop flag is set, so
 * the test decides when it ends. Work moves on when the controller is pumped: by direct OnTimer
 * calls, by the manual clock's ticks, or by waiting for an owner. The handler records the starts
 * and finishes it is asked about and can refuse either. Finished jobs are kept until the batch
 * ends, so some tests leave a job unreleased to hold the batch open.
 */
#include "foundation/CThreadController.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/services/tests/ManualTimerService.h"
#include "platform/sync/SyncEvent.h"

namespace {

using namespace std::chrono_literals;
using qv::platform::SyncEvent;
using qv::util::CThreadController;
using qv::util::CThreadHandler;
using qv::util::CThreadObject;
using qv::util::OwnerKey;
using qv::util::StopFlag;

// Owners are non-zero because 0, passed to the counting and indexing calls, stands for jobs of all
// owners.
constexpr OwnerKey kOwnerA = 100;
constexpr OwnerKey kOwnerB = 200;

// A job that runs until it is released or asked to stop. Jobs are equal when owner and key
// match.
struct Job : CThreadObject {
    // A job made with released set finds its event set at the first wait, so its run ends at once.
    Job(OwnerKey owner, int key, bool released = false) : owner(owner), key(key) {
        if (released)
            Release();
    }
    OwnerKey GetOwner() const override { return owner; }
    // The cast is unchecked: whatever is compared here must be a Job and not null.
    bool IsSame(const CThreadObject* other) const override {
        const auto* job = static_cast<const Job*>(other);
        return job->owner == owner && job->key == key;
    }
    void Release() { release.Set(); }

    const OwnerKey owner;
    const int key;
    // Manual reset keeps the event set, so a Release that comes before the job runs is not lost.
    SyncEvent release{SyncEvent::ResetMode::Manual};
    // Atomic, like the two flags below, because the job's thread writes it while the test's thread
    // may read it.
    std::atomic<int> runs{0};
    std::atomic<bool> stopped{false};  // returned because its stop flag was set
    std::atomic<bool> sawJobFlag{false};
};

class TestController : public CThreadController {
public:
    using CThreadController::CollectFinished;
    using CThreadController::StartEntry;

    // A job thread that is slow to start would otherwise call RunJob on a controller whose
    // derived part is already gone.
    ~TestController() override { StopAll(); }

    // Counts direct calls and clock ticks alike, so a count of 0 means that no pump came through
    // here.
    void OnTimer() override {
        ++ticks;
        CThreadController::OnTimer();
    }
    int ticks = 0;

protected:
    // Polls with short waits, so that a stop request is noticed soon after it is made. The stop
    // pointer may be null; then Release alone ends the run.
    void RunJob(CThreadObject* object, bool jobFlag, StopFlag* stop) override {
        auto* job = static_cast<Job*>(object);
        ++job->runs;
        job->sawJobFlag = jobFlag;
        // The release is tested before the flag, so a job that is both released and asked to stop
        // ends normally and stopped stays false.
        while (!job->release.Wait(1)) {
            if (stop && stop->load() == 1) {
                job->stopped = true;
                return;
            }
        }
    }
};

// Records what the controller tells it; can refuse starts or finished jobs.
struct RecordingHandler : CThreadHandler {
    void OnStopped(CThreadController*) override { ++stops; }
    bool MayStart(CThreadController*, CThreadObject* object) override {
        // Recorded before the answer is given, so a refused job is listed too.
        started.push_back(object);
        return allowStart;
    }
    bool OnFinished(CThreadController* controller, CThreadObject* object) override {
        finished.push_back(object);
        // Taken during the call, this shows whether the controller has already stored the job it
        // is reporting.
        finishedCountSeen.push_back(controller->FinishedCount(0));
        return acceptFinished;
    }
    int stops = 0;
    std::vector<CThreadObject*> started;
    std::vector<CThreadObject*> finished;
    std::vector<int32_t> finishedCountSeen;
    bool allowStart = true;
    bool acceptFinished = true;
};

// Pumps the controller directly, as its timer would, until the condition holds.
template <class Condition>
bool TickUntil(TestController& controller, Condition done) {
    // The condition is tested after each pump, so at least one pump runs even if it held before.
    // With 1 ms of sleep a round, giving the job threads time to finish, it gives up after five
    // seconds or more.
    for (int i = 0; i < 5000; ++i) {
        controller.OnTimer();
        if (done())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

class CThreadControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller.AddHandler(&handler);
        // Were the second registration kept as well, each event would be recorded twice and the
        // exact counts below would fail.
        controller.AddHandler(&handler);  // registered once
    }
    void TearDown() override { controller.RemoveHandler(&handler); }

    // The controller's timer ticks from this clock, which only the test moves; it outlives
    // the controller, whose timer stops when it goes.
    qv::platform::test::ManualTimerService timers;
    // Jobs and handler outlive the controller, which waits for its jobs when it goes.
    std::vector<std::unique_ptr<Job>> jobs;
    RecordingHandler handler;
    TestController controller;

    // The fixture owns the job and the caller gets a plain pointer. Each job has its own
    // allocation, so the pointer stays valid when the vector grows.
    Job* MakeJob(OwnerKey owner, int key, bool released = false) {
        jobs.push_back(std::make_unique<Job>(owner, key, released));
        return jobs.back().get();
    }
};

TEST_F(CThreadControllerTest, OwnersAreServedByJobIdWithinTheCap) {
    controller.SetMaxThreads(4);
    // B has the lower job id, so it is served first although A's key is lower.
    controller.AddJobRecord(kOwnerA, 5);
    controller.AddJobRecord(kOwnerB, 3);
    std::vector<Job*> a, b;
    for (int i = 0; i < 3; ++i) {
        a.push_back(MakeJob(kOwnerA, i));
        ASSERT_TRUE(controller.QueueEntry(a.back(), false, false));
    }
    for (int i = 0; i < 6; ++i) {
        b.push_back(MakeJob(kOwnerB, i));
        ASSERT_TRUE(controller.QueueEntry(b.back(), false, false));
    }
    // Three jobs of A and six of B make nine; owner 0 counts them all.
    EXPECT_EQ(controller.PendingCount(0), 9);
    EXPECT_EQ(controller.PendingCount(kOwnerA), 3);
    // The index counts within the owner: this is B's third job, although three jobs of A were
    // queued before it.
    EXPECT_EQ(controller.PendingAt(2, kOwnerB), b[2]);
    // B's six jobs have indexes 0 to 5, so 6 is past the end and gives null.
    EXPECT_EQ(controller.PendingAt(6, kOwnerB), nullptr);

    // One pump fills the cap: four of B's six jobs start and two stay pending.
    controller.OnTimer();
    ASSERT_EQ(controller.RunningCount(0), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(controller.RunningAt(i, kOwnerB), b[i]);  // start order is queue order
    EXPECT_FALSE(controller.HasRunning(kOwnerA));

    for (int i = 0; i < 4; ++i)
        b[i]->Release();
    ASSERT_TRUE(TickUntil(controller, [&] { return controller.FinishedCount(kOwnerB) == 4; }));
    ASSERT_TRUE(TickUntil(controller, [&] { return controller.RunningCount(kOwnerB) == 2; }));
    // B's last two run; A still waits for B, though two threads are free.
    EXPECT_EQ(controller.RunningAt(0, 0), b[4]);
    EXPECT_EQ(controller.RunningAt(1, 0), b[5]);
    EXPECT_EQ(controller.RunningCount(kOwnerA), 0);
    // The last two jobs of B are not released, so the batch is still open and the four finished
    // ones are still kept.
    EXPECT_EQ(controller.FinishedCount(kOwnerB), 4);
    // The four released together may finish in any order.
    std::set<qv::util::CThreadObject*> finished;
    for (int i = 0; i < 4; ++i)
        finished.insert(controller.FinishedAt(i, kOwnerB));
    EXPECT_EQ(finished, std::set<qv::util::CThreadObject*>(b.begin(), b.begin() + 4));

    b[4]->Release();
    b[5]->Release();
    // A's jobs start once B has nothing pending or running; all three fit within the cap of four.
    ASSERT_TRUE(TickUntil(controller, [&] { return controller.RunningCount(kOwnerA) == 3; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(controller.RunningAt(i, kOwnerA), a[i]);
    for (Job* job : a)
        job->Release();
    ASSERT_TRUE(TickUntil(controller, [&] { return !controller.HasRunning(0); }));
    for (const auto& job : jobs)
        EXPECT_EQ(job->runs, 1);
}

TEST_F(CThreadControllerTest, WithNoThreadsAllowedNothingStartsAndTheTimerTicksOn) {
    Job* job = MakeJob(kOwnerA, 1);
    ASSERT_TRUE(controller.QueueEntry(job, false, false));
    // With false the call starts the timer and returns without waiting. SetMaxThreads was not
    // called, and under the cap that leaves, the job stays pending through the ticks below.
    controller.WaitForOwner(false, kOwnerA);
    ASSERT_NE(controller.GetTimerId(), 0);
    ASSERT_TRUE(timers.AdvanceUntil([&] { return controller.ticks >= 5; }, 5s));
    EXPECT_NE(controller.GetTimerId(), 0);
    EXPECT_TRUE(controller.IsPending(job));
    EXPECT_EQ(job->runs, 0);
    controller.StopAll();
    EXPECT_EQ(controller.GetTimerId(), 0);
    EXPECT_FALSE(controller.IsPending(job));
}

TEST_F(CThreadControllerTest, EqualJobsAreRefusedUntilTheBatchEnds) {
    controller.SetMaxThreads(1);
    Job* first = MakeJob(kOwnerA, 1);
    Job* second = MakeJob(kOwnerA, 2);
    ASSERT_TRUE(controller.QueueEntry(first, false, false));
    ASSERT_TRUE(controller.QueueEntry(second, false, false));
    // Another object with the same owner and key, so IsSame calls it equal to the second job.
    Job* secondAgain = MakeJob(kOwnerA, 2);
    EXPECT_FALSE(controller.QueueEntry(secondAgain, false, false));  // moves `second` up
    EXPECT_EQ(controller.PendingAt(0, kOwnerA), second);
    // The refused job was not added: the queue went from first, second to second, first.
    EXPECT_EQ(controller.PendingCount(kOwnerA), 2);

    controller.OnTimer();
    ASSERT_TRUE(controller.IsRunning(second));
    EXPECT_FALSE(controller.QueueEntry(secondAgain, false, false));  // equal one runs

    second->Release();
    // The first job gets the only thread next and is not released, which keeps the batch open and
    // the second job in the finished list.
    ASSERT_TRUE(TickUntil(controller, [&] { return controller.IsFinished(second); }));
    EXPECT_FALSE(controller.QueueEntry(secondAgain, false, false));  // finished this batch

    first->Release();
    ASSERT_TRUE(TickUntil(controller, [&] { return !controller.HasRunning(0); }));
    // The pump that collected the last job ended the batch.
    EXPECT_EQ(controller.FinishedCount(0), 0);
    // The finished list is empty now, so nothing equal is left to refuse the job.
    EXPECT_TRUE(controller.QueueEntry(secondAgain, false, false));
}

TEST_F(CThreadControllerTest, AtFrontStartsBeforeJobsQueuedEarlier) {
    controller.SetMaxThreads(1);
    Job* early = MakeJob(kOwnerA, 1);
    Job* later = MakeJob(kOwnerA, 2);
    Job* urgent = MakeJob(kOwnerA, 3);
    controller.QueueEntry(early, false, false);
    controller.QueueEntry(later, false, false);
    // Passing true for the second argument puts the job ahead of the queue. With a cap of one, the
    // start order then shows the queue order: urgent, early, later.
    controller.QueueEntry(urgent, true, false);
    controller.OnTimer();
    EXPECT_EQ(controller.RunningAt(0, 0), urgent);
    for (const auto& job : jobs)
        job->Release();
    ASSERT_TRUE(TickUntil(controller,
                          [&] { return !controller.HasRunning(0) && !controller.HasPending(0); }));
    EXPECT_EQ(handler.started, (std::vector<CThreadObject*>{urgent, early, later}));
}

TEST_F(CThreadControllerTest, AFlaggedJobIsNotKeptAsFinishedButStillCounts) {
    controller.SetMaxThreads(2);
    Job* flagged = MakeJob(kOwnerA, 1, true);
    Job* plain = MakeJob(kOwnerA, 2, true);
    // The third argument of QueueEntry is the flag that RunJob receives as jobFlag.
    controller.QueueEntry(flagged, false, true);
    controller.QueueEntry(plain, false, false);
    while (controller.StartEntry(0)) {
    }
    // Both jobs were made released and may have returned already; they count as running until they
    // are collected.
    ASSERT_EQ(controller.RunningCount(0), 2);
    // Collected directly, one at a time, so that no pump ends the batch in between.
    while (controller.HasRunning(0))
        EXPECT_TRUE(controller.CollectFinished(true, 0));
    EXPECT_TRUE(flagged->sawJobFlag);
    EXPECT_FALSE(plain->sawJobFlag);
    EXPECT_FALSE(controller.IsFinished(flagged));
    EXPECT_TRUE(controller.IsFinished(plain));
    // The handler hears of both jobs, though only the plain one is kept.
    ASSERT_EQ(handler.finished.size(), 2u);
}

TEST_F(CThreadControllerTest, CancelRemovesPendingAndFinishedAndStopsOnlyItsRunningJob) {
    controller.SetMaxThreads(2);
    Job* done = MakeJob(kOwnerA, 1, true);
    Job* waiting = MakeJob(kOwnerB, 2);  // waits while A runs, so the batch goes on
    controller.QueueEntry(done, false, false);
    controller.QueueEntry(waiting, false, false);
    ASSERT_TRUE(TickUntil(controller, [&] { return controller.IsFinished(done); }));
    // The waiting job must still be pending here, or the second Cancel below would test a running
    // job instead.
    ASSERT_TRUE(controller.IsPending(waiting));
    controller.Cancel(done);  // finished, not running
    EXPECT_FALSE(controller.IsFinished(done));
    controller.Cancel(waiting);  // pending, not running
    EXPECT_FALSE(controller.IsPending(waiting));

    Job* one = MakeJob(kOwnerA, 3);
    Job* other = MakeJob(kOwnerA, 4);
    controller.QueueEntry(one, false, false);
    controller.QueueEntry(other, false, false);
    controller.OnTimer();
    ASSERT_EQ(controller.RunningCount(kOwnerA), 2);
    const size_t told = handler.finished.size();
    // This job was never released, so only its stop flag can end it. The checks that follow
    // directly hold because Cancel returns after the job has ended.
    controller.Cancel(one);
    EXPECT_TRUE(one->stopped);  // returned because it was asked to stop
    EXPECT_FALSE(controller.IsRunning(one));
    EXPECT_FALSE(controller.IsFinished(one));
    EXPECT_TRUE(controller.IsRunning(other));
    EXPECT_FALSE(other->stopped);
    EXPECT_EQ(handler.finished.size(), told);  // handlers are not told of a cancel
    other->Release();
}

TEST_F(CThreadControllerTest, TenPumpsAfterResetSkipDoNothing) {
    controller.SetMaxThreads(1);
    Job* job = MakeJob(kOwnerA, 1, true);
    controller.QueueEntry(job, false, false);
    controller.ResetSkip();
    // The job is already released and a thread is free, so only the skip holds it back; the
    // eleventh pump starts it.
    for (int i = 0; i < 10; ++i)
        controller.OnTimer();
    EXPECT_TRUE(controller.IsPending(job));
    controller.OnTimer();
    EXPECT_FALSE(controller.IsPending(job));  // started
    ASSERT_TRUE(TickUntil(controller, [&] { return !controller.HasRunning(0); }));
    EXPECT_EQ(job->runs, 1);
}

// The timer pumps through the loop until the batch ends, then stops itself.
TEST_F(CThreadControllerTest, TheTimerPumpsUntilTheBatchEndsThenStopsAndTellsHandlers) {
    controller.SetMaxThreads(2);
    // Five jobs under a cap of two cannot all start in one pump, so the timer has to tick several
    // times.
    for (int i = 0; i < 5; ++i)
        controller.QueueEntry(MakeJob(kOwnerA, i, true), false, false);
    controller.WaitForOwner(false, kOwnerA);
    ASSERT_NE(controller.GetTimerId(), 0);
    ASSERT_TRUE(timers.AdvanceUntil([&] { return controller.GetTimerId() == 0; }, 5s));
    EXPECT_FALSE(controller.HasPending(0));
    EXPECT_FALSE(controller.HasRunning(0));
    EXPECT_EQ(controller.FinishedCount(0), 0);
    EXPECT_EQ(handler.finished.size(), 5u);
    // The handler is told of the stop once for the whole batch, not once for each job.
    EXPECT_EQ(handler.stops, 1);
    // While the batch ran, each finished job was kept: the fifth saw all five.
    EXPECT_EQ(handler.finishedCountSeen.back(), 5);
}

TEST_F(CThreadControllerTest, StopAllStopsAndWaitsForRunningJobsAndDropsPendingOnes) {
    controller.SetMaxThreads(3);
    std::vector<Job*> all;
    for (int i = 0; i < 5; ++i) {
        all.push_back(MakeJob(kOwnerA, i));
        controller.QueueEntry(all.back(), false, false);
    }
    controller.OnTimer();
    // Jobs 0 to 2 run and 3 and 4 stay pending. None is released, so the running ones can end only
    // by their stop flags.
    ASSERT_EQ(controller.RunningCount(0), 3);
    controller.StopAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(all[i]->stopped) << i;
    EXPECT_EQ(all[3]->runs, 0);
    EXPECT_FALSE(controller.HasPending(0));
    EXPECT_FALSE(controller.HasRunning(0));
    // Unlike a cancelled job, a job ended by StopAll is reported as finished. The two that never
    // started are not.
    EXPECT_EQ(handler.finished.size(), 3u);
    EXPECT_EQ(handler.stops, 1);
}

TEST_F(CThreadControllerTest, WaitForOwnerPumpsOnThisThreadUntilTheOwnerIsDone) {
    controller.SetMaxThreads(2);
    std::vector<Job*> mine;
    for (int i = 0; i < 6; ++i) {
        mine.push_back(MakeJob(kOwnerA, i));
        controller.QueueEntry(mine.back(), false, false);
    }
    // The test's thread is blocked in WaitForOwner, so another thread has to release the jobs.
    std::thread releaser([&] {
        for (Job* job : mine) {
            std::this_thread::sleep_for(2ms);
            job->Release();
        }
    });
    // A timer that is already running lets the test see that the wait puts it back afterwards.
    controller.Start(1000);
    // With true the call blocks and pumps by itself. Two jobs run at a time, and each one
    // collected makes room for the next of the six.
    controller.WaitForOwner(true, kOwnerA);
    releaser.join();
    EXPECT_FALSE(controller.HasPending(kOwnerA));
    EXPECT_FALSE(controller.HasRunning(kOwnerA));
    for (Job* job : mine)
        EXPECT_EQ(job->runs, 1);
    EXPECT_NE(controller.GetTimerId(), 0);  // the timer that ran before runs again
    EXPECT_EQ(controller.ticks, 0);         // ... and did not pump meanwhile
    controller.Stop();
}

TEST_F(CThreadControllerTest, ARefusedStartStopsAllWork) {
    controller.SetMaxThreads(2);
    Job* job = MakeJob(kOwnerA, 1, true);
    Job* next = MakeJob(kOwnerA, 2, true);
    controller.QueueEntry(job, false, false);
    controller.QueueEntry(next, false, false);
    // Queueing does not ask the handler; the refusal comes when the pump tries to start the first
    // job, and it drops the second one too.
    handler.allowStart = false;
    controller.OnTimer();
    EXPECT_EQ(job->runs, 0);
    EXPECT_FALSE(controller.HasPending(0));
    EXPECT_FALSE(controller.HasRunning(0));
    EXPECT_GE(handler.stops, 1);
}

TEST_F(CThreadControllerTest, ARefusedFinishedJobStopsTheOthers) {
    controller.SetMaxThreads(2);
    Job* quick = MakeJob(kOwnerA, 1, true);
    Job* slow = MakeJob(kOwnerA, 2);
    Job* queued = MakeJob(kOwnerA, 3, true);
    controller.QueueEntry(quick, false, false);
    controller.QueueEntry(slow, false, false);
    // The first two jobs take both threads, so this one can start only after the quick one has
    // been collected.
    controller.QueueEntry(queued, false, false);
    handler.acceptFinished = false;
    ASSERT_TRUE(TickUntil(controller, [&] { return !handler.finished.empty(); }));
    // Checked right after the pump that reported the quick job: the refusal has stopped the slow
    // one, which was never released, and waited for it.
    EXPECT_TRUE(slow->stopped);
    EXPECT_EQ(queued->runs, 0);
    EXPECT_FALSE(controller.HasPending(0));
    EXPECT_FALSE(controller.HasRunning(0));
}

TEST_F(CThreadControllerTest, ClearPendingAbandonsRunningJobs) {
    controller.SetMaxThreads(1);
    Job* job = MakeJob(kOwnerA, 1);
    Job* pendingJob = MakeJob(kOwnerA, 2);
    controller.QueueEntry(job, false, false);
    controller.QueueEntry(pendingJob, false, false);
    controller.OnTimer();
    ASSERT_TRUE(controller.IsRunning(job));
    controller.ClearPending();
    EXPECT_FALSE(controller.IsPending(pendingJob));
    EXPECT_TRUE(controller.IsRunning(job));
    // Equal to the job still running, which would have it refused had ClearPending not abandoned
    // that one.
    Job* equal = MakeJob(kOwnerA, 1, true);
    EXPECT_TRUE(controller.QueueEntry(equal, false, false));  // the running one is not wanted
    job->Release();
    while (controller.HasRunning(kOwnerA) && controller.IsRunning(job))
        controller.CollectFinished(true, 0);
    EXPECT_FALSE(controller.IsFinished(job));  // its result was dropped
    EXPECT_EQ(handler.finished.front(), job);  // the handlers still hear of it
    controller.StopAll();
}

TEST_F(CThreadControllerTest, JobsWithoutOwnerRun) {
    controller.SetMaxThreads(1);
    Job* job = MakeJob(0, 1, true);
    controller.QueueEntry(job, false, false);
    EXPECT_EQ(controller.PendingAt(0, 0), job);
    // The run count rises before the job ends, so the condition also waits until the job has been
    // collected.
    ASSERT_TRUE(TickUntil(controller, [&] { return job->runs == 1 && !controller.HasRunning(0); }));
}

TEST_F(CThreadControllerTest, InlineRunsFollowTheServiceOrderAndLeaveJobsPending) {
    Job* a = MakeJob(kOwnerA, 1, true);
    Job* b1 = MakeJob(kOwnerB, 1, true);
    Job* b2 = MakeJob(kOwnerB, 2, true);
    // Only B has a record, and its jobs go before A's although A's was queued first.
    controller.AddJobRecord(kOwnerB, 1);
    controller.QueueEntry(a, false, false);
    controller.QueueEntry(b1, false, false);
    controller.QueueEntry(b2, false, false);
    // No thread cap was set, and the jobs run all the same, one after another. They are made
    // released so that none holds up the call.
    controller.RunPendingInline(false);
    EXPECT_EQ(handler.started, (std::vector<CThreadObject*>{b1, b2, a}));
    EXPECT_EQ(handler.finished, handler.started);
    EXPECT_EQ(controller.PendingCount(0), 3);
    EXPECT_FALSE(a->sawJobFlag);

    handler.allowStart = false;
    // RunEntry asks the handler too: the refusal gives false, and the run count stays at 1 from
    // the inline run above.
    EXPECT_FALSE(controller.RunEntry(a, false));
    EXPECT_EQ(a->runs, 1);
}

// A job whose thread cannot be made is dropped and reported as finished, instead of staying
// "running" forever. Thread creation is made to fail by asking for an impossible stack.
TEST_F(CThreadControllerTest, AJobWhoseThreadCannotStartIsDroppedAndReported) {
    controller.SetMaxThreads(2);
    Job* job = MakeJob(kOwnerA, 1, true);
    controller.QueueEntry(job, false, false);

    pthread_attr_t defaults;
    // The default attributes belong to the whole process, so they are saved here to be put back
    // after the pump.
    ASSERT_EQ(pthread_getattr_default_np(&defaults), 0);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    // 2 to the power of 62 bytes is far more than a process can map, so creating a thread with
    // this default fails.
    pthread_attr_setstacksize(&huge, size_t{1} << 62);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    controller.OnTimer();
    // Restored straight after the one pump that needs the failure, so that the later job can get
    // its thread.
    pthread_setattr_default_np(&defaults);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&defaults);

    EXPECT_EQ(job->runs, 0);
    EXPECT_FALSE(controller.IsPending(job));
    EXPECT_FALSE(controller.IsRunning(job));
    // The handler is asked before the thread is made, so the job is listed as started although it
    // never ran.
    EXPECT_EQ(handler.started, (std::vector<CThreadObject*>{job}));
    EXPECT_EQ(handler.finished, (std::vector<CThreadObject*>{job}));

    // Threads start again once they can be made.
    Job* next = MakeJob(kOwnerA, 2, true);
    controller.QueueEntry(next, false, false);
    ASSERT_TRUE(
        TickUntil(controller, [&] { return next->runs == 1 && !controller.HasRunning(0); }));
}

}  // namespace
