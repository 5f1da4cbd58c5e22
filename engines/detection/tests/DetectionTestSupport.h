#pragma once
// Shared pieces of the detection tests: a CPU device, hand-made mask images, detection
// images made from photos or filled by hand, and modules of hand-made resources.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compute/xcpu_device.h"
#include "engines/detection/DetectionImage.h"
#include "engines/detection/FaceMaskEntry.h"
#include "engines/detection/PixelMatrix.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/resources/ResourceTable.h"

namespace detection_test {

struct DeviceDeleter {
    void operator()(qv::parallel::x_device* device) const { delete device; }
};
using DevicePtr = std::unique_ptr<qv::parallel::x_device, DeviceDeleter>;

inline DevicePtr MakeDevice() {
    return DevicePtr(qv::parallel::CreateCpuDevice("test"));
}

// A cols x rows mask image on the device, all zero; view it with ViewMask to draw.
inline std::shared_ptr<qv::filter::xImage> MakeMask(qv::parallel::x_device* device, int cols,
                                                    int rows) {
    auto image = std::make_shared<qv::filter::xImage>(device);
    if (!qv::cvmodel::AllocateMask(*image, cols, rows)) {
        return nullptr;
    }
    return image;
}

// Blue, green, red rows and the detection image over them.
struct TestPicture {
    std::vector<uint8_t> pixels;
    DetectionImage image;
};

inline void Describe(TestPicture& picture, int width, int height, float scale,
                     qv::parallel::x_device* device) {
    picture.image.pixels = picture.pixels.data();
    picture.image.width = width;
    picture.image.height = height;
    picture.image.sourceWidth = static_cast<uint32_t>(width * scale);
    picture.image.sourceHeight = static_cast<uint32_t>(height * scale);
    picture.image.bitsPerPixel = 24;
    picture.image.rowBytes = width * 3;
    picture.image.borrowed = 1;
    picture.image.scaleX = scale;
    picture.image.scaleY = scale;
    picture.image.device = device;
}

// Every pixel (blue, green, red) = colour.
inline TestPicture FlatPicture(int width, int height, uint8_t b, uint8_t g, uint8_t r,
                               qv::parallel::x_device* device, float scale = 2.0f) {
    TestPicture picture;
    picture.pixels.resize(size_t(width) * height * 3);
    for (size_t i = 0; i < picture.pixels.size(); i += 3) {
        picture.pixels[i] = b;
        picture.pixels[i + 1] = g;
        picture.pixels[i + 2] = r;
    }
    Describe(picture, width, height, scale, device);
    return picture;
}

inline std::string TestPhotoPath(const char* name) {
    return std::string(QV_TESTDATA_DIR) + "/" + name;
}

// The photo as a detection image (RGB turned into blue, green, red); empty pixels when it
// cannot be read.
inline TestPicture PhotoPicture(const char* name, qv::parallel::x_device* device,
                                float scale = 2.0f) {
    TestPicture picture;
    qv::platform::DecodedImage decoded;
    if (!qv::platform::DecodeImageFile(TestPhotoPath(name), decoded).ok() ||
        decoded.bitsPerChannel != 8 || decoded.channels < 3) {
        return picture;
    }
    const int width = static_cast<int>(decoded.width);
    const int height = static_cast<int>(decoded.height);
    picture.pixels.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = decoded.pixels.data() + y * decoded.rowBytes;
        uint8_t* out = picture.pixels.data() + size_t(y) * width * 3;
        for (int x = 0; x < width; ++x, in += decoded.channels, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    Describe(picture, width, height, scale, device);
    return picture;
}

// A module holding one resource over bytes the caller keeps alive.
struct HandModule {
    qv::platform::ResourceEntry entry;
    qv::platform::ResourceBundle bundle;
    qv::platform::ResourceModule module;

    HandModule(const char* type, int32_t id, const std::vector<uint8_t>& bytes)
        : entry{type, id, "", bytes.data(), bytes.data() + bytes.size()},
          bundle{&entry, 1},
          module{&bundle, &bundle + 1} {}
    HandModule(const HandModule&) = delete;

    const qv::platform::ResourceModule* get() const { return &module; }
};

}  // namespace detection_test
