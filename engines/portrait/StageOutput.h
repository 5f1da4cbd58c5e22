#pragma once
// The record a portrait stage fills: a shared image slot, the working pyramid (written by
// the pyramid stage), the parameter table (written by the parameter stage) and the sampled
// skin colours (written by the colour-sampling stage). Every stage
// writes into a fresh record; a run keeps the parameter and pyramid outputs until its end.
// Destroying the record deletes the table and drops the shared references.

#include <memory>

#include "compute/CVLPyramid.h"
#include "compute/xImage.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/MaskColorMap.h"

struct StageOutput {
    std::shared_ptr<qv::filter::xImage> image;
    std::shared_ptr<qv::filter::common::CVLPyramid> pyramid;
    std::unique_ptr<FaceParamTable> params;
    std::shared_ptr<MaskColorMap> colors;
};
