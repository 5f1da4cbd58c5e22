/*
 * Keeps one set of grain planes and rebuilds it on a worker thread when the inputs change. Start
 * joins the old worker before it touches the builder, Build publishes the outcome in state_ under
 * the lock, and Wait sleeps until that state leaves kBuilding.
 */
#include "engines/grain/GrainPlaneCache.h"

#include <chrono>
#include <system_error>

namespace qv::filter::processor::kd {

namespace {

// How often a wait for the planes looks at the job's cancel byte, which signals nothing.
constexpr std::chrono::milliseconds kCancelPoll{1};

}  // namespace

GrainPlaneCache::~GrainPlaneCache() {
    StopBuild();
}

void GrainPlaneCache::Start(const KDFilterGlobalData& block) {
    const GrainPlaneInputs inputs = GrainPlaneInputsOf(block);
    {
        const std::lock_guard lock(lock_);
        if (inputs == inputs_ && (state_ == State::kBuilding || state_ == State::kReady)) {
            return;
        }
    }
    StopBuild();
    inputs_ = inputs;
    builder_.SetInputs(inputs);
    ++builds_;
    {
        const std::lock_guard lock(lock_);
        // Set before the thread exists: a quick Build could otherwise store kReady first and have
        // it overwritten, leaving Wait looping.
        state_ = State::kBuilding;
    }
    try {
        worker_ = std::thread([this] { Build(); });
    } catch (const std::system_error&) {
        Build();
    }
}

bool GrainPlaneCache::Wait(const qv::parallel::CancelByte* cancel) {
    std::unique_lock lock(lock_);
    while (state_ == State::kBuilding) {
        if (qv::parallel::IsCancelled(cancel)) {
            return false;
        }
        built_.wait_for(lock, kCancelPoll);
    }
    return state_ == State::kReady;
}

bool GrainPlaneCache::IsReady() {
    const std::lock_guard lock(lock_);
    return state_ == State::kReady;
}

void GrainPlaneCache::Build() {
    const bool built = builder_.BuildPlanes(&stop_);
    const std::lock_guard lock(lock_);
    state_ = built ? State::kReady : State::kFailed;
    built_.notify_all();
}

void GrainPlaneCache::StopBuild() {
    // A worker that has finished is still joinable and must be joined, since assigning to a
    // joinable std::thread terminates the program.
    if (!worker_.joinable()) {
        return;
    }
    stop_.store(1, std::memory_order_relaxed);
    worker_.join();
    // Reset only after the join, or the next build would read the 1 and stop.
    stop_.store(0, std::memory_order_relaxed);
}

}  // namespace qv::filter::processor::kd
