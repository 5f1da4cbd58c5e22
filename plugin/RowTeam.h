#pragma once
// A few threads that share the rows of each host plane's conversion with the host's thread
// for the length of one stripe loop (the read of a processing image, or the write-back).
//
// The host hands over one plane at a time and may move to the next only once every row of
// the plane is done: its plane pointer is valid until its next advanceState. A plane is
// some 40 to 100 microseconds of work, too little for a thread woken per plane, so the
// team's threads stay awake between planes (spinning briefly, then yielding) and sleep only
// when the host is gone for longer. The rows go out in bands that any thread of the team,
// the host's included, takes in turn: a team thread the system has not run yet delays
// nothing, the host's thread does its share. The team never calls the host.
//
// Built on the host's thread and used from it only; destroying it stops and joins its
// threads. When no thread can be started the host's thread does all the rows.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace qv::plugin {

class RowTeam {
public:
    // Starts up to helpers threads.
    explicit RowTeam(unsigned helpers);
    ~RowTeam();
    RowTeam(const RowTeam&) = delete;
    RowTeam& operator=(const RowTeam&) = delete;

    // Calls work(first, end) over rows 0 to rows in bands of bandRows rows (the last may be
    // shorter), on this thread and the team's; returns once every band has run. work must
    // not throw. team may be null: then this thread runs all the rows as one band.
    template <typename Work>
    static void ForRows(RowTeam* team, int32_t rows, int32_t bandRows, const Work& work) {
        if (rows <= 0) {
            return;
        }
        if (!team) {
            work(int32_t{0}, rows);
            return;
        }
        team->Run(rows, bandRows, &work, [](const void* context, int32_t first, int32_t end) {
            (*static_cast<const Work*>(context))(first, end);
        });
    }

    // The threads that started.
    size_t Helpers() const { return threads.size(); }

private:
    using BandFunction = void (*)(const void* context, int32_t first, int32_t end);

    void Run(int32_t rows, int32_t bandRows, const void* context, BandFunction function);
    void HelperLoop();
    // Runs bands of plane generation until none is left or another plane has come.
    void TakeBands(uint32_t generation);

    // The plane under way's generation (high half) and its next band (low half).
    std::atomic<uint64_t> ticket{0};
    // The plane under way, set before its ticket is published.
    std::atomic<const void*> context{nullptr};
    std::atomic<BandFunction> function{nullptr};
    std::atomic<int32_t> rows{0};
    std::atomic<int32_t> bandRows{1};
    std::atomic<int32_t> bands{0};
    std::atomic<int32_t> bandsDone{0};
    std::atomic<bool> stop{false};
    uint32_t generation = 0;  // the host's thread's
    std::vector<std::thread> threads;
};

}  // namespace qv::plugin
