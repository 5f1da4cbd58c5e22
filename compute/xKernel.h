#pragma once
// A kernel object records launches of named kernel functions over row ranges and then runs
// them (xCPUKernel). Calling order of every engine stage: CreateKernel on the device,
// Prepare, then per step SetKernelName, Launch (arguments, rows); finally RunKernel once and
// delete the object. A kernel object is single-use: a second RunKernel repeats every launch.
//
// Each launch keeps its own copy of the kernel name and arguments, so the caller may set the
// next name and build the next arguments as soon as Launch returns. Buffers the arguments
// refer to must stay alive until RunKernel returns. One thread (the engine's job thread)
// calls every operation. A name, argument or launch that cannot be recorded for want of
// memory marks the object failed: its RunKernel then runs nothing and answers false, so no
// stage takes a launch that was never recorded for done.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compute/CancelByte.h"
#include "compute/KernelArg.h"
#include "compute/NoThrow.h"

namespace qv::parallel {

class FinishedRows;
class x_device;

// How many leading rows of a followed image a job needs before it runs on rows [first, end)
// of its chunk: end x numerator / denominator + extra (at most the image's height).
struct RowsNeeded {
    int32_t numerator = 1;
    int32_t denominator = 1;
    int32_t extra = 0;

    uint32_t For(int32_t end) const;
};

class xKernel {
public:
    // Rows of one chunk of a launch.
    static constexpr int32_t kChunkRows = 32;

    xKernel(x_device* device, std::string name, int32_t rows, int32_t firstExtent,
            int32_t secondExtent);
    xKernel(const xKernel&) = delete;
    xKernel& operator=(const xKernel&) = delete;
    // Frees the launches, arguments and name; not the device.
    virtual ~xKernel() = default;

    // Whether the kernel runs on a device of its own rather than on host threads; the CPU
    // kernel answers false, and nothing relies on the answer.
    virtual bool RunsOnDevice() const { return false; }
    // Makes the kernel ready to launch; true when it is.
    virtual bool Prepare() = 0;
    // Adds a launch of the current kernel name and arguments over rows [0, rows) and empties
    // the arguments. Refused (arguments kept) on a device that cannot run kernels.
    virtual bool Dispatch() = 0;
    // Binds the current kernel name and arguments into the chunks of the latest launch: it
    // runs on each chunk right after the jobs already there, by the same thread, on the row
    // range the previous job returned.
    virtual bool Bind() { return false; }
    // Lets a reader follow the latest launch: each of its chunks whose jobs have all run
    // uncancelled marks in rows (FinishedRows.h), as it ends, the row range its last job
    // returned (the chunk's own rows, unless a job hands on other rows). False, marking
    // nothing, without a launch or on a kernel that cannot tell when its chunks end.
    virtual bool MarkFinishedRows(FinishedRows* /*rows*/) { return false; }
    // Lets the latest job (launched or bound) follow an image that is still being written (a
    // source still being decoded, a level still being made): on each chunk, before it runs on
    // its rows, the job waits (FinishedRows::Await) until the leading rows `needed` asks for
    // are final in rows. A refused wait (the producer failed) or a cancel byte at 1 during a
    // wait stops the run: no job of any chunk starts after it, and RunKernel answers false.
    // The waits look only at the producer, never at other chunks, so the chunks waiting hold
    // their workers but no row another chunk needs. False, following nothing, without a launch
    // or on a kernel that cannot wait.
    virtual bool FollowRows(FinishedRows* /*rows*/, RowsNeeded /*needed*/) { return false; }
    // Runs every launch in order; true unless the cancel byte reads 1 at the end. The second
    // flag is not used by the CPU kernel.
    virtual bool RunKernel(const CancelByte* cancel, bool secondFlag) = 0;

    // Appends arguments to the current ones, sets the row count and dispatches.
    void Launch(const std::vector<KernelArg>& arguments, int32_t rows);

    void SetKernelName(std::string_view name);
    const std::string& GetKernelName() const { return name_; }
    // The arguments of the next launch or bind.
    std::vector<KernelArg>& GetArguments() { return arguments_; }
    int32_t GetRows() const { return rows_; }
    void SetRows(int32_t rows) { rows_ = rows; }
    int32_t GetFirstExtent() const { return firstExtent_; }
    int32_t GetSecondExtent() const { return secondExtent_; }
    x_device* GetDevice() const { return device_; }
    // Set once something could not be recorded for want of memory.
    bool HasFailed() const { return failed_; }

protected:
    // Records make() (a change of the launch state); marks the object failed when it runs
    // out of memory. The answer is whether it succeeded.
    template <class Make>
    bool Record(Make&& make);

    int32_t rows_ = 0;
    int32_t firstExtent_ = 0;
    int32_t secondExtent_ = 0;
    int32_t chunkRows_ = kChunkRows;
    x_device* device_ = nullptr;
    std::string name_;
    std::vector<KernelArg> arguments_;
    bool failed_ = false;
};

template <class Make>
bool xKernel::Record(Make&& make) {
    if (!TryAllocate(make)) {
        failed_ = true;
        return false;
    }
    return true;
}

}  // namespace qv::parallel
