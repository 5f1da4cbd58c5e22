#pragma once
// Owns the worker threads that drain a job queue. Workers start on demand and end on their
// own when the queue runs dry; ended workers are joined by the next Post, by Stop with
// waiting, by Join, or by the destructor.
//
// Post, Stop, Join and the destructor are called from the queue owner's thread, never from
// a worker: a worker cannot join itself (std::system_error, resource deadlock).

#include <list>
#include <memory>
#include <thread>

#include "compute/queue.h"
#include "compute/queue_handler.h"

class QueueRunner {
public:
    // Neither the queue nor the handler is owned; both outlive the runner.
    QueueRunner(qo::queue::queue* queue, qo::queue::queue_handler* handler);
    QueueRunner(const QueueRunner&) = delete;
    QueueRunner& operator=(const QueueRunner&) = delete;
    // Joins every worker left.
    ~QueueRunner();

    // Queues the job; when no worker is draining the queue, joins the ended workers and
    // starts a new one. No job is lost between a worker finding the queue empty and a post.
    void Post(std::shared_ptr<qo::queue::queue_data> job);
    // Cancels the newest job (older ones were cancelled when newer ones came) and retires the
    // worker; with wait, returns only after every worker ended. The queue is neither cleared
    // nor closed: the worker still takes the remaining, cancelled jobs, which end quickly.
    void Stop(bool wait);
    // Waits for every worker to end.
    void Join();

private:
    void WorkerLoop();
    void JoinRetired();

    qo::queue::queue* queue_;
    qo::queue::queue_handler* handler_;
    std::thread current_;
    std::list<std::thread> retired_;
};
