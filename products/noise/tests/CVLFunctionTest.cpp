#include "products/noise/CVLFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/shell/tests/ProgressRecorder.h"
#include "compute/FinishedRows.h"
#include "compute/tests/BandProducer.h"
#include "compute/xBuffer.h"
#include "engines/noise/DMFilterDataTab.h"
#include "foundation/FourCC.h"
#include "products/noise/tests/NoiseApplication.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;

constexpr int32_t kBgr8 = 0x501;
constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 96;

class CVLFunctionTest : public dmproduct::NoiseApplicationTest {
protected:
    // A grey ramp with a fixed pattern of noise on it, so that the engine has noise to take.
    std::unique_ptr<xImage> NoisyPicture() {
        auto image = std::make_unique<xImage>(application.GetDevice());
        EXPECT_TRUE(
            image->Allocate(kWidth, kHeight, kBgr8, 0, nullptr, true, false, 32, true, false));
        uint32_t seed = 12345;
        for (int32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = image->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < 3 * kWidth; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int32_t noise = static_cast<int32_t>((seed >> 16) % 41) - 20;
                row[x] = static_cast<uint8_t>(60 + x / 4 + noise);
            }
        }
        return image;
    }

    std::vector<uint8_t> Pixels(xImage& image) {
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint8_t* row = image.GetBuffer()->RowPointer(y);
            pixels.insert(pixels.end(), row, row + 3 * kWidth);
        }
        return pixels;
    }

    // The engine's parameter by id, as the last run received it.
    int32_t EngineValue(int32_t id) {
        return function->GetEngine()->engine->GetValues()->GetLevelValue(-1, id);
    }

    // Waits for the running preview run to finish (its done callback moves the progress to -1).
    bool WaitForPreview(const PreviewProgress& progress) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!function->IsDone() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return function->IsDone() && progress.percent.load() == -1;
    }
};

TEST_F(CVLFunctionTest, EngineReceivesEachSliderScaledToItsRange) {
    struct Case {
        const char* key;
        int32_t slider;
        int32_t id;
        int32_t sent;
    };
    const Case cases[] = {
        {"stvB", -100, 0, -100}, {"stvC", 37, 1, 37},  {"stvK", 100, 2, 128}, {"stvL", 1, 3, 1},
        {"st4S", 50, 4, 64},     {"st4T", 99, 5, 126}, {"stvH", 3, 6, 3},     {"stvU", 0, 7, 0},
        {"stEp", 77, 8, 98},     {"stvM", 25, 9, 32},
    };
    for (const Case& c : cases) {
        const int64_t key = static_cast<int64_t>(static_cast<unsigned char>(c.key[0])) << 24 |
                            static_cast<unsigned char>(c.key[1]) << 16 |
                            static_cast<unsigned char>(c.key[2]) << 8 |
                            static_cast<unsigned char>(c.key[3]);
        Values().SetValue(key, c.slider);
    }
    // Without images the run itself fails, after every parameter reached the engine.
    EXPECT_FALSE(function->RunEngine(true));
    for (const Case& c : cases) {
        EXPECT_EQ(EngineValue(c.id), c.sent) << c.key;
    }
}

TEST_F(CVLFunctionTest, PreviewRunsWhenAnyDeclaredValueChangedAndAlwaysWhenFinal) {
    std::unique_ptr<xImage> picture = NoisyPicture();
    application.source = picture.get();
    function->PrepareRun();
    ASSERT_NE(function->GetImage(), nullptr);
    ASSERT_NE(function->GetPreparedImage(), nullptr);
    std::atomic<int> ends{0};
    PreviewProgress progress;
    progress.runEnded = [&ends] { ++ends; };
    const std::vector<uint8_t> before = Pixels(*function->GetImage());

    // The first update runs although nothing changed; its end is told once.
    EXPECT_TRUE(function->UpdatePreview(&progress));
    ASSERT_TRUE(WaitForPreview(progress));
    EXPECT_TRUE(progress.changed.exchange(false));
    // Told on the worker right after the progress went back to -1.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ends.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ends.load(), 1);
    // The engine worked in place on the working image, a copy of the source's pixels: the
    // source itself is as it was.
    EXPECT_NE(Pixels(*function->GetImage()), before);
    EXPECT_EQ(Pixels(*picture), before);

    EXPECT_FALSE(function->UpdatePreview(&progress));
    for (const char* key : {"pdOu", "stvS", "stvK"}) {
        const int64_t code = static_cast<int64_t>(static_cast<unsigned char>(key[0])) << 24 |
                             static_cast<unsigned char>(key[1]) << 16 |
                             static_cast<unsigned char>(key[2]) << 8 |
                             static_cast<unsigned char>(key[3]);
        Values().SetRawValue(code, Values().GetLevelValue(-1, code) == 1 ? 2 : 1);
        EXPECT_TRUE(function->UpdatePreview(&progress)) << key;
        ASSERT_TRUE(WaitForPreview(progress)) << key;
        EXPECT_FALSE(function->UpdatePreview(&progress)) << key;
    }

    // A hand-over forgets the values of the last check: the next update runs.
    ASSERT_TRUE(function->AttachEngineImages(true));
    EXPECT_TRUE(function->UpdatePreview(&progress));
    ASSERT_TRUE(WaitForPreview(progress));

    function->SetFinal(true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(function->UpdatePreview(&progress));
        ASSERT_TRUE(WaitForPreview(progress));
    }
    function->StopFilter();
}

TEST_F(CVLFunctionTest, DetachedViewerHearsNothingMoreAndTheNextOneDoes) {
    std::unique_ptr<xImage> picture = NoisyPicture();
    application.source = picture.get();
    function->PrepareRun();
    auto gone = std::make_unique<PreviewProgress>();
    EXPECT_TRUE(function->UpdatePreview(gone.get()));
    function->DetachViewer(gone.get());
    // Freed at once: a report to it would write freed memory (the address sanitizer's build).
    gone.reset();
    PreviewProgress next;
    next.percent.store(-1);
    Values().SetValue(FourCC("stvK"), 10);
    EXPECT_TRUE(function->UpdatePreview(&next));
    ASSERT_TRUE(WaitForPreview(next));
    EXPECT_TRUE(next.changed.load());
    // Detaching another viewer leaves the current one.
    PreviewProgress other;
    function->DetachViewer(&other);
    Values().SetValue(FourCC("stvK"), 20);
    next.changed.store(false);
    EXPECT_TRUE(function->UpdatePreview(&next));
    ASSERT_TRUE(WaitForPreview(next));
    EXPECT_TRUE(next.changed.load());
    function->StopFilter();
}

TEST_F(CVLFunctionTest, FinalRunFiltersTheSourceInPlaceAndReportsItsProgress) {
    std::unique_ptr<xImage> picture = NoisyPicture();
    const std::vector<uint8_t> before = Pixels(*picture);
    application.source = picture.get();
    shelltest::ProgressRecorder provider;
    application.SetDataProvider(&provider);
    function->SetFinal(true);
    ASSERT_TRUE(function->API_RunFilter(true));
    EXPECT_NE(Pixels(*picture), before);
    EXPECT_EQ(Values().entries.size(), dusmere::kParameterRowCount);
    {
        const std::lock_guard lock(provider.mutex);
        ASSERT_FALSE(provider.reports.empty());
        EXPECT_EQ(provider.reports.back(), std::make_pair(100, 100));
    }
    // The same run again gives the same pixels from a fresh copy: the run depends on the
    // photo and the values only.
    const std::vector<uint8_t> first = Pixels(*picture);
    std::unique_ptr<xImage> again = NoisyPicture();
    application.source = again.get();
    ASSERT_TRUE(function->API_RunFilter(true));
    EXPECT_EQ(Pixels(*again), first);
    application.SetDataProvider(nullptr);
}

// A final run started while the photo is still being decoded waits for the whole photo (the
// engine's pyramid reads all of it) and gives the pixels of a run over the decoded photo; a
// decoder that fails fails the run before the engine reads anything.
TEST_F(CVLFunctionTest, FinalRunWaitsForAPhotoStillBeingDecoded) {
    std::unique_ptr<xImage> plain = NoisyPicture();
    application.source = plain.get();
    function->SetFinal(true);
    ASSERT_TRUE(function->API_RunFilter(true));
    const std::unique_ptr<xImage> picture = NoisyPicture();
    for (const bool decoded : {true, false}) {
        SCOPED_TRACE(decoded);
        std::unique_ptr<xImage> source = NoisyPicture();
        application.source = source.get();
        const bool ran = qv::parallel::test::FinalRunWhileProduced(*function, *picture, *source, 16,
                                                                   decoded ? -1 : kHeight - 1,
                                                                   std::chrono::milliseconds(2));
        EXPECT_EQ(ran, decoded);
        if (decoded) {
            EXPECT_EQ(Pixels(*source), Pixels(*plain));
        } else {
            // Nothing filtered: the rows decoded before the failure, and zeros in the last band.
            std::vector<uint8_t> written = Pixels(*picture);
            std::fill(written.end() - 16 * 3 * kWidth, written.end(), 0);
            EXPECT_EQ(Pixels(*source), written);
        }
    }
}

// Preview runs on an 8-bit photo, finished or still running when the final run starts, leave
// the photo as it was: the final run filters it once, as it filters an untouched copy.
TEST_F(CVLFunctionTest, PreviewRunsLeaveThePhotoSoTheFinalRunFiltersItOnce) {
    for (const bool waitForPreview : {true, false}) {
        SCOPED_TRACE(waitForPreview ? "preview finished" : "preview running");
        std::unique_ptr<xImage> photo = NoisyPicture();
        const std::vector<uint8_t> original = Pixels(*photo);
        application.source = photo.get();
        function->SetFinal(false);
        function->PrepareRun();
        PreviewProgress progress;
        for (const int32_t strength : {40, 90}) {
            Values().SetValue(FourCC("stvK"), strength);
            ASSERT_TRUE(function->UpdatePreview(&progress));
            if (waitForPreview) {
                ASSERT_TRUE(WaitForPreview(progress));
            }
        }
        EXPECT_EQ(Pixels(*photo), original);
        function->SetFinal(true);
        ASSERT_TRUE(function->API_RunFilter(true));
        const std::vector<uint8_t> saved = Pixels(*photo);

        std::unique_ptr<xImage> untouched = NoisyPicture();
        application.source = untouched.get();
        ASSERT_TRUE(function->API_RunFilter(true));
        EXPECT_NE(saved, original);
        EXPECT_EQ(saved, Pixels(*untouched));
    }
}

TEST_F(CVLFunctionTest, WithoutImagesOrEngineNothingRuns) {
    // No source from the application: the hand-over holds nothing, the final run runs nothing.
    EXPECT_FALSE(function->AttachEngineImages(false));
    EXPECT_EQ(function->GetImage(), nullptr);
    EXPECT_FALSE(function->API_RunFilter(true));
    EXPECT_EQ(function->GetImageInfo(), std::make_tuple(0, 0, 0));

    std::unique_ptr<xImage> picture = NoisyPicture();
    application.source = picture.get();
    function->PrepareRun();
    EXPECT_EQ(function->GetImageInfo(), std::make_tuple(24, kHeight, kWidth));
    // The final run's release frees the engine: no preview, no run, a stop that does nothing.
    function->ReleaseFinalRun();
    EXPECT_EQ(function->GetEngine(), nullptr);
    EXPECT_EQ(function->GetPreparedImage(), nullptr);
    PreviewProgress progress;
    EXPECT_FALSE(function->UpdatePreview(&progress));
    EXPECT_FALSE(function->RunEngine(false));
    function->StopFilter();
    EXPECT_EQ(progress.percent.load(), -1);
}

TEST_F(CVLFunctionTest, PreferencesAreTheSharedFilterPreferences) {
    const CPreferences& preferences = *application.GetPreferences();
    EXPECT_EQ(preferences.entries.size(), 37u);
    ASSERT_NE(preferences.Find(FourCC("prTc")), nullptr);
    EXPECT_EQ(preferences.Find(FourCC("prTc"))->items.size(), 9u);
}

}  // namespace
