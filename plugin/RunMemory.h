#pragma once
// The working memory of a Start call given back to the system after the call has answered.
// A final run on a 24-megapixel photo leaves some 700 MiB of images and engine buffers; giving
// their pages back costs the system about a tenth of a second, which the host would wait
// for at the end of Start. So while a run lasts, the large blocks it frees are kept
// (qv::parallel::KeptHostBlocks, which also lets later images of the run reuse them), and
// when it ends a helper thread gives them back.
//
// The helper runs this library's code: it is waited for before the next run keeps memory
// (so that two runs' memory never adds up) and when the library is unloaded or the process
// ends. It touches nothing of the host's: no entry state, no callbacks. Host thread only.

#include <memory>

#include "compute/HostMemoryRegistry.h"

namespace qv::plugin {

class RunMemory {
public:
    // Waits for an earlier run's memory to be given back, then keeps what this run frees.
    RunMemory();
    // Hands what was kept to the helper thread (given back here when no thread can start).
    ~RunMemory();
    RunMemory(const RunMemory&) = delete;
    RunMemory& operator=(const RunMemory&) = delete;

    // Returns once the memory of the last run has been given back.
    static void WaitForRelease();

private:
    std::unique_ptr<qv::parallel::KeptHostBlocks> kept;
};

}  // namespace qv::plugin
