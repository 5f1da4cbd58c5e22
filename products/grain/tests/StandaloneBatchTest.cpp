// The final batch run of the standalone application with the film-grain function object, on
// photos written by the test: images that cannot be read are skipped and named while the
// others are saved, the status line counts every image, the files are those of runs of their
// own, and Cancel stops the run at once without saving the image being filtered.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/CFilterProgressRun.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/ImageFileDecoding.h"
#include "app/shell/tests/TestPhotos.h"
#include "compute/HostMemoryRegistry.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "foundation/ValueDataCopy.h"
#include "image/CImage.h"
#include "image/CImageTile.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/KelvadiProduct.h"

namespace {

namespace fs = std::filesystem;
using testphotos::Bytes;
using testphotos::WritePhoto;
using namespace std::chrono_literals;

struct DeviceDeleter {
    void operator()(qv::parallel::x_device* device) const { DeleteDevice(device); }
};

// Records the status lines and the bar of a run that it runs without a window.
class RecordingProgress : public CProgressView, public CProgressRunner {
public:
    void SetStatusText(const std::u16string& text) override {
        statusLines.push_back(text);
        if (onStatus) {
            onStatus();
        }
    }
    void SetElapsedText(const std::u16string&) override {}
    void SetRemainingText(const std::u16string&) override {}
    void SetBarPosition(int32_t percent) override { bar.push_back(percent); }
    void RunProgress(CFilterProgressRun& run) override { RunProgressWithoutWindow(run, this); }

    std::vector<std::u16string> statusLines;
    std::vector<int32_t> bar;
    std::function<void()> onStatus;  // called after each status line
};

// The standalone application with a hook called on the worker before each render (with the
// number of renders so far, this one included).
class HookedApplication : public CStandalonePluginApplication {
public:
    using CStandalonePluginApplication::CStandalonePluginApplication;
    bool RenderFinalImage() override {
        if (beforeRender) {
            beforeRender(++renders);
        }
        return CStandalonePluginApplication::RenderFinalImage();
    }
    std::function<void(int)> beforeRender;
    int renders = 0;
};

class StandaloneBatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(device, nullptr);
        images.SetDevice(device.get());
    }

    struct Size {
        uint32_t width;
        uint32_t height;
    };

    // Opens photos p0.jpg ... (count of them, of width x height pixels, the ones listed in
    // broken as text files) and makes the application with the function object attached,
    // running without a window.
    void Open(int count, const std::vector<int>& broken = {}, uint32_t width = 352,
              uint32_t height = 320) {
        OpenPhotos(std::vector<Size>(static_cast<size_t>(count), Size{width, height}), broken);
    }

    // The same with a photo of each size.
    void OpenPhotos(const std::vector<Size>& sizes, const std::vector<int>& broken = {}) {
        for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
            const fs::path path = folders.root() / ("p" + std::to_string(i) + ".jpg");
            if (std::find(broken.begin(), broken.end(), i) != broken.end()) {
                testphotos::WriteText(path, "not a photo");
            } else {
                WritePhoto(path, sizes[i].width, sizes[i].height, 8);
            }
            paths.push_back(path);
            originals.push_back(Bytes(path));
            images.Append(AnsiToWide(path.string()));
        }
        application = MakeApplication(images);
        application->SetProgressRunner(&progress);
    }

    std::unique_ptr<HookedApplication> MakeApplication(CStandaloneImageList& list) {
        auto made = std::make_unique<HookedApplication>(
            kelvadi::kStandaloneProduct, qv::filter::processor::kd::BuildCPU_VLKernels, &list, -1,
            true);
        made->SetFunction(new kelvadi::CVLFunction(made.get()));
        made->LoadPreferences();
        return made;
    }

    // The file a run of its own makes of photo i as it was opened (a copy in another folder).
    std::vector<uint8_t> RunAlone(int i) {
        const fs::path folder = folders.root() / "alone";
        fs::create_directories(folder);
        const fs::path copy = folder / paths[i].filename();
        std::ofstream(copy, std::ios::binary)
            .write(reinterpret_cast<const char*>(originals[i].data()),
                   static_cast<std::streamsize>(originals[i].size()));
        CStandaloneImageList list;
        list.SetDevice(device.get());
        list.Append(AnsiToWide(copy.string()));
        std::unique_ptr<HookedApplication> alone = MakeApplication(list);
        RecordingProgress quiet;
        alone->SetProgressRunner(&quiet);
        EXPECT_TRUE(alone->RunFinal());
        EXPECT_EQ(alone->GetSavedCount(), 1) << i;
        return Bytes(copy);
    }

    // The names in the photos' folder: the photos and nothing a save left behind.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folders.root())) {
            if (entry.is_regular_file()) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    bool Changed(int i) { return Bytes(paths[i]) != originals[i]; }

    qv::testing::ScopedUserFolders folders;
    std::unique_ptr<qv::parallel::x_device, DeviceDeleter> device{
        CreateFilterDevice(u"VLLR", qv::filter::processor::kd::BuildCPU_VLKernels)};
    CStandaloneImageList images;
    std::vector<fs::path> paths;
    std::vector<std::vector<uint8_t>> originals;
    RecordingProgress progress;
    std::unique_ptr<HookedApplication> application;
};

TEST_F(StandaloneBatch, AnImageThatCannotBeReadIsNamedAndTheOthersAreSaved) {
    Open(5, {2});
    EXPECT_TRUE(application->RunFinal());
    EXPECT_EQ(progress.statusLines,
              (std::vector<std::u16string>{
                  u"Processing 1 of 5 p0.jpg...", u"Processing 2 of 5 p1.jpg...",
                  u"Processing 4 of 5 p3.jpg...", u"Processing 5 of 5 p4.jpg..."}));
    for (int i : {0, 1, 3, 4}) {
        EXPECT_TRUE(Changed(i)) << i;
    }
    EXPECT_FALSE(Changed(2));
    EXPECT_EQ(application->GetSavedCount(), 4);
    ASSERT_EQ(application->GetBatchFailures().size(), 1u);
    EXPECT_EQ(application->GetBatchFailures()[0].path, AnsiToWide(paths[2].string()));
    EXPECT_FALSE(application->GetBatchFailures()[0].reason.empty());
    // The bar only moves forward, and reaches the end.
    ASSERT_FALSE(progress.bar.empty());
    EXPECT_TRUE(std::is_sorted(progress.bar.begin(), progress.bar.end()));
    EXPECT_EQ(progress.bar.back(), 100);
}

TEST_F(StandaloneBatch, TheLastImageUnreadableEndsTheRunNormally) {
    Open(3, {2});
    EXPECT_TRUE(application->RunFinal());
    EXPECT_TRUE(Changed(0));
    EXPECT_TRUE(Changed(1));
    EXPECT_FALSE(Changed(2));
    EXPECT_EQ(application->GetSavedCount(), 2);
}

// The engine's planes and working images go as soon as each image is filtered: after the run
// no more host memory is in use than before the first image was opened (each image itself
// goes once it is saved), and the function object holds no working image.
TEST_F(StandaloneBatch, TheRunLeavesNoEngineMemoryBehind) {
    Open(2);
    const uint64_t before = qv::parallel::HostMemoryRegistry::Instance().GetBytesInUse();
    EXPECT_TRUE(application->RunFinal());
    EXPECT_EQ(application->GetSavedCount(), 2);
    EXPECT_LE(qv::parallel::HostMemoryRegistry::Instance().GetBytesInUse(), before);
    EXPECT_EQ(qv::parallel::HostMemoryRegistry::Instance().GetKeptBytes(), 0u)
        << "the blocks kept for the images go back when the run ends";
    EXPECT_EQ(application->GetFunction()->GetImageInfo(), std::make_tuple(0, 0, 0));
}

// Images of one size take the working memory of the images before them again: once the first
// ones are done, the further ones make no new large block (neither the decoded picture nor the
// engine's images), so the memory stays flat over any number of images. (Photos large enough
// for the working images' chunks to be blocks worth keeping.)
TEST_F(StandaloneBatch, ImagesOfOneSizeReuseTheMemoryOfTheOnesBefore) {
    Open(6, {}, 1200, 1100);
    auto& host = qv::parallel::HostMemoryRegistry::Instance();
    std::vector<uint64_t> made;  // at the start of each image
    progress.onStatus = [&] { made.push_back(host.GetNewLargeBytes()); };
    EXPECT_TRUE(application->RunFinal());
    EXPECT_EQ(application->GetSavedCount(), 6);
    ASSERT_EQ(made.size(), 6u);
    EXPECT_GT(made[1], made[0]) << "the first image makes its memory";
    EXPECT_EQ(host.GetNewLargeBytes(), made[3]) << "images 4 to 6 make none";
}

// The run reads, filters and saves three images at once; every file is the one a run of its
// own makes of it, byte for byte, whatever the images around it: photos of two sizes, in an
// order that changes the size three times (the memory kept for one size goes at each change).
TEST_F(StandaloneBatch, EachFileIsTheOneARunOfItsOwnMakes) {
    const Size small{352, 320};
    const Size large{640, 480};
    OpenPhotos({small, small, large, large, small, large});
    EXPECT_TRUE(application->RunFinal());
    EXPECT_EQ(application->GetSavedCount(), 6);
    EXPECT_TRUE(application->GetBatchFailures().empty());
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(Changed(i)) << i;
        EXPECT_TRUE(Bytes(paths[i]) == RunAlone(i)) << i;
    }
}

// Cancel while the three jobs of a step run (image 1 saved, image 2 filtered, image 3 read):
// image 1, filtered before the cancel, is saved whole (the file a run of its own makes), the
// others keep their bytes, and no save leaves a file behind. Image 2's render waits for the
// cancel, so that it comes while the step runs.
TEST_F(StandaloneBatch, CancelDuringAnOverlappedStepSavesNothingHalfDone) {
    Open(4, {}, 1200, 1100);
    std::promise<void> cancelled;
    std::shared_future<void> gate = cancelled.get_future().share();
    application->beforeRender = [gate](int render) {
        if (render == 2) {
            gate.wait();
        }
    };
    std::shared_ptr<CFilterProgressRun> run = CFilterProgressRun::Create(*application);
    application->SetBatchOwner(run.get());
    run->StartProgress(0);
    EXPECT_FALSE(run->OnProgressTimer(0));  // image 1 filtered, image 2 read
    ASSERT_TRUE(run->WaitForStep(60s));
    EXPECT_FALSE(run->OnProgressTimer(1));  // image 1 saved, image 2 filtered, image 3 read
    EXPECT_FALSE(run->CanCancel()) << "image 2 is being filtered";
    cancelled.set_value();
    ASSERT_TRUE(run->WaitForStep(60s));
    EXPECT_TRUE(run->OnProgressTimer(2));
    EXPECT_TRUE(run->HasEnded());
    application->SetBatchOwner(nullptr);
    EXPECT_EQ(application->GetSavedCount(), 1);
    EXPECT_TRUE(application->GetBatchFailures().empty());
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(Changed(i)) << i;
    }
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"}));
    EXPECT_TRUE(Bytes(paths[0]) == RunAlone(0));
}

TEST_F(StandaloneBatch, CancelDuringTheSecondImageSavesNothingFurther) {
    Open(3);
    std::shared_ptr<CFilterProgressRun> run = CFilterProgressRun::Create(*application);
    application->SetBatchOwner(run.get());
    run->StartProgress(0);
    EXPECT_FALSE(run->OnProgressTimer(0));  // image 1 starts
    ASSERT_TRUE(run->WaitForStep(60s));
    EXPECT_FALSE(run->OnProgressTimer(1));  // image 1 being saved, image 2 starts
    // Cancel answers at once: while image 2 is still being filtered (or image 1 saved) the
    // run stays open for the next tick; when they have just finished, the run ends here.
    const bool endedAtOnce = run->CanCancel();
    if (!endedAtOnce) {
        ASSERT_TRUE(run->WaitForStep(60s));
        EXPECT_TRUE(run->OnProgressTimer(2));
    }
    EXPECT_TRUE(run->HasEnded());
    application->SetBatchOwner(nullptr);
    EXPECT_TRUE(Changed(0));
    EXPECT_FALSE(Changed(1));
    EXPECT_FALSE(Changed(2));
    EXPECT_EQ(application->GetSavedCount(), 1);
    EXPECT_TRUE(application->GetBatchFailures().empty());
    EXPECT_TRUE(application->IsCancelled());
    EXPECT_FALSE(application->RunFinal());  // a cancelled application runs nothing
}

TEST_F(StandaloneBatch, ImagesNeverShownTakeTheCurrentValuesOrTheStartValues) {
    Open(2);
    CSession& session = *application->GetSession();
    CValue& first = session.values.entries.front();
    session.startValues.entries.clear();
    CopyValueDataFromValues(session.startValues.entries, session.values.entries);
    first.SetValue(first.GetValue(-1) + 1);  // the current image's edit
    {
        std::shared_ptr<CFilterProgressRun> run = CFilterProgressRun::Create(*application);
        run->StartProgress(0);
        EXPECT_TRUE(application->GetEntry(1)->inherited);
        EXPECT_EQ(application->GetEntry(1)->values.entries.front().GetValue(-1),
                  first.GetValue(-1));
        run->CanOK();
    }
    application->GetEntry(1)->values.entries.clear();
    application->GetEntry(1)->inherited = false;
    application->GetPreferences()->SetRawValue(qv::FourCC("prBo"), 1);
    {
        std::shared_ptr<CFilterProgressRun> run = CFilterProgressRun::Create(*application);
        run->StartProgress(0);
        EXPECT_FALSE(application->GetEntry(1)->inherited);
        EXPECT_EQ(application->GetEntry(1)->values.entries.front().GetValue(-1),
                  first.GetValue(-1) - 1);
        run->CanOK();
    }
}

// Switching images keeps each image's values: a never-shown image takes the current values
// ('prBo' 0) or the start values ('prBo' 1), and coming back restores the first image's.
TEST_F(StandaloneBatch, SwitchingImagesKeepsEachImagesValues) {
    for (const int32_t useStartValues : {0, 1}) {
        SCOPED_TRACE(useStartValues);
        images.Clear();
        paths.clear();
        originals.clear();
        Open(2);
        application->GetPreferences()->SetRawValue(qv::FourCC("prBo"), useStartValues);
        CSession& session = *application->GetSession();
        CopyValueDataFromValues(session.startValues.entries, session.values.entries);
        CValue& first = session.values.entries.front();
        const int32_t start = first.GetValue(-1);
        first.SetValue(start + 1);  // image 0 edited
        EXPECT_TRUE(application->SwitchImage(1, true));
        EXPECT_EQ(application->GetCurrentIndex(), 1);
        EXPECT_EQ(session.values.entries.front().GetValue(-1), useStartValues ? start : start + 1);
        EXPECT_FALSE(images.At(0)->IsImageLoaded());
        EXPECT_TRUE(images.At(1)->IsImageLoaded());
        session.values.entries.front().SetValue(start + 5);  // image 1 edited
        EXPECT_TRUE(application->SwitchImage(0, true));
        EXPECT_EQ(session.values.entries.front().GetValue(-1), start + 1);
        EXPECT_FALSE(application->SwitchImage(0, true));  // the current image: nothing
        EXPECT_FALSE(application->SwitchImage(2, true));  // no such image
        EXPECT_EQ(application->GetEntry(1)->values.entries.front().GetValue(-1), start + 5);
        application.reset();
    }
}

// The working images the function object gets: a header over the full picture (at least
// 320 x 320), and for the preview of a 16-bit picture the high bytes in B, G, R order.
TEST_F(StandaloneBatch, SourceAndPreviewImagesOfTheCurrentPicture) {
    Open(1);
    auto* image = new qv::filter::xImage(device.get());
    // A pixel of R 0x1234, G 0x5678, B 0x9ABC, then a pure blue one, in a 2 x 1 16-bit image.
    // The content is read as whole rows of the row bytes the image picks: 3 x 16 bytes.
    const uint16_t pixels[24] = {0x1234, 0x5678, 0x9ABC, 0, 0, 0xFFFF};
    ASSERT_TRUE(image->Allocate(2, 1, kImageFormatRgb16, 0, pixels, false, false, 0, true, false));
    std::unique_ptr<qv::filter::xImage> owned(image);
    std::unique_ptr<qv::filter::xImage> preview(application->CopyXImage(image, true));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetFormat(), kImageFormatBgr8);
    const uint8_t* p = preview->Data();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3], p[4], p[5]}),
              (std::vector<int>{0x9A, 0x56, 0x12, 0xFF, 0x00, 0x00}));
    std::unique_ptr<qv::filter::xImage> shared(application->CopyXImage(image, false));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->Data(), image->Data());  // the final run writes into the picture
    EXPECT_EQ(application->CopyXImage(nullptr, true), nullptr);

    // Not loaded yet: no source; loaded (352 x 320): one over its pixels.
    EXPECT_EQ(application->GetSourceImage().second, nullptr);
    ASSERT_TRUE(images.At(0)->LoadImage());
    std::unique_ptr<qv::filter::xImage> source(application->GetSourceImage().second);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Data(), images.At(0)->GetImage()->Data());
    EXPECT_EQ(application->GetDataProvider()->GetWidth(), 352);
    EXPECT_EQ(application->GetDataProvider()->GetBitsPerPixel(), 24);
}

// The film look filters photos of any size from 2 x 2 up, however narrow; a 1 x 1 photo
// gives the function object nothing to filter, so the batch run does not save it (saving
// would only recompress it) and names it with its size.
TEST_F(StandaloneBatch, SmallPhotosAreFilteredDownToTwoPixelsASide) {
    struct Case {
        uint32_t width, height;
        bool filtered;
    };
    const Case cases[] = {{1, 1, false}, {2, 2, true},     {2, 500, true},
                          {7, 5, true},  {319, 400, true}, {1, 40, false}};
    std::vector<fs::path> paths;
    std::vector<std::vector<uint8_t>> before;
    for (const Case& c : cases) {
        paths.push_back(folders.root() / ("small" + std::to_string(c.width) + "x" +
                                          std::to_string(c.height) + ".jpg"));
        WritePhoto(paths.back(), c.width, c.height, 8);
        before.push_back(Bytes(paths.back()));
        images.Append(AnsiToWide(paths.back().string()));
    }
    application = std::make_unique<HookedApplication>(kelvadi::kStandaloneProduct,
                                                      qv::filter::processor::kd::BuildCPU_VLKernels,
                                                      &images, -1, true);
    application->SetFunction(new kelvadi::CVLFunction(application.get()));
    application->SetProgressRunner(&progress);
    EXPECT_TRUE(application->RunFinal());
    std::vector<std::string> refused;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(paths[i].filename().string());
        EXPECT_EQ(Bytes(paths[i]) != before[i], cases[i].filtered);
        if (!cases[i].filtered) {
            refused.push_back(
                fmt::format("the photo is {} x {} pixels, too small to filter: its "
                            "shorter side must be at least 2 pixels",
                            cases[i].width, cases[i].height));
        }
    }
    std::vector<std::string> reasons;
    for (const BatchFailure& failure : application->GetBatchFailures()) {
        reasons.push_back(failure.reason);
    }
    EXPECT_EQ(reasons, refused);
    EXPECT_EQ(application->GetSavedCount(), 4);
}

// Records which previews it was told about, in order.
class RecordingLoadHandler : public CImageLoadHandler {
public:
    void OnImageLoaded(int32_t index) override { loaded.push_back(index); }
    std::vector<int32_t> loaded;
};

// Polls, as the timer does, until no load of the given images is pending (bounded).
void PollUntilIdle(CStandalonePluginApplication& application, const std::vector<int32_t>& asked) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    auto pending = [&] {
        return std::any_of(asked.begin(), asked.end(), [&](int32_t i) {
            return !application.IsImageReady(i) &&
                   !application.GetOpenImages()->At(i)->IsThumbnailLoaded();
        });
    };
    do {
        application.PollImageLoad();
        std::this_thread::sleep_for(2ms);
    } while (pending() && std::chrono::steady_clock::now() < deadline);
    application.PollImageLoad();
}

TEST_F(StandaloneBatch, PreviewsLoadOneAtATimeAndAWantedOneMovesUp) {
    Open(6);
    RecordingLoadHandler handler;
    application->RequestImageLoad(3, &handler);
    application->RequestImageLoad(4, &handler);
    application->RequestImageLoad(5, &handler);
    application->RequestImageLoad(5, &handler);  // wanted again while 3 loads: loaded next
    EXPECT_FALSE(application->IsImageReady(3));
    EXPECT_FALSE(application->IsImageReady(5));
    PollUntilIdle(*application, {3, 4, 5});
    EXPECT_EQ(handler.loaded, (std::vector<int32_t>{3, 5, 4}));
    EXPECT_TRUE(application->IsImageReady(4));
    EXPECT_EQ(images.At(4)->GetThumbnail()->GetWidth(), 480u);  // the longer side, 352 x 320
    EXPECT_FALSE(application->IsImageReady(0));                 // never asked for
    EXPECT_FALSE(application->IsImageReady(6));                 // no such image
    EXPECT_FALSE(application->IsImageReady(-1));
    // A loaded preview is not loaded again, and nobody is told.
    application->RequestImageLoad(4, &handler);
    PollUntilIdle(*application, {4});
    EXPECT_EQ(handler.loaded.size(), 3u);
}

TEST_F(StandaloneBatch, CancelledPreviewLoadsTellNobody) {
    Open(3);
    RecordingLoadHandler handler;
    application->RequestImageLoad(0, &handler);
    application->RequestImageLoad(1, &handler);
    application->RequestImageLoad(2, &handler);
    application->CancelImageLoad(0);  // being loaded: it finishes, then is released
    application->CancelImageLoad(1);  // waiting: removed at once
    EXPECT_FALSE(application->IsImageReady(1));
    PollUntilIdle(*application, {2});
    EXPECT_EQ(handler.loaded, std::vector<int32_t>{2});
    EXPECT_FALSE(images.At(0)->IsThumbnailLoaded());
    EXPECT_FALSE(images.At(1)->IsThumbnailLoaded());
    EXPECT_TRUE(images.At(2)->IsThumbnailLoaded());
    application->CancelImageLoad(2);  // nothing pending: the preview is released
    EXPECT_FALSE(images.At(2)->IsThumbnailLoaded());
}

TEST_F(StandaloneBatch, TiledPreviewsOnlyOfLoadedPreviewsOfAtLeast24Pixels) {
    Open(2);
    EXPECT_EQ(application->CreateImageForIndex(0), nullptr);  // not loaded yet
    images.At(0)->LoadThumbnail();
    std::unique_ptr<ui::image::CImage> tiled(application->CreateImageForIndex(0));
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(tiled->width, 480);   // 352 x 320 scaled to a longer side of 480
    EXPECT_EQ(tiled->height, 436);  // 320 x 480 / 352 = 436.4
    EXPECT_EQ(application->CreateImageForIndex(2), nullptr);
    EXPECT_EQ(application->CreateImageForIndex(-1), nullptr);
    // A preview 16 pixels wide (a 10 x 300 photo) is too narrow to show.
    const fs::path narrow = folders.root() / "narrow.jpg";
    WritePhoto(narrow, 10, 300, 8);
    images.Append(AnsiToWide(narrow.string()));
    application->CreateImageEntries();
    images.At(2)->LoadThumbnail();
    ASSERT_TRUE(images.At(2)->IsThumbnailLoaded());
    EXPECT_EQ(images.At(2)->GetThumbnail()->GetWidth(), 16u);
    EXPECT_EQ(application->CreateImageForIndex(2), nullptr);
}

// Colours under the pointer: the tile holding the point (a point on a tile's bottom edge
// belongs to the tile below), its first three samples, 16-bit ones by their high byte.
TEST_F(StandaloneBatch, PixelColourComesFromTheTileHoldingThePoint) {
    struct Case {
        int32_t format;
        int32_t bytesPerSample;
    };
    for (const Case& c : {Case{kImageFormatBgr8, 1}, Case{kImageFormatRgb16, 2}}) {
        SCOPED_TRACE(c.format);
        // 5 x 4 pixels in tiles of two rows (whose rows are padded beyond their 5 pixels):
        // sample s of pixel (x, y) is 10y + 3x + s (times 257 for 16 bits, so that the high
        // byte is the same number).
        std::unique_ptr<qv::filter::xImage> engine(qv::filter::xImageBuilder()
                                                       .SetDevice(device.get())
                                                       .SetWidth(5)
                                                       .SetHeight(4)
                                                       .SetRowBytes(0)
                                                       .SetFormat(c.format)
                                                       .SetChunked(true)
                                                       .SetRowsPerChunk(2)
                                                       .Build());
        ASSERT_NE(engine, nullptr);
        ASSERT_GT(engine->GetRowBytes(), 5u * 3 * c.bytesPerSample);
        ui::image::CImage image;
        ASSERT_TRUE(image.Attach(engine.get(), false));
        ASSERT_EQ(image.TileCount(), 2);
        for (int32_t t = 0; t < 2; ++t) {
            ui::image::CImageTile* tile = image.GetTile(t);
            for (int32_t y = tile->top; y < tile->bottom; ++y) {
                uint8_t* row = tile->pixels + int64_t{y - tile->top} * tile->GetRowBytes();
                for (int32_t x = 0; x < 5; ++x) {
                    for (int32_t s = 0; s < 3; ++s) {
                        const int32_t value = 10 * y + 3 * x + s;
                        uint8_t* at = row + (x * 3 + s) * c.bytesPerSample;
                        if (c.bytesPerSample == 1) {
                            *at = static_cast<uint8_t>(value);
                        } else {
                            const auto wide = static_cast<uint16_t>(value * 257);
                            std::memcpy(at, &wide, 2);
                        }
                    }
                }
            }
        }
        CImageStandaloneDataProvider provider(nullptr, false);
        struct Point {
            int32_t x, y;
            uint32_t colour;
        };
        for (const Point& p : {Point{0, 0, 0x000102}, Point{4, 0, 0x0C0D0E},
                               Point{4, 1, 0x161718},  // the first tile's second row
                               Point{2, 2, 0x1A1B1C},  // row 2: the second tile
                               Point{4, 3, 0x2A2B2C}}) {
            uint32_t colour = 0xDEADBEEF;
            provider.GetPixelColor(&image, p.x, p.y, &colour);
            EXPECT_EQ(colour, p.colour) << p.x << "," << p.y;
        }
        uint32_t colour = 0xDEADBEEF;
        provider.GetPixelColor(&image, 5, 0, &colour);  // right of every tile
        provider.GetPixelColor(&image, 0, 4, &colour);  // below every tile
        provider.GetPixelColor(&image, 0, 0, nullptr);
        provider.GetPixelColor(nullptr, 0, 0, &colour);
        EXPECT_EQ(colour, 0xDEADBEEFu);
    }
}

}  // namespace
