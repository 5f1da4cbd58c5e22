#pragma once
// The film-grain product on a test application: the engine's kernels on the application's
// device, settings under a private temporary home, and the function object attached.

#include <gtest/gtest.h>

#include "app/shell/tests/TestPhotoApplication.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/grain/CVLFunction.h"

namespace kdproduct {

// The key of a four-character code given at run time (table cells).
inline int64_t KeyOf(const char* code) {
    return static_cast<int64_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<unsigned char>(code[1]) << 16 | static_cast<unsigned char>(code[2]) << 8 |
           static_cast<unsigned char>(code[3]);
}

class FilmGrainApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(application.GetDevice(), nullptr);
        function = new kelvadi::CVLFunction(&application);
        ASSERT_TRUE(application.SetFunction(function));
        application.LoadPreferences();  // none saved yet: the defaults and the preset folder
    }
    CValueList& Values() { return *application.GetSession()->GetValues(); }

    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application{qv::filter::processor::kd::BuildCPU_VLKernels};
    kelvadi::CVLFunction* function = nullptr;  // owned by the application
};

}  // namespace kdproduct
