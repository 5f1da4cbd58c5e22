#pragma once
// The record a portrait stage fills: a shared image slot, the working pyramid (written by
// the pyramid stage) and the parameter table (written by the parameter stage). Every stage
// writes into a fresh record; a run keeps the parameter and pyramid outputs until its end.
// Destroying the record deletes the table and drops both shared references.

#include <memory>

#include "compute/CVLPyramid.h"
#include "compute/xImage.h"
#include "engines/portrait/FaceParamTable.h"

struct StageOutput {
    std::shared_ptr<qv::filter::xImage> image;
    std::shared_ptr<qv::filter::common::CVLPyramid> pyramid;
    std::unique_ptr<FaceParamTable> params;
};
