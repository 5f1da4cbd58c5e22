#pragma once
// The noise product on a test application: the engine's kernels on the application's
// device, settings under a private temporary home, and the function object attached.

#include <gtest/gtest.h>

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

    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application{qv::filter::processor::dm::BuildCPU_VLKernels};
    dusmere::CVLFunction* function = nullptr;  // owned by the application
};

}  // namespace dmproduct
