/*
 * Creates the engine object for one image, fills it step by step and takes it apart again.
 * VLFilterCreate makes the device, the source alias and the kernel object; the pyramid is built
 * from that alias, and the detection image is read from pyramid level 1, so VLFilterInitPyramid
 * has to succeed before VLFilterCreateBGR24Image can. BuildLightCurves reads the tones of the
 * faces set before it. A new pyramid or set of curves is finished in locals and only then replaces
 * the stored one.
 */
#include "engines/portrait/FilterDataTab.h"

#include <cmath>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/StageTimer.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/PyramidProcessor.h"
#include "engines/portrait/VLKernelNames.h"

namespace {

using qv::filter::xImage;

constexpr uint64_t kSmallestSide = 320;

bool LargeEnough(const xImage* image) {
    return image->GetWidth() >= kSmallestSide && image->GetHeight() >= kSmallestSide;
}

// 43983 x tanh(k x value / 43983), the light curve of a face of tone factor k.
int32_t LightCurveEntry(float k, int32_t value) {
    // 2 / (1 + exp(-2x)) - 1 equals tanh(x) for x = k value / 43983, so the result stays within
    // 43983 either way. The cast drops the fraction toward zero: k = 1 and value 43983 give 43983
    // x 0.76159 = 33497.
    return static_cast<int32_t>(43983.0 *
                                (2.0 / (1.0 + std::exp(-2.0 * k * value / 43983.0)) - 1.0));
}

}  // namespace

FilterDataTab::~FilterDataTab() {
    delete source;
    delete kernel;
    delete lightCurveBuffer;
    // Left to itself, the member would release its share only after this body, when the device is
    // already deleted. A share held elsewhere keeps the pyramid alive past this line, so none may
    // outlive the object.
    pyramid.reset();
    DeleteDevice(device);
}

FilterDataTab* VLFilterCreate(xImage* image, bool deepOutput) {
    if (image == nullptr || !LargeEnough(image)) {
        return nullptr;
    }
    // Each early return below destroys the half-built object, and its destructor frees the parts
    // already stored.
    auto tab = std::make_unique<FilterDataTab>();
    tab->deepOutput = deepOutput;
    tab->device = vl::CreateFilterDevice(u"VL_iOS");
    if (tab->device == nullptr) {
        return nullptr;
    }
    auto alias = std::make_unique<xImage>(tab->device);
    if (!alias->ShareFrom(image)) {
        return nullptr;
    }
    tab->source = alias.release();
    tab->kernel = tab->device->CreateKernel("");
    if (tab->kernel == nullptr || !tab->kernel->Prepare()) {
        return nullptr;
    }
    return tab.release();
}

xImage* VLFilterCreateImage(FilterDataTab* tab) {
    if (tab == nullptr || tab->device == nullptr || tab->source == nullptr) {
        return nullptr;
    }
    const xImage* source = tab->source;
    if (!LargeEnough(source) || source->GetRowBytes() < source->GetWidth()) {
        return nullptr;
    }
    const uint64_t rowBytes = vl::format::IsPlanar(source->GetFormat()) ? 0 : source->GetRowBytes();
    auto image = std::make_unique<xImage>(tab->device);
    if (!image->Allocate(source->GetWidth(), source->GetHeight(), source->GetFormat(), rowBytes,
                         nullptr, true, true, 32, source->IsChunked(), false)) {
        return nullptr;
    }
    return image.release();
}

bool VLFilterInitPyramid(FilterDataTab* tab) {
    if (tab == nullptr || tab->device == nullptr) {
        return false;
    }
    const qv::filter::processor::StageTimer timer("_L_D_INIT[Image Pyramid]");
    StageInput input;
    input.source = tab->source;
    input.buildFromSource = true;
    StageOutput output;
    PyramidProcessor stage(tab->device);
    if (!stage.Process(&input, &output)) {
        return false;
    }
    tab->pyramid = std::move(output.pyramid);
    return true;
}

xImage* VLFilterCreateBGR24Image(FilterDataTab* tab) {
    if (tab == nullptr || tab->device == nullptr) {
        return nullptr;
    }
    const std::shared_ptr<qv::filter::common::CVLPyramid> pyramid = tab->pyramid;
    const xImage* level =
        pyramid != nullptr && pyramid->GetLevelCount() >= 2 ? pyramid->GetLevel(1) : nullptr;
    if (level == nullptr || level->GetBuffer() == nullptr || !level->IsChunked()) {
        return nullptr;
    }
    vl::KernelBatch batch(tab->device);
    auto image = std::make_unique<xImage>(tab->device);
    if (!batch.IsReady() ||
        !image->Allocate(level->GetWidth(), level->GetHeight(), vl::format::kBgr8, 0, nullptr, true,
                         true, 32, true, false)) {
        return nullptr;
    }
    using qv::parallel::KernelArg;
    const auto width = static_cast<int32_t>(level->GetWidth());
    const auto height = static_cast<int32_t>(level->GetHeight());
    // One row of work per image row. The two flags tell the kernel whether the level is 16-bit RGB
    // or kYcc; both are 0 for other formats.
    batch.Launch(vl::kernel::kConvertAllToBGR24,
                 {KernelArg(level->GetBuffer()), KernelArg(image->GetBuffer()),
                  KernelArg(vl::format::IsRgb16(level->GetFormat()) ? 1 : 0),
                  KernelArg(level->GetFormat() == vl::format::kYcc ? 1 : 0), KernelArg(width),
                  KernelArg(height)},
                 height);
    return batch.Run(nullptr) ? image.release() : nullptr;
}

bool VLFilterSetFaces(FilterDataTab* tab, FaceMap* faces) {
    if (tab == nullptr) {
        return false;
    }
    // Null is accepted and clears the pointer. Stored light curves still belong to the earlier
    // faces until BuildLightCurves runs again.
    tab->faces = faces;
    return true;
}

bool VLFilterSetFullPicture(FilterDataTab* tab, uint64_t width, uint64_t height, FaceMap* faces) {
    if (tab == nullptr || tab->source == nullptr || faces == nullptr ||
        width <= tab->source->GetWidth() || height <= tab->source->GetHeight()) {
        return false;
    }
    // The scale comes from the widths alone: a source 1000 wide from a picture 4000 wide gives
    // 0.25.
    tab->fullPicture = {width, height, faces,
                        static_cast<double>(tab->source->GetWidth()) / static_cast<double>(width)};
    return true;
}

bool VLFilterSetFaceFeatures(FilterDataTab* tab, FaceFeatureData* features) {
    if (tab == nullptr) {
        return false;
    }
    tab->faceFeatures = features;
    return true;
}

bool VLFilterSetMaskColors(FilterDataTab* tab, const MaskColorMap& colors) {
    if (tab == nullptr || colors.empty()) {
        return false;
    }
    if (&colors != &tab->maskColors) {
        tab->maskColors = colors;
    }
    return true;
}

bool BuildLightCurves(FilterDataTab* tab, int32_t intensity) {
    if (tab == nullptr || tab->source == nullptr || tab->faces == nullptr ||
        tab->source->GetDevice() == nullptr) {
        return false;
    }
    const uint64_t bytes = tab->faces->size() * FilterDataTab::kCurveBytes;
    qv::parallel::xBuffer* buffer =
        tab->source->GetDevice()->CreateLinearBuffer(bytes, nullptr, true, true);
    if (buffer == nullptr || buffer->GetData() == nullptr) {
        delete buffer;
        return false;
    }
    auto* curves = reinterpret_cast<int32_t*>(buffer->GetData());
    LightCurveMap starts;
    size_t n = 0;
    for (const auto& [key, face] : *tab->faces) {
        int32_t* curve = curves + n * FilterDataTab::kCurveEntries;
        starts[key] = curve;
        // Blends the tone with 1 by intensity / 128: tone 1.5 at intensity 64 gives (96 + 64) /
        // 128 = 1.25, and intensity 128 gives the tone itself.
        const float k =
            (static_cast<float>(intensity) * face.tone + static_cast<float>(128 - intensity)) /
            128.0f;
        for (int32_t i = 0; i < FilterDataTab::kCurveEntries; ++i) {
            // Index 0 stands for input -49151, index 49151 for 0 and the last index, 114685, for
            // 65534.
            const int32_t value = i + FilterDataTab::kCurveFirstInput;
            // Intensity 0 needs its own case, since k would be 1 there and the curve would still
            // bend the values: 43983 would become 33497.
            curve[i] = intensity == 0 ? value : LightCurveEntry(k, value);
        }
        ++n;
    }
    // The old map's pointers lead into the buffer deleted here, so buffer and map are replaced
    // together, and no kernel may still be reading the old curves.
    delete tab->lightCurveBuffer;
    tab->lightCurveBuffer = buffer;
    tab->lightCurves = std::move(starts);
    return true;
}
