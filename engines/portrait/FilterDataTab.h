#pragma once
// The portrait engine object: what stays fixed across the filter runs on one image - the
// compute device, an alias of the source image, the source pyramid, the borrowed faces and
// face features, the sampled skin colours and the light curves of the last run - and the
// entry functions the product shell calls on it.
//
// Common rules: every function but VLFilterCreate takes the object and answers false or
// null for a null object, missing preconditions or a failed allocation, leaving the object
// as it was; nothing throws or shows a message. The object has no lock: set-up calls and
// runs must not overlap. The caller's source image, faces and face features must outlive
// the object; it never frees them.

#include <cstdint>
#include <map>
#include <memory>

#include "engines/detection/FaceMaskEntry.h"
#include "engines/detection/FaceRecord.h"
#include "engines/portrait/MaskColorMap.h"
#include "engines/portrait/StageInput.h"

namespace qv::parallel {
class xBuffer;
class xKernel;
class xcpu_device;
}  // namespace qv::parallel
namespace qv::filter {
class xImage;
namespace common {
class CVLPyramid;
}
}  // namespace qv::filter

class FilterDataTab {
public:
    // One light curve: entries for the inputs -49151 to 65534 (index = value + 49151).
    static constexpr int32_t kCurveFirstInput = -49151;
    static constexpr int32_t kCurveEntries = 114686;
    static constexpr uint64_t kCurveBytes = uint64_t{kCurveEntries} * 4;  // 458744

    FilterDataTab() = default;
    FilterDataTab(const FilterDataTab&) = delete;
    FilterDataTab& operator=(const FilterDataTab&) = delete;
    // Frees the source alias, the kernel object, the light-curve buffer and the reference
    // to the pyramid before the device they were made on, then the device.
    virtual ~FilterDataTab();

    qv::parallel::xcpu_device* device = nullptr;  // owned, "VL_iOS"
    bool deepOutput = false;
    // Options of the skin-colour sampling pass.
    bool plainSampling = false;
    bool sampleFaceRegion = true;
    bool weightedSampling = true;
    qv::parallel::xKernel* kernel = nullptr;  // owned, made on device with an empty name
    qv::filter::xImage* source = nullptr;     // owned alias of the caller's pixels
    std::shared_ptr<qv::filter::common::CVLPyramid> pyramid;  // the source pyramid
    FaceMap* faces = nullptr;                                 // borrowed
    FaceFeatureData* faceFeatures = nullptr;                  // borrowed
    qv::parallel::xBuffer* lightCurveBuffer = nullptr;        // owned: one curve per face
    LightCurveMap lightCurves;  // each face's curve inside lightCurveBuffer
    MaskColorMap maskColors;
    FullPictureGeometry fullPicture;  // empty unless the source is a reduced copy
};

// A new engine object for the image, with a device of its own, owned by the caller; null
// for a null image, one narrower or lower than 320 pixels, or a set-up that fails.
FilterDataTab* VLFilterCreate(qv::filter::xImage* image, bool deepOutput);

// A new empty image of the source's size, format and buffer kind on the engine's device,
// owned by the caller (planar formats get the row bytes Allocate computes, the others the
// source's). Null for a source under 320 pixels on a side or with row bytes below its
// width, without device, or when the allocation fails.
qv::filter::xImage* VLFilterCreateImage(FilterDataTab* tab);

// Builds the source pyramid and stores it; on failure the old one stays.
bool VLFilterInitPyramid(FilterDataTab* tab);

// The detection image: pyramid level 1 converted to 8-bit blue, green, red (format 0x501),
// owned by the caller. Null without a source pyramid of two or more levels, without
// device, or when the image cannot be made or converted.
qv::filter::xImage* VLFilterCreateBGR24Image(FilterDataTab* tab);

// Store the pointers (no copy).
bool VLFilterSetFaces(FilterDataTab* tab, FaceMap* faces);

// Marks the engine object's source as a copy of a width x height picture reduced to the
// source's width, whose faces in its own pixels are `faces` (borrowed; the faces set with
// VLFilterSetFaces are the reduced ones). False, leaving the object as it was, without
// source or faces or for a picture no larger than the source.
bool VLFilterSetFullPicture(FilterDataTab* tab, uint64_t width, uint64_t height, FaceMap* faces);
bool VLFilterSetFaceFeatures(FilterDataTab* tab, FaceFeatureData* features);

// The skin-colour sampling pass: measures every face's skin colour (MaskColorProcessor)
// and replaces the sampled colours by the result; false, keeping them, when the pass fails.
bool VLFilterBuildColorMask(FilterDataTab* tab);

// Replaces the sampled colours by a copy of colors; false, keeping them, for an empty map.
bool VLFilterSetMaskColors(FilterDataTab* tab, const MaskColorMap& colors);

// One light curve per face-map entry (key order), back to back in a new light-curve
// buffer: the identity for intensity 0, else 43983 x tanh(k x value / 43983) truncated,
// with k = (intensity x tone + 128 - intensity) / 128 from the face's tone. False, keeping
// the old curves, without source or faces or when the buffer cannot be allocated.
bool BuildLightCurves(FilterDataTab* tab, int32_t intensity);
