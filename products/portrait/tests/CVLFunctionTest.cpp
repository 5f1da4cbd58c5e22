// The portrait function object: its parameter table declared once, its eight presets, the
// automatic mask values, and the preview queue on a prepared test portrait (one job for
// unchanged values, the newest of a burst finishing, the final run waited for and never
// showing the mask as a matte).

#include "products/portrait/CVLFunction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "compute/FinishedRows.h"
#include "compute/tests/BandProducer.h"
#include "compute/xBuffer.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/FourCC.h"
#include "products/portrait/PortraitPresets.h"
#include "products/portrait/tests/PortraitApplication.h"

namespace {

using qv::FourCC;
using namespace std::chrono_literals;

class PortraitFunction : public vlproduct::PortraitApplicationTest {
protected:
    // Waits (up to a minute, for a loaded machine) until a run has ended with a result. A
    // job records its answer before it reports -1, and only the newest job is not
    // cancelled, so the ends of the cancelled jobs do not count.
    bool WaitForResult(const PreviewProgress& progress) {
        const auto ended = [&] {
            return progress.percent.load() == -1 && function->LastRunSucceeded();
        };
        for (int i = 0; i < 6000 && !ended(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return ended();
    }
    static std::vector<uint8_t> BytesOf(const qv::filter::xImage* image) {
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
            const uint8_t* row = image->GetBuffer()->RowPointer(y);
            bytes.insert(bytes.end(), row, row + image->GetWidth() * 3);
        }
        return bytes;
    }
};

TEST_F(PortraitFunction, DeclaresTheTableOnceWithItsFlagWords) {
    ASSERT_EQ(Values().entries.size(), vl::kParameterCount);
    EXPECT_EQ(Values().entries.front().key, FourCC("stvS"));
    EXPECT_EQ(Values().entries.back().key, FourCC("cnRn"));
    function->DeclareFilterParameters();
    EXPECT_EQ(Values().entries.size(), vl::kParameterCount) << "declared a second set";
    EXPECT_EQ(Values().Find(FourCC("vlSa"))->categoryFlags, 0x1000000u);
    EXPECT_EQ(Values().Find(FourCC("vlPs"))->categoryFlags, 0x800000u);
    EXPECT_EQ(Values().Find(FourCC("cnRn"))->categoryFlags, 0x1ff0000u);
}

TEST_F(PortraitFunction, RegistersTheEightBuiltInPresets) {
    const std::vector<CPreset>& presets = *application.GetPresets();
    ASSERT_GE(presets.size(), velisse::kBuiltinPresetCount);
    struct Expected {
        uint32_t id;
        const char16_t* name;
        size_t count;
        uint32_t lastKey;
        int32_t lastValue;
    };
    const Expected expected[] = {
        {FourCC("setA"), u"Default", 17, FourCC("stnP"), 0},
        {FourCC("setB"), u"Smoothing: Normal", 8, FourCC("stnP"), 0},
        {FourCC("setC"), u"Smoothing: Medium", 8, FourCC("stnP"), 0},
        {FourCC("setE"), u"Smoothing: Strong", 8, FourCC("stnP"), 0},
        {FourCC("setG"), u"Enhance: Glamour", 9, FourCC("st4W"), 10},
        {FourCC("setH"), u"Enhance: Tones", 9, FourCC("st4W"), 10},
        {FourCC("setJ"), u"Enhance: High Key", 9, FourCC("st4W"), 16},
        {FourCC("setL"), u"Enhance: Low Key", 9, FourCC("st4W"), 10},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const CPreset& preset = presets[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(preset.id, expected[i].id);
        EXPECT_EQ(preset.name, expected[i].name);
        EXPECT_TRUE(preset.builtIn);
        EXPECT_TRUE(preset.filePath.empty());
        ASSERT_EQ(preset.entries.size(), expected[i].count);
        EXPECT_EQ(preset.entries.back().key, expected[i].lastKey);
        EXPECT_EQ(preset.entries.back().GetValue(-1), expected[i].lastValue);
        EXPECT_EQ(preset.entries.back().currentLevel, -1);
    }
    // The High Key look is cooler; the Low Key one darker with shine reduced before softness.
    EXPECT_EQ(presets[6].entries[6].key, FourCC("st4V"));
    EXPECT_EQ(presets[6].entries[6].GetValue(-1), -8);
    EXPECT_EQ(presets[7].entries[3].key, FourCC("stsS"));
    EXPECT_EQ(presets[7].entries[7].GetValue(-1), -6);
    EXPECT_EQ(presets[0].group, u"Generic Presets");
}

TEST_F(PortraitFunction, AutomaticMaskValuesComeFromTheSampledRanges) {
    // Range 1 copies of two mask keys, as the filter window makes them.
    for (const uint32_t key : {FourCC("vlFc"), FourCC("vlSx"), FourCC("vlSh")}) {
        CValue copy = *Values().Find(key);
        copy.key = vl::InstanceKey(key, 1);
        copy.values[-1] = 77;
        Values().entries.push_back(copy);
    }
    MASK_HSLL_RANGE second;
    second.hue = 120;
    function->GetMaskColors()[-1][0] = MASK_HSLL_RANGE{};
    function->GetMaskColors()[-1][1] = second;
    Values().Find(FourCC("vlMn"))->values[-1] = 1;
    function->ApplyAutoMaskValues();
    EXPECT_EQ(Values().GetLevelValue(-1, vl::InstanceKey(FourCC("vlFc"), 1)), 50);
    EXPECT_EQ(Values().GetLevelValue(-1, vl::InstanceKey(FourCC("vlSx"), 1)), 0);
    EXPECT_EQ(Values().GetLevelValue(-1, vl::InstanceKey(FourCC("vlSh"), 1)), 120);
    EXPECT_EQ(Values().GetLevelValue(-1, FourCC("vlFc")), 50);
    EXPECT_EQ(Values().GetLevelValue(-1, FourCC("vlSb")), 100);
    EXPECT_EQ(function->GetAutoMaskValue(-1, 0, FourCC("vlSs")), 50);
    EXPECT_EQ(function->GetAutoMaskValue(-1, 0, FourCC("stvB")), 0);
    EXPECT_EQ(function->GetAutoMaskValue(7, 3, FourCC("vlSh")), 0) << "an unsampled face";

    // Not Auto: the start values set the keys they hold, the others keep theirs.
    Values().Find(FourCC("vlMn"))->values[-1] = 0;
    Values().Find(FourCC("vlSh"))->values[-1] = 33;
    application.GetSession()->GetStartValues()->entries = {CValueData(FourCC("vlFc"), 12)};
    function->ApplyAutoMaskValues();
    EXPECT_EQ(Values().GetLevelValue(-1, FourCC("vlFc")), 12);
    EXPECT_EQ(Values().GetLevelValue(-1, FourCC("vlSh")), 33);
}

TEST_F(PortraitFunction, PreviewQueueRunsOnlyForChangesAndTheNewestJobFinishes) {
    std::unique_ptr<qv::filter::xImage> photo = LoadPortrait(1);
    ASSERT_NE(photo, nullptr);
    application.source = photo.get();
    PreviewProgress progress;
    EXPECT_FALSE(function->RunPreviewFilter(&progress)) << "no engine before a preparation";
    function->PrepareRun();
    ASSERT_NE(function->GetEngine(), nullptr);
    EXPECT_FALSE(function->GetFaces().empty()) << "the test portrait has a face";
    ASSERT_NE(function->GetPreviewTarget(), nullptr);

    // The viewer marks its run as pending before it asks; the run's end sets -1.
    const auto post = [&](int32_t smoothing) {
        Values().SetValue(FourCC("stnS"), smoothing);
        progress.percent.store(0);
        return function->RunPreviewFilter(&progress);
    };
    EXPECT_TRUE(post(100)) << "the first request after a preparation";
    EXPECT_FALSE(function->RunPreviewFilter(&progress)) << "nothing changed";
    ASSERT_TRUE(WaitForResult(progress));
    const std::vector<uint8_t> full = BytesOf(function->GetPreviewTarget());

    // A burst of changes, a stop, one more change: the earlier jobs are cancelled, the
    // newest one finishes with its own values.
    EXPECT_TRUE(post(40));
    EXPECT_TRUE(post(60));
    function->StopFilter();
    EXPECT_TRUE(post(20));
    ASSERT_TRUE(WaitForResult(progress));
    const std::vector<uint8_t> light = BytesOf(function->GetPreviewTarget());
    EXPECT_NE(light, full);
    EXPECT_TRUE(post(100));
    ASSERT_TRUE(WaitForResult(progress));
    EXPECT_TRUE(BytesOf(function->GetPreviewTarget()) == full)
        << "the same values, the same preview";
    EXPECT_EQ(progress.percent.load(), -1);
}

TEST_F(PortraitFunction, FinalRunWaitsAndNeverShowsTheMaskAsAMatte) {
    std::unique_ptr<qv::filter::xImage> photo = LoadPortrait(1);
    ASSERT_NE(photo, nullptr);
    const std::vector<uint8_t> original = BytesOf(photo.get());
    std::vector<std::vector<uint8_t>> results;
    for (const int32_t matte : {0, 1}) {
        std::unique_ptr<qv::filter::xImage> copy = LoadPortrait(1);
        application.source = copy.get();
        Values().SetValue(FourCC("vlSa"), matte);
        function->SetFinal(true);
        ASSERT_TRUE(function->API_RunFilter(true));
        // The run has ended when the call returns: the photo holds the result.
        results.push_back(BytesOf(copy.get()));
        EXPECT_EQ(Values().GetLevelValue(-1, FourCC("vlSa")), matte);
        function->ReleaseFinalRun();
        EXPECT_EQ(function->GetImage(), nullptr);
    }
    EXPECT_NE(results[0], original);
    EXPECT_TRUE(results[0] == results[1]) << "the matte setting reached the saved photo";
}

// A final run started while the portrait is still being decoded waits for the whole photo (the
// detection and the engine read all of it) and gives the result of a run over the decoded
// photo; a decoder that fails fails the run.
TEST_F(PortraitFunction, FinalRunWaitsForAPortraitStillBeingDecoded) {
    std::unique_ptr<qv::filter::xImage> plain = LoadPortrait(1);
    ASSERT_NE(plain, nullptr);
    application.source = plain.get();
    function->SetFinal(true);
    ASSERT_TRUE(function->API_RunFilter(true));
    function->ReleaseFinalRun();
    const std::unique_ptr<qv::filter::xImage> picture = LoadPortrait(1);
    const auto height = static_cast<uint32_t>(picture->GetHeight());
    for (const bool decoded : {true, false}) {
        SCOPED_TRACE(decoded);
        std::unique_ptr<qv::filter::xImage> source = LoadPortrait(1);
        application.source = source.get();
        const bool ran = qv::parallel::test::FinalRunWhileProduced(*function, *picture, *source, 64,
                                                                   decoded ? -1 : height / 2, 1ms);
        EXPECT_EQ(ran, decoded);
        if (decoded) {
            EXPECT_EQ(BytesOf(source.get()), BytesOf(plain.get()));
        }
        function->ReleaseFinalRun();
    }
}

TEST_F(PortraitFunction, SmallOrMissingPicturesPrepareNothing) {
    EXPECT_FALSE(function->Prepare(true));
    EXPECT_EQ(function->GetEngine(), nullptr);
    std::unique_ptr<qv::filter::xImage> photo(qv::filter::xImageBuilder()
                                                  .SetDevice(application.GetDevice())
                                                  .SetWidth(300)
                                                  .SetHeight(400)
                                                  .SetFormat(0x501)
                                                  .Build());
    application.source = photo.get();
    EXPECT_TRUE(function->Prepare(true));
    EXPECT_EQ(function->GetEngine(), nullptr) << "the engine needs 320 pixels on a side";
    EXPECT_FALSE(function->RunPreviewFilter(nullptr));
    function->SetFinal(true);
    EXPECT_FALSE(function->API_RunFilter(true));
}

}  // namespace
