#include "compute/CVLPyramidLevel.h"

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
    auto image = std::make_unique<xImage>(GetDevice());
    if (!image->Allocate(GetWidth(), GetHeight(), generic::kYccFormat, GetWidth() * 8, nullptr,
                         true, false, 32, true, false)) {
        return nullptr;
    }
    return image;
}

bool CVLPyramidLevel::AllocateScratchImages(const CValueList* /*values*/) {
    if (GetDevice() == nullptr || GetBuffer() == nullptr || GetWidth() == 0 || GetHeight() == 0 ||
        GetRowBytes() < GetWidth()) {
        return false;
    }
    scratchB_.reset();
    scratchB_ = NewScratch();
    if (scratchB_ == nullptr) {
        return false;
    }
    scratchA_.reset();
    scratchA_ = NewScratch();
    return scratchA_ != nullptr;
}

}  // namespace qv::filter::common
