#pragma once
// The film-grain product on a test application: the engine's kernels on the application's
// device, settings under a private temporary home, and the function object attached.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/shell/tests/TestPhotoApplication.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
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

using xImageHolder = std::unique_ptr<qv::filter::xImage>;

class FilmGrainApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(application.GetDevice(), nullptr);
        function = new kelvadi::CVLFunction(&application);
        ASSERT_TRUE(application.SetFunction(function));
        application.LoadPreferences();  // none saved yet: the defaults and the preset folder
    }
    CValueList& Values() { return *application.GetSession()->GetValues(); }

    // Opens a width x height BGR picture whose pixel (x, y) the colour gives: it becomes the
    // application's source, and the function object makes its working image and preview
    // target. Null when it cannot be made.
    xImageHolder OpenPicture(int32_t width, int32_t height,
                             const std::function<void(int32_t, int32_t, uint8_t*)>& colour) {
        auto picture = std::make_unique<qv::filter::xImage>(application.GetDevice());
        if (!picture->Allocate(width, height, 0x501, 0, nullptr, true, false, 32, true, false))
            return nullptr;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = picture->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < width; ++x)
                colour(x, y, row + 3 * x);
        }
        application.source = picture.get();
        function->PrepareRun();
        return picture;
    }

    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application{qv::filter::processor::kd::BuildCPU_VLKernels};
    kelvadi::CVLFunction* function = nullptr;  // owned by the application
};

}  // namespace kdproduct
