// The rows of a host plane shared with a row team.

#include "plugin/RowTeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace qv::plugin {
namespace {

// Every row is run exactly once, in bands of at most the band's rows that cover it, with
// the team's threads or without any.
TEST(RowTeam, EveryRowRunsOnceInBandsOfAtMostTheBandsRows) {
    struct Case {
        int32_t rows;
        int32_t bandRows;
    };
    const Case cases[] = {{0, 4}, {1, 4}, {4, 4}, {5, 4}, {32, 4}, {33, 4}, {7, 1}, {10, 0}};
    for (const unsigned helpers : {0u, 1u, 3u}) {
        RowTeam team(helpers);
        for (const Case c : cases) {
            std::vector<int> runs(static_cast<size_t>(c.rows), 0);
            std::atomic<int> wrongBands{0};  // bands are run on several threads
            RowTeam::ForRows(&team, c.rows, c.bandRows, [&](int32_t first, int32_t end) {
                // Without threads the caller runs all rows at once.
                const int32_t longest = team.Helpers() == 0 ? c.rows : std::max(c.bandRows, 1);
                wrongBands += end - first > longest || first >= end ? 1 : 0;
                for (int32_t y = first; y < end; ++y) {
                    ++runs[static_cast<size_t>(y)];
                }
            });
            EXPECT_EQ(wrongBands.load(), 0) << helpers << ": " << c.rows << " / " << c.bandRows;
            EXPECT_EQ(runs, std::vector<int>(static_cast<size_t>(c.rows), 1))
                << helpers << ": " << c.rows << " / " << c.bandRows;
        }
    }
}

TEST(RowTeam, WithoutATeamOrWithOneBandTheCallerRunsAllRows) {
    const std::thread::id caller = std::this_thread::get_id();
    for (const unsigned helpers : {0u, 1u}) {
        RowTeam team(helpers);
        RowTeam* shared = helpers == 0 ? nullptr : &team;
        std::vector<std::pair<int32_t, int32_t>> bands;
        // One band of rows, or no team: the caller's thread alone, as one band.
        for (const int32_t bandRows : {9, 2}) {
            if (shared && bandRows == 2) {
                continue;
            }
            RowTeam::ForRows(shared, 9, bandRows, [&](int32_t first, int32_t end) {
                bands.emplace_back(first, end);
                EXPECT_EQ(std::this_thread::get_id(), caller);
            });
        }
        EXPECT_EQ(bands, (std::vector<std::pair<int32_t, int32_t>>(helpers == 0 ? 2 : 1, {0, 9})))
            << helpers;
    }
}

// Plane after plane as a stripe loop hands them over, each with its own work on the
// caller's stack: when ForRows returns every row of the plane is written and seen by the
// caller, and no band of an earlier plane runs into a later one's.
TEST(RowTeam, EachPlaneIsWholeWhenItsCallReturns) {
    constexpr int32_t kRows = 32;
    RowTeam team(3);
    std::vector<int32_t> plane(kRows);
    int32_t wrong = 0;
    for (int32_t index = 1; index <= 3000; ++index) {
        const int32_t value = index;
        RowTeam::ForRows(&team, kRows, 4, [&plane, value](int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) {
                plane[static_cast<size_t>(y)] = value;
            }
        });
        for (const int32_t v : plane) {
            wrong += v != index;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Team threads that have slept through a long host call wake for the next plane, and the
// team ends promptly whether its threads sleep or wait.
TEST(RowTeam, SleepingThreadsComeBackAndTheTeamEnds) {
    for (const bool longPause : {false, true}) {
        RowTeam team(2);
        std::vector<int> runs(64, 0);
        for (int round = 0; round < 3; ++round) {
            if (longPause) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            RowTeam::ForRows(&team, 64, 4, [&](int32_t first, int32_t end) {
                for (int32_t y = first; y < end; ++y) {
                    ++runs[static_cast<size_t>(y)];
                }
            });
        }
        EXPECT_EQ(runs, std::vector<int>(64, 3)) << longPause;
    }
}

}  // namespace
}  // namespace qv::plugin
