/*
 * Drives one portrait filter run: it takes the stages in a fixed order, reports progress between
 * them and returns a view of the target's pixels. VLFilterRunWith checks the arguments and picks
 * the image to work on, then a Run object builds a fresh input record for each stage. The
 * parameter table and the working pyramid come from the first two stages, stay owned by the Run
 * and are lent to the later ones. A stage that cannot be made or that fails ends the run with an
 * empty result.
 */
#include "engines/portrait/VLFilterRun.h"

#include <cstring>
#include <utility>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/NoThrow.h"
#include "compute/ObjectRegistry.h"
#include "compute/PixelFormat.h"
#include "compute/StageTimer.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/EdgeDetectionProcessor.h"
#include "engines/portrait/EnhanProcessor.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/FilterParamsProcessor.h"
#include "engines/portrait/FilterProcessor.h"
#include "engines/portrait/MaskProcessor.h"
#include "engines/portrait/PyramidProcessor.h"
#include "engines/portrait/RunValues.h"
#include "foundation/FourCC.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;
using qv::filter::processor::StageTimer;

// A stage on the device with a kernel object of its own.
template <class Stage>
std::unique_ptr<PortraitStage> OnDevice(qv::parallel::x_device* device) {
    return qv::parallel::MakeUniqueOrNull<Stage>(device, nullptr);
}

// Compares where row 0 starts, not the image objects, so two separate xImage objects over one
// buffer are recognised as sharing.
bool SharesPixels(const xImage* a, const xImage* b) {
    return a != nullptr && b != nullptr && a->GetBuffer() != nullptr && b->GetBuffer() != nullptr &&
           a->GetBuffer()->RowPointer(0) == b->GetBuffer()->RowPointer(0);
}

// Copies every pixel of `from` into `to`, which has the same size and format.
bool CopyPixels(const xImage* from, const xImage* to) {
    // The loop below takes its row count and row length from `from` alone, so a differing `to` has
    // to be refused first.
    if (from->GetWidth() != to->GetWidth() || from->GetHeight() != to->GetHeight() ||
        from->GetFormat() != to->GetFormat()) {
        return false;
    }
    const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(from->GetFormat());
    const uint64_t planes = info.planar ? info.channels : 1;
    // The pixel bytes of one row in one plane, without padding. For 100 pixels of three 2-byte
    // channels, interleaved data gives 100 x 2 x 3 = 600 bytes copied once, planar data 100 x 2 =
    // 200 bytes copied three times.
    const uint64_t bytes =
        from->GetWidth() * info.bytesPerChannel * (info.planar ? 1 : info.channels);
    for (uint64_t y = 0; y < from->GetHeight(); ++y) {
        const auto row = static_cast<int32_t>(y);
        const qv::parallel::ChunkInfo in = from->GetBuffer()->GetChunkInfo(row);
        const qv::parallel::ChunkInfo out = to->GetBuffer()->GetChunkInfo(row);
        const uint8_t* src = from->GetBuffer()->RowPointer(row);
        uint8_t* dst = to->GetBuffer()->RowPointer(row);
        // A failure here can come after earlier rows were copied, so on false the destination may
        // be partly written.
        if (src == nullptr || dst == nullptr || in.rowBytes < bytes || out.rowBytes < bytes) {
            return false;
        }
        for (uint64_t k = 0; k < planes; ++k) {
            // Plane k lies k x rows x rowBytes past the same row of plane 0, and each side uses
            // its own layout because the padding may differ. With 10 rows of 256 bytes, plane 2 is
            // 5120 bytes further on. Interleaved data has only k = 0, hence no offset.
            std::memcpy(dst + k * out.rows * out.rowBytes, src + k * in.rows * in.rowBytes, bytes);
        }
    }
    return true;
}

// One run's driver: reports, runs the stages in order and releases what it made.
class Run {
public:
    Run(const PortraitRunStages& stages, CValueList* values, FilterDataTab* tab,
        const qv::parallel::CancelByte* cancel, ProgressCallback& progress)
        : stages_(stages), values_(values), tab_(tab), cancel_(cancel), progress_(progress) {}
    // A copy would release the registry's temporary buffers at its own end, while the other Run
    // might still be using them.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // Temporary scratch images go with the run, whatever its end.
    ~Run() { ReleaseTemporaryBuffers(&GetObjectRegistry()); }

    void Report(int32_t reached, int32_t next) const {
        if (progress_) {
            progress_(reached, next);
        }
    }
    // With anyValue every non-zero byte cancels, otherwise only 1 does. A byte of 2 therefore lets
    // a run start, since the entry test in VLFilterRunWith looks for 1, but discards its result at
    // the end. A null cancel byte never cancels.
    bool Cancelled(bool anyValue) const {
        if (cancel_ == nullptr) {
            return false;
        }
        const uint8_t v = cancel_->load(std::memory_order_relaxed);
        return anyValue ? v != 0 : v == 1;
    }

    // Makes the stage, runs it on the input and destroys it.
    bool Stage(const PortraitStageFactory& factory, const char* label, StageInput& input,
               StageOutput& output) const {
        const StageTimer timer(label);
        if (!factory) {
            return false;
        }
        // The stage is destroyed on return, before the caller releases the temporary buffers; what
        // it put into the output record outlives it.
        std::unique_ptr<PortraitStage> stage = factory(tab_->device);
        return stage != nullptr && stage->Process(&input, &output);
    }

    StageInput Input() const {
        StageInput input;
        input.values = values_;
        input.cancel = cancel_;
        // Points into the tab, which must therefore outlive the stage call.
        input.fullPicture = &tab_->fullPicture;
        return input;
    }

    // Stages 3 to 11 into the working target; false ends the run with the zero result.
    bool Stages(xImage* target) {
        StageInput paramsIn = Input();
        // The portrait size comes from the faces as large as the picture has them.
        paramsIn.faces = tab_->fullPicture.IsReduced() ? tab_->fullPicture.faces : tab_->faces;
        if (!Stage(stages_.params, "_L_D_FILTER[Params]", paramsIn, params_) ||
            params_.params == nullptr) {
            return false;
        }
        // Borrowed from params_, which keeps the table alive until the Run ends, so the pointer
        // holds for all later stages.
        FaceParamTable* params = params_.params.get();
        // Done after every successful stage, so a stage cannot hand data to the next one through
        // temporary buffers.
        ReleaseTemporaryBuffers(&GetObjectRegistry());
        Report(10, 20);
        StageInput pyramidIn = Input();
        pyramidIn.sourcePyramid = tab_->pyramid;
        pyramidIn.source = tab_->source;
        pyramidIn.buildFromSource = false;
        if (!Stage(stages_.pyramid, "_L_D_FILTER[Pyramid]", pyramidIn, pyramid_) ||
            pyramid_.pyramid == nullptr) {
            return false;
        }
        ReleaseTemporaryBuffers(&GetObjectRegistry());
        Report(20, 30);
        const std::shared_ptr<qv::filter::common::CVLPyramid> pyramid = pyramid_.pyramid;
        const bool transparency = TransparencyAsked();

        StageInput maskIn = WithPyramid(params, pyramid);
        maskIn.faces = tab_->faces;
        maskIn.faceFeatures = tab_->faceFeatures;
        maskIn.target = target;
        StageOutput maskOut;
        if (!Stage(stages_.mask, "_L_D_FILTER[Mask]", maskIn, maskOut)) {
            return false;
        }
        ReleaseTemporaryBuffers(&GetObjectRegistry());
        Report(30, 40);
        // A matte run ends here as a success: the target stays as the mask stage left it, and
        // progress jumps from 30 to 100.
        if (params->maskMatte != 0) {
            return true;
        }

        // This stage gets no target and edgeOut is not passed on; it works with the same table and
        // pyramid that the filter stage receives next.
        StageInput edgeIn = WithPyramid(params, pyramid);
        StageOutput edgeOut;
        if (!Stage(stages_.edges, "_L_D_FILTER[Edge detection]", edgeIn, edgeOut)) {
            return false;
        }
        ReleaseTemporaryBuffers(&GetObjectRegistry());
        Report(40, 70);

        StageInput filterIn = WithPyramid(params, pyramid);
        filterIn.faces = tab_->faces;
        filterIn.faceFeatures = tab_->faceFeatures;
        filterIn.filterTarget = target;
        filterIn.lightIntensity = params->lightIntensity;
        filterIn.lightHarshness = params->lightHarshness;
        filterIn.lightSpread = params->lightSpread;
        filterIn.reduceShine = params->reduceShine;
        filterIn.enhancements = params->enhancements;
        StageOutput filterOut;
        {
            // Building the curves is timed under the filter stage's label, in a scope of its own
            // so that this timer ends before Stage starts another.
            const StageTimer timer("_L_D_FILTER[Filter]");
            if (!BuildLightCurves(tab_, filterIn.lightIntensity)) {
                return false;
            }
        }
        // Taken only after BuildLightCurves has succeeded, so the filter sees the buffer and map
        // as that call left them.
        filterIn.lightCurveBuffer = tab_->lightCurveBuffer;
        filterIn.lightCurves = &tab_->lightCurves;
        if (!Stage(stages_.filter, "_L_D_FILTER[Filter]", filterIn, filterOut)) {
            return false;
        }
        ReleaseTemporaryBuffers(&GetObjectRegistry());
        Report(85, 100);

        // Either reason is enough, so the stage can run for transparency alone with enhancements
        // false. With neither, the filter's result stands.
        if (params->enhancements || transparency) {
            StageInput enhanIn = WithPyramid(params, pyramid);
            enhanIn.target = target;
            enhanIn.enhancements = params->enhancements;
            enhanIn.deepOutput = tab_->deepOutput;
            enhanIn.transparency = transparency;
            StageOutput enhanOut;
            if (!Stage(stages_.enhancement, "Enhan", enhanIn, enhanOut)) {
                return false;
            }
            ReleaseTemporaryBuffers(&GetObjectRegistry());
        }
        return true;
    }

private:
    StageInput WithPyramid(FaceParamTable* params,
                           const std::shared_ptr<qv::filter::common::CVLPyramid>& pyramid) const {
        StageInput input = Input();
        input.params = params;
        input.pyramid = pyramid;
        return input;
    }

    // The skin-tone mask goes out as transparency when the colour mask and the conversion are
    // both on and the picture has alpha or the output asks for it.
    bool TransparencyAsked() const {
        // Reads through RunValue, so a key missing from the list counts with its declared default.
        const auto v = [&](const char(&key)[5]) { return vl::RunValue(*values_, FourCC(key)); };
        const bool fourChannels = tab_->source != nullptr && tab_->source->GetChannels() == 4;
        // With both mask values on, a four-channel source is enough by itself; a three-channel or
        // missing source also needs pdOu to be non-zero.
        return v("vlMk") != 0 && v("vlMt") != 0 && (fourChannels || v("pdOu") != 0);
    }

    // Held by reference, like progress_ below: both must outlive the Run.
    const PortraitRunStages& stages_;
    CValueList* values_;
    FilterDataTab* tab_;
    const qv::parallel::CancelByte* cancel_;
    ProgressCallback& progress_;
    StageOutput params_;
    StageOutput pyramid_;
};

}  // namespace

const PortraitRunStages& DefaultPortraitRunStages() {
    // Built on the first call and kept for the program's life, so callers may hold on to the
    // reference.
    static const PortraitRunStages stages = [] {
        PortraitRunStages s;
        s.params = [](qv::parallel::x_device*) -> std::unique_ptr<PortraitStage> {
            return qv::parallel::MakeUniqueOrNull<FilterParamsProcessor>();
        };
        // Not made through OnDevice, which would pass a second constructor argument that this
        // stage is not given.
        s.pyramid = [](qv::parallel::x_device* device) -> std::unique_ptr<PortraitStage> {
            return qv::parallel::MakeUniqueOrNull<PyramidProcessor>(device);
        };
        s.mask = OnDevice<MaskProcessor>;
        s.edges = OnDevice<EdgeDetectionProcessor>;
        s.filter = OnDevice<FilterProcessor>;
        s.enhancement = OnDevice<EnhanProcessor>;
        return s;
    }();
    return stages;
}

FilterRunResult VLFilterRun(CValueList* values, FilterDataTab* tab, xImage* target,
                            const qv::parallel::CancelByte* cancel, ProgressCallback progress) {
    return VLFilterRunWith(DefaultPortraitRunStages(), values, tab, target, cancel,
                           std::move(progress));
}

FilterRunResult VLFilterRunWith(const PortraitRunStages& stages, CValueList* values,
                                FilterDataTab* tab, xImage* target,
                                const qv::parallel::CancelByte* cancel, ProgressCallback progress) {
    // Reported before the arguments are checked, so even a refused call has sent this first step.
    if (progress) {
        progress(0, 5);
    }
    const StageTimer timer("[_L_D_[All Filter]:");
    if (tab == nullptr || target == nullptr || values == nullptr ||
        (cancel != nullptr && cancel->load(std::memory_order_relaxed) == 1)) {
        return {};
    }
    Run run(stages, values, tab, cancel, progress);
    run.Report(5, 10);
    // A target over the source's own pixels gets a working copy, written back at the end.
    std::unique_ptr<xImage> scratch;
    xImage* working = target;
    // Without the copy, the stages would overwrite the source they are still given as input.
    // SharesPixels being true also proves that tab->source and both buffers exist, which
    // CopyPixels relies on.
    if (SharesPixels(target, tab->source)) {
        scratch.reset(VLFilterCreateImage(tab));
        if (scratch == nullptr || !CopyPixels(tab->source, scratch.get())) {
            return {};
        }
        working = scratch.get();
    }
    if (!run.Stages(working)) {
        return {};
    }
    run.Report(100, 100);
    // Full progress is reported before this test, so it does not promise a result. Cancellation is
    // tested first, which keeps the scratch pixels of a cancelled run from being written over the
    // shared picture; a separate target has already been written by then.
    if (run.Cancelled(true) || (scratch != nullptr && !CopyPixels(scratch.get(), target))) {
        return {};
    }
    // The pointer leads into the target even when a scratch image was used, because the scratch is
    // freed on return. It is valid only as long as the target's buffer.
    return {target->GetBuffer()->RowPointer(0), static_cast<int32_t>(target->GetWidth()),
            static_cast<int32_t>(target->GetHeight()), static_cast<int32_t>(target->GetRowBytes()),
            tab->deepOutput};
}
