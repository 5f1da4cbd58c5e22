/*
 * Filters a pyramid from its deepest level upward and writes the combined picture to the run's
 * target image. Process binds the run's input, pyramid and parameter table to members that the
 * helpers read, acquires the named buffers and enters FilterPyramid. FilterLevel recurses down
 * first, so that each level finds the coarser result ready to be enlarged; level 0 goes through
 * separate full-resolution kernels. RunPhase divides the launches into phases and can let go of
 * temporary images between them, so a pointer from Hold must not be used across a releasing phase.
 */
#include "engines/portrait/FilterProcessor.h"

#include <algorithm>
#include <cmath>

#include "compute/CVLPyramid.h"
#include "compute/CVLPyramidLevel.h"
#include "compute/KernelArg.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "compute/x_device.h"
#include "engines/portrait/FaceDataRefs.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/RunValues.h"
#include "engines/portrait/VLKernelNames.h"
#include "foundation/FourCC.h"

namespace {

using qv::filter::xImage;
using qv::parallel::KernelArg;

constexpr float kSpatialSigma = 3.0f;
constexpr float kChromaRangeSigma = 240.0f;

int32_t AsInt(uint64_t v) {
    return static_cast<int32_t>(std::min<uint64_t>(v, INT32_MAX));
}

// A per-level name: the base and one code unit equal to the level.
std::u16string LevelName(std::u16string base, int32_t level) {
    // The level is the code unit's value, not its digit: level 1 appends U+0001, not the character
    // 1. Buffers are looked up by the whole name, so maker and reader must build it the same way.
    base.push_back(static_cast<char16_t>(level));
    return base;
}

const std::u16string kScratchName{qv::filter::common::kPyramidScratchName};

}  // namespace

// For y(x) = 1 / (1 + exp(c - b x)), the fields make y + a equal e at x = e with slope 1 and
// approach d for large x, so a curve of this form leaves the identity line at e without a kink.
// Luminance 50 or less gives e = 0.4, d = 0.6, a = -0.4, b = 6.25 and c about 1.11; 100 or more
// gives e = 0.65, d = 0.75, a = -0.25 and b about 11.1.
ShineRecord MakeShineRecord(int64_t key, int32_t luminance) {
    ShineRecord record;
    record.key = key;
    const float t = luminance < 50 ? 0.0f : static_cast<float>(luminance - 50) / 50.0f;
    const float d0 = t * 0.24999997f + 0.4f;
    const float e = d0 > 0.65f ? 0.65f : (d0 < 0.4f ? 0.4f : d0);
    const float d = (e - 0.4f) * 0.14999998f / 0.24999997f + 0.6f;
    const float g = 1.0f - d;
    const float h = 1.0f / (e + g) - 1.0f;
    if (h <= 0.0f) {
        return record;  // a = b = c = 0, d = 0.3, e = 0.5
    }
    record.a = -g;
    record.b = 1.0f / ((1.0f - g - e) * (e + g));
    record.c = std::log(h) + record.b * e;
    record.d = d;
    record.e = e;
    return record;
}

// Picks how many levels below level 3 the coarse image is taken from. The largest width and height
// are gathered separately, so faces of 1600 x 900 and 800 x 1700 count as 1600 x 1700 and give
// case 2. One side above 2000 is enough for case 3, while cases 1 and 2 need both sides above 1000
// or 1500. With only the whole-image entry both stay -1 and the case is 0.
int32_t CoarseImageCase(const FaceMap* faces) {
    if (faces == nullptr || faces->empty()) {
        return 0;
    }
    int64_t w = -1;
    int64_t h = -1;
    for (const auto& [key, face] : *faces) {
        if (key != kWholeImageKey) {
            w = std::max<int64_t>(w, int64_t{face.box.right} - face.box.left);
            h = std::max<int64_t>(h, int64_t{face.box.bottom} - face.box.top);
        }
    }
    if (std::max(w, h) > 2000) {
        return 3;
    }
    const int64_t smaller = std::min(w, h);
    return smaller > 1500 ? 2 : (smaller > 1000 ? 1 : 0);
}

// Portrait size 0 starts from 360 and size 100 from 720. For size 0, six levels and shift 0,
// levels up to 2 keep 360, level 3 gets 240 and deeper ones 120; with shift 1 only level 4
// changes, to 180.
float LumaRangeSigma(int32_t portraitSize, int32_t level, int32_t levels, int32_t shift) {
    float r = (static_cast<float>(portraitSize) / 100.0f + 1.0f) * 360.0f;
    if (shift == 1) {
        if (level == levels - 2) {
            r *= 0.5f;
        }
        return r;
    }
    if (level >= levels - 2 + shift) {
        r /= 3.0f;
    }
    if (level == levels - 3 + shift) {
        r /= 1.5f;
    }
    return r;
}

FilterProcessor::~FilterProcessor() = default;

// held_ keeps a share of the image, so the returned pointer stays valid until a releasing RunPhase
// clears the list. Null means that the registry gave no image for that name.
xImage* FilterProcessor::Hold(const std::u16string& name) {
    std::shared_ptr<xImage> image = GetObjectRegistry().ShareImage(name);
    if (image == nullptr) {
        return nullptr;
    }
    held_.push_back(image);
    return image.get();
}

// The buffer stays in buffers_ so that it outlives the launch reading it. When the device cannot
// make one, a null entry is stored and null returned, which the callers test.
qv::parallel::xBuffer* FilterProcessor::UploadTable(const std::vector<ParamRecord>& records) {
    const xImage* level0 = pyramid_->GetLevel(0);
    qv::parallel::x_device* device = level0 != nullptr ? level0->GetDevice() : nullptr;
    if (device == nullptr || records.empty()) {
        return nullptr;
    }
    std::unique_ptr<qv::parallel::xBuffer> buffer(device->CreateLinearBuffer(
        records.size() * sizeof(ParamRecord), records.data(), true, false));
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

bool FilterProcessor::RunPhase(std::initializer_list<xImage*> finished, bool releaseTemporaries) {
    if (!vl::RunStagePhase(kernel_, owned_, device_, input_->cancel, finished)) {
        return false;
    }
    // Only a stage with its own kernel object lets go of its temporaries here. Afterwards pointers
    // from Hold are dead and named buffers have to be acquired again before use, as FilterPyramid
    // does with the scratch.
    if (OwnsKernel() && releaseTemporaries) {
        held_.clear();
        luma_.ReleaseGrids();
        chroma_.ReleaseGrids();
        ReleaseTemporaryBuffers(&GetObjectRegistry());
    }
    return true;
}

void FilterProcessor::Launch(const char* name, const std::vector<KernelArg>& args, int32_t rows) {
    kernel_->SetKernelName(name);
    kernel_->Launch(args, rows);
}

void FilterProcessor::PrepareBuffers() {
    const auto levels = static_cast<int32_t>(pyramid_->GetLevelCount());
    ObjectRegistry* registry = &GetObjectRegistry();
    const int32_t s = table_->levelShift;
    const int32_t portraitSize = vl::RunValue(table_->values, qv::FourCC("stnP"));
    for (int32_t i = 0; i < levels; ++i) {
        const xImage* level = pyramid_->GetLevel(static_cast<size_t>(i));
        const uint64_t w = level->GetWidth(), h = level->GetHeight();
        if (i == 0) {
            AcquireNamedBuffer(registry, kScratchName, w, h, vl::format::kFloat4, true);
        }
        // FilterLevel combines a level only when two deeper ones exist, so temp2 is made for the
        // same range: levels 1 to 3 of six. Change both conditions together.
        if (i >= 1 && i <= levels - 3) {
            AcquireNamedBuffer(registry, LevelName(u"temp2", i), w, h, vl::format::kYcc, true);
        }
        // The range of the Smooth calls in FilterLevel, which use these grids: at shift 0, levels
        // 3 and 4 of six.
        if (i > 2 - s && i <= levels - 2) {
            chroma_.SetupLevel(kChromaRangeSigma, kSpatialSigma, w, h, i);
            luma_.SetupLevel(LumaRangeSigma(portraitSize, i, levels, s), kSpatialSigma, w, h, i);
        }
    }
}

bool FilterProcessor::LoadSettings() {
    if (table_ == nullptr) {
        return false;
    }
    const double s = std::clamp(table_->smoothing, 0, 100);
    // A square-root scale that lifts low settings: 25 gives 5 x 128 / 10 = 64, 50 gives 90 and 100
    // gives 128.
    settings_.smoothing = static_cast<int32_t>(std::sqrt(s) * 128.0 / std::sqrt(100.0));
    return true;
}

bool FilterProcessor::SmoothLevelEdges(const xImage* level, const xImage* out, int32_t n) {
    if (level == nullptr || out == nullptr) {
        return false;
    }
    const xImage* grad = Hold(MakeGradBufferName(n));
    if (grad == nullptr) {
        return false;
    }
    const int32_t s = table_->levelShift;
    // At shift 0, levels 0 and 1 launch nothing and out is left as it was; this still counts as
    // success.
    if (n <= 1 - s) {
        return true;
    }
    qv::parallel::xBuffer* thresholds = UploadTable(table_->thresholds);
    if (thresholds == nullptr) {
        return false;
    }
    const size_t reachIndex =
        std::min<size_t>(static_cast<size_t>(std::max(0, n + s)), table_->levelReach.size() - 1);
    const int32_t w = AsInt(level->GetWidth()), h = AsInt(level->GetHeight());
    Launch(vl::kernel::kSmoothEdges,
           {level->GetBuffer(), out->GetBuffer(), thresholds, grad->GetBuffer(),
            table_->levelReach[reachIndex], s, n, w, h},
           h);
    return true;
}

// Enlarges in two launches that share the scratch image. A consumed image is finished after the
// first, since the second no longer reads the source; that phase runs without releasing, because
// the second launch still needs the scratch. Source and destination must differ, as the first
// launch reads one and writes the other.
bool FilterProcessor::UpscaleLevel(const xImage* source, const xImage* destination,
                                   xImage* consumed) {
    if (source == nullptr || destination == nullptr || source == destination) {
        return false;
    }
    const xImage* scratch = Hold(kScratchName);
    if (scratch == nullptr) {
        return false;
    }
    const int32_t sw = AsInt(source->GetWidth()), sh = AsInt(source->GetHeight());
    const int32_t dw = AsInt(destination->GetWidth()), dh = AsInt(destination->GetHeight());
    Launch(vl::kernel::kScaleUpYccStage1,
           {source->GetBuffer(), destination->GetBuffer(), scratch->GetBuffer(), 0, sw, sh, dw, dh},
           sh + 1);
    // The second stage reads only the scratch and the destination's even rows.
    if (consumed != nullptr && !RunPhase({consumed}, false)) {
        return false;
    }
    Launch(vl::kernel::kScaleUpYccStage2,
           {destination->GetBuffer(), scratch->GetBuffer(), 0, sw, sh, dw, dh}, sh + 1);
    return true;
}

// out may be the same image as smoothed, which is how FilterLevel calls it. Without an edge image
// nothing is launched and the answer is still true, so out keeps what it held.
bool FilterProcessor::CombineLevel(const xImage* level, const xImage* temp2, const xImage* smoothed,
                                   const xImage* enlarged, const xImage* out, const xImage* edge,
                                   int32_t n) {
    if (level == nullptr || temp2 == nullptr || smoothed == nullptr || enlarged == nullptr ||
        out == nullptr) {
        return false;
    }
    qv::parallel::xBuffer* gains = UploadTable(table_->strengths);
    if (gains == nullptr) {
        return false;
    }
    if (edge == nullptr) {
        return true;
    }
    const xImage* maskHalf = Hold(LevelName(u"maskhalf", 0));
    const FaceDataRefs refs{input_->faces, input_->faceFeatures, nullptr, nullptr};
    const uint8_t unread[24] = {};
    const int32_t w = AsInt(level->GetWidth()), h = AsInt(level->GetHeight());
    Launch(vl::kernel::kCombineLevelsMultiFaceX,
           {level->GetBuffer(), temp2->GetBuffer(), smoothed->GetBuffer(), enlarged->GetBuffer(),
            out->GetBuffer(), KernelArg(maskHalf != nullptr ? maskHalf->GetBuffer() : nullptr),
            gains, KernelArg(unread, sizeof(unread)), KernelArg(unread, sizeof(unread)),
            edge->GetBuffer(), KernelArg(&refs, sizeof(refs)), n, 0, settings_.smoothing, 0, w, h},
           h);
    return true;
}

bool FilterProcessor::FilterLevel(Level* level, xImage* out, int32_t n) {
    if (level == nullptr || out == nullptr) {
        return false;
    }
    Level* next = level->GetNextLevel();
    if (n > static_cast<int32_t>(pyramid_->GetLevelCount()) - 1 || next == nullptr) {
        return SmoothLevelEdges(level, out, n);
    }
    xImage* nextOut = next->GetScratchA();
    xImage* enlarged = level->GetScratchB();
    xImage* temp2 = Hold(LevelName(u"temp2", n));
    // The deeper level goes first, because its result is enlarged below.
    if (!FilterLevel(next, nextOut, n + 1) || !SmoothLevelEdges(level, out, n)) {
        return false;
    }
    const int32_t s = table_->levelShift;
    if (n > 2 - s) {
        // The luma amount shrinks with depth while chroma takes u unchanged: at shift 0, u = 4095
        // gives 65520 / 18 = 3640 at level 3 and 65520 / 19 = 3448 at level 4.
        const int32_t u = table_->uniformity[0];
        luma_.Smooth(kernel_, out, out, input_->faces, input_->faceFeatures, n,
                     u * 16 / (n + s + 15), true);
        chroma_.Smooth(kernel_, out, out, input_->faces, input_->faceFeatures, n, u, false);
    }
    if (!UpscaleLevel(nextOut, enlarged)) {
        return false;
    }
    // temp2 receives the next level's own image enlarged, while enlarged holds its filtered
    // result, so the kernel gets both. The level just above the deepest is not combined and keeps
    // its smoothed result.
    if (next->GetNextLevel() != nullptr && temp2 != nullptr) {
        UpscaleLevel(next, temp2);
        const xImage* edge = Hold(MakeEdgeBufferName(n));
        return CombineLevel(level, temp2, out, enlarged, out, edge, n);
    }
    return true;
}

bool FilterProcessor::CombineFullResolution(const xImage* level0, const xImage* full,
                                            const xImage* coarse, const xImage* target) {
    if (level0 == nullptr || full == nullptr || target == nullptr) {
        return false;
    }
    ShineRecord records[vl::kShineRecords];
    if (FaceMap* faces = input_->faces) {
        int i = 0;
        for (auto& [key, face] : *faces) {
            if (i == vl::kShineRecords) {
                break;  // detection yields at most eight entries; further ones keep none
            }
            // A face without a range under key 0 gets a default one here, so this loop can add to
            // the borrowed face map.
            const MASK_HSLL_RANGE& range = face.settings.try_emplace(0).first->second;
            records[i++] = MakeShineRecord(key, range.luminance);
        }
    }
    const int32_t format = level0->GetFormat();
    const char* name = vl::format::IsRgbKernel8(format)    ? vl::kernel::kCombineLevel0Rgb24
                       : vl::format::IsRgbKernel16(format) ? vl::kernel::kCombineLevel0Rgb48
                                                           : nullptr;
    if (name == nullptr || target->GetFormat() != format) {
        return false;  // the kernels would leave the target unwritten
    }
    const FaceDataRefs refs{input_->faces, input_->faceFeatures, input_->lightCurveBuffer,
                            input_->lightCurves};
    const int32_t w = AsInt(level0->GetWidth()), h = AsInt(level0->GetHeight());
    Launch(name,
           {level0->GetBuffer(), full->GetBuffer(),
            KernelArg(coarse != nullptr ? coarse->GetBuffer() : nullptr), target->GetBuffer(),
            KernelArg(&refs, sizeof(refs)), KernelArg(records, sizeof(records)),
            input_->lightSpread, input_->lightIntensity, input_->lightHarshness,
            input_->enhancements ? input_->reduceShine : 0, w, h},
           h);
    return true;
}

bool FilterProcessor::FilterPyramid(Level* level0, xImage* target) {
    if (level0 == nullptr && target == nullptr) {
        return false;
    }
    Level* level1 = pyramid_->GetLevel(1);
    if (pyramid_->GetLevelCount() < 2 || level1 == nullptr) {
        SmoothLevelEdges(level0, target, 0);
        return true;
    }
    if (level0 == nullptr || !FilterLevel(level1, level1->GetScratchA(), 1)) {
        return false;
    }
    // The coarse image: the chosen level's result enlarged down to level 3's size. A case
    // whose level the pyramid lacks falls back to the deepest one it has. Its enlargements
    // share no image with level 1's below, so they run first, with the levels.
    // The case follows the faces as large as the picture has them.
    const FullPictureGeometry* full = input_->fullPicture;
    int32_t c = CoarseImageCase(full != nullptr && full->IsReduced() ? full->faces : input_->faces);
    while (c > 0 && pyramid_->GetLevel(static_cast<size_t>(3 + c)) == nullptr) {
        --c;
    }
    const xImage* coarse = nullptr;
    if (Level* level3 = pyramid_->GetLevel(3)) {
        coarse = level3->GetScratchA();
        if (c > 0) {
            const xImage* from = pyramid_->GetLevel(static_cast<size_t>(3 + c))->GetScratchA();
            for (int32_t k = 2 + c; k >= 3; --k) {
                // These second scratch images are free again: they held FilterLevel's
                // enlargements, which the levels no longer need. For case 2 the path is level 5's
                // result to level 4, then to level 3.
                const xImage* to = pyramid_->GetLevel(static_cast<size_t>(k))->GetScratchB();
                if (!UpscaleLevel(from, to)) {
                    return false;
                }
                from = to;
            }
            coarse = level3->GetScratchB();
        }
    }
    // Level 1's result enlarged to full size, then the full-resolution combination, each in
    // a phase of its own: the enlargement's scratch for level 0 is as large as four working
    // images and is gone again before the target is written. Of the levels' scratch images
    // only level 1's result and the coarse image are read after the levels (the mask blur
    // of the enhancement writes level 1's second one before it reads it).
    Level* level2 = pyramid_->GetLevel(2);
    // A releasing phase drops the scratch made in PrepareBuffers, so it is acquired anew before
    // the enlargement to level 0. Level 1's first scratch image is passed as consumed, because
    // nothing reads it after the first stage.
    if (!RunPhase({level1->GetScratchB(), level2 != nullptr ? level2->GetScratchA() : nullptr,
                   level2 != nullptr ? level2->GetScratchB() : nullptr}) ||
        AcquireNamedBuffer(&GetObjectRegistry(), kScratchName, level0->GetWidth(),
                           level0->GetHeight(), vl::format::kFloat4, true) == nullptr ||
        !UpscaleLevel(level1->GetScratchA(), level0->GetScratchB(), level1->GetScratchA()) ||
        !RunPhase()) {
        return false;
    }
    return CombineFullResolution(level0, level0->GetScratchB(), coarse, target);
}

bool FilterProcessor::Process(StageInput* input, StageOutput* output) {
    if (input == nullptr || output == nullptr) {
        return false;
    }
    // The helpers read these members, so they may be called only after this point; the pointers
    // are borrowed for the run.
    input_ = input;
    output_ = output;
    pyramid_ = input->pyramid;
    table_ = input->params;
    if (pyramid_ == nullptr || table_ == nullptr || kernel_ == nullptr) {
        return false;
    }
    if (pyramid_->GetLevelCount() > 0) {
        PrepareBuffers();
    }
    if (!LoadSettings()) {
        return false;
    }
    // In this mode the stage ends here: the buffers are prepared, but no level is filtered and the
    // target is not written.
    if (table_->maskMatte != 0) {
        return true;
    }
    if (!FilterPyramid(pyramid_->GetLevel(0), input->filterTarget)) {
        return false;
    }
    // The later stages do not read level 0's scratch images, and the next run makes its own.
    const Level* level0 = pyramid_->GetLevel(0);
    // The full-resolution combination has been launched but not yet closed by a phase, so the
    // result of this last one is also the stage's answer.
    return RunPhase({level0 != nullptr ? level0->GetScratchA() : nullptr,
                     level0 != nullptr ? level0->GetScratchB() : nullptr});
}
