#pragma once
// The portrait product on a test application: the portrait kernels on the application's
// device, settings under a private temporary home, the function object attached and the
// built-in presets loaded; and the shared test portrait as the application's source image.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/shell/tests/TestPhotoApplication.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/imagefile/ImageFile.h"
#include "products/portrait/CVLFunction.h"

namespace vlproduct {

class PortraitApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(application.GetDevice(), nullptr);
        function = new velisse::CVLFunction(&application);
        ASSERT_TRUE(application.SetFunction(function));
        application.LoadPreferences();
        application.LoadPresets(true);
    }
    CValueList& Values() { return *application.GetSession()->GetValues(); }

    // The test portrait (512 x 512) with each pixel repeated scale x scale times, as an
    // 8-bit blue, green, red engine image on the application's device in 32-row chunks;
    // null when the photo cannot be read.
    std::unique_ptr<qv::filter::xImage> LoadPortrait(uint32_t scale) {
        const std::string path = std::string(QV_TESTDATA_DIR) + "/grace_hopper_512x512.jpg";
        qv::platform::DecodedImage decoded;
        qv::platform::DecodeOptions options;
        options.bgr8 = true;
        if (!qv::platform::DecodeImageFile(path, decoded, options).ok() || decoded.channels != 3) {
            return nullptr;
        }
        const uint32_t width = decoded.width * scale;
        const uint32_t height = decoded.height * scale;
        std::unique_ptr<qv::filter::xImage> image(qv::filter::xImageBuilder()
                                                      .SetDevice(application.GetDevice())
                                                      .SetWidth(width)
                                                      .SetHeight(height)
                                                      .SetRowBytes(uint64_t{width} * 3)
                                                      .SetFormat(0x501)
                                                      .SetRowsPerChunk(32)
                                                      .SetChunked(true)
                                                      .Build());
        if (!image || !image->GetBuffer()) {
            return nullptr;
        }
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = image->GetBuffer()->RowPointer(static_cast<int32_t>(y));
            const uint8_t* in = &decoded.pixels[(y / scale) * decoded.rowBytes];
            for (uint32_t x = 0; x < width; ++x) {
                std::memcpy(row + size_t{x} * 3, in + size_t{x / scale} * 3, 3);
            }
        }
        return image;
    }

    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application{vl::BuildCPU_VLKernels};
    velisse::CVLFunction* function = nullptr;  // owned by the application
};

}  // namespace vlproduct
