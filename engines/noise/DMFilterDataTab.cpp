/*
 * Holds the noise filter's data for one image and runs the filter on it. Prepare does the work
 * that does not depend on the parameter values: it copies the source samples, measures levels and
 * noise, converts the source to working pixels and builds the source pyramid. Run then passes
 * parameters, working pyramid, edge detection and filtering in that order, and writes the result
 * over the source image itself. Because its input is the prepared copy and not the source, runs
 * with other values do not build on each other's output. Prepare must therefore have succeeded
 * before Run.
 */
#include "engines/noise/DMFilterDataTab.h"

#include <cstring>
#include <utility>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/PixelFormat.h"
#include "compute/StageTimer.h"
#include "compute/YccPixel.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/x_device.h"
#include "engines/noise/BuildCPU_VLKernels.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/DMParameterTable.h"
#include "engines/noise/EdgeDetectionProcessor.h"
#include "engines/noise/FilterParamsProcessor.h"
#include "engines/noise/FilterProcessor.h"
#include "engines/noise/NoiseEstimation.h"
#include "engines/noise/PyramidProcessor.h"
#include "engines/noise/SourceLevels.h"
#include "engines/noise/TiledImage.h"
#include "engines/noise/TiledWorkingImage.h"
#include "foundation/CValueList.h"

namespace qv::filter::processor::dm {

namespace {

void Report(const FilterDataTabBase::ProgressCallback& progress, int32_t begin, int32_t end) {
    if (progress) {
        progress(begin, end);
    }
}

void ReleaseTemporaries() {
    ReleaseTemporaryBuffers(&GetObjectRegistry());
}

// The bytes of each chunk of an image's buffer: its rows, of every plane.
std::vector<std::pair<uint8_t*, uint64_t>> ChunkBlocks(const xImage& image) {
    std::vector<std::pair<uint8_t*, uint64_t>> blocks;
    if (image.GetBuffer() == nullptr) {
        return blocks;
    }
    const PixelFormatInfo info = GetPixelFormatInfo(image.GetFormat());
    // Planar rowBytes covers one channel, interleaved rowBytes all of them. For 3 channels, 100
    // rows of 512 bytes make 153600 bytes when planar and 51200 when interleaved.
    const uint64_t planes = info.planar ? info.channels : 1;
    for (const qv::parallel::ChunkRecord& chunk : image.GetBuffer()->GetChunks()) {
        blocks.emplace_back(chunk.data, chunk.rows * chunk.rowBytes * planes);
    }
    return blocks;
}

}  // namespace

DMFilterDataTab::DMFilterDataTab() : FilterDataTab(BuildCPU_VLKernels) {}

DMFilterDataTab::~DMFilterDataTab() {
    // No run may still read the profile or the prepared image.
    Stop();
    workingPyramid_.reset();
    workingSource_.reset();
    noiseProfile_.reset();
    prepared_.reset();
}

// Ownership moves only if the record really is this engine's profile type. On a null or foreign
// record noiseProfile_ ends up empty, the former profile is gone, and the record is destroyed with
// its unique_ptr.
void DMFilterDataTab::SetNoiseProfile(std::unique_ptr<NoiseProfileBase> record) {
    noiseProfile_.reset(dynamic_cast<qv::filter::dm::NoiseProfile*>(record.get()));
    if (noiseProfile_ != nullptr) {
        record.release();
    }
}

void DMFilterDataTab::BuildParameterTable() {
    values_ = std::make_unique<CValueList>();
    BuildDMParameterTable(*values_);
}

std::vector<ParameterRange> DMFilterDataTab::GetParameterRanges() const {
    return ::GetParameterRanges(values_.get(), kDMParameterCount);
}

bool DMFilterDataTab::InitPyramid() {
    if (prepared_ == nullptr) {
        return false;
    }
    const StageTimer timer("_L_D_INIT[Image Pyramid]");
    StageInput input;
    input.inputImage = prepared_.get();
    input.buildPyramid = true;
    PyramidResult output;
    PyramidProcessor stage(device_, nullptr);
    if (!stage.Process(&input, &output)) {
        return false;
    }
    // Replaced only on success. The new pointer also tells Run that its cached working pyramid
    // belongs to an older source.
    pyramid_ = std::move(output.pyramid);
    return true;
}

bool DMFilterDataTab::BuildNoiseProfile() {
    const StageTimer timer("_L_D_INIT[Build Noise Profile]");
    if (workingImage_ == nullptr) {
        return false;
    }
    // The estimate works on a copy of the current profile, or on a new one if there is none, so a
    // failed estimate leaves noiseProfile_ as it was.
    auto record = noiseProfile_ != nullptr
                      ? std::make_unique<qv::filter::dm::NoiseProfile>(*noiseProfile_)
                      : std::make_unique<qv::filter::dm::NoiseProfile>();
    if (!qv::filter::dm::EstimateNoiseProfile(*workingImage_, *record)) {
        return false;
    }
    SetNoiseProfile(std::move(record));
    return true;
}

bool DMFilterDataTab::PrepareFilterImage() {
    if (source_ == nullptr) {
        return false;
    }
    std::shared_ptr<xImage> prepared(xImageBuilder()
                                         .SetDevice(source_->GetDevice())
                                         .SetWidth(source_->GetWidth())
                                         .SetHeight(source_->GetHeight())
                                         .SetRowBytes(0)
                                         .SetFormat(generic::kYccFormat)
                                         .Build());
    if (prepared == nullptr) {
        return false;
    }
    // A new image is swapped in instead of refilling the old one, so a run holding a reference to
    // the former image keeps it intact.
    prepared_ = prepared;
    return ConvertImageToYCC(source_.get(), prepared_.get());
}

// A blend strength of 0 on level 0 gives back the source, (value x 0 - source x (0 - 128)) / 128 =
// source, whatever was done to the value before. Exposure has to be 0 as well, because the tone
// curve is applied after that blend.
bool DMFilterDataTab::IsNeutral(const CValueList& values) {
    return ScaledParameter(values, kLuminanceReduction) == 0 &&
           ScaledParameter(values, kColorReduction) == 0 && ScaledParameter(values, kExposure) == 0;
}

// Must run before the first Run, which overwrites source_. An empty list means there is nothing to
// restore: that is the case for channels that are not 2 bytes wide, and when a chunk has no data,
// since a partial copy could not be matched by chunk index.
void DMFilterDataTab::KeepSourceSamples() {
    sourceSamples_.clear();
    if (source_ == nullptr || GetPixelFormatInfo(source_->GetFormat()).bytesPerChannel != 2) {
        return;
    }
    for (const auto& [data, bytes] : ChunkBlocks(*source_)) {
        if (data == nullptr) {
            sourceSamples_.clear();
            return;
        }
        sourceSamples_.emplace_back(data, data + bytes);
    }
}

bool DMFilterDataTab::RestoreSourceSamples(xImage& output) const {
    const auto blocks = ChunkBlocks(output);
    if (sourceSamples_.empty() || blocks.size() != sourceSamples_.size()) {
        return false;
    }
    // All chunks are checked before the first is written, so the output is either restored
    // completely or not touched.
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].first == nullptr || blocks[i].second != sourceSamples_[i].size()) {
            return false;
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::memcpy(blocks[i].first, sourceSamples_[i].data(), blocks[i].second);
    }
    return true;
}

bool DMFilterDataTab::Prepare() {
    KeepSourceSamples();
    if (source_ == nullptr) {
        return false;
    }
    auto tiles = std::make_unique<qv::filter::dm::TiledWorkingImage>();
    if (!qv::filter::dm::BuildTiledImage(source_.get(), tiles.get())) {
        return false;
    }
    const qv::filter::dm::LevelsResult levels = qv::filter::dm::SourceLevels(*tiles);
    levelsGain_ = levels.gain;
    levelsOffset_ = levels.offset;
    // A borrowed pointer that BuildNoiseProfile reads; it is cleared before the tiles it points
    // into are freed.
    workingImage_ = tiles.get();
    const bool profiled = BuildNoiseProfile();
    workingImage_ = nullptr;
    tiles.reset();
    // The order matters: InitPyramid reads the image that PrepareFilterImage makes, and neither is
    // tried without a profile.
    return profiled && PrepareFilterImage() && InitPyramid();
}

// The caller sets toneParameter first, as the curve is filled from it and from the levels gain
// found by Prepare. On failure the record is left without a curve.
bool DMFilterDataTab::BuildToneCurve(StageInput& record) const {
    if (prepared_ == nullptr || prepared_->GetDevice() == nullptr) {
        return false;
    }
    record.toneCurve.reset();
    record.toneCurve.reset(prepared_->GetDevice()->CreateLinearBuffer(
        qv::filter::dm::kToneCurveEntries * sizeof(int32_t), nullptr, true, false));
    if (record.toneCurve == nullptr || record.toneCurve->GetData() == nullptr) {
        record.toneCurve.reset();
        return false;
    }
    qv::filter::dm::FillToneCurve(reinterpret_cast<int32_t*>(record.toneCurve->GetData()),
                                  record.toneParameter, levelsGain_);
    return true;
}

bool DMFilterDataTab::Run(const CValueList& values, const qv::parallel::CancelByte* cancel,
                          const ProgressCallback& progress) {
    Report(progress, 0, 5);
    const StageTimer timer("[_L_D_[All Filter]:");
    // The run keeps its own references to what it reads and writes.
    const std::shared_ptr<xImage> output = source_;
    const std::shared_ptr<xImage> prepared = prepared_;
    const std::shared_ptr<common::CVLPyramid> sourcePyramid = pyramid_;
    if (output == nullptr || values.entries.empty() || qv::parallel::IsCancelled(cancel)) {
        return false;
    }
    Report(progress, 5, 10);
    PyramidResult params;
    {
        const StageTimer stageTimer("_L_D_FILTER[Params]");
        StageInput input;
        input.values = &values;
        if (noiseProfile_ == nullptr) {
            return false;
        }
        // The stage gets its own copy, so the profile stays available for the next run.
        input.noiseProfile = std::make_unique<qv::filter::dm::NoiseProfile>(*noiseProfile_);
        FilterParamsProcessor stage;
        if (!stage.Process(&input, &params)) {
            return false;
        }
    }
    // A raw pointer into params, which is declared outside the stage's block so that it outlives
    // the edge and filter stages that use it.
    auto* global = static_cast<DMFilterGlobalData*>(params.object.get());
    ReleaseTemporaries();
    Report(progress, 10, 20);
    PyramidResult working;
    {
        const StageTimer stageTimer("_L_D_FILTER[Pyramid]");
        // The working pyramid of the last run is taken again while the source pyramid is the
        // one it was made over: its levels share those pixels, and every run writes all of
        // its scratch images before reading them.
        if (workingPyramid_ != nullptr && workingSource_ == sourcePyramid &&
            sourcePyramid != nullptr) {
            working.pyramid = workingPyramid_;
        } else {
            // Dropped before the new pyramid is made and set again only after success, so a failed
            // or cancelled build leaves no half-made pyramid for the next run. workingSource_
            // holds a reference, so a later pyramid cannot reuse the old address and compare equal
            // by chance.
            workingPyramid_.reset();
            workingSource_.reset();
            StageInput input;
            input.values = &values;
            input.inputImage = prepared.get();
            input.sourcePyramid = sourcePyramid;
            input.cancel = cancel;
            PyramidProcessor stage(device_, nullptr);
            if (!stage.Process(&input, &working)) {
                return false;
            }
            workingPyramid_ = working.pyramid;
            workingSource_ = sourcePyramid;
        }
    }
    ReleaseTemporaries();
    Report(progress, 30, 40);
    {
        const StageTimer stageTimer("_L_D_FILTER[Edge detection]");
        StageInput input;
        input.values = &values;
        input.workingPyramid = working.pyramid;
        input.globalData = global;
        input.cancel = cancel;
        // This result is not passed on; the filter stage shares just the working pyramid and the
        // global data with edge detection.
        PyramidResult edges;
        EdgeDetectionProcessor stage(device_, nullptr);
        if (!stage.Process(&input, &edges)) {
            return false;
        }
    }
    ReleaseTemporaries();
    Report(progress, 40, 70);
    {
        const StageTimer stageTimer("_L_D_FILTER[Filter]");
        StageInput input;
        input.values = &values;
        input.workingPyramid = working.pyramid;
        input.globalData = global;
        // This is source_ itself, so the filter writes in place.
        input.outputImage = output.get();
        input.cancel = cancel;
        input.toneParameter = global->exposure;
        input.levelsGain = levelsGain_;
        input.levelsOffset = levelsOffset_;
        if (!BuildToneCurve(input)) {
            return false;
        }
        PyramidResult filtered;
        FilterProcessor stage(device_, nullptr);
        if (!stage.Process(&input, &filtered)) {
            return false;
        }
    }
    // The finest level has blended wholly back to its source; where the working pixels
    // could not hold the source exactly, its own samples are written back.
    if (IsNeutral(values)) {
        // The return value is ignored on purpose: without kept samples the filter's own output
        // stands.
        RestoreSourceSamples(*output);
    }
    ReleaseTemporaries();
    Report(progress, 100, 100);
    // A cancel that arrives during the last stage still makes the run fail, although the output
    // may already have been written in part or in full.
    return cancel == nullptr || cancel->load() == 0;
}

}  // namespace qv::filter::processor::dm
