/*
 * Holds the film-grain function object to the engine it drives: the same small picture goes
 * through the object's final run and through an engine operated by hand, and the bytes must match.
 * Both paths take their parameters from the session's values, so a test first applies a preset or
 * sets a value and then compares. Further tests cover a source that is still being filled,
 * progress reports, refused runs, the thread count and the registry's hold on the device. The
 * application sees the picture through a raw pointer to an object the test owns, so a test that
 * goes on using the application clears that pointer before the picture dies.
 */
#include "products/grain/CVLFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/presets/PresetFile.h"
#include "app/presets/SettingsFile.h"
#include "app/shell/tests/ProgressRecorder.h"
#include "compute/FinishedRows.h"
#include "compute/ObjectRegistry.h"
#include "compute/tests/BandProducer.h"
#include "compute/xBuffer.h"
#include "foundation/FourCC.h"
#include "foundation/ValueDataCopy.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/tests/EngineOrder.h"
#include "products/grain/tests/FilmGrainApplication.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;

// The pixel loops below step three bytes per pixel and depend on this format.
constexpr int32_t kBgr8 = 0x501;

class CVLFunctionTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        FilmGrainApplicationTest::SetUp();
        // The tests apply presets by id, so the list has to be loaded before each of them.
        application.LoadPresets(true);
    }

    // A 96 x 64 picture: colour ramps on the left, mid grey top right, saturated patches
    // bottom right, so that tone, colour and grain all show.
    std::unique_ptr<xImage> Picture() {
        auto image = std::make_unique<xImage>(application.GetDevice());
        EXPECT_TRUE(
            image->Allocate(kWidth, kHeight, kBgr8, 0, nullptr, true, false, 32, true, false));
        for (int32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = image->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < kWidth; ++x) {
                uint8_t* pixel = row + 3 * x;
                if (x < kWidth / 2) {
                    // The ramps stay inside a byte without wrapping: with y up to 63 and x up to
                    // 47 they end at 255 - 252 = 3, 40 + 126 = 166 and 235.
                    pixel[0] = static_cast<uint8_t>(255 - y * 4);
                    pixel[1] = static_cast<uint8_t>(40 + y * 2);
                    pixel[2] = static_cast<uint8_t>(x * 5);
                } else if (y < kHeight / 2) {
                    std::memset(pixel, 128, 3);
                } else {
                    // The bottom right splits at column 72 and row 48 into four flat patches that
                    // differ in their first two channels and share 220 in the third.
                    pixel[0] = static_cast<uint8_t>(x < 3 * kWidth / 4 ? 30 : 210);
                    pixel[1] = static_cast<uint8_t>(y < 3 * kHeight / 4 ? 40 : 200);
                    pixel[2] = 220;
                }
            }
        }
        return image;
    }
    static std::vector<uint8_t> Bytes(const xImage* image) {
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
            const uint8_t* row = image->GetBuffer()->RowPointer(y);
            // Only the 3 x width pixel bytes of a row are copied, so padding at a row's end could
            // never make two equal pictures differ.
            bytes.insert(bytes.end(), row, row + 3 * image->GetWidth());
        }
        return bytes;
    }

    // What the engine makes of the picture with the session's values, run directly.
    std::vector<uint8_t> DirectRun(const CValueList& values) {
        std::unique_ptr<xImage> source = Picture();
        // The target starts as a second copy only to have the right size and format; source and
        // target are separate here, whereas FinalRun works in place.
        std::unique_ptr<xImage> target = Picture();
        GetObjectRegistry().SetDevice(application.GetDevice());  // for the engine's scratch
        KDFilterObject* engine = KDFilterCreate();
        EXPECT_NE(engine, nullptr);
        KDFilterImage* s = KDFilterCreateImage(source.get());
        KDFilterImage* t = KDFilterCreateImage(target.get());
        EXPECT_TRUE(KDFilterSetSource(engine, s));
        EXPECT_TRUE(KDFilterSetTarget(engine, t));
        // The handles are given back as soon as the engine has them, but the two xImages behind
        // them stay alive until the result has been read.
        KDFilterReleaseImage(&s);
        KDFilterReleaseImage(&t);
        EXPECT_TRUE(KDFilterPrepare(engine));
        // The engine knows its 78 parameters by position, so each index is turned into a session
        // key through kEngineOrder; a wrong order there would put values on the wrong parameters.
        for (int32_t index = 0; index < 78; ++index) {
            EXPECT_TRUE(KDFilterSetParameter(
                engine, index,
                values.GetLevelValue(-1, kdproduct::KeyOf(kdproduct::kEngineOrder[index]))));
        }
        EXPECT_TRUE(KDFilterRunSync(engine, nullptr));
        KDFilterDestroy(&engine);
        // The registry is emptied after the engine is destroyed, because it supplied the device
        // for the engine's scratch.
        GetObjectRegistry().ReleaseAll();
        return Bytes(target.get());
    }

    // The function object's final run on the picture with the session's values: the result
    // is written into the picture's own pixels.
    std::vector<uint8_t> FinalRun() {
        std::unique_ptr<xImage> picture = Picture();
        application.source = picture.get();
        // The final flag is set here and the call below passes true as well; with neither,
        // NothingRunsBeforeTheFinalFlagOrWithoutAnImage expects the run to be refused.
        function->SetFinal(true);
        EXPECT_TRUE(function->API_RunFilter(true));
        EXPECT_EQ(function->GetImage()->GetBuffer()->RowPointer(0),
                  picture->GetBuffer()->RowPointer(0));  // in place
        std::vector<uint8_t> bytes = Bytes(picture.get());
        // The bytes are copied out first, then the function drops its images, which share the
        // picture's pixels, and only then is the source cleared and the picture freed.
        function->ReleaseImages();
        application.source = nullptr;
        return bytes;
    }

    static constexpr int32_t kWidth = 96;
    static constexpr int32_t kHeight = 64;
};

TEST_F(CVLFunctionTest, FinalRunWithBuiltInPresetsEqualsTheEnginesOwnRun) {
    const std::vector<uint8_t> original = Bytes(Picture().get());
    for (uint32_t id : {FourCC("setA"), FourCC("seKN"), FourCC("seFL"), FourCC("seEL")}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(application.GetSession()->ApplyPreset(id));
        const std::vector<uint8_t> result = FinalRun();
        EXPECT_EQ(result, DirectRun(Values()));
        // Without this check a preset that changed nothing would pass, since both runs could
        // return the untouched picture.
        EXPECT_NE(result, original);
    }
}

TEST_F(CVLFunctionTest, FinalRunWithAPresetReadBackFromItsFile) {
    const CPreset* builtIn = application.FindPreset(FourCC("seKN"));
    ASSERT_NE(builtIn, nullptr);
    // Takes a copy of the built-in preset's values alone; the name and group of the new preset
    // come from the arguments to SavePreset.
    CValueDataList values = *builtIn;
    FileStatus saved;
    CPreset* mine = application.SavePreset(u"My Tri-X", u"Mine", u"", &values, &saved);
    ASSERT_TRUE(saved) << saved.message;
    application.LoadPresets(true);
    CPreset* read = nullptr;
    // The reload brings back built-in and user presets together, so the saved one is found by its
    // cleared builtIn mark.
    for (CPreset& preset : *application.GetPresets()) {
        if (!preset.builtIn) {
            read = &preset;
        }
    }
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, u"My Tri-X");
    EXPECT_EQ(read->filePath, mine->filePath);
    ASSERT_TRUE(application.GetSession()->ApplyPreset(read->id));
    // Both sides of the next comparison use the session's values, so values lost in the file would
    // go unnoticed there; this fixed number catches that.
    EXPECT_EQ(Values().GetValue(FourCC("kdXc")), 40);
    EXPECT_EQ(FinalRun(), DirectRun(Values()));
}

TEST_F(CVLFunctionTest, FinalRunsDeclareTheTableOnce) {
    application.GetSession()->ApplyPreset(FourCC("seA0"));
    Values().SetValue(FourCC("kdBl"), 120);
    const std::vector<uint8_t> first = FinalRun();
    const std::vector<uint8_t> second = FinalRun();
    // Declaring the parameters again on the second run would add entries or reset the 120 set
    // above, so both the count and the value are checked after two runs.
    EXPECT_EQ(Values().entries.size(), 90u);
    EXPECT_EQ(Values().GetValue(FourCC("kdBl")), 120);
    EXPECT_EQ(first, second);
    EXPECT_EQ(function->GetKeyMap().size(), 78u);
}

// A final run started while the picture is still being decoded: the decoder (here a thread
// copying the picture in bands) marks the rows it has written, and the run gives the bytes and
// the histogram of a run over the whole picture; a decoder that fails fails the run.
TEST_F(CVLFunctionTest, FinalRunFollowsTheRowsOfASourceStillBeingDecoded) {
    application.GetSession()->ApplyPreset(FourCC("seKN"));
    // The reference comes from an ordinary run over a complete picture, and its histogram is
    // copied before later runs replace it.
    const std::vector<uint8_t> plain = FinalRun();
    const std::vector<uint32_t> plainHistogram = function->GetHistogram();
    ASSERT_EQ(plainHistogram.size(), 256u);
    const std::unique_ptr<xImage> picture = Picture();
    for (const bool decoded : {true, false}) {
        SCOPED_TRACE(decoded);
        std::unique_ptr<xImage> source = Picture();
        application.source = source.get();
        // The argument -1 lets the producer finish, while kHeight / 2 makes it fail at row 32 of
        // 64.
        const bool ran = qv::parallel::test::FinalRunWhileProduced(*function, *picture, *source, 10,
                                                                   decoded ? -1 : kHeight / 2,
                                                                   std::chrono::milliseconds(1));
        EXPECT_EQ(ran, decoded);
        // The pixels and histogram are compared only after a successful run; a failed one works in
        // place and promises no particular content.
        if (decoded) {
            EXPECT_EQ(Bytes(source.get()), plain);
            EXPECT_EQ(function->GetHistogram(), plainHistogram);
        }
        function->ReleaseImages();
        application.source = nullptr;
    }
}

TEST_F(CVLFunctionTest, FinalRunForwardsProgressToTheDataProvider) {
    auto* provider = new shelltest::ProgressRecorder;  // owned by the application
    application.SetDataProvider(provider);
    FinalRun();
    // Stops the test here when nothing was reported, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(provider->reports.empty());
    EXPECT_EQ(provider->reports.back(), (std::pair<int32_t, int32_t>{100, 100}));
    for (const auto& [done, total] : provider->reports) {
        EXPECT_EQ(total, 100);
    }
}

TEST_F(CVLFunctionTest, NothingRunsBeforeTheFinalFlagOrWithoutAnImage) {
    std::unique_ptr<xImage> picture = Picture();
    application.source = picture.get();
    EXPECT_FALSE(function->API_RunFilter(false));  // no final flag, no images
    function->PrepareRun();
    EXPECT_NE(function->GetPreviewTargetImage(), nullptr);
    EXPECT_EQ(function->GetHistogram().size(), 256u);
    // The tuple holds the bits per pixel, 3 x 8 = 24, and then the height before the width.
    EXPECT_EQ(function->GetImageInfo(), std::make_tuple(24, kHeight, kWidth));
    EXPECT_FALSE(function->API_RunFilter(false));  // prepared for the preview only
    // Neither the preparation nor the two refused runs may write to the source, so it must still
    // equal a freshly made picture.
    EXPECT_EQ(Bytes(picture.get()), Bytes(Picture().get()));

    application.source = nullptr;
    // Asking for a final run is not enough without a source: the call fails and the image and its
    // information, filled by the earlier PrepareRun, are empty again.
    EXPECT_FALSE(function->API_RunFilter(true));
    EXPECT_EQ(function->GetImage(), nullptr);
    EXPECT_EQ(function->GetImageInfo(), std::make_tuple(0, 0, 0));
}

TEST_F(CVLFunctionTest, ThreadCountComesFromThePreference) {
    struct Case {
        int32_t preference;
        int32_t threads;
    };
    const int32_t hardware = static_cast<int32_t>(std::thread::hardware_concurrency());
    // Preference 0 takes the hardware's count only from 1 to 8 and otherwise 2: 6 gives 6, 16
    // gives 2, and so does 0, which the standard library returns when the count is unknown.
    const int32_t automatic = hardware >= 1 && hardware <= 8 ? hardware : 2;
    for (const Case& c : {Case{3, 3}, Case{8, 8}, Case{1, 1}, Case{0, automatic}}) {
        application.GetPreferences()->SetValue(FourCC("prTc"), c.preference);
        // The thread count is read after a new PrepareRun, so that each preference has been taken
        // up.
        function->PrepareRun();
        EXPECT_EQ(function->GetThreadCount(), c.threads) << c.preference;
    }
}

// Uses no fixture because the application has to be destroyed inside the test, at the end of the
// inner block, before the registry is looked at again.
TEST(CVLFunctionLifetime, RegistryLetsGoOfTheApplicationsDevice) {
    qv::testing::ScopedUserFolders folders;
    {
        shelltest::TestPhotoApplication application{qv::filter::processor::kd::BuildCPU_VLKernels};
        application.SetFunction(new kelvadi::CVLFunction(&application));
        // Declared after the application whose device it uses, so it is destroyed first.
        std::unique_ptr<xImage> picture = std::make_unique<xImage>(application.GetDevice());
        ASSERT_TRUE(picture->Allocate(32, 32, kBgr8, 0, nullptr, true, false, 32, true, false));
        application.source = picture.get();
        application.GetFunction()->PrepareRun();
        EXPECT_EQ(GetObjectRegistry().GetDevice(), application.GetDevice());
        application.source = nullptr;
    }
    EXPECT_EQ(GetObjectRegistry().GetDevice(), nullptr);
}

TEST_F(CVLFunctionTest, ApplyingAListTakesTheFirstValueOfEachKey) {
    CValueDataList list;
    // The same key comes twice with different values; if the last one won, the session would end
    // with 2 instead of 0.
    list.entries.push_back(CValueData(FourCC("kdGd"), 0));
    list.entries.push_back(CValueData(FourCC("kdGd"), 2));
    function->ApplyValues(list);
    EXPECT_EQ(Values().GetValue(FourCC("kdGd")), 0);
    EXPECT_EQ(function->GetDefaultPresetId(), FourCC("setA"));
}

}  // namespace
