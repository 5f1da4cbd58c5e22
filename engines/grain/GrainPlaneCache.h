#pragma once
// The grain planes of one engine, kept from run to run. The planes depend only on their
// inputs (GrainPlaneInputs: the grain parameters and the kind of source), so a run whose
// inputs equal those of the planes kept takes them as they are, and a preview re-render
// after a change of tone or colour costs no grain build. A build runs on a thread of its
// own, so that it overlaps the film look and the blur, which do not need the planes; the
// filter stage waits for it before the grain launch and hands the kernel the planes where
// they lie, so that no run copies them.
//
// Start and Wait are called by one thread at a time (the engine's job thread, Start before
// Wait in each run; the owner's thread may Start the planes while no run is in progress). The build
// thread touches only the cache's own builder; it stops when a Start with other inputs replaces it
// or the cache is destroyed, never because a job is cancelled: the next run may well want the same
// planes. A build that cannot get its memory fails, and the next Start tries again.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "compute/CancelByte.h"
#include "engines/grain/GrainPlaneBuilder.h"
#include "engines/grain/KDFilterGlobalData.h"

namespace qv::filter::processor::kd {

class GrainPlaneCache {
public:
    GrainPlaneCache() = default;
    GrainPlaneCache(const GrainPlaneCache&) = delete;
    GrainPlaneCache& operator=(const GrainPlaneCache&) = delete;
    // Stops a build in flight and waits for its thread.
    ~GrainPlaneCache();

    // The planes of the block's grain inputs: kept, already in the making, or now started on
    // a thread of their own (on this thread when none can be started).
    void Start(const KDFilterGlobalData& block);

    // Waits for the planes of the last Start. False when the cancel byte reads 1 while they
    // are still in the making (the build goes on), when the build failed, or without a Start.
    bool Wait(const qv::parallel::CancelByte* cancel);
    // True when the planes of the last Start are complete, without waiting.
    bool IsReady();
    // Plane k (luma, red difference, blue difference: 1024 x 1024 values, rows of 1024) of
    // the planes a Wait answered true for; they stay in place until the next Start.
    const int32_t* Plane(int k) const { return builder_.Block(k, 0); }

    // Builds started so far: a Start whose inputs equal the kept planes' starts none.
    int32_t GetBuildCount() const { return builds_; }

private:
    enum class State { kEmpty, kBuilding, kReady, kFailed };

    void Build();
    void StopBuild();

    GrainPlaneBuilder builder_;  // written by the build thread while the state is kBuilding
    GrainPlaneInputs inputs_{};  // of the planes kept or in the making
    int32_t builds_ = 0;
    qv::parallel::CancelByte stop_{0};
    std::mutex lock_;  // guards state_
    std::condition_variable built_;
    State state_ = State::kEmpty;
    std::thread worker_;
};

}  // namespace qv::filter::processor::kd
