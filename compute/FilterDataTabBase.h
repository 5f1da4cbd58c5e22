#pragma once
// What every engine's filter object does; FilterDataTab holds the state they share. The
// operations are listed in their slot order.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "compute/CancelByte.h"
#include "compute/NoiseProfileBase.h"
#include "compute/ParameterRange.h"

class CValueList;

namespace qv::filter {
class xImage;
}

namespace qv::filter::processor {

class FilterDataTabBase {
public:
    // Progress pairs: the share done (percent) when a stage starts and when it ends.
    using ProgressCallback = std::function<void(int32_t begin, int32_t end)>;

    // One complete filter run from the source into the target, on the tab's worker thread.
    // True for a finished, uncancelled run. The cancel byte may be null.
    virtual bool Run(const CValueList& values, const qv::parallel::CancelByte* cancel,
                     const ProgressCallback& progress) = 0;
    virtual ~FilterDataTabBase() = default;
    // The engine's prepared working image; engines without one answer null.
    virtual xImage* GetPreparedImage() = 0;
    // The engine's noise profile; null before one is set and in engines without profiles.
    virtual const NoiseProfileBase* GetNoiseProfile() const = 0;
    // Takes the record and frees the previous one; engines without profiles free the record.
    virtual void SetNoiseProfile(std::unique_ptr<NoiseProfileBase> record) = 0;
    // Replaces the value list by a new list holding the engine's parameter definitions.
    virtual void BuildParameterTable() = 0;
    // One range record per engine parameter id, in id order; empty without a value list.
    virtual std::vector<ParameterRange> GetParameterRanges() const = 0;
    // Builds the source pyramid from the source image.
    virtual bool InitPyramid() = 0;
};

}  // namespace qv::filter::processor
