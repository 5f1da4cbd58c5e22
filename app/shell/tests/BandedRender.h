#pragma once
// A batch run's render for the shell's tests: the standalone application whose final run
// changes every byte of the current image's rows from the top down, band by band, as an
// engine that follows the rows does. It waits for each band of the source while the picture
// is still being decoded (the rows the run hands over with SetSourceRows) and fails when they
// are refused; it marks each band finished in the run's rows when marking (an engine that
// cannot tell marks none); halfway down it calls midway (on the worker) and at the end it
// answers succeed, unless the run was cancelled meanwhile. It keeps, for each render, whether
// the source rows were handed over and the picture's pixels as it read them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/CFilterProgressRun.h"
#include "app/shell/CStandaloneImageList.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/tests/StubFunction.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "compute/FinishedRows.h"
#include "compute/xImage.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"

namespace shelltest {

// Keeps the rows the run hands to the final runs.
class RowsFunction : public StubFunction {
public:
    using StubFunction::StubFunction;
    void SetFinishedRows(qv::parallel::FinishedRows* rows) override { finishedRows = rows; }
    void SetSourceRows(qv::parallel::FinishedRows* rows) override { sourceRows = rows; }
    qv::parallel::FinishedRows* finishedRows = nullptr;
    qv::parallel::FinishedRows* sourceRows = nullptr;
};

class BandedRenderApplication : public CStandalonePluginApplication {
public:
    using CStandalonePluginApplication::CStandalonePluginApplication;
    static constexpr uint32_t kBand = 16;

    bool RenderFinalImage() override {
        qv::filter::xImage* image = GetOpenImages()->At(GetCurrentIndex())->GetImage();
        qv::parallel::FinishedRows* rows = marking ? function->finishedRows : nullptr;
        qv::parallel::FinishedRows* source = function->sourceRows;
        arriving.push_back(source != nullptr);
        read.emplace_back();
        const auto height = static_cast<uint32_t>(image->GetHeight());
        const uint64_t bytes = image->GetWidth() * image->GetBytesPerChannel() * 3;
        for (uint32_t y0 = 0; y0 < height; y0 += kBand) {
            const uint32_t end = std::min(height, y0 + kBand);
            if (source != nullptr && source->WaitForRows(end) < end) {
                return false;
            }
            if (y0 >= height / 2 && y0 < height / 2 + kBand && midway) {
                midway();
            }
            for (uint32_t y = y0; y < end; ++y) {
                uint8_t* row = image->Data() + image->GetRowBytes() * y;
                read.back().insert(read.back().end(), row, row + bytes);
                for (uint64_t i = 0; i < bytes; ++i) {
                    row[i] = static_cast<uint8_t>(255 - row[i]);
                }
            }
            if (rows != nullptr) {
                rows->MarkRows(y0, end);
            }
        }
        return succeed && !IsBatchCancelled();
    }

    RowsFunction* function = nullptr;
    bool marking = true;
    bool succeed = true;
    std::function<void()> midway;
    std::vector<bool> arriving;              // by render: its source rows were handed over
    std::vector<std::vector<uint8_t>> read;  // by render: the rows' pixels as read, packed
};

// Batch runs of the banded render over photos in a private home.
class BandedRenderTest : public ::testing::Test {
protected:
    // Opens the photos in their order, for a batch run of their own.
    void OpenPaths(const std::vector<std::filesystem::path>& paths) {
        run.reset();
        application.reset();  // before the list it opened
        images = std::make_unique<CStandaloneImageList>();
        images->SetDevice(device.get());
        for (const std::filesystem::path& path : paths) {
            images->Append(AnsiToWide(path.string()));
        }
        ProductInfo product = kTestProduct;
        product.minimumSourceSide = 1;
        application =
            std::make_unique<BandedRenderApplication>(product, NoKernels, images.get(), -1, false);
        application->function = new RowsFunction(application.get());
        application->SetFunction(application->function);
    }

    // Runs the batch to its end, one tick per step.
    void Run() {
        run = CFilterProgressRun::Create(*application);
        application->SetBatchOwner(run.get());
        run->StartProgress(0);
        for (int32_t tick = 0; !run->OnProgressTimer(tick); ++tick) {
            ASSERT_TRUE(run->WaitForStep(std::chrono::seconds(60)));
        }
        application->SetBatchOwner(nullptr);
    }

    qv::testing::ScopedUserFolders folders;
    std::unique_ptr<qv::parallel::x_device, void (*)(qv::parallel::x_device*)> device{
        CreateFilterDevice(u"Unused", NoKernels), DeleteDevice};
    std::unique_ptr<CStandaloneImageList> images;
    std::unique_ptr<BandedRenderApplication> application;
    std::shared_ptr<CFilterProgressRun> run;
};

}  // namespace shelltest
