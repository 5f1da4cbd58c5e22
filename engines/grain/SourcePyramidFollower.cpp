/*
 * Runs the halving and the histogram beside the caller's own work. Start prepares what the thread
 * touches before launching it, Fill publishes rows through levelRows_ and leaves its outcome in
 * filled_, and Finish joins the thread, which is what lets filled_ and histogram_ be read without
 * a lock.
 */
#include "engines/grain/SourcePyramidFollower.h"

#include <system_error>

#include "compute/CVLPyramid.h"
#include "compute/NoThrow.h"
#include "compute/xImage.h"
#include "engines/grain/KDPyramidProcessor.h"
#include "engines/grain/LuminanceHistogram.h"

namespace qv::filter::processor::kd {

SourcePyramidFollower::~SourcePyramidFollower() {
    Finish(true);
}

bool SourcePyramidFollower::Start(xImage* source, qv::parallel::FinishedRows* sourceRows) {
    if (started_ || source == nullptr || sourceRows == nullptr) {
        return false;
    }
    std::shared_ptr<common::CVLPyramid> pyramid;
    if (!qv::parallel::TryAllocate([&] { pyramid = std::make_shared<common::CVLPyramid>(); }) ||
        !common::MakePyramidLevels(pyramid.get(), nullptr, source->GetDevice(), source,
                                   kPyramidLevels, kPyramidLevelFormat, false) ||
        (scratch_ = common::MakePyramidScratch(source)) == nullptr) {
        return false;
    }
    pyramid_ = std::move(pyramid);
    sourceRows_ = sourceRows;
    levelRows_.Reset(static_cast<uint32_t>(pyramid_->GetLevel(1)->GetHeight()));
    started_ = true;
    try {
        thread_ = std::thread([this] { Fill(); });
    } catch (const std::system_error&) {
        Fill();
    }
    return true;
}

void SourcePyramidFollower::Fill() {
    // Stays false if the fill runs out of memory, so the rows are still concluded, as not made,
    // and a reader waiting for them learns that no more will come.
    bool made = false;
    qv::parallel::TryAllocate([&] {
        made = common::FillPyramidLevels(pyramid_.get(), scratch_.get(), &stop_, sourceRows_,
                                         &levelRows_);
    });
    // The grain may take the last level rows while the histogram is counted.
    levelRows_.Conclude(made);
    qv::parallel::TryAllocate(
        [&] { filled_ = made && ComputeLuminanceHistogram(*pyramid_->GetLevel(1), histogram_); });
}

bool SourcePyramidFollower::Finish(bool abandon) {
    if (!started_ || finished_) {
        return finished_ && filled_;
    }
    // The stop has to be set before the join, which could otherwise wait for source rows that
    // never arrive.
    if (abandon) {
        stop_.exchange(1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    // Only the halving reads the scratch.
    scratch_.reset();
    finished_ = true;
    return filled_;
}

}  // namespace qv::filter::processor::kd
