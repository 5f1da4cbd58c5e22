/*
 * Fills a fresh pyramid by one of two routes and, separately, converts an image's colours with a
 * device kernel. Process stores both records, checks the input image, then either halves that
 * image down or derives the levels from an existing source pyramid. Only the halving route takes
 * the scratch buffer, which is looked up by a shared name and kept in a member.
 */
#include "engines/noise/PyramidProcessor.h"

#include <algorithm>
#include <memory>

#include "compute/ColourKernels.h"
#include "compute/GenericKernels.h"
#include "compute/YccPixel.h"
#include "compute/xImage.h"
#include "compute/x_device.h"

namespace qv::filter::processor::dm {

namespace {
constexpr int32_t kScratchFormat = 16406;
}

bool PyramidProcessor::Process(StageInput* input, PyramidResult* output) {
    input_ = input;
    output_ = output;
    if (input == nullptr || output == nullptr || input->inputImage == nullptr ||
        input->inputImage->GetDevice() == nullptr) {
        return false;
    }
    // Assigned before either build runs, so a false return can still leave a non-null pyramid in
    // the output; go by the return value, not the pointer.
    output->pyramid = std::make_shared<common::CVLPyramid>();
    if (input->buildPyramid) {
        // The scratch must be acquired first: && skips the build when that fails.
        return PrepareScratchBuffer() &&
               common::BuildPyramid(output->pyramid.get(), input->values,
                                    input->inputImage->GetDevice(), input->inputImage,
                                    kPyramidLevels, generic::kYccFormat, false, input->cancel);
    }
    return input->sourcePyramid != nullptr &&
           common::BuildPyramidFromLevels(output->pyramid.get(), input->values,
                                          input->sourcePyramid.get(), kPyramidLevels);
}

bool PyramidProcessor::PrepareScratchBuffer() {
    // Depends on input_, which Process stores before calling here.
    const xImage* image = input_ != nullptr ? input_->inputImage : nullptr;
    if (image == nullptr) {
        return false;
    }
    // The halving needs three rows for each worker of the device; a taller scratch serves too.
    scratch_ = AcquireSharedBuffer(
        std::u16string(common::kPyramidScratchName), image->GetWidth(),
        std::max<uint64_t>(image->GetHeight(), common::PyramidScratchRows(image->GetDevice())),
        kScratchFormat, true);
    return scratch_ != nullptr;
}

bool ConvertImageToYCC(const xImage* source, const xImage* destination) {
    // Width and height are narrowed to int32_t for the kernel below, so larger sizes are refused
    // here; 2^31 would turn negative.
    if (source == nullptr || destination == nullptr || source->GetDevice() == nullptr ||
        source->GetBuffer() == nullptr || destination->GetBuffer() == nullptr ||
        source->GetWidth() > INT32_MAX || source->GetHeight() > INT32_MAX) {
        return false;
    }
    std::unique_ptr<qv::parallel::xKernel> kernel(source->GetDevice()->CreateKernel(""));
    if (kernel == nullptr || !kernel->Prepare()) {
        return false;
    }
    kernel->SetKernelName(generic::kConvertAllRGBToYCC);
    const generic::ConvertAllRGBToYCCArgs record{source->GetBuffer(), destination->GetBuffer(),
                                                 static_cast<int32_t>(source->GetWidth()),
                                                 static_cast<int32_t>(source->GetHeight())};
    kernel->Launch({qv::parallel::KernelArg(&record, sizeof record)},
                   static_cast<int32_t>(source->GetHeight()));
    return kernel->RunKernel(nullptr, false);
}

}  // namespace qv::filter::processor::dm
