#pragma once
// The state of one filter object: its parameter list, source and target images, source
// pyramid, compute device and kernel object, and the job queue whose worker thread runs the
// filter. A tab never runs a filter on the caller's thread: Post copies the value list into
// a job, cancels the job posted before it and hands the job to the queue, whose worker
// calls Run. The newest job always wins.
//
// An engine object is made in this order: constructor, InitDevice, BuildParameterTable,
// CreateQueue. Post, SetValue, Stop and the destructor are called on the owner's thread,
// never on the worker; Run and every stage run on the worker. A derived tab calls Stop()
// first in its own destructor, so that no run is still using what it is about to destroy.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "compute/FilterDataTabBase.h"
#include "compute/KernelRegistry.h"
#include "compute/QueueRunner.h"
#include "compute/filter_queue.h"
#include "compute/params_queue.h"
#include "compute/params_queue_data.h"
#include "foundation/CValueList.h"

namespace qv::parallel {
class FinishedRows;
class x_device;
class xKernel;
}  // namespace qv::parallel

namespace qv::filter::common {
class CVLPyramid;
}

namespace qv::filter::processor {

class FilterDataTab : public FilterDataTabBase {
public:
    using CompletionCallback = qo::queue::params_queue_data::CompletionCallback;

    // The device name the tab asks for when it makes its device.
    static constexpr char16_t kDeviceName[] = u"VL_iOS";

    // Nothing is made yet: no list, images, device, kernel or queue. The registrar is the
    // engine's kernel registry, run on the device InitDevice makes.
    explicit FilterDataTab(KernelRegistrar registrar);
    // Stops and joins the worker, then frees the kernel object, the images and the pyramid
    // before the device they were made on, then the queue and the value list.
    ~FilterDataTab() override;

    // Makes the device on first use (with the engine's kernels) and a new kernel object with
    // the empty name; answers the kernel object's readiness, false without a device.
    bool InitDevice();
    // Makes the queue handler, an empty parameter queue and the runner over them, replacing
    // earlier ones.
    void CreateQueue();
    // Queues one run of a copy of the value list; with asynchronous clear, returns only after
    // every worker ended (the run's own answer goes to the completion callback). False,
    // calling neither callback, when the tab has no values or no queue, or when the job or a
    // worker thread for it cannot be had.
    bool Post(ProgressCallback progress, CompletionCallback completion, bool asynchronous);
    // An asynchronous run: Post with the running flag held at 1 from this call until the
    // completion of the last asynchronous run still in flight (a newer run replacing an older
    // one keeps it up), cleared before the completion callback of that last run is called.
    // False, calling neither callback, when Post refuses.
    bool RunAsync(ProgressCallback progress, CompletionCallback completion);
    // A synchronous run: returns after the run with its own result, false also when it could
    // not be posted or was cancelled. The running flag is not touched.
    bool RunSync(ProgressCallback progress);
    // Sets parameter id at the default level -1 when the value lies within its range.
    void SetValue(int64_t id, int32_t value);
    // Cancels the queued jobs and joins every worker before it returns.
    void Stop();

    // Whether CreateQueue made the handler, the parameter queue and the runner.
    bool HasQueue() const { return handler_ != nullptr && queue_ != nullptr && runner_ != nullptr; }
    CValueList* GetValues() const { return values_.get(); }
    qv::parallel::x_device* GetDevice() const { return device_; }
    qv::parallel::xKernel* GetKernel() const { return kernel_; }
    const std::shared_ptr<xImage>& GetSource() const { return source_; }
    void SetSource(std::shared_ptr<xImage> source) { source_ = std::move(source); }
    const std::shared_ptr<xImage>& GetTarget() const { return target_; }
    void SetTarget(std::shared_ptr<xImage> target) { target_ = std::move(target); }
    const std::shared_ptr<common::CVLPyramid>& GetPyramid() const { return pyramid_; }
    // The reader of the target's rows that the runs let follow them (FinishedRows.h): an
    // engine that can tell when target rows are done marks them there as it goes; one that
    // cannot marks none, and its owner's conclusion hands every row over at once. Null for
    // none; set while no run is in progress, and it must outlive the runs it serves.
    qv::parallel::FinishedRows* GetFinishedRows() const { return finishedRows_; }
    void SetFinishedRows(qv::parallel::FinishedRows* rows) { finishedRows_ = rows; }
    // The rows of the source that are there yet, for runs that start while the source is still
    // being written (FinishedRows.h): its producer marks rows as they are final and concludes,
    // and the runs wait for the rows they read; a refused wait fails the run. Null: the whole
    // source is there. Set while no run is in progress; it must outlive the runs it serves.
    qv::parallel::FinishedRows* GetSourceRows() const { return sourceRows_; }
    void SetSourceRows(qv::parallel::FinishedRows* rows) { sourceRows_ = rows; }
    // True once the whole source is there: at once without source rows, else once their
    // producer has concluded with success; false when it failed or the cancel byte (may be
    // null) reads 1 first.
    bool AwaitSource(const qv::parallel::CancelByte* cancel) const;
    // 1 while asynchronous runs are in flight (RunAsync); changed only with atomic exchanges.
    std::atomic<uint8_t>& GetRunning() { return running_; }

protected:
    std::unique_ptr<CValueList> values_;
    std::shared_ptr<common::CVLPyramid> pyramid_;
    std::shared_ptr<xImage> source_;
    std::shared_ptr<xImage> target_;
    qv::parallel::x_device* device_ = nullptr;            // owned
    qv::parallel::xKernel* kernel_ = nullptr;             // owned, made on device_
    qv::parallel::FinishedRows* finishedRows_ = nullptr;  // not owned
    qv::parallel::FinishedRows* sourceRows_ = nullptr;    // not owned

private:
    void AsynchronousRunStarted();
    void AsynchronousRunEnded();

    KernelRegistrar registrar_;
    std::atomic<uint8_t> running_{0};
    std::mutex runsLock_;  // guards runsInFlight_ and the running flag's changes
    int32_t runsInFlight_ = 0;
    std::unique_ptr<helper::filter_queue> handler_;
    std::unique_ptr<qo::queue::params_queue> queue_;
    std::unique_ptr<QueueRunner> runner_;
};

}  // namespace qv::filter::processor
