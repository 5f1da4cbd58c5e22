#pragma once
// A function object's final run on a thread of its own, so that the host's thread can write
// the result back stripe by stripe while the engine still works further down: the run hands
// its rows to a reader as they are final (FinishedRows), and is concluded by its answer. The
// run calls nothing of the host's; every host call stays on the host's thread.
//
// A run whose engine cannot tell when rows are done marks none: its rows come all at once
// when it has ended. So do the rows of a run told not to be followed. When no thread can be
// started the run is done on the caller's thread before the constructor returns.
//
// Made and used on the host's thread; destroying it waits for the run.

#include <cstdint>
#include <exception>
#include <thread>

#include "compute/FinishedRows.h"

class CVLApplicationMeta;

namespace qv::plugin {

class FinalRun {
public:
    // Starts function.API_RunFilter(true) over a result of height rows; with follow the
    // function is handed the rows to mark (SetFinishedRows) for the length of the run.
    FinalRun(CVLApplicationMeta& function, uint32_t height, bool follow);
    ~FinalRun();
    FinalRun(const FinalRun&) = delete;
    FinalRun& operator=(const FinalRun&) = delete;

    // Blocks until at least rows leading rows of the result are final and answers how many
    // are: the height once the run has succeeded, 0 once it has failed. Fewer than the height
    // means the run is still under way.
    uint32_t WaitForRows(uint32_t rows) { return finished.WaitForRows(rows); }
    // Waits for the run to end and answers it; what the run threw is thrown here.
    bool Finish();

private:
    void Run();

    CVLApplicationMeta& function;
    bool follow;
    qv::parallel::FinishedRows finished;
    std::thread thread;
    bool answer = false;
    std::exception_ptr thrown;
    bool ended = false;
};

}  // namespace qv::plugin
