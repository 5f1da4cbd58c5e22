/*
 * Checks how kernel objects turn launches into stages of 32-row chunks and run them on the threads
 * of a CPU device. Tests register small functions that record or count their calls, queue launches
 * by name and then compare what was called with the expected ranges, order and thread indexes.
 * Stages run one after another, while the chunks within a stage run in parallel, so what the
 * functions share is atomic or guarded by a mutex. Results are read after RunKernel has returned.
 * The later tests cover cancelling, failing launches, shared devices, nested runs and the lifetime
 * of threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "compute/xCPUKernel.h"
#include "compute/xcpu_device.h"
#include "platform/sync/tests/ThreadCount.h"

namespace {

using qv::parallel::CancelByte;
using qv::parallel::KernelArg;
using qv::parallel::KernelRet;
using qv::parallel::xcpu_device;
using qv::parallel::xKernel;

// One call of a kernel function as it saw it.
struct Call {
    int32_t first;
    int32_t end;
    int32_t chunk;
    int32_t thread;
    int32_t value;  // the integer argument 0
    // Compares the first row only, which is enough within one launch because its chunks start at
    // different rows. Calls of two launches that start at the same row have no defined order after
    // sorting.
    bool operator<(const Call& o) const { return first < o.first; }
};

// A device with kernels that record their calls.
class KernelTest : public ::testing::Test {
protected:
    // Four workers are the default, and the cancel test counts on that number.
    explicit KernelTest(uint32_t workers = 4)
        : device(qv::parallel::CreateCpuDevice("test", workers)) {
        device->RegisterKernel("record", [this](const std::vector<KernelArg>& args, int32_t first,
                                                int32_t end, xcpu_device::KernelInfo info) {
            // Chunks of one launch arrive from several threads at once, and appending to the
            // vector is not atomic.
            std::lock_guard lock(mutex);
            // A launch without arguments is recorded with the value -1, so reading argument 0
            // never goes past an empty list.
            calls.push_back({first, end, info.chunkIndex, info.threadIndex,
                             args.empty() ? -1 : args[0].intValue});
            // The returned range is what a kernel bound after this one would run on; here it is
            // passed on unchanged.
            return KernelRet{first, end};
        });
    }

    // The kernel has no name yet, so a test sets one before each launch that needs a different
    // function.
    std::unique_ptr<xKernel> NewKernel() {
        auto kernel = std::unique_ptr<xKernel>(device->CreateKernel(""));
        EXPECT_TRUE(kernel->Prepare());
        return kernel;
    }

    // Chunks finish in any order, so tests sort before they look at positions. This sorts the
    // member itself and returns a copy, and it takes no lock, so it may be called only when no run
    // is in progress.
    std::vector<Call> SortedCalls() {
        std::sort(calls.begin(), calls.end());
        return calls;
    }

    std::unique_ptr<xcpu_device> device;
    // Guards calls while a run is in progress.
    std::mutex mutex;
    std::vector<Call> calls;
};

TEST_F(KernelTest, HundredRowsRunAsFourChunks) {
    auto kernel = NewKernel();
    kernel->SetKernelName("record");
    kernel->Launch({KernelArg(7)}, 100);
    // The arguments went with the launch; none are left over for the next one.
    EXPECT_TRUE(kernel->GetArguments().empty());
    EXPECT_TRUE(kernel->RunKernel(nullptr, true));
    const auto seen = SortedCalls();
    ASSERT_EQ(seen.size(), 4u);
    // 100 rows are three full chunks and a rest of 4, and the chunk index counts up with the rows.
    const int32_t ranges[4][2] = {{0, 32}, {32, 64}, {64, 96}, {96, 100}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(seen[k].first, ranges[k][0]);
        EXPECT_EQ(seen[k].end, ranges[k][1]);
        EXPECT_EQ(seen[k].chunk, k);
        EXPECT_EQ(seen[k].value, 7);
    }
}

// Both launches that have rows stay below 32, so each makes one call and the unsorted list shows
// the order of the launches. The second function records -2 as its chunk to tell its calls apart.
TEST_F(KernelTest, EveryLaunchKeepsItsOwnNameAndArguments) {
    device->RegisterKernel("other", [this](const std::vector<KernelArg>& args, int32_t first,
                                           int32_t end, xcpu_device::KernelInfo) {
        std::lock_guard lock(mutex);
        calls.push_back({first, end, -2, 0, args[0].intValue});
        return KernelRet{first, end};
    });
    auto kernel = NewKernel();
    kernel->SetKernelName("record");
    kernel->Launch({KernelArg(1)}, 10);
    kernel->SetKernelName("other");
    kernel->Launch({KernelArg(2)}, 0);  // no rows: adds nothing
    kernel->Launch({KernelArg(3)}, 5);
    // The launch count belongs to the CPU kernel class, not to the general interface, hence the
    // cast.
    EXPECT_EQ(static_cast<qv::parallel::xCPUKernel*>(kernel.get())->GetLaunchCount(), 2u);
    ASSERT_TRUE(kernel->RunKernel(nullptr, true));
    ASSERT_EQ(calls.size(), 2u);
    // Launches run in order, one stage each.
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_EQ(calls[0].end, 10);
    EXPECT_EQ(calls[1].value, 3);
    EXPECT_EQ(calls[1].chunk, -2);
    EXPECT_EQ(calls[1].end, 5);
}

TEST_F(KernelTest, NoChunkOfALaunchStartsBeforeTheLastOneFinished) {
    std::atomic<int> finished{0};
    std::atomic<int> early{0};
    device->RegisterKernel("slow", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                       xcpu_device::KernelInfo) {
        // The pause keeps chunks of the first launch running long enough for a second launch that
        // starts too early to be seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        finished.fetch_add(1);
        return KernelRet{first, end};
    });
    device->RegisterKernel("check", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                        xcpu_device::KernelInfo) {
        // The first launch has 8 x 32 rows, so 8 finished chunks mean that it is complete. A
        // smaller number here means that the stages overlapped.
        if (finished.load() != 8) {
            early.fetch_add(1);
        }
        return KernelRet{first, end};
    });
    auto kernel = NewKernel();
    kernel->SetKernelName("slow");
    kernel->Launch({}, 8 * 32);
    kernel->SetKernelName("check");
    kernel->Launch({}, 8 * 32);
    ASSERT_TRUE(kernel->RunKernel(nullptr, true));
    EXPECT_EQ(finished.load(), 8);
    EXPECT_EQ(early.load(), 0);
}

TEST_F(KernelTest, BoundKernelsRunOnTheRangeTheirPredecessorReturned) {
    device->RegisterKernel("halve", [](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                       xcpu_device::KernelInfo) {
        // Rounds the start down and the end up, so that no half row is lost. Rows 0 to 32 become 0
        // to 16, and 32 to 64 become 16 to 32.
        return KernelRet{first >> 1, (end + 1) >> 1};
    });
    // Without a launch to bind into, Bind dispatches: here over the 40 rows the kernel
    // object was made with.
    std::unique_ptr<xKernel> kernel(device->CreateKernel("", 40));
    kernel->SetKernelName("record");
    kernel->GetArguments().push_back(KernelArg(9));
    EXPECT_TRUE(kernel->Bind());
    EXPECT_TRUE(kernel->GetArguments().empty());
    ASSERT_TRUE(kernel->RunKernel(nullptr, true));
    // Sorting also puts the member in order, so index 1 below is the chunk of rows 32 to 40.
    ASSERT_EQ(SortedCalls().size(), 2u);
    EXPECT_EQ(calls[1].first, 32);
    EXPECT_EQ(calls[1].end, 40);
    EXPECT_EQ(calls[1].value, 9);
    // The second half counts its own calls only.
    calls.clear();

    auto chained = NewKernel();
    chained->SetKernelName("halve");
    chained->Launch({}, 64);
    chained->SetKernelName("record");
    chained->GetArguments().push_back(KernelArg(5));
    // This time a launch exists, so the kernel joins that launch instead of making its own. It is
    // called once after each of the two chunks, with the halved range, and not with ranges of 32
    // rows of its own.
    EXPECT_TRUE(chained->Bind());
    ASSERT_TRUE(chained->RunKernel(nullptr, true));
    const auto seen = SortedCalls();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 0);
    EXPECT_EQ(seen[0].end, 16);
    EXPECT_EQ(seen[1].first, 16);
    EXPECT_EQ(seen[1].end, 32);
    EXPECT_EQ(seen[1].value, 5);
}

// The run answers false and reaches neither launch, because the byte is already 1 when the first
// chunk would start.
TEST_F(KernelTest, CancelledBeforeTheRunCallsNothing) {
    auto kernel = NewKernel();
    kernel->SetKernelName("record");
    kernel->Launch({}, 100);
    kernel->Launch({}, 40);
    CancelByte cancel{1};
    EXPECT_FALSE(kernel->RunKernel(&cancel, true));
    EXPECT_TRUE(calls.empty());
}

// The first chunk to run cancels; the chunks other threads were already running when it
// did (one each, at most) finish, every later chunk and the second launch run nothing.
TEST_F(KernelTest, ACancelDuringARunDrainsTheRestOfTheRun) {
    CancelByte cancel{0};
    std::atomic<int32_t> ran{0};
    device->RegisterKernel("cancel", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                         xcpu_device::KernelInfo) {
        // fetch_add returns the earlier value, so exactly one call sees 0 and sets the byte,
        // however many threads get here together.
        if (ran.fetch_add(1) == 0) {
            cancel.store(1);
        }
        return KernelRet{first, end};
    });
    auto kernel = NewKernel();
    kernel->SetKernelName("cancel");
    // 64 chunks are far more than the four threads can have in hand at the moment of the cancel,
    // so a run that ignored it would exceed the limit below.
    kernel->Launch({}, 64 * 32);
    kernel->SetKernelName("record");
    kernel->Launch({}, 100);
    EXPECT_FALSE(kernel->RunKernel(&cancel, true));
    EXPECT_GE(ran.load(), 1);
    EXPECT_LE(ran.load(), 4);  // the device's 4 threads
    EXPECT_TRUE(calls.empty());
}

// The byte is not a plain flag: 2 is non-zero and still does not stop the run. 40 rows make the
// two expected calls.
TEST_F(KernelTest, ACancelByteOtherThanOneLetsTheRunGoOn) {
    auto kernel = NewKernel();
    kernel->SetKernelName("record");
    kernel->Launch({}, 40);
    CancelByte cancel{2};
    EXPECT_TRUE(kernel->RunKernel(&cancel, true));
    EXPECT_EQ(calls.size(), 2u);
}

// With nothing launched there is nothing to fail, so the run counts as a success.
TEST_F(KernelTest, AnEmptyKernelObjectSucceeds) {
    EXPECT_TRUE(NewKernel()->RunKernel(nullptr, true));
}

// The first launch is valid and still does not run, so a missing name fails the whole run before
// any chunk starts, not when its stage is reached.
TEST_F(KernelTest, AnUnregisteredNameRunsNothingAndFails) {
    auto kernel = NewKernel();
    kernel->SetKernelName("record");
    kernel->Launch({}, 40);
    kernel->SetKernelName("kernel::generic::missing");
    kernel->Launch({}, 40);
    EXPECT_FALSE(kernel->RunKernel(nullptr, true));
    EXPECT_TRUE(calls.empty());
}

TEST_F(KernelTest, TooManyStagesRunNothing) {
    auto kernel = NewKernel();
    kernel->SetKernelName("record");
    // The loop includes the limit itself and so makes one launch more than the allowed number. The
    // run then refuses all of them instead of running the first ones.
    for (size_t i = 0; i <= qv::parallel::xCPUKernel::kMaxStages; ++i) {
        kernel->Launch({}, 1);
    }
    EXPECT_FALSE(kernel->RunKernel(nullptr, true));
    EXPECT_TRUE(calls.empty());
}

// Without a device neither call adds a launch, and the argument stays with the caller's kernel
// object. The run therefore has no stages and succeeds like any empty one.
TEST(CpuKernel, ADeviceThatCannotRunKernelsRefusesAndKeepsTheArguments) {
    qv::parallel::xCPUKernel kernel(nullptr, "record", 10, 0, 0);
    kernel.GetArguments().push_back(KernelArg(1));
    EXPECT_FALSE(kernel.Dispatch());
    EXPECT_FALSE(kernel.Bind());
    EXPECT_EQ(kernel.GetArguments().size(), 1u);
    EXPECT_TRUE(kernel.RunKernel(nullptr, true));
}

// Each chunk waits until `threads` threads are inside the stage at once, which only
// succeeds when that many really run; then records the thread index.
std::set<int32_t> ThreadIndexesOfARun(uint32_t workers, uint32_t threads) {
    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", workers));
    std::atomic<uint32_t> inside{0};
    std::atomic<bool> timedOut{false};
    std::mutex mutex;
    std::set<int32_t> indexes;
    device->RegisterKernel("meet", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                       xcpu_device::KernelInfo info) {
        {
            std::lock_guard lock(mutex);
            // Only the first chunk on each thread waits, so the counter below counts threads and
            // not chunks. The lock ends with this block, before the wait; holding it longer would
            // keep the other threads from ever arriving.
            if (!indexes.insert(info.threadIndex).second) {
                return KernelRet{first, end};  // this thread already met the others
            }
        }
        inside.fetch_add(1);
        // With too few threads the wait would never end, so after ten seconds it gives up and the
        // test fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (inside.load() < threads) {
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                break;
            }
            std::this_thread::yield();
        }
        return KernelRet{first, end};
    });
    std::unique_ptr<xKernel> kernel(device->CreateKernel("meet"));
    // Four chunks for each expected thread, so there is work left for a thread that starts late:
    // 16 threads get 64 chunks, or 2048 rows.
    kernel->Launch({}, static_cast<int32_t>(threads * 4 * 32));
    EXPECT_TRUE(kernel->RunKernel(nullptr, true));
    EXPECT_FALSE(timedOut.load());
    return indexes;
}

// Asking for one worker still gives two thread indexes, so code that sizes storage by thread must
// not take the requested number as the limit.
TEST(CpuKernel, ASingleWorkerDeviceStillRunsTwoThreads) {
    EXPECT_EQ(ThreadIndexesOfARun(1, 2), (std::set<int32_t>{0, 1}));
}

// The indexes have to be exactly 0 to 15, without gaps or repeats, so that they can serve as
// positions in an array with one entry for each thread.
TEST(CpuKernel, SixteenWorkersRunSixteenThreads) {
    std::set<int32_t> expected;
    for (int32_t t = 0; t < 16; ++t) {
        expected.insert(t);
    }
    EXPECT_EQ(ThreadIndexesOfARun(16, 16), expected);
}

// Kernel objects of one device run from several threads at once (a preview, a final run
// and batch threads share an engine's device): every chunk of every launch runs once, on
// thread indexes below the run's thread count.
TEST(CpuKernel, KernelObjectsOfOneDeviceRunFromSeveralThreadsAtOnce) {
    constexpr int kCallers = 4;
    constexpr int kRunsEach = 40;
    // 645 rows are 20 full chunks and a last one of 5 rows.
    constexpr int32_t kRows = 20 * 32 + 5;  // 21 chunks
    constexpr int32_t kChunks = 21;
    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", 6));
    std::atomic<int32_t> badIndex{0};
    device->RegisterKernel("count", [&](const std::vector<KernelArg>& args, int32_t first,
                                        int32_t end, xcpu_device::KernelInfo info) {
        // The argument's bytes are themselves a pointer, so Data gives the address of that pointer
        // and one dereference gives the counters.
        auto* hits = *static_cast<std::atomic<int32_t>* const*>(args[0].Data());
        hits[info.chunkIndex].fetch_add(1);
        // The chunk index starts again at 0 in each launch, so the first row has to be 32 times
        // the index whichever launch is running.
        if (info.threadIndex < 0 || info.threadIndex >= 6 || first != info.chunkIndex * 32) {
            badIndex.fetch_add(1);
        }
        return KernelRet{first, end};
    });
    std::atomic<int32_t> wrongCounts{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&] {
            for (int r = 0; r < kRunsEach; ++r) {
                // One counter for each chunk of the three launches, starting at zero. The vector
                // belongs to this one run, so RunKernel must not return while a chunk could still
                // write to it.
                std::vector<std::atomic<int32_t>> hits(3 * kChunks);
                std::unique_ptr<xKernel> kernel(device->CreateKernel("count"));
                for (int launch = 0; launch < 3; ++launch) {
                    // Each launch gets its own 21 counters; with shared ones, a chunk run twice in
                    // one launch could hide one skipped in another.
                    std::atomic<int32_t>* base = hits.data() + launch * kChunks;
                    kernel->Launch({KernelArg(&base, sizeof(base))}, kRows);
                }
                EXPECT_TRUE(kernel->RunKernel(nullptr, true));
                for (const auto& hit : hits) {
                    // Anything but 1 is wrong: 0 is a skipped chunk, 2 or more a repeated one.
                    wrongCounts.fetch_add(hit.load() != 1 ? 1 : 0);
                }
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(wrongCounts.load(), 0);
    EXPECT_EQ(badIndex.load(), 0);
    // The four callers share one pool, which stays below the worker count instead of growing with
    // each run.
    EXPECT_LE(device->GetWorkerPool().GetThreadCount(), 5u);
}

// A kernel that runs a kernel object of its own on the same device finishes, wherever the
// outer chunk runs.
TEST(CpuKernel, AKernelRunningAKernelObjectOnItsDeviceFinishes) {
    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", 4));
    std::atomic<int32_t> innerRows{0};
    device->RegisterKernel("inner", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                        xcpu_device::KernelInfo) {
        innerRows.fetch_add(end - first);
        return KernelRet{first, end};
    });
    device->RegisterKernel("outer", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                        xcpu_device::KernelInfo info) {
        std::unique_ptr<xKernel> kernel(device->CreateKernel("inner"));
        kernel->Launch({}, 100);
        // The inner run happens while the outer chunk still occupies its thread. If it needed a
        // free pool thread to make progress, the run could stop for good once all threads held an
        // outer chunk. Passing on the cancel byte lets a cancel of the outer run reach the inner
        // one.
        kernel->RunKernel(info.cancel, true);
        return KernelRet{first, end};
    });
    std::unique_ptr<xKernel> kernel(device->CreateKernel("outer"));
    kernel->Launch({}, 16 * 32);
    EXPECT_TRUE(kernel->RunKernel(nullptr, true));
    // Each of the 16 outer chunks runs 100 inner rows, 1600 together.
    EXPECT_EQ(innerRows.load(), 16 * 100);
}

// Engines make and delete their devices with every image of a batch; the threads of a
// device end with it, and a device that never ran starts none.
TEST(CpuKernel, DevicesMadeRunAndDeletedLeaveNoThreadBehind) {
    // Taken before the first device exists, as the level to which the process has to return.
    const size_t threadsBefore = qv::test::ProcessThreadCount();
    for (uint32_t i = 0; i < 60; ++i) {
        // The worker count goes through 1 to 8, so pools of different sizes are made and ended.
        std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", 1 + i % 8));
        // A new device has no pool threads yet; they come with a run.
        EXPECT_EQ(device->GetWorkerPool().GetThreadCount(), 0u);
        std::atomic<int32_t> rows{0};
        device->RegisterKernel("rows", [&](const std::vector<KernelArg>&, int32_t first,
                                           int32_t end, xcpu_device::KernelInfo) {
            rows.fetch_add(end - first);
            return KernelRet{first, end};
        });
        // Every third device is deleted without a run, which covers ending a pool that never
        // started a thread.
        if (i % 3 != 2) {
            std::unique_ptr<xKernel> kernel(device->CreateKernel("rows"));
            kernel->Launch({}, 1000);
            ASSERT_TRUE(kernel->RunKernel(nullptr, true));
            EXPECT_EQ(rows.load(), 1000);
        }
    }
    // Compared as at most, since a count below the starting level leaves nothing behind either.
    EXPECT_LE(qv::test::ThreadCountDownTo(threadsBefore), threadsBefore);
}

// Nothing is launched: the answer comes from the kind of kernel object, not from a run.
TEST(CpuKernel, RunsOnHostThreadsNotOnADevice) {
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test"));
    std::unique_ptr<qv::parallel::xKernel> kernel(device->CreateKernel(""));
    EXPECT_FALSE(kernel->RunsOnDevice());
}

}  // namespace
