#pragma once
// The working pyramid of an engine: level 0 is the source image itself (sharing its
// pixels, so the source must outlive the pyramid), each further level half the size of the
// one before, in the YCC working format, made by the two-stage halving kernels.
//
// BuildPyramid runs on the engine's job thread; its kernel run uses the device's workers.
// Level k's launch finishes before level k + 1 starts, so every level is made from the
// finished level before it.

#include <memory>
#include <string_view>
#include <vector>

#include "compute/CVLPyramidLevel.h"
#include "compute/CancelByte.h"

class CValueList;

namespace qv::parallel {
class FinishedRows;
class x_device;
class xKernel;
}  // namespace qv::parallel

namespace qv::filter::common {

// The name of the halving scratch image in the object registry: "tempBc" and one NUL
// character. The stage that builds a pyramid acquires it at the source's size in format
// 16406 before the call.
inline constexpr std::u16string_view kPyramidScratchName{u"tempBc\0", 7};

class CVLPyramid {
public:
    CVLPyramid() = default;
    CVLPyramid(const CVLPyramid&) = delete;
    CVLPyramid& operator=(const CVLPyramid&) = delete;
    virtual ~CVLPyramid();

    // Deletes every level.
    void Clear();
    // False, deleting the level, when there is no room for it.
    bool AddLevel(std::unique_ptr<CVLPyramidLevel> level);
    size_t GetLevelCount() const { return levels_.size(); }
    // Level k, or null past the last level.
    CVLPyramidLevel* GetLevel(size_t k) const;

private:
    std::vector<std::unique_ptr<CVLPyramidLevel>> levels_;
};

// Builds levels 0 .. levelCount - 1 from the source: level 0 shares the source's buffer;
// level k + 1 of a w x h level is (w + 1) / 2 x (h / 2 + 1) (one row more than half for an
// even height), in levelFormat (which must be a YCC working format), row bytes width x 8.
// With allocateScratch every level gets its scratch images. Then one kernel run makes
// every level with the halving kernels, using the registry's image kPyramidScratchName.
// Only after a successful run does the source point to the pyramid.
// False, leaving the pyramid as it was, for a null pyramid, source or device, a level
// count below 2 or a source format the halving cannot read. False with the pyramid cleared
// for a failed level or scratch allocation; false with the levels made so far for a level
// format that is not a working format; false with unfilled levels for a missing or too
// small reduction scratch and for a cancelled or failed run.
bool BuildPyramid(CVLPyramid* pyramid, const CValueList* values, qv::parallel::x_device* device,
                  xImage* source, int32_t levelCount, int32_t levelFormat, bool allocateScratch,
                  const qv::parallel::CancelByte* cancel);

// The two halves of BuildPyramid, for a pyramid whose levels are made while its source is
// still being written. MakePyramidLevels makes the levels (and their scratch images) with
// nothing in them, with BuildPyramid's answers for its arguments and allocations; the source
// does not point to the pyramid. FillPyramidLevels then fills levels 1 .. with the halving
// launches on one kernel run, using scratch (BuildPyramid's is the registry's image
// kPyramidScratchName; MakePyramidScratch makes one of the caller's own). With sourceRows,
// the first halving follows level 0's rows as they are written: each of its chunks waits until
// the level-0 rows it reads are final there (xKernel::FollowRows); with levelRows, each chunk
// of the first halving marks the level-1 rows it made there as it ends (the caller concludes
// them). False for a pyramid of fewer than two levels or without a device, a missing or too
// small scratch, or a cancelled, refused or failed run.
bool MakePyramidLevels(CVLPyramid* pyramid, const CValueList* values,
                       qv::parallel::x_device* device, const xImage* source, int32_t levelCount,
                       int32_t levelFormat, bool allocateScratch);
bool FillPyramidLevels(const CVLPyramid* pyramid, const xImage* scratch,
                       const qv::parallel::CancelByte* cancel,
                       qv::parallel::FinishedRows* sourceRows,
                       qv::parallel::FinishedRows* levelRows);

// Rebuilds pyramid over the levels of source: new level n (n < levelCount) shares source
// level n's pixels (so source must outlive pyramid), copies its two record lists and takes
// level number n; then every level gets its own scratch images. False, leaving pyramid as it
// was, without a pyramid, without a source whose level 0 has a device, or for a level count
// below 2; false with pyramid emptied for a source with fewer than levelCount levels or a
// level or scratch image that cannot be made.
bool BuildPyramidFromLevels(CVLPyramid* pyramid, const CValueList* values, const CVLPyramid* source,
                            int32_t levelCount);

// The rows of the halving scratch on device: three for each of its workers, at least two.
uint64_t PyramidScratchRows(const qv::parallel::x_device* device);

// The halving scratch for a pyramid of source: the registry's image kPyramidScratchName in
// format 16406 (four 32-bit sums a pixel), one pixel wider than its level 1 and as high as
// the source or PyramidScratchRows of its device, whichever is more, as a temporary entry
// made written before read.
// Null for a null source, one without a device or when no usable image can be had.
xImage* AcquirePyramidScratch(const xImage* source);

// A halving scratch of the caller's own for a pyramid of source, for a fill that takes long
// (one that follows a source still being written) and so must not hold the registry's image,
// which every pyramid build of the process takes: one pixel wider than level 1 and
// PyramidScratchRows high, in format 16406, written before read. Null for a null source, one
// without a device or when its memory cannot be had.
std::unique_ptr<xImage> MakePyramidScratch(const xImage* source);

// Lets go of the halving scratch once the pyramid is built, so that its memory serves the
// stages that follow.
void ReleasePyramidScratch();

// Queues the halving launch that makes destination from source over the destination's
// rows (ScaleDown2Average2x_Rows, with the scratch's three rows per worker): 8-bit or
// 16-bit RGB is converted to working pixels on the way, working pixels are averaged; grey
// sources are read as R = G = B. Nothing is queued for a null kernel, source or
// destination, images on different or no devices, a destination that is not a working
// format or a source format of none of these kinds.
void LaunchLevelScaleDown(qv::parallel::xKernel* kernel, const xImage* source,
                          const xImage* destination, const xImage* scratch);

}  // namespace qv::filter::common
