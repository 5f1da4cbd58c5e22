#pragma once
// The queue handler of a filter data tab: runs each job on the tab and reports the run's
// answer through the job's completion callback.

#include "compute/queue_handler.h"

namespace qv::filter::processor {
class FilterDataTab;
}

namespace qv::filter::helper {

class filter_queue final : public qo::queue::queue_handler {
public:
    // The tab is not owned.
    explicit filter_queue(processor::FilterDataTab* tab) : tab_(tab) {}

    // Calls the tab's Run with the job's values, cancel byte and progress callback, then the
    // completion callback (when set) with Run's answer. A job of another kind, or a handler
    // without a tab, is only released.
    void Handle(std::shared_ptr<qo::queue::queue_data> job) override;
    bool IsFinished() override { return true; }
    void OnStop(bool /*wait*/) override {}

private:
    processor::FilterDataTab* tab_;
};

}  // namespace qv::filter::helper
