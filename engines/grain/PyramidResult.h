#pragma once
// The output record of a film-grain stage: the pyramid the source-pyramid stage builds and
// the parameter block the parameter stage makes. Destroying the record deletes the block
// and drops its reference to the pyramid.

#include <memory>

#include "engines/grain/KDFilterGlobalData.h"

namespace qv::filter::common {
class CVLPyramid;
}

namespace qv::filter::processor::kd {

struct PyramidResult {
    std::shared_ptr<common::CVLPyramid> pyramid;     // empty unless the stage builds one
    std::unique_ptr<KDFilterGlobalData> globalData;  // null unless the stage makes one
};

}  // namespace qv::filter::processor::kd
