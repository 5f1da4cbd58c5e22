#pragma once
// The source pyramid of a film-grain run whose source is still being written
// (KDFilterSetSourceRows): its two levels are made at once, and level 1 is filled on a thread
// of its own while the producer writes the source, each chunk of the halving waiting for the
// source rows it reads (FillPyramidLevels). The level-1 rows made so far are handed to the
// run's grain through GetLevelRows as they come; once level 1 is complete, its histogram is
// counted on the same thread, beside the end of the run. The bytes of the level and the counts
// are those of a preparation over the whole source.
//
// Start, Finish and the destructor are called on the run's thread; the pyramid, the level
// rows and the histogram are read by the run meanwhile as documented for each.

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "compute/CancelByte.h"
#include "compute/FinishedRows.h"

namespace qv::filter {
class xImage;
namespace common {
class CVLPyramid;
}
}  // namespace qv::filter

namespace qv::filter::processor::kd {

class SourcePyramidFollower {
public:
    SourcePyramidFollower() = default;
    SourcePyramidFollower(const SourcePyramidFollower&) = delete;
    SourcePyramidFollower& operator=(const SourcePyramidFollower&) = delete;
    // Finish(true): a fill still waiting for the source gives up.
    ~SourcePyramidFollower();

    // Makes the two levels for source (level 0 its own pixels, level 1 empty) and a halving
    // scratch of its own, and starts filling level 1 from the source's rows as sourceRows makes
    // them final (on this thread, then returning only once it is filled, when no thread can
    // be started). False, starting nothing, for a null source or rows, or when the levels or
    // the scratch cannot be had. Once per follower.
    bool Start(xImage* source, qv::parallel::FinishedRows* sourceRows);
    // Waits for the fill and frees the halving scratch; with abandon, the fill is stopped
    // first (its waits for source rows give up). True when level 1 and its histogram were
    // made. Later calls answer the same.
    bool Finish(bool abandon);

    // The pyramid from Start on; level 1 is complete only after a successful Finish.
    const std::shared_ptr<common::CVLPyramid>& GetPyramid() const { return pyramid_; }
    // The level-1 rows made so far (FinishedRows.h), concluded once the fill has ended: what
    // the grain waits for.
    qv::parallel::FinishedRows* GetLevelRows() { return &levelRows_; }
    // The 256 counts of level 1 after a successful Finish.
    std::vector<int32_t>& GetHistogram() { return histogram_; }

private:
    // The fill and the histogram, on the fill's thread.
    void Fill();

    std::shared_ptr<common::CVLPyramid> pyramid_;
    std::unique_ptr<xImage> scratch_;                   // the halving's own (MakePyramidScratch)
    qv::parallel::FinishedRows* sourceRows_ = nullptr;  // not owned
    qv::parallel::FinishedRows levelRows_;
    qv::parallel::CancelByte stop_{0};
    std::vector<int32_t> histogram_;  // written by the fill, read after it
    bool filled_ = false;             // written by the fill, read after it
    bool started_ = false;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace qv::filter::processor::kd
