#include "compute/QueueRunner.h"

QueueRunner::QueueRunner(qo::queue::queue* queue, qo::queue::queue_handler* handler)
    : queue_(queue), handler_(handler) {}

QueueRunner::~QueueRunner() {
    Join();
}

void QueueRunner::Post(std::shared_ptr<qo::queue::queue_data> job) {
    if (queue_->Push(std::move(job))) {
        return;  // the running worker will reach the job
    }
    // No worker was active: every worker has left its loop or is leaving it, so joining them
    // is quick, and retired ones would otherwise pile up while the user keeps posting.
    if (current_.joinable()) {
        current_.join();
    }
    JoinRetired();
    try {
        current_ = std::thread(&QueueRunner::WorkerLoop, this);
    } catch (...) {
        queue_->UpdateActive(true);  // no worker will come: let the next post try again
        throw;
    }
}

void QueueRunner::Stop(bool wait) {
    handler_->OnStop(wait);
    queue_->CancelLast();
    if (current_.joinable()) {
        retired_.push_back(std::move(current_));
    }
    if (wait) {
        JoinRetired();
    }
}

void QueueRunner::Join() {
    if (current_.joinable()) {
        retired_.push_back(std::move(current_));
    }
    JoinRetired();
}

void QueueRunner::JoinRetired() {
    for (std::thread& worker : retired_) {
        worker.join();
    }
    retired_.clear();
}

void QueueRunner::WorkerLoop() {
    if (!queue_->UpdateActive(false)) {
        return;
    }
    bool stop = false;
    do {
        handler_->Handle(queue_->Front());
        if (handler_->IsFinished()) {
            queue_->PopFront();
        } else {
            stop = true;
        }
    } while (queue_->UpdateActive(stop));
}
