#pragma once
// A test photo written as an 8-bit JPEG without metadata and opened as the standalone
// program opens its file, on the application's device.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "app/shell/tests/TestPhotos.h"

namespace kdproduct {

// The application's source becomes the opened image. Null (with a test failure) when it
// cannot be opened.
inline std::unique_ptr<CFileStandaloneImage> OpenTestPhoto(const std::filesystem::path& path,
                                                           uint32_t width, uint32_t height,
                                                           shelltest::TestPhotoApplication& app) {
    testphotos::WritePhoto(path, width, height, 8, false);
    auto image = std::make_unique<CFileStandaloneImage>(path.u16string());
    image->SetDevice(app.GetDevice());
    if (!image->LoadImage()) {
        ADD_FAILURE() << "cannot open " << path;
        return nullptr;
    }
    app.source = image->GetImage();
    return image;
}

}  // namespace kdproduct
