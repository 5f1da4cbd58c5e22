#pragma once
// The record a portrait run hands to each of its stages. Each stage reads only its own
// fields; the others are zero or null. Everything is borrowed except the two shared
// pyramids; the record lives on the run driver's stack for one stage call.

#include <cstdint>
#include <map>
#include <memory>

#include "compute/CancelByte.h"
#include "engines/detection/FaceMaskEntry.h"
#include "engines/detection/FaceRecord.h"

class CValueList;
struct FaceParamTable;

namespace qv::parallel {
class xBuffer;
}
namespace qv::filter {
class xImage;
namespace common {
class CVLPyramid;
}
}  // namespace qv::filter

// Each face's light curve inside the engine object's light-curve buffer, by face key.
using LightCurveMap = std::map<int64_t, int32_t*>;

// What an engine object made for a reduced copy of the picture (a preview below 100 %) knows
// of the picture itself: its size and its faces in its own pixels, and the reduction (the
// copy's width over the picture's). The stages take the sizes they derive from the picture
// and its faces from these and shrink their lengths in pixels by the reduction, so that the
// reduced run looks like the full-size one shown at that scale. Width 0 for an engine on the
// picture itself.
struct FullPictureGeometry {
    uint64_t width = 0;
    uint64_t height = 0;
    FaceMap* faces = nullptr;  // borrowed
    double reduction = 1.0;

    bool IsReduced() const { return width != 0; }
};

struct StageInput {
    CValueList* values = nullptr;                       // every stage: the run's values
    qv::filter::xImage* image = nullptr;                // colour sampling: the source image
    FaceMap* faces = nullptr;                           // parameters, mask, filter, colour sampling
    FaceFeatureData* faceFeatures = nullptr;            // mask, filter, colour sampling
    qv::parallel::xBuffer* lightCurveBuffer = nullptr;  // filter
    LightCurveMap* lightCurves = nullptr;               // filter
    // Mask, edge detection, filter, enhancement: the run's working pyramid.
    std::shared_ptr<qv::filter::common::CVLPyramid> pyramid;
    // Pyramid stage: the engine object's source pyramid.
    std::shared_ptr<qv::filter::common::CVLPyramid> sourcePyramid;
    FaceParamTable* params = nullptr;                  // mask, edge detection, filter, enhancement
    qv::filter::xImage* source = nullptr;              // pyramid stage: the engine's source image
    qv::filter::xImage* filterTarget = nullptr;        // filter: the run's target
    qv::filter::xImage* target = nullptr;              // mask, enhancement: the run's target
    const qv::parallel::CancelByte* cancel = nullptr;  // every stage; may be null
    // Mask, filter, enhancement: the engine object's full-picture geometry; never null in a
    // run.
    const FullPictureGeometry* fullPicture = nullptr;
    // Filter: copies of the parameter table's fields of these names.
    int32_t lightIntensity = 0;
    int32_t lightHarshness = 0;
    int32_t lightSpread = 0;
    int32_t reduceShine = 0;
    bool enhancements = false;     // filter, enhancement: the table's enhancements
    bool deepOutput = false;       // enhancement: the engine object's deep output
    bool transparency = false;     // enhancement: the skin-tone mask goes out as transparency
    bool buildFromSource = false;  // pyramid stage: true when the source pyramid is built
    // Colour sampling: the engine object's options.
    bool plainSampling = false;
    bool sampleFaceRegion = false;
    bool weightedSampling = false;
};
