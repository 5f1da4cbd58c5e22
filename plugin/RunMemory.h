#pragma once
// The working memory of a Start call's final run given back to the system after the call has
// answered. A final run on a 24-megapixel photo leaves some 700 MiB of images and engine
// buffers; giving their pages back costs the system about a tenth of a second, which the host
// would wait for at the end of Start. So from the final run on, the large blocks freed are
// kept (qv::parallel::KeptHostBlocks, which also lets the run's later images reuse them), and
// when Start ends a helper thread gives them back. The filter window's session keeps nothing:
// between its preview runs memory goes back as it is freed. The same helper first does the
// work the call has left for after its answer (the last-used settings' safe save, whose flush
// to the disk alone takes from one to a hundred milliseconds on a busy disk).
//
// The helper runs this library's code: it is waited for before the next Start (so that two
// runs' memory never adds up) and when the library is unloaded or the process ends. It touches
// nothing of the host's: no entry state, no callbacks. Host thread only.

#include <functional>
#include <memory>
#include <vector>

#include "compute/HostMemoryRegistry.h"

namespace qv::plugin {

// The memory of one Start call, made first and gone last; one at a time.
class RunMemory {
public:
    // Waits for an earlier Start's memory to be given back.
    RunMemory();
    // Hands what was kept to the helper thread (given back here when no thread can start).
    ~RunMemory();
    RunMemory(const RunMemory&) = delete;
    RunMemory& operator=(const RunMemory&) = delete;

    // From now until the current Start ends, what is freed is kept; nothing outside a Start.
    static void KeepFreedBlocks();
    // Returns once the memory of the last Start has been given back and its work done.
    static void WaitForRelease();
    // Has the helper do task after the current Start has answered (before its memory goes
    // back); outside a Start, task is done here and now. The task touches nothing of the host.
    static void AfterAnswer(std::function<void()> task);

private:
    std::unique_ptr<qv::parallel::KeptHostBlocks> kept;
    std::vector<std::function<void()>> tasks;
};

}  // namespace qv::plugin
