// The portrait run's driver: stage order, progress pairs, cancel values, failures at every
// stage, the final run's write into the source, and the real stages on the matte path.

#include "engines/portrait/VLFilterRun.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/FourCC.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// At 32 rows a chunk, 330 rows make ten full chunks and a short one of 10 rows.
constexpr int32_t kWidth = 360, kHeight = 330;

// A stage that records its name when it runs, does `act` and answers its result.
class RecordingStage : public PortraitStage {
public:
    using Act = std::function<bool(StageInput&, StageOutput*)>;
    RecordingStage(std::string name, std::vector<std::string>* log, Act act)
        : ProcessorBase(nullptr, nullptr),
          name_(std::move(name)),
          log_(log),
          act_(std::move(act)) {}
    // The name is logged before the stage acts, so a stage that fails is still the last entry of
    // the log.
    bool Process(StageInput* input, StageOutput* output) override {
        log_->push_back(name_);
        return act_(*input, output);
    }

private:
    std::string name_;
    // Not owned: it points at the fixture's log, which must outlive the stage.
    std::vector<std::string>* log_;
    Act act_;
};

// Every row of every plane of an 8-bit image.
template <class Fn>
void ForEachRow(const xImage* image, Fn&& fn) {
    // Bit 0x200 of the format marks separate planes: 0x1608 has it, 0x501 and 0x1507 do not. A
    // planar row is visited once per channel with one byte a pixel, an interleaved row once with
    // its channels side by side.
    const bool planar = (image->GetFormat() & 0x200) != 0;
    const uint64_t planes = planar ? image->GetChannels() : 1;
    // Pixel bytes without row padding, so that images with different row strides can be compared
    // byte by byte.
    const uint64_t bytes = image->GetWidth() * (planar ? 1 : image->GetChannels());
    for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
        const qv::parallel::ChunkInfo info = image->GetBuffer()->GetChunkInfo(y);
        uint8_t* row = image->GetBuffer()->RowPointer(y);
        for (uint64_t k = 0; k < planes; ++k) {
            // Planes lie one behind the other inside a chunk, so plane k of a row starts k times
            // the chunk's rows x rowBytes further on.
            fn(row + k * info.rows * info.rowBytes, bytes);
        }
    }
}

std::vector<uint8_t> BytesOf(const xImage* image) {
    std::vector<uint8_t> bytes;
    ForEachRow(image,
               [&](const uint8_t* row, uint64_t n) { bytes.insert(bytes.end(), row, row + n); });
    return bytes;
}

void Fill(const xImage* image, uint8_t v) {
    ForEachRow(image, [&](uint8_t* row, uint64_t n) { std::fill(row, row + n, v); });
}

class PortraitRun : public ::testing::Test {
protected:
    void SetUp() override { Prepare(0x501); }
    // The engine object keeps the address of faces, which is declared after tab and so destroyed
    // before it. Resetting tab here ends its use of the map in time. The registry outlives the
    // fixture, so its objects and device pointer are cleared for the next test.
    void TearDown() override {
        target.reset();
        tab.reset();
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
    }

    // Builds picture, engine object and target anew for one pixel format. The parameter list is
    // replaced as well, so a test has to set its values after this call, not before.
    void Prepare(int32_t format) {
        target.reset();
        tab.reset();
        GetObjectRegistry().ReleaseAll();
        picture = std::make_unique<xImage>(device.get());
        ASSERT_TRUE(
            picture->Allocate(kWidth, kHeight, format, 0, nullptr, true, true, 32, true, false));
        int32_t y = 0;
        // Here y counts callbacks, not image rows. In an interleaved picture byte 1 of row 2 is 7
        // + 6 = 13; in a planar one the planes of a row get different values because y moves on
        // between them.
        ForEachRow(picture.get(), [&](uint8_t* row, uint64_t n) {
            for (uint64_t i = 0; i < n; ++i) {
                row[i] = static_cast<uint8_t>((i * 7 + y * 3) & 255);
            }
            ++y;
        });
        tab.reset(VLFilterCreate(picture.get(), false));
        ASSERT_NE(tab, nullptr);
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(tab->device);
        ASSERT_TRUE(VLFilterInitPyramid(tab.get()));
        // The whole-image entry is the one face record of these runs, with box and region both
        // covering the full picture.
        faces[kWholeImageKey].box = faces[kWholeImageKey].region = {0, 0, kWidth, kHeight};
        ASSERT_TRUE(VLFilterSetFaces(tab.get(), &faces));
        ASSERT_TRUE(VLFilterSetFaceFeatures(tab.get(), &features));
        target.reset(VLFilterCreateImage(tab.get()));
        ASSERT_NE(target, nullptr);
        values = CValueList();
        DeclareVLFilterParameters(values);
    }

    // The real parameter and pyramid stages, recorded; fakes for the others. The filter
    // fills its target with 200, the mask stage with 100 when it shows the mask.
    PortraitRunStages Stages() {
        PortraitRunStages s = DefaultPortraitRunStages();
        const auto wrap = [&](std::string name, PortraitStageFactory real) {
            return [this, name, real](qv::parallel::x_device* device) {
                // The lambda below is stored in a std::function, which must be copyable, so the
                // real stage is held by a shared pointer instead of a unique one.
                std::shared_ptr<PortraitStage> inner(real(device));
                return std::unique_ptr<PortraitStage>(new RecordingStage(
                    name, &log, [this, name, inner](StageInput& in, StageOutput* out) {
                        // The real stage runs first. If it fails, Act is skipped and no input is
                        // recorded; otherwise failAt and cancelAt take effect after its work is
                        // done.
                        return inner->Process(&in, out) && Act(name, in);
                    }));
            };
        };
        s.params = wrap("params", s.params);
        s.pyramid = wrap("pyramid", s.pyramid);
        for (auto [name, slot] : {std::pair{"mask", &s.mask},
                                  {"edges", &s.edges},
                                  {"filter", &s.filter},
                                  {"enhancement", &s.enhancement}}) {
            *slot = [this, name = std::string(name)](qv::parallel::x_device*) {
                return std::unique_ptr<PortraitStage>(new RecordingStage(
                    name, &log,
                    [this, name](StageInput& in, StageOutput*) { return Act(name, in); }));
            };
        }
        return s;
    }

    bool Act(const std::string& name, StageInput& in) {
        // This copies the record, not what its pointers lead to, so the tests compare addresses
        // and plain values from it. The index in seen follows the stage order: 2 is the mask, 4
        // the filter, 5 the enhancement.
        seen.push_back(in);
        // An empty failAt matches no stage. A failing stage returns before it paints or sets the
        // cancel byte.
        if (name == failAt) {
            return false;
        }
        // The stage still answers true, so it is up to the driver to notice the byte.
        if (name == cancelAt) {
            cancel = 1;
        }
        if (name == "mask" && in.params != nullptr && in.params->maskMatte != 0) {
            Fill(in.target, 100);
        }
        if (name == "filter") {
            // The comparison has to come before the fill, which overwrites the pixels that the
            // filter was given.
            filterSawSource = BytesOf(in.filterTarget) == BytesOf(picture.get());
            filterTargetIsSource = SharesRow(in.filterTarget, picture.get());
            Fill(in.filterTarget, 200);
        }
        return true;
    }

    // Compares the memory of row 0, not the image objects, since two objects could view the same
    // pixels.
    static bool SharesRow(const xImage* a, const xImage* b) {
        return a->GetBuffer()->RowPointer(0) == b->GetBuffer()->RowPointer(0);
    }

    // Clears what the previous run recorded, but not failAt, cancelAt or the cancel byte; a test
    // that sets those must reset them itself before its next run.
    FilterRunResult Run(xImage* into, const qv::parallel::CancelByte* c) {
        pairs.clear();
        log.clear();
        seen.clear();
        return VLFilterRunWith(Stages(), &values, tab.get(), into, c,
                               [&](int32_t a, int32_t b) { pairs.emplace_back(a, b); });
    }

    // Declared first and so destroyed last, after the images that were allocated on it.
    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("run", 2)};
    std::unique_ptr<xImage> picture;
    std::unique_ptr<FilterDataTab> tab;
    std::unique_ptr<xImage> target;
    FaceMap faces;
    FaceFeatureData features;
    CValueList values;
    qv::parallel::CancelByte cancel{0};
    Pairs pairs;
    std::vector<std::string> log;
    std::vector<StageInput> seen;
    std::string failAt;
    std::string cancelAt;
    bool filterSawSource = false;
    bool filterTargetIsSource = false;
};

// A pair is reported before its stage runs: 5 to 10 parameters, 10 to 20 pyramid, 20 to 30 mask,
// 30 to 40 edges, 40 to 70 filter, 85 to 100 enhancement. Nothing is reported for 70 to 85, and
// 100, 100 marks a completed run.
const Pairs kFull = {{0, 5},   {5, 10},  {10, 20},  {20, 30},
                     {30, 40}, {40, 70}, {85, 100}, {100, 100}};
// The run ends after the mask stage, yet the pair 30, 40 is still reported although no edge stage
// follows it.
const Pairs kMatte = {{0, 5}, {5, 10}, {10, 20}, {20, 30}, {30, 40}, {100, 100}};

TEST_F(PortraitRun, StageOrderAndProgressPairs) {
    struct Case {
        int32_t matte, enhancements, colourMask, transparency;
        int32_t format;
        Pairs pairs;
        std::vector<std::string> stages;
    };
    const std::vector<std::string> all = {"params", "pyramid", "mask",
                                          "edges",  "filter",  "enhancement"};
    const std::vector<std::string> noEnhancement(all.begin(), all.end() - 1);
    // The first case turns on matte, enhancements and colour mask together, and the matte wins.
    // Where the enhancement stage is left out, its pair 85, 100 is reported all the same.
    const Case cases[] = {
        {1, 1, 1, 0, 0x501, kMatte, {"params", "pyramid", "mask"}},
        {0, 1, 1, 0, 0x501, kFull, all},
        {0, 0, 1, 0, 0x501, kFull, noEnhancement},
        // The transparency output needs the colour mask, the conversion and alpha.
        {0, 0, 1, 1, 0x1608, kFull, all},
        {0, 0, 1, 1, 0x1507, kFull, all},
        {0, 1, 0, 0, 0x1507, kFull, all},
        {0, 0, 0, 1, 0x1608, kFull, noEnhancement},
        {0, 0, 1, 1, 0x501, kFull, noEnhancement},
    };
    for (const Case& c : cases) {
        Prepare(c.format);
        values.SetValue(FourCC("vlSa"), c.matte);
        values.SetValue(FourCC("vlEe"), c.enhancements);
        values.SetValue(FourCC("vlMk"), c.colourMask);
        values.SetValue(FourCC("vlMt"), c.transparency);
        const FilterRunResult result = Run(target.get(), &cancel);
        EXPECT_EQ(pairs, c.pairs) << c.matte << c.enhancements << c.transparency;
        EXPECT_EQ(log, c.stages) << c.matte << c.enhancements << c.transparency;
        EXPECT_EQ(result.pixels, target->GetBuffer()->RowPointer(0));
        EXPECT_EQ(result.width, kWidth);
        EXPECT_EQ(result.height, kHeight);
        EXPECT_EQ(result.rowBytes, static_cast<int32_t>(target->GetRowBytes()));
        EXPECT_FALSE(result.deepOutput);
    }
}

TEST_F(PortraitRun, StagesGetTheirRecords) {
    // Set as 100 and expected as 128 below: the filter gets the scaled value, not the stored one.
    values.SetValue(FourCC("stlI"), 100);
    ASSERT_NE(Run(target.get(), nullptr).pixels, nullptr);
    // Six records mean that the enhancement stage ran without being asked for, as its parameter is
    // declared on.
    ASSERT_EQ(seen.size(), 6u);
    const StageInput& mask = seen[2];
    EXPECT_EQ(mask.target, target.get());
    EXPECT_EQ(mask.faces, &faces);
    EXPECT_EQ(mask.faceFeatures, &features);
    EXPECT_NE(mask.pyramid, nullptr);
    EXPECT_NE(mask.pyramid, tab->pyramid);  // a working pyramid, not the engine's own
    const StageInput& filter = seen[4];
    EXPECT_EQ(filter.filterTarget, target.get());
    EXPECT_EQ(filter.lightIntensity, 128);
    EXPECT_EQ(filter.lightCurveBuffer, tab->lightCurveBuffer);
    EXPECT_NE(filter.lightCurveBuffer, nullptr);
    EXPECT_EQ(filter.lightCurves, &tab->lightCurves);
    EXPECT_TRUE(filter.enhancements);
    const StageInput& enhancement = seen[5];
    EXPECT_EQ(enhancement.target, target.get());
    EXPECT_TRUE(enhancement.enhancements);
    EXPECT_EQ(enhancement.params, filter.params);
    // The filter's 200 fills 360 x 3 x 330 = 356400 bytes and is still there at the end, since the
    // fake enhancement paints nothing.
    EXPECT_EQ(BytesOf(target.get()), std::vector<uint8_t>(kWidth * 3 * kHeight, 200));
}

TEST_F(PortraitRun, CancelValuesAndMissingObjects) {
    // 1 at the start: nothing runs after the first report.
    cancel = 1;
    EXPECT_EQ(Run(target.get(), &cancel), FilterRunResult{});
    EXPECT_EQ(pairs, (Pairs{{0, 5}}));
    EXPECT_TRUE(log.empty());
    // 2 does not stop the start, but a run that ends under any non-zero byte has no result.
    cancel = 2;
    EXPECT_EQ(Run(target.get(), &cancel), FilterRunResult{});
    // Full progress also shows that the real parameter and pyramid stages report success under a
    // byte of 2; the result is withheld at the end.
    EXPECT_EQ(pairs, kFull);
    // 0 runs through.
    cancel = 0;
    EXPECT_NE(Run(target.get(), &cancel).pixels, nullptr);
    // Set during a stage: the run goes on (its kernel runs would stop) and ends without
    // a result.
    cancelAt = "edges";
    EXPECT_EQ(Run(target.get(), &cancel), FilterRunResult{});
    // The stage left the byte at 1, which would stop the next run at its start.
    cancel = 0;
    cancelAt.clear();
    // A null target or engine object.
    EXPECT_EQ(Run(nullptr, &cancel), FilterRunResult{});
    // The first report is made before the target is checked, so a null target still yields one
    // pair.
    EXPECT_EQ(pairs, (Pairs{{0, 5}}));
    EXPECT_TRUE(log.empty());
    // The last argument is an empty callback, which the driver has to leave uncalled.
    EXPECT_EQ(VLFilterRunWith(Stages(), &values, nullptr, target.get(), nullptr, {}),
              FilterRunResult{});
    // No callback at all.
    EXPECT_NE(VLFilterRunWith(Stages(), &values, tab.get(), target.get(), nullptr, {}).pixels,
              nullptr);
}

TEST_F(PortraitRun, AFailingStageEndsTheRun) {
    struct Case {
        const char* stage;
        Pairs pairs;
    };
    // The failing stage's own pair is the last one reported, and 100, 100 is missing.
    const Case cases[] = {
        {"params", {{0, 5}, {5, 10}}},
        {"pyramid", {{0, 5}, {5, 10}, {10, 20}}},
        {"mask", {{0, 5}, {5, 10}, {10, 20}, {20, 30}}},
        {"edges", {{0, 5}, {5, 10}, {10, 20}, {20, 30}, {30, 40}}},
        {"filter", {{0, 5}, {5, 10}, {10, 20}, {20, 30}, {30, 40}, {40, 70}}},
        {"enhancement", {{0, 5}, {5, 10}, {10, 20}, {20, 30}, {30, 40}, {40, 70}, {85, 100}}},
    };
    for (const Case& c : cases) {
        failAt = c.stage;
        EXPECT_EQ(Run(target.get(), &cancel), FilterRunResult{}) << c.stage;
        EXPECT_EQ(pairs, c.pairs) << c.stage;
        EXPECT_EQ(log.back(), c.stage);
    }
    // A stage this build does not have ends the run like a failing one.
    failAt.clear();
    // An empty factory stands for a stage that does not exist, and the driver has to test for it
    // before calling.
    PortraitRunStages missing = Stages();
    missing.edges = nullptr;
    EXPECT_EQ(VLFilterRunWith(missing, &values, tab.get(), target.get(), nullptr, {}),
              FilterRunResult{});
}

TEST_F(PortraitRun, FinalRunWritesTheSourceOnlyAfterEveryStage) {
    // The final run's target is the source image itself. The filter works on a copy of the
    // source; a failing enhancement leaves the source as it was.
    const std::vector<uint8_t> original = BytesOf(picture.get());
    failAt = "enhancement";
    EXPECT_EQ(Run(picture.get(), nullptr), FilterRunResult{});
    EXPECT_TRUE(filterSawSource);
    EXPECT_FALSE(filterTargetIsSource);
    // The filter had already painted its copy with 200, so an unchanged source proves that the
    // write back waits for the enhancement stage.
    EXPECT_EQ(BytesOf(picture.get()), original);
    // A complete run writes the result into the source and reports it there.
    failAt.clear();
    // The same call now succeeds because failAt was cleared; the result's pixel pointer must be
    // the source's own first row, not the copy's.
    const FilterRunResult result = Run(picture.get(), nullptr);
    EXPECT_EQ(result.pixels, picture->GetBuffer()->RowPointer(0));
    EXPECT_EQ(BytesOf(picture.get()), std::vector<uint8_t>(original.size(), 200));
    // A preview target is written in place.
    EXPECT_NE(Run(target.get(), nullptr).pixels, nullptr);
    ASSERT_EQ(seen.size(), 6u);
    // A preview needs no copy: the filter gets the caller's target directly.
    EXPECT_EQ(seen[4].filterTarget, target.get());
}

TEST_F(PortraitRun, RealStagesOnTheMattePath) {
    // Parameters, pyramid and the skin mask shown over a white matte, through the engine's
    // own stages: the target is painted, repeated runs give the same bytes, and the source
    // is untouched.
    values.SetValue(FourCC("vlSa"), 1);
    const std::vector<uint8_t> original = BytesOf(picture.get());
    // These runs bypass the recording stages, so progress is collected here and not in the
    // fixture's pairs.
    Pairs seenPairs;
    const auto record = [&](int32_t a, int32_t b) { seenPairs.emplace_back(a, b); };
    // Starting from zeros lets a later non-zero byte prove that the mask stage painted the target.
    Fill(target.get(), 0);
    const FilterRunResult first = VLFilterRun(&values, tab.get(), target.get(), &cancel, record);
    ASSERT_NE(first.pixels, nullptr);
    EXPECT_EQ(seenPairs, kMatte);
    const std::vector<uint8_t> once = BytesOf(target.get());
    EXPECT_NE(once, std::vector<uint8_t>(once.size(), 0));
    // Cleared again, so that equal bytes must come from the second run and not from what the first
    // one left behind.
    Fill(target.get(), 0);
    ASSERT_NE(VLFilterRun(&values, tab.get(), target.get(), &cancel, {}).pixels, nullptr);
    EXPECT_EQ(BytesOf(target.get()), once);
    EXPECT_EQ(BytesOf(picture.get()), original);
}

}  // namespace
