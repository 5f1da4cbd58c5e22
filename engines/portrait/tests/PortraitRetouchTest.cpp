// The retouch end to end on a test photo scaled up: detection, skin-colour sampling and the
// engine's own stages. Skipped without the shared test photos or the detection models.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compute/KernelRegistry.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/detection/FaceApi.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/MaskColorProcessor.h"
#include "engines/portrait/SmoothingRows.h"
#include "engines/portrait/VLFilterRun.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/FourCC.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/resources/ResourceModule.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

constexpr uint32_t kSide = 1024;  // the 512 x 512 test photo doubled

const Pairs kFull = {{0, 5},   {5, 10},  {10, 20},  {20, 30},
                     {30, 40}, {40, 70}, {85, 100}, {100, 100}};
const Pairs kMatte = {{0, 5}, {5, 10}, {10, 20}, {20, 30}, {30, 40}, {100, 100}};

// Rows of every plane of an image.
std::vector<uint8_t> BytesOf(const xImage* image) {
    const bool planar = (image->GetFormat() & 0x200) != 0;
    const uint64_t planes = planar ? image->GetChannels() : 1;
    const uint64_t bytes =
        image->GetWidth() * image->GetBytesPerChannel() * (planar ? 1 : image->GetChannels());
    std::vector<uint8_t> out;
    for (uint64_t k = 0; k < planes; ++k) {
        for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
            const qv::parallel::ChunkInfo info = image->GetBuffer()->GetChunkInfo(y);
            const uint8_t* row = image->GetBuffer()->RowPointer(y) + k * info.rows * info.rowBytes;
            out.insert(out.end(), row, row + bytes);
        }
    }
    return out;
}

class PortraitRetouch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string path = std::string(QV_TESTDATA_DIR) + "/grace_hopper_512x512.jpg";
        qv::platform::DecodedImage decoded;
        qv::platform::DecodeOptions options;
        options.bgr8 = true;
        if (!std::filesystem::exists(path) ||
            !qv::platform::DecodeImageFile(path, decoded, options).ok() || decoded.channels != 3 ||
            decoded.bitsPerChannel != 8) {
            return;
        }
        // Each pixel doubled in both directions.
        photo_ = new std::vector<uint8_t>(size_t{kSide} * kSide * 3);
        for (uint32_t y = 0; y < kSide; ++y) {
            for (uint32_t x = 0; x < kSide; ++x) {
                const uint8_t* in = &decoded.pixels[(y / 2) * decoded.rowBytes + (x / 2) * 3];
                std::memcpy(&(*photo_)[(size_t{y} * kSide + x) * 3], in, 3);
            }
        }
        device_ = vl::CreateFilterDevice(u"VLLR");
        FaceApi* api = GetFaceApi();
        api->SetDevice(device_);
        models_ = api->LoadFaceModels(qv::platform::CurrentResourceModule()) &&
                  api->LoadPersonModel(qv::platform::CurrentResourceModule());
    }
    static void TearDownTestSuite() {
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
        GetFaceApi()->SetDevice(nullptr);
        delete device_;
        device_ = nullptr;
        delete photo_;
        photo_ = nullptr;
    }

    void SetUp() override {
        if (photo_ == nullptr) {
            GTEST_SKIP() << "no shared test photos at " << QV_TESTDATA_DIR;
        }
        if (!models_) {
            GTEST_SKIP() << "the detection models could not be loaded";
        }
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(device_);
        DeclareVLFilterParameters(values);
    }
    void TearDown() override {
        target.reset();
        tab.reset();
        picture.reset();
        GetObjectRegistry().ReleaseAll();
    }

    // The photo in 0x501 (blue, green, red), 0x1507 (blue, green, red, alpha), 0x90A
    // (16-bit red, green, blue), 0x190D (16-bit red, green, blue, alpha) or one of the planar
    // layouts 0x603, 0x1608, 0xA0B and 0x1A10 (planes red, green, blue and alpha), the alpha
    // a ramp, prepared as the product does: engine object, pyramid, detection, colours.
    void Prepare(int32_t format) {
        picture = std::make_unique<xImage>(device_);
        ASSERT_TRUE(
            picture->Allocate(kSide, kSide, format, 0, nullptr, true, true, 32, true, false));
        const bool planar = (format & 0x200) != 0;
        const bool deep = picture->GetBytesPerChannel() == 2;
        const int step = (format & 0x1000) != 0 ? 4 : 3;
        for (int32_t y = 0; y < static_cast<int32_t>(kSide); ++y) {
            const qv::parallel::ChunkInfo info = picture->GetBuffer()->GetChunkInfo(y);
            uint8_t* row = picture->GetBuffer()->RowPointer(y);
            const uint64_t planeBytes = info.rows * info.rowBytes;
            const uint8_t* in = &(*photo_)[size_t{kSide} * 3 * y];
            // Sample c (red, green, blue, alpha) of pixel x, 8-bit samples v as v x 257 in
            // 16 bits.
            const auto put = [&](uint32_t x, int c, uint8_t v) {
                const uint64_t at = planar ? c * planeBytes / (deep ? 2 : 1) + x : step * x + c;
                if (deep) {
                    reinterpret_cast<uint16_t*>(row)[at] = static_cast<uint16_t>(v * 257);
                } else {
                    row[at] = v;
                }
            };
            for (uint32_t x = 0; x < kSide; ++x) {
                // 8-bit interleaved pixels keep blue, green, red; the others red, green, blue.
                const bool bgr = !planar && !deep;
                for (int c = 0; c < 3; ++c) {
                    put(x, c, in[3 * x + (bgr ? c : 2 - c)]);
                }
                if (step == 4) {
                    put(x, 3, static_cast<uint8_t>((x + y) & 255));
                }
            }
        }
        tab.reset(VLFilterCreate(picture.get(), false));
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(VLFilterInitPyramid(tab.get()));
        target.reset(VLFilterCreateImage(tab.get()));
        ASSERT_NE(target, nullptr);
        std::unique_ptr<xImage> half(VLFilterCreateBGR24Image(tab.get()));
        ASSERT_NE(half, nullptr);
        const uint64_t rowBytes = half->GetWidth() * 3;
        std::vector<uint8_t> pixels(rowBytes * half->GetHeight());
        for (uint64_t y = 0; y < half->GetHeight(); ++y) {
            std::memcpy(&pixels[y * rowBytes],
                        half->GetBuffer()->RowPointer(static_cast<int32_t>(y)), rowBytes);
        }
        DetectionImage image;
        image.pixels = pixels.data();
        image.width = static_cast<int32_t>(half->GetWidth());
        image.height = static_cast<int32_t>(half->GetHeight());
        image.sourceWidth = kSide;
        image.sourceHeight = kSide;
        image.bitsPerPixel = 24;
        image.rowBytes = static_cast<int32_t>(rowBytes);
        image.borrowed = 1;
        image.scaleX = static_cast<float>(kSide) / static_cast<float>(image.width);
        image.scaleY = static_cast<float>(kSide) / static_cast<float>(image.height);
        image.device = device_;
        FaceApi* api = GetFaceApi();
        ASSERT_TRUE(api->DetectFaces(&image, 50, faces));
        ASSERT_GE(faces.size(), 2u);  // the face and the whole image
        api->SegmentFaceFeatures(&image, faces, 2.0f, features);
        api->DetectPersons(&image, faces, 2.0f, features);
        api->MeasureFaceColors(&image, faces, features);
        api->AlignFaces(features, faces);
        ASSERT_TRUE(VLFilterSetFaces(tab.get(), &faces));
        ASSERT_TRUE(VLFilterSetFaceFeatures(tab.get(), &features));
        ASSERT_TRUE(VLFilterBuildColorMask(tab.get()));
    }

    FilterRunResult Run(xImage* into, const qv::parallel::CancelByte* cancel, Pairs* pairs) {
        return VLFilterRun(&values, tab.get(), into, cancel, [pairs](int32_t a, int32_t b) {
            if (pairs != nullptr) {
                pairs->emplace_back(a, b);
            }
        });
    }

    static inline std::vector<uint8_t>* photo_ = nullptr;
    static inline qv::parallel::xcpu_device* device_ = nullptr;
    static inline bool models_ = false;

    std::unique_ptr<xImage> picture;
    std::unique_ptr<FilterDataTab> tab;
    std::unique_ptr<xImage> target;
    FaceMap faces;
    FaceFeatureData features;
    CValueList values;
};

TEST_F(PortraitRetouch, MatteShowsTheSkinMaskAndRepeats) {
    Prepare(0x501);
    const std::vector<uint8_t> source = BytesOf(picture.get());
    for (int32_t matte : {1, 2}) {
        values.SetValue(FourCC("vlSa"), matte);
        Pairs pairs;
        const FilterRunResult first = Run(target.get(), nullptr, &pairs);
        ASSERT_NE(first.pixels, nullptr) << matte;
        EXPECT_EQ(pairs, kMatte);
        const std::vector<uint8_t> once = BytesOf(target.get());
        EXPECT_NE(once, source);
        ASSERT_NE(Run(target.get(), nullptr, nullptr).pixels, nullptr);
        EXPECT_EQ(BytesOf(target.get()), once) << matte;
        EXPECT_EQ(BytesOf(picture.get()), source);
    }
}

TEST_F(PortraitRetouch, CancelValues) {
    Prepare(0x501);
    values.SetValue(FourCC("vlSa"), 1);
    qv::parallel::CancelByte cancel{1};
    Pairs pairs;
    EXPECT_EQ(Run(target.get(), &cancel, &pairs), FilterRunResult{});
    EXPECT_EQ(pairs, (Pairs{{0, 5}}));
    cancel = 2;
    EXPECT_EQ(Run(target.get(), &cancel, nullptr), FilterRunResult{});
    cancel = 0;
    EXPECT_NE(Run(target.get(), &cancel, nullptr).pixels, nullptr);
}

// Alpha samples of an interleaved four-channel image (in BytesOf's order), or the alpha
// plane of a planar one.
std::vector<uint8_t> AlphaOf(const std::vector<uint8_t>& bytes, int32_t format) {
    if ((format & 0x200) != 0) {
        return {bytes.begin() + 3 * (bytes.size() / 4), bytes.end()};
    }
    const size_t sample = format == 0x190D ? 2 : 1;
    std::vector<uint8_t> alpha;
    for (size_t at = 3 * sample; at < bytes.size(); at += 4 * sample) {
        alpha.insert(alpha.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
                     bytes.begin() + static_cast<ptrdiff_t>(at + sample));
    }
    return alpha;
}

TEST_F(PortraitRetouch, WholeRunRepeatsAndKeepsAlpha) {
    // Every layout the engine takes, the four-channel interleaved ones included (their
    // smoothed picture once came back unwritten).
    for (int32_t format : {0x501, 0x1507, 0x90A, 0x190D, 0x1608}) {
        Prepare(format);
        values.SetValue(FourCC("stvM"), 20);
        values.SetValue(FourCC("st4V"), 6);
        Pairs pairs;
        ASSERT_NE(Run(target.get(), nullptr, &pairs).pixels, nullptr);
        EXPECT_EQ(pairs, kFull);
        const std::vector<uint8_t> once = BytesOf(target.get());
        ASSERT_NE(Run(target.get(), nullptr, nullptr).pixels, nullptr);
        EXPECT_EQ(BytesOf(target.get()), once);
        const std::vector<uint8_t> source = BytesOf(picture.get());
        EXPECT_NE(once, source) << std::hex << format;
        if ((format & 0x1000) != 0) {
            EXPECT_EQ(AlphaOf(once, format), AlphaOf(source, format)) << std::hex << format;
        }
        // The final run into the source gives the preview's pixels.
        ASSERT_NE(Run(picture.get(), nullptr, nullptr).pixels, nullptr);
        EXPECT_EQ(BytesOf(picture.get()), once);
        TearDown();
    }
}

TEST_F(PortraitRetouch, NeutralSettingsKeepThePhotoInEveryLayout) {
    // Smoothing off, every enhancement slider at 0 and Use Mask 0 (enhancement everywhere):
    // the photo comes back byte for byte in 8 and 16 bits, interleaved and planar, with and
    // without alpha, with enhancements on as with them off, whatever the detected masks say.
    for (int32_t format : {0x501, 0x1507, 0x603, 0x1608, 0x90A, 0x190D, 0xA0B, 0x1A10}) {
        Prepare(format);
        const std::vector<uint8_t> source = BytesOf(picture.get());
        values.SetValue(FourCC("stnS"), 0);
        values.SetValue(FourCC("stUM"), 0);
        for (int32_t enhancements : {0, 1}) {
            values.SetValue(FourCC("vlEe"), enhancements);
            ASSERT_NE(Run(target.get(), nullptr, nullptr).pixels, nullptr);
            EXPECT_EQ(BytesOf(target.get()), source) << std::hex << format << " " << enhancements;
        }
        TearDown();
    }
}

// The mask as the detection's OpenCV views see it: Data() and the row bytes.
uint8_t ArrayByteOf(const xImage* mask, uint64_t x, uint64_t y) {
    return mask->Data()[y * mask->GetRowBytes() + x];
}

TEST_F(PortraitRetouch, DetectedMasksReachTheEngineWithTheirPixels) {
    Prepare(0x501);
    // Every byte of every face and person mask reads the same through the engine's row
    // readers as through the one array detection wrote it into.
    struct Expected {
        int64_t key;
        int32_t id;
    };
    const Expected mustHavePixels[] = {{0, 1}, {0, 2}, {0, 7}, {0, 9}, {kWholeImageKey, 13}};
    for (const auto& [key, set] : features) {
        for (const auto& [id, entry] : set) {
            const xImage* mask = vl::smoothing::FindMask(&features, key, id);
            ASSERT_NE(mask, nullptr) << key << "/" << id;
            ASSERT_NE(mask->Data(), nullptr) << key << "/" << id;
            uint64_t mismatches = 0;
            uint64_t full = 0;
            for (uint64_t y = 0; y < mask->GetHeight(); ++y) {
                for (uint64_t x = 0; x < mask->GetWidth(); ++x) {
                    const uint8_t written = ArrayByteOf(mask, x, y);
                    full += written == 255 ? 1 : 0;
                    const auto column = static_cast<int64_t>(x);
                    const auto row = static_cast<int64_t>(y);
                    mismatches += vl::smoothing::MaskAt(mask, column, row) != written ? 1 : 0;
                    if (key != kWholeImageKey) {
                        const FaceMask1Map single = {{key, {{id, entry}}}};
                        mismatches += FaceMaskValueAt(key, single, column, row) != written;
                    }
                }
            }
            EXPECT_EQ(mismatches, 0u) << key << "/" << id;
            for (const Expected& e : mustHavePixels) {
                if (e.key == key && e.id == id) {
                    EXPECT_GT(full, 100u) << key << "/" << id << " holds the detected part";
                }
            }
        }
    }

    // The retouch with the detected face masks against the same run with every pixel of
    // the face's masks cleared: different over the face, the same away from it.
    ASSERT_NE(Run(target.get(), nullptr, nullptr).pixels, nullptr);
    const std::vector<uint8_t> detected = BytesOf(target.get());
    for (auto& [id, entry] : features.at(0)) {
        std::memset(entry.image->Data(), 0, entry.image->GetRowBytes() * entry.image->GetHeight());
    }
    GetObjectRegistry().ReleaseAll();  // the cached masks were made from the old pixels
    ASSERT_NE(Run(target.get(), nullptr, nullptr).pixels, nullptr);
    const std::vector<uint8_t> cleared = BytesOf(target.get());
    const FaceRect box = faces.at(0).box;
    const int32_t margin = (box.right - box.left) / 8;
    const FaceRect near = {box.left - margin, box.top - margin, box.right + margin,
                           box.bottom + margin};
    uint64_t insideBox = 0;
    uint64_t farOutside = 0;
    for (int64_t y = 0; y < kSide; ++y) {
        for (int64_t x = 0; x < kSide; ++x) {
            const size_t at = static_cast<size_t>(y * kSide + x) * 3;
            if (std::memcmp(&detected[at], &cleared[at], 3) == 0) {
                continue;
            }
            insideBox += vl::smoothing::Contains(box, x, y) ? 1 : 0;
            farOutside += vl::smoothing::Contains(near, x, y) ? 0 : 1;
        }
    }
    const auto boxArea = static_cast<uint64_t>(box.right - box.left) * (box.bottom - box.top);
    EXPECT_GT(insideBox, boxArea / 4) << "the masks change the retouch of the face";
    EXPECT_EQ(farOutside, 0u) << "and nothing away from it";
}

// 64-bit FNV-1a of a byte string.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t b : bytes) {
        hash = (hash ^ b) * 1099511628211ull;
    }
    return hash;
}

// Writes a kSide x kSide picture in 0x501 or 0x90A as a PNG (for a person to look at).
void WritePng(const xImage* image, const std::string& path) {
    const bool deep = image->GetFormat() == 0x90A;
    const std::vector<uint8_t> bytes = BytesOf(image);
    qv::platform::ImageRows rows;
    rows.width = kSide;
    rows.height = kSide;
    rows.channels = 3;
    rows.bitsPerChannel = deep ? 16 : 8;
    rows.rowBytes = size_t{kSide} * 3 * (deep ? 2 : 1);
    rows.pixels = bytes.data();
    qv::platform::EncodeOptions options;
    options.bgr8 = !deep;
    EXPECT_TRUE(qv::platform::EncodeImageFile(path, rows, options).ok()) << path;
}

// A typical retouch: a little less smoothing than the default, enhancements with sharpness,
// softness, warmth, contrast and brightness, Reduce Shine and fill light.
void ApplyTypicalPreset(CValueList& values) {
    const std::pair<uint32_t, int32_t> preset[] = {
        {FourCC("stnS"), 80}, {FourCC("vlEe"), 1},  {FourCC("stvM"), 20}, {FourCC("kdBl"), 10},
        {FourCC("st4V"), 6},  {FourCC("st4W"), 5},  {FourCC("st4X"), 4},  {FourCC("stUM"), 100},
        {FourCC("stsS"), 20}, {FourCC("stlI"), 50}, {FourCC("stlH"), 30}, {FourCC("stlR"), 40},
    };
    for (const auto& [key, value] : preset) {
        values.SetValue(key, value);
    }
}

// The engine object of the prepared picture as VLFilterCreate makes it, but on a device of
// the given worker count, prepared with the same faces and features.
std::unique_ptr<FilterDataTab> TabOnWorkers(xImage* picture, uint32_t workers, FaceMap* faces,
                                            FaceFeatureData* features) {
    auto tab = std::make_unique<FilterDataTab>();
    tab->device = qv::parallel::CreateCpuDevice("VL_iOS", workers);
    if (tab->device == nullptr || !vl::BuildCPU_VLKernels(tab->device)) {
        return nullptr;
    }
    auto alias = std::make_unique<xImage>(tab->device);
    if (!alias->ShareFrom(picture)) {
        return nullptr;
    }
    tab->source = alias.release();
    tab->kernel = tab->device->CreateKernel("");
    if (tab->kernel == nullptr || !tab->kernel->Prepare() || !VLFilterInitPyramid(tab.get()) ||
        !VLFilterSetFaces(tab.get(), faces) || !VLFilterSetFaceFeatures(tab.get(), features) ||
        !VLFilterBuildColorMask(tab.get())) {
        return nullptr;
    }
    return tab;
}

// Whole-image hashes of four retouches of the photo, pinned after a person looked at them
// as PNGs (QV_PORTRAIT_FIXTURE_OUT=<folder> writes them with the source), whole and in
// enlarged crops beside the source, and at their amplified differences from it: in 8 and
// 16 bits, with the default settings and with the typical preset. In all four the skin of
// the forehead, cheeks, chin and neck is smoother (fine wrinkles and blotches evened out,
// the deep folds kept); the eyes with their catchlights, the frames of the glasses, eyebrows,
// lips and the grey hair at the temples stay sharp, the detected eye and lip masks keeping
// them; the changes follow the skin mask and fade out softly beyond the face, with no step
// along the 32-row chunk borders, the face box or the mask borders. Outside the person the
// detection found (the flag, its stars and fringe, the blue backdrop) the pictures stay
// within 2 levels of the source; on her, outside the skin, only the warm-coloured parts the
// colour mask takes in (the gold cap badge, the ribbons) change, by a few levels along
// their edges. The preset is also warmer, crisper and a little brighter, and its fill light
// brightens the face (the cheeks by about 30 levels) while the backdrop stays as it was.
// The same hashes come from the machine's worker count and from 3 workers, in the
// optimised and the sanitized debug build.
TEST_F(PortraitRetouch, GoldenWholeImageHashes) {
    struct Golden {
        int32_t format;
        bool preset;
        uint64_t hash;
        const char* name;
    };
    const Golden cases[] = {
        {0x501, false, 0xbc47a4aa7eeb2a84ull, "8bit-defaults"},
        {0x501, true, 0x5e3b509a4246dce2ull, "8bit-preset"},
        {0x90A, false, 0xe34058d4aad6ca5cull, "16bit-defaults"},
        {0x90A, true, 0x9b2b5d382746f920ull, "16bit-preset"},
    };
    const char* folder = std::getenv("QV_PORTRAIT_FIXTURE_OUT");
    for (const int32_t format : {0x501, 0x90A}) {
        Prepare(format);
        if (folder != nullptr) {
            WritePng(picture.get(), std::string(folder) + "/retouch-source-" +
                                        (format == 0x501 ? "8bit" : "16bit") + ".png");
        }
        std::unique_ptr<FilterDataTab> threeWorkers =
            TabOnWorkers(picture.get(), 3, &faces, &features);
        ASSERT_NE(threeWorkers, nullptr);
        for (const Golden& c : cases) {
            if (c.format != format) {
                continue;
            }
            values = CValueList();
            DeclareVLFilterParameters(values);
            if (c.preset) {
                ApplyTypicalPreset(values);
            }
            ASSERT_NE(Run(target.get(), nullptr, nullptr).pixels, nullptr) << c.name;
            const uint64_t hash = Fnv1a(BytesOf(target.get()));
            EXPECT_EQ(hash, c.hash) << c.name << std::hex << ": 0x" << hash;
            if (folder != nullptr) {
                WritePng(target.get(), std::string(folder) + "/retouch-" + c.name + ".png");
            }
            ASSERT_NE(VLFilterRun(&values, threeWorkers.get(), target.get(), nullptr, {}).pixels,
                      nullptr);
            EXPECT_EQ(Fnv1a(BytesOf(target.get())), hash) << c.name << " on 3 workers";
        }
        threeWorkers.reset();
        TearDown();
    }
}

}  // namespace
