#pragma once
// The input record the film-grain run hands to each of its stages. A stage reads only the
// fields it is documented to read; fields not set for a stage are null.

#include "compute/CancelByte.h"

class CValueList;

namespace qv::parallel {
class FinishedRows;
}

namespace qv::filter {
class xImage;
namespace common {
class CVLPyramid;
}
}  // namespace qv::filter

namespace qv::filter::processor::kd {

class KDFilterGlobalData;
class KDLUT;

struct StageInput {
    CValueList* values = nullptr;              // the run's values: parameter and filter stages
    void* reserved = nullptr;                  // always null
    KDFilterGlobalData* parameters = nullptr;  // grain and filter stages
    xImage* source = nullptr;                  // every stage
    xImage* scratchA = nullptr;                // filter stage
    xImage* scratchB = nullptr;                // filter stage
    xImage* target = nullptr;                  // filter stage
    common::CVLPyramid* pyramid = nullptr;     // filter stage
    KDLUT* lookupTables = nullptr;             // filter stage
    const qv::parallel::CancelByte* cancel = nullptr;  // 1 = cancel; may be null
    qv::parallel::FinishedRows* finishedRows =
        nullptr;  // filter stage: target rows done; may be null
    // Filter stage, for a source still being written: the source rows final so far and the
    // rows of the pyramid's level 1 made so far (SourcePyramidFollower); both null otherwise.
    qv::parallel::FinishedRows* sourceRows = nullptr;
    qv::parallel::FinishedRows* levelRows = nullptr;
};

}  // namespace qv::filter::processor::kd
