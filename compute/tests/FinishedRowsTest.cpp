// A reader follows the rows a run finishes: the leading count grows only over rows marked
// without a hole above, the last row waits for the run's verdict, a failed run refuses every
// reader, and a kernel launch marks each chunk once all its bound jobs have run on it, however
// out of order its chunks end.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "compute/FinishedRows.h"
#include "compute/xCPUKernel.h"
#include "compute/xcpu_device.h"

namespace {

using qv::parallel::CancelByte;
using qv::parallel::FinishedRows;
using qv::parallel::KernelArg;
using qv::parallel::KernelRet;
using qv::parallel::xcpu_device;
using qv::parallel::xKernel;

// Marks in the order given over 10 rows, with the leading rows final after each.
TEST(FinishedRows, LeadingRowsGrowOnlyWithoutAHoleAbove) {
    struct Step {
        uint32_t first, end;
        uint32_t final;  // after the mark
    };
    const Step kSteps[] = {
        {4, 6, 0},   // a hole at 0 .. 3
        {0, 2, 2},   //
        {8, 12, 2},  // rows past the height are ignored
        {2, 4, 6},   // joins 4 .. 5
        {6, 8, 9},   // all rows marked: the last one waits for the verdict
        {0, 10, 9},  // marked again: nothing changes
    };
    FinishedRows rows;
    rows.Reset(10);
    for (const Step& step : kSteps) {
        rows.MarkRows(step.first, step.end);
        EXPECT_EQ(rows.FinalRows(), step.final) << step.first << " .. " << step.end;
    }
    EXPECT_EQ(rows.WaitForRows(9), 9u);
    rows.Conclude(true);
    EXPECT_EQ(rows.FinalRows(), 10u);
    EXPECT_EQ(rows.WaitForRows(10), 10u);
    EXPECT_EQ(rows.WaitForRows(11), 10u);  // asked past the height: the height

    // A new run starts over; an engine that marks nothing hands every row over at its end.
    rows.Reset(3);
    EXPECT_EQ(rows.FinalRows(), 0u);
    rows.Conclude(true);
    EXPECT_EQ(rows.WaitForRows(3), 3u);
}

TEST(FinishedRows, AFailedRunRefusesWaitingAndLaterReaders) {
    FinishedRows rows;
    rows.Reset(100);
    rows.MarkRows(0, 40);
    uint32_t answer = 1;
    std::thread reader([&] { answer = rows.WaitForRows(41); });
    rows.Conclude(false);
    reader.join();
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(rows.WaitForRows(1), 0u);
    EXPECT_EQ(rows.FinalRows(), 0u);
}

// Await answers whether the rows came: true for rows final (past the height: the height, with
// the conclusion), false once the run failed even for rows that were final before, and false
// when the cancel byte is set while it waits.
TEST(FinishedRows, AwaitTellsRowsThatCameFromARefusal) {
    FinishedRows rows;
    rows.Reset(10);
    rows.MarkRows(0, 4);
    EXPECT_TRUE(rows.Await(4, nullptr));
    CancelByte cancel{0};
    bool answer = true;
    std::thread waiter([&] { answer = rows.Await(6, &cancel); });
    cancel.exchange(1);
    waiter.join();
    EXPECT_FALSE(answer);
    std::thread whole([&] { answer = rows.AwaitAll(nullptr); });
    rows.MarkRows(4, 10);
    rows.Conclude(true);
    whole.join();
    EXPECT_TRUE(answer);

    rows.Reset(10);
    rows.MarkRows(0, 10);
    rows.Conclude(false);
    EXPECT_FALSE(rows.Await(1, nullptr));
    EXPECT_FALSE(rows.Await(1, &cancel));
}

TEST(FinishedRows, ARunThatSucceedsWakesAReaderOfTheLastRow) {
    FinishedRows rows;
    rows.Reset(5);
    uint32_t answer = 0;
    std::thread reader([&] { answer = rows.WaitForRows(5); });
    rows.MarkRows(0, 5);
    rows.Conclude(true);
    reader.join();
    EXPECT_EQ(answer, 5u);
}

// A device of six workers runs a launch of 1000 rows (31 full chunks and one of 8) whose
// chunks end in reverse order of their start (each waits longer the lower it lies), with a
// second job bound into every chunk. A reader on its own thread takes rows as they are
// granted and finds each granted row written by both jobs.
TEST(FinishedRows, AReaderFollowsAKernelLaunchWhoseChunksEndOutOfOrder) {
    constexpr int32_t kRows = 1000;
    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", 6));
    std::vector<std::atomic<uint8_t>> written(kRows);
    device->RegisterKernel("first", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                        xcpu_device::KernelInfo info) {
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (40 - info.chunkIndex)));
        for (int32_t y = first; y < end; ++y) {
            written[y].store(1);
        }
        return KernelRet{first, end};
    });
    device->RegisterKernel("second", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                         xcpu_device::KernelInfo) {
        for (int32_t y = first; y < end; ++y) {
            written[y].fetch_add(1);
        }
        return KernelRet{first, end};
    });
    FinishedRows rows;
    rows.Reset(kRows);
    std::unique_ptr<xKernel> kernel(device->CreateKernel(""));
    ASSERT_TRUE(kernel->Prepare());
    kernel->SetKernelName("first");
    kernel->Launch({}, kRows);
    kernel->SetKernelName("second");
    ASSERT_TRUE(kernel->Bind());
    ASSERT_TRUE(kernel->MarkFinishedRows(&rows));

    int32_t unfinishedSeen = 0;
    int32_t grants = 0;
    std::thread reader([&] {
        uint32_t taken = 0;
        while (taken < kRows) {
            const uint32_t granted = rows.WaitForRows(taken + 1);
            if (granted <= taken) {
                return;
            }
            ++grants;
            for (; taken < granted; ++taken) {
                unfinishedSeen += written[taken].load() == 2 ? 0 : 1;
            }
        }
    });
    const bool ran = kernel->RunKernel(nullptr, true);
    // Before the verdict the last row is held back.
    EXPECT_EQ(rows.FinalRows(), uint32_t{kRows - 1});
    rows.Conclude(ran);
    reader.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(unfinishedSeen, 0);
    EXPECT_GE(grants, 2);  // followed, not handed over at the end only
}

// A chunk marks the rows its last job hands on: here each chunk but the first finishes the
// rows of the chunk above it, and the last one its own as well.
TEST(FinishedRows, AChunkMarksTheRowsItsLastJobHandsOn) {
    constexpr int32_t kRows = 100;  // chunks 0 .. 3, the last of 4 rows
    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", 1));
    device->RegisterKernel("lagged", [](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                        xcpu_device::KernelInfo) {
        return KernelRet{std::max(0, first - 32), end == kRows ? end : first};
    });
    FinishedRows rows;
    rows.Reset(kRows);
    std::unique_ptr<xKernel> kernel(device->CreateKernel(""));
    ASSERT_TRUE(kernel->Prepare());
    kernel->SetKernelName("lagged");
    kernel->Launch({}, 64);  // chunks 0 and 1 only: rows 0 .. 31 finished
    ASSERT_TRUE(kernel->MarkFinishedRows(&rows));
    ASSERT_TRUE(kernel->RunKernel(nullptr, true));
    EXPECT_EQ(rows.FinalRows(), 32u);
    kernel.reset(device->CreateKernel(""));
    kernel->SetKernelName("lagged");
    kernel->Launch({}, kRows);
    ASSERT_TRUE(kernel->MarkFinishedRows(&rows));
    ASSERT_TRUE(kernel->RunKernel(nullptr, true));
    EXPECT_EQ(rows.FinalRows(), uint32_t{kRows - 1});  // every row, the last held back
}

// Chunks that a cancel skipped are not marked: the leading rows stop at the first of them.
TEST(FinishedRows, ChunksSkippedByACancelAreNotMarked) {
    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", 2));
    CancelByte cancel{0};
    device->RegisterKernel("cancelAtThird", [&](const std::vector<KernelArg>&, int32_t first,
                                                int32_t end, xcpu_device::KernelInfo info) {
        if (info.chunkIndex == 2) {
            cancel.store(1);
        }
        return KernelRet{first, end};
    });
    FinishedRows rows;
    rows.Reset(320);
    std::unique_ptr<xKernel> kernel(device->CreateKernel(""));
    ASSERT_TRUE(kernel->Prepare());
    kernel->SetKernelName("cancelAtThird");
    kernel->Launch({}, 320);
    ASSERT_TRUE(kernel->MarkFinishedRows(&rows));
    EXPECT_FALSE(kernel->RunKernel(&cancel, true));
    EXPECT_LE(rows.FinalRows(), 64u);  // chunk 2 (rows 64 .. 95) is never marked
}

TEST(FinishedRows, AKernelWithoutALaunchMarksNothing) {
    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", 2));
    std::unique_ptr<xKernel> kernel(device->CreateKernel(""));
    FinishedRows rows;
    EXPECT_FALSE(kernel->MarkFinishedRows(&rows));
    EXPECT_FALSE(kernel->FollowRows(&rows, {}));
}

TEST(FinishedRows, RowsAJobNeedsOfTheImageItFollows) {
    struct Case {
        qv::parallel::RowsNeeded needed;
        int32_t end;
        uint32_t rows;
    };
    const Case kCases[] = {
        {{1, 1, 0}, 32, 32},                 // its own rows
        {{2, 1, 0}, 17, 34},                 // a halving: rows below 2 end
        {{1, 2, 1}, 33, 17},                 // a half-size level read: 33 / 2 + 1
        {{1, 2, 1}, 64, 33},                 //
        {{1, 1, -40}, 32, 0},                // never below none
        {{1, 0, 0}, 32, UINT32_MAX},         // no rate: every row
        {{4, 1, 0}, INT32_MAX, UINT32_MAX},  // capped
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.needed.For(c.end), c.rows)
            << c.needed.numerator << "/" << c.needed.denominator << "+" << c.needed.extra;
    }
}

// A producer on its own thread writes 300 rows in bands of 7, lowest band first within each
// pair of bands; on a device of four workers, each chunk of a launch that follows them starts
// its job only once the rows below its end are final, and a job bound after it follows a
// second image at half the rate, which a third thread makes from the first as it comes.
TEST(FinishedRows, AFollowingLaunchStartsEachChunkOnceItsRowsAreThere) {
    constexpr uint32_t kRows = 300;
    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", 4));
    FinishedRows source;
    FinishedRows half;
    source.Reset(kRows);
    half.Reset(kRows / 2);
    std::atomic<int32_t> early{0};
    device->RegisterKernel("own", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                      xcpu_device::KernelInfo) {
        early += source.FinalRows() < std::min<uint32_t>(end, kRows - 1) ? 1 : 0;
        return KernelRet{first, end};
    });
    device->RegisterKernel("half", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                       xcpu_device::KernelInfo) {
        early += half.FinalRows() < std::min<uint32_t>(end / 2 + 1, kRows / 2 - 1) ? 1 : 0;
        return KernelRet{first, end};
    });
    std::unique_ptr<xKernel> kernel(device->CreateKernel(""));
    ASSERT_TRUE(kernel->Prepare());
    kernel->SetKernelName("own");
    kernel->Launch({}, kRows);
    ASSERT_TRUE(kernel->FollowRows(&source, {1, 1, 0}));
    kernel->SetKernelName("half");
    ASSERT_TRUE(kernel->Bind());
    ASSERT_TRUE(kernel->FollowRows(&half, {1, 2, 1}));
    std::thread producer([&] {
        for (uint32_t y = 0; y < kRows; y += 14) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            source.MarkRows(std::min(y + 7, kRows), std::min(y + 14, kRows));
            source.MarkRows(y, std::min(y + 7, kRows));
        }
        source.Conclude(true);
    });
    std::thread halver([&] {
        for (uint32_t y = 0; y < kRows / 2; ++y) {
            if (!source.Await(2 * y + 2, nullptr)) {
                half.Conclude(false);
                return;
            }
            half.MarkRows(y, y + 1);
        }
        half.Conclude(true);
    });
    EXPECT_TRUE(kernel->RunKernel(nullptr, true));
    producer.join();
    halver.join();
    EXPECT_EQ(early.load(), 0);
}

// A producer that fails stops a following run: no job starts after the refusal, a kernel that
// waits for the chunk above it (testing the byte it is handed, as the bound blur does) gives up
// when that chunk skipped its job, and the run answers false. A cancel while the producer
// stalls stops the run the same way.
TEST(FinishedRows, ARefusedOrCancelledWaitStopsTheRun) {
    constexpr int32_t kRows = 320;  // ten chunks
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", 4));
        FinishedRows rows;
        rows.Reset(kRows);
        CancelByte cancel{0};
        std::vector<std::atomic<uint8_t>> done(kRows / 32);
        std::atomic<int32_t> afterRefusal{0};
        std::atomic<bool> refused{false};
        // Waits for the chunk above to have run its rows, as the bound blur's chunks do.
        device->RegisterKernel("afterAbove", [&](const std::vector<KernelArg>&, int32_t first,
                                                 int32_t end, xcpu_device::KernelInfo info) {
            if (info.chunkIndex > 0) {
                while (done[info.chunkIndex - 1].load() == 0) {
                    if (qv::parallel::IsCancelled(info.cancel)) {
                        return KernelRet{first, first};
                    }
                    std::this_thread::yield();
                }
            }
            return KernelRet{first, end};
        });
        device->RegisterKernel("own", [&](const std::vector<KernelArg>&, int32_t first, int32_t end,
                                          xcpu_device::KernelInfo info) {
            afterRefusal += refused.load() ? 1 : 0;
            done[info.chunkIndex].store(1);
            return KernelRet{first, end};
        });
        std::unique_ptr<xKernel> kernel(device->CreateKernel(""));
        ASSERT_TRUE(kernel->Prepare());
        kernel->SetKernelName("afterAbove");
        kernel->Launch({}, kRows);
        kernel->SetKernelName("own");
        ASSERT_TRUE(kernel->Bind());
        ASSERT_TRUE(kernel->FollowRows(&rows, {1, 1, 0}));
        std::thread producer([&] {
            rows.MarkRows(0, 100);  // chunks 0 .. 2; chunk 3 waits, chunk 4 waits for chunk 3
            while (done[2].load() == 0) {
                std::this_thread::yield();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            refused.store(true);
            if (cancelled) {
                cancel.exchange(1);
            } else {
                rows.Conclude(false);
            }
        });
        EXPECT_FALSE(kernel->RunKernel(&cancel, true));
        producer.join();
        EXPECT_EQ(afterRefusal.load(), 0);
        EXPECT_EQ(done[3].load(), 0);
        rows.Conclude(false);
    }
}

}  // namespace
