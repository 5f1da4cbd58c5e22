#include "plugin/RowTeam.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace qv::plugin {

namespace {

using Clock = std::chrono::steady_clock;

// How long a team thread waits for the next plane spinning, then yielding, before it
// sleeps. The host's advanceState between two planes takes microseconds when it hands out
// its own planes; a host that copies or pages takes longer, and the team sleeps meanwhile.
constexpr auto kSpinFor = std::chrono::microseconds(50);
constexpr auto kYieldFor = std::chrono::milliseconds(2);

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

constexpr uint32_t GenerationOf(uint64_t ticket) {
    return static_cast<uint32_t>(ticket >> 32);
}

}  // namespace

RowTeam::RowTeam(unsigned helpers) {
    try {
        threads.reserve(helpers);
        for (unsigned i = 0; i < helpers; ++i) {
            threads.emplace_back([this] { HelperLoop(); });
        }
    } catch (const std::system_error&) {
        // The threads that started help; without any the host's thread does all the rows.
    } catch (const std::bad_alloc&) {
    }
}

RowTeam::~RowTeam() {
    stop.store(true, std::memory_order_relaxed);
    // A new generation wakes the sleepers; stop is seen before it, so no band of it runs.
    ticket.fetch_add(uint64_t{1} << 32, std::memory_order_release);
    ticket.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void RowTeam::Run(int32_t rowCount, int32_t rowsPerBand, const void* workContext,
                  BandFunction work) {
    rowsPerBand = std::max(rowsPerBand, 1);
    const int32_t count = rowCount / rowsPerBand + (rowCount % rowsPerBand != 0 ? 1 : 0);
    if (threads.empty() || count <= 1) {
        work(workContext, 0, rowCount);
        return;
    }
    context.store(workContext, std::memory_order_relaxed);
    function.store(work, std::memory_order_relaxed);
    rows.store(rowCount, std::memory_order_relaxed);
    bandRows.store(rowsPerBand, std::memory_order_relaxed);
    bands.store(count, std::memory_order_relaxed);
    bandsDone.store(0, std::memory_order_relaxed);
    ++generation;
    ticket.store(uint64_t{generation} << 32, std::memory_order_release);
    ticket.notify_all();
    TakeBands(generation);
    // The bands the team took are being run; they end in a few microseconds.
    const auto spinUntil = Clock::now() + kSpinFor;
    while (bandsDone.load(std::memory_order_acquire) < count) {
        if (Clock::now() < spinUntil) {
            Relax();
        } else {
            std::this_thread::yield();
        }
    }
}

void RowTeam::TakeBands(uint32_t plane) {
    uint64_t current = ticket.load(std::memory_order_acquire);
    for (;;) {
        if (GenerationOf(current) != plane) {
            return;
        }
        // Read before the band is taken: while a band of this plane is not taken the plane
        // is not done, and the host's thread sets no other.
        const auto band = static_cast<int32_t>(current & 0xFFFFFFFFu);
        const int32_t count = bands.load(std::memory_order_relaxed);
        if (band >= count) {
            return;
        }
        const int32_t perBand = bandRows.load(std::memory_order_relaxed);
        const int32_t rowCount = rows.load(std::memory_order_relaxed);
        const void* workContext = context.load(std::memory_order_relaxed);
        const BandFunction work = function.load(std::memory_order_relaxed);
        if (!ticket.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            continue;  // another thread took it, or the plane changed: current is reloaded
        }
        const int32_t first = band * perBand;
        work(workContext, first, std::min(rowCount, first + perBand));
        bandsDone.fetch_add(1, std::memory_order_release);
        current = ticket.load(std::memory_order_acquire);
    }
}

void RowTeam::HelperLoop() {
    uint32_t seen = 0;
    for (;;) {
        uint64_t current = ticket.load(std::memory_order_acquire);
        const auto spinUntil = Clock::now() + kSpinFor;
        const auto yieldUntil = Clock::now() + kYieldFor;
        while (GenerationOf(current) == seen) {
            const auto now = Clock::now();
            if (now < spinUntil) {
                Relax();
            } else if (now < yieldUntil) {
                std::this_thread::yield();
            } else {
                ticket.wait(current, std::memory_order_acquire);
            }
            current = ticket.load(std::memory_order_acquire);
        }
        if (stop.load(std::memory_order_relaxed)) {
            return;
        }
        seen = GenerationOf(current);
        TakeBands(seen);
    }
}

}  // namespace qv::plugin
