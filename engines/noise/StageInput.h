#pragma once
// The input record of every stage of a noise run, filled by the run (or by the pyramid
// building of a preparation). Fields a stage does not use stay empty.

#include <cstdint>
#include <memory>

#include "compute/CVLPyramid.h"
#include "compute/CancelByte.h"
#include "compute/xBuffer.h"
#include "engines/noise/NoiseProfile.h"

class CValueList;

namespace qv::filter {
class xImage;
}

namespace qv::filter::processor::dm {

class DMFilterGlobalData;

struct StageInput {
    const CValueList* values = nullptr;  // the run's values (none when building the source pyramid)
    std::shared_ptr<common::CVLPyramid> workingPyramid;          // edge and filter stages
    std::shared_ptr<common::CVLPyramid> sourcePyramid;           // pyramid stage of a run
    std::unique_ptr<qv::filter::dm::NoiseProfile> noiseProfile;  // parameter stage
    DMFilterGlobalData* globalData = nullptr;                    // edge and filter stages
    xImage* inputImage = nullptr;                      // the prepared image (pyramid stage)
    xImage* outputImage = nullptr;                     // receives the result (filter stage)
    std::unique_ptr<qv::parallel::xBuffer> toneCurve;  // filter stage
    const qv::parallel::CancelByte* cancel = nullptr;
    bool buildPyramid = false;  // true: build from inputImage; false: share sourcePyramid
    int32_t toneParameter = 0;
    float levelsGain = 1.0f;
    float levelsOffset = 0.0f;
};

}  // namespace qv::filter::processor::dm
