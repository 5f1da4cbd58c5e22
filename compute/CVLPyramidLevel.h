#pragma once
// One level of a working pyramid: an image with its level number, a pointer back to its
// pyramid (both set when the level joins one), two scratch images of its own size in the
// working format, and objects other engines keep per level (owned by the level).

#include <memory>
#include <vector>

#include "compute/xImage.h"

class CValueList;

namespace qv::filter::common {

class CVLPyramidLevel : public xImage {
public:
    // An empty image on the device, with no scratch images, no owner and level index -1.
    explicit CVLPyramidLevel(qv::parallel::x_device* device);
    // Deletes the per-level objects and both scratch images, then releases the image part
    // by the image's ownership rule.
    ~CVLPyramidLevel() override;

    // (Re)makes scratch images B, then A: chunked working-pixel images of the level's size
    // with row bytes width x 8. False without a device or buffer, for a zero size or row
    // bytes below the width, or when an allocation fails (that scratch image is then gone).
    // The values are not used.
    bool AllocateScratchImages(const CValueList* values);

    xImage* GetScratchA() const { return scratchA_.get(); }
    xImage* GetScratchB() const { return scratchB_.get(); }
    std::vector<std::unique_ptr<xObject>>& GetLevelObjects() { return objects_; }

private:
    std::unique_ptr<xImage> NewScratch() const;

    std::unique_ptr<xImage> scratchA_;
    std::unique_ptr<xImage> scratchB_;
    std::vector<std::unique_ptr<xObject>> objects_;
};

}  // namespace qv::filter::common
