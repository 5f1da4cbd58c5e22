#pragma once
// The face data as the mask, bilateral and recombination kernels receive it: one by-value
// argument of four pointers. The level-0 recombination kernels get all four; the others
// get the first two with the light curves null. Kernels only read through them.

#include <type_traits>

#include "engines/portrait/StageInput.h"

struct FaceDataRefs {
    const FaceMap* faces = nullptr;
    const FaceFeatureData* faceFeatures = nullptr;
    const qv::parallel::xBuffer* lightCurveBuffer = nullptr;
    const LightCurveMap* lightCurves = nullptr;
};

static_assert(sizeof(FaceDataRefs) == 32);
static_assert(std::is_trivially_copyable_v<FaceDataRefs>);
