#pragma once
// A function object's final run on a thread of its own, started as soon as the image it
// filters exists: the host's thread reads the host's stripes into that image meanwhile,
// marking the source's rows as they come (the run waits for the rows it reads; a read that
// fails concludes them with failure, which fails the run), and then writes the result back
// stripe by stripe while the engine still works further down, as the run marks the result's
// rows final (FinishedRows). The run calls nothing of the host's; every host call stays on
// the host's thread. The write-back is quick beside the run: the run is told that the whole
// result soonest matters more than its first rows early (an engine that would otherwise
// wait for what it prepares beside its first stage starts at once).
//
// A followed run must filter the source in place (its working image shares the source's
// pixels): one whose result is elsewhere fails. Once it has handed every row over, the run's
// thread frees what the run leaves (ReleaseFinalRun: the engine with its grain planes, the
// images' headers) while the host's thread writes the last stripes; the pixels stay with the
// source. A run whose engine cannot tell when rows are done marks none: its rows come all at
// once when it has ended. A run that is not followed marks none and keeps its images. When no
// thread can be started the run is done on the caller's thread once the source has been
// concluded.
//
// Made and used on the host's thread; destroying it waits for the run.

#include <cstdint>
#include <exception>
#include <thread>

#include "compute/FinishedRows.h"

class CVLApplicationMeta;

namespace qv::filter {
class xImage;
}

namespace qv::plugin {

class FinalRun {
public:
    // Starts function.API_RunFilter(true) over source (null: a run that fails for want of
    // one), handing the function the source's rows (SetSourceRows) and, with follow, the
    // result's rows to mark (SetFinishedRows), for the length of the run.
    FinalRun(CVLApplicationMeta& function, const qv::filter::xImage* source, bool follow);
    ~FinalRun();
    FinalRun(const FinalRun&) = delete;
    FinalRun& operator=(const FinalRun&) = delete;

    // The source's rows, to mark as they are read.
    qv::parallel::FinishedRows& SourceRows() { return sourceRows; }
    // The source is read (every row final) or cannot be (the run fails).
    void ConcludeSource(bool read);
    // Blocks until at least rows leading rows of the result are final and answers how many
    // are: the height once the run has succeeded, 0 once it has failed. Fewer than the height
    // means the run is still under way. Only after ConcludeSource.
    uint32_t WaitForRows(uint32_t rows) { return finished.WaitForRows(rows); }
    // Concludes the source with failure unless it was concluded, waits for the run to end and
    // answers it; what the run threw is thrown here.
    bool Finish();

private:
    void Run();
    // Whether the function's result is the source's pixels.
    bool ResultIsSource() const;

    CVLApplicationMeta& function;
    const qv::filter::xImage* source;
    bool follow;
    qv::parallel::FinishedRows sourceRows;
    qv::parallel::FinishedRows finished;
    std::thread thread;
    bool sourceConcluded = false;
    bool runHere = false;  // no thread could be started
    bool answer = false;
    std::exception_ptr thrown;
    bool ended = false;
};

}  // namespace qv::plugin
