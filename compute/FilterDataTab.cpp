#include "compute/FilterDataTab.h"

#include <exception>

#include "compute/FinishedRows.h"
#include "compute/NoThrow.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "compute/x_device.h"

namespace qv::filter::processor {

FilterDataTab::FilterDataTab(KernelRegistrar registrar) : registrar_(registrar) {}

FilterDataTab::~FilterDataTab() {
    Stop();
    // What was made on the device goes before the device.
    delete kernel_;
    kernel_ = nullptr;
    target_.reset();
    source_.reset();
    pyramid_.reset();
    DeleteDevice(device_);
    device_ = nullptr;
    runner_.reset();
    queue_.reset();
    handler_.reset();
    values_.reset();
}

bool FilterDataTab::InitDevice() {
    if (device_ == nullptr) {
        device_ = CreateFilterDevice(kDeviceName, registrar_);
        if (device_ == nullptr) {
            return false;
        }
    }
    delete kernel_;
    kernel_ = device_->CreateKernel("");
    return kernel_ != nullptr && kernel_->Prepare();
}

void FilterDataTab::CreateQueue() {
    // The old runner joins its workers before the handler and queue they use go away.
    runner_.reset();
    handler_ = qv::parallel::MakeUniqueOrNull<helper::filter_queue>(this);
    queue_ = qv::parallel::MakeUniqueOrNull<qo::queue::params_queue>();
    if (handler_ != nullptr && queue_ != nullptr) {
        runner_ = qv::parallel::MakeUniqueOrNull<QueueRunner>(queue_.get(), handler_.get());
    }
}

bool FilterDataTab::Post(ProgressCallback progress, CompletionCallback completion,
                         bool asynchronous) {
    if (values_ == nullptr || values_->entries.empty() || handler_ == nullptr ||
        runner_ == nullptr || queue_ == nullptr) {
        return false;
    }
    std::shared_ptr<qo::queue::params_queue_data> job;
    if (!qv::parallel::TryAllocate([&] {
            job = std::make_shared<qo::queue::params_queue_data>(*values_, std::move(progress),
                                                                 std::move(completion));
        })) {
        return false;  // the callbacks go with the unmade job, uncalled
    }
    runner_->Stop(false);
    try {
        runner_->Post(job);
    } catch (const std::exception&) {
        // No room in the queue, or no worker thread (then no worker runs at all). A job
        // that made it into the queue stays there cancelled, without its callbacks, for the
        // next post's worker to drop; this post is refused like any other.
        job->Cancel();
        job->progress = nullptr;
        job->completion = nullptr;
        return false;
    }
    if (!asynchronous) {
        runner_->Join();
    }
    return true;
}

bool FilterDataTab::RunAsync(ProgressCallback progress, CompletionCallback completion) {
    CompletionCallback done;
    if (!qv::parallel::TryAllocate([&] {
            done = [this, completion = std::move(completion)](bool result) {
                AsynchronousRunEnded();
                if (completion) {
                    completion(result);
                }
            };
        })) {
        return false;
    }
    AsynchronousRunStarted();
    // A refused post destroys the callbacks uncalled, so the run it counted ends here.
    if (!Post(std::move(progress), std::move(done), true)) {
        AsynchronousRunEnded();
        return false;
    }
    return true;
}

bool FilterDataTab::RunSync(ProgressCallback progress) {
    // Written on the worker; Post joins the worker before this is read.
    bool result = false;
    CompletionCallback done;
    if (!qv::parallel::TryAllocate(
            [&] { done = [&result](bool finished) { result = finished; }; })) {
        return false;
    }
    const bool posted = Post(std::move(progress), std::move(done), false);
    return posted && result;
}

void FilterDataTab::AsynchronousRunStarted() {
    const std::lock_guard lock(runsLock_);
    ++runsInFlight_;
    running_.exchange(1);
}

void FilterDataTab::AsynchronousRunEnded() {
    const std::lock_guard lock(runsLock_);
    if (--runsInFlight_ == 0) {
        running_.exchange(0);
    }
}

void FilterDataTab::SetValue(int64_t id, int32_t value) {
    // Without memory for the value the list keeps the old one.
    if (values_ != nullptr) {
        qv::parallel::TryAllocate([&] { values_->SetLevelValue(-1, id, value); });
    }
}

bool FilterDataTab::AwaitSource(const qv::parallel::CancelByte* cancel) const {
    return sourceRows_ == nullptr || sourceRows_->AwaitAll(cancel);
}

void FilterDataTab::Stop() {
    if (runner_ != nullptr) {
        runner_->Stop(true);
    }
}

}  // namespace qv::filter::processor
