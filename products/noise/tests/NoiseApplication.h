#pragma once
// The noise product on a test application: the engine's kernels on the application's
// device, settings under a private temporary home, and the function object attached.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/shell/CFileStandaloneImage.h"

#include "app/shell/tests/TestPhotoApplication.h"
#include "engines/noise/BuildCPU_VLKernels.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/noise/CVLFunction.h"

namespace dmproduct {

class NoiseApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(application.GetDevice(), nullptr);
        function = new dusmere::CVLFunction(&application);
        ASSERT_TRUE(application.SetFunction(function));
        application.LoadPreferences();
    }
    CValueList& Values() { return *application.GetSession()->GetValues(); }
    // The photo at path opened on the device as the session's source, with the function
    // object prepared for preview runs; the caller keeps it while the session uses it.
    std::unique_ptr<CFileStandaloneImage> OpenSource(const std::filesystem::path& path) {
        auto image = std::make_unique<CFileStandaloneImage>(path.u16string());
        image->SetDevice(application.GetDevice());
        EXPECT_TRUE(image->LoadImage());
        application.source = image->GetImage();
        function->PrepareRun();
        return image;
    }

    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application{qv::filter::processor::dm::BuildCPU_VLKernels};
    dusmere::CVLFunction* function = nullptr;  // owned by the application
};

}  // namespace dmproduct
