#pragma once
// The output record of a noise stage: the pyramid stage leaves its pyramid, the parameter
// stage its global data (as the owned object); the other stages leave it empty.

#include <memory>

#include "compute/CVLPyramid.h"
#include "compute/xObject.h"

namespace qv::filter::processor::dm {

struct PyramidResult {
    std::shared_ptr<common::CVLPyramid> pyramid;
    std::unique_ptr<qv::filter::xObject> object;
};

}  // namespace qv::filter::processor::dm
