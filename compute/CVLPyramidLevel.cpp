/*
 * Gives a pyramid level two scratch images of its own size and a way to the next level, looked up
 * through the owner pyramid by index, so owner and index must be set first.
 */
#include "compute/CVLPyramidLevel.h"

#include "compute/CVLPyramid.h"
#include "compute/NoThrow.h"
#include "compute/YccPixel.h"

namespace qv::filter::common {

CVLPyramidLevel::CVLPyramidLevel(qv::parallel::x_device* device) : xImage(device) {}

CVLPyramidLevel::~CVLPyramidLevel() {
    objects_.clear();
    scratchA_.reset();
    scratchB_.reset();
    SetOwnerPyramid(nullptr);
}

std::unique_ptr<xImage> CVLPyramidLevel::NewScratch() const {
    std::unique_ptr<xImage> image = qv::parallel::MakeUniqueOrNull<xImage>(GetDevice());
    if (image == nullptr) {
        return nullptr;
    }
    image->SetContiguous(true);
    // Rows are asked for at eight bytes a pixel: 3200 bytes for a width of 400.
    if (!image->Allocate(GetWidth(), GetHeight(), generic::kYccFormat, GetWidth() * 8, nullptr,
                         true, false, 32, true, false)) {
        return nullptr;
    }
    return image;
}

CVLPyramidLevel* CVLPyramidLevel::GetNextLevel() const {
    const CVLPyramid* owner = GetOwnerPyramid();
    if (owner == nullptr || GetLevelIndex() < 0) {
        return nullptr;
    }
    // On the last level, say index 3 of 4, this asks for level 4 and gets null.
    return owner->GetLevel(static_cast<size_t>(GetLevelIndex()) + 1);
}

bool CVLPyramidLevel::AllocateScratchImages(const CValueList* /*values*/) {
    if (GetDevice() == nullptr || GetBuffer() == nullptr || GetWidth() == 0 || GetHeight() == 0 ||
        GetRowBytes() < GetWidth()) {
        return false;
    }
    // Dropping the old image before making its replacement keeps both from taking memory at once.
    scratchB_.reset();
    scratchB_ = NewScratch();
    if (scratchB_ == nullptr) {
        return false;
    }
    scratchA_.reset();
    scratchA_ = NewScratch();
    // On failure scratchB_ stays allocated; the pyramid builders then clear every level.
    return scratchA_ != nullptr;
}

}  // namespace qv::filter::common
