// The mask stage on a synthetic portrait: a skin-coloured ellipse on a blue background,
// with the face's masks drawn in where detection would put them.

#include "engines/portrait/MaskProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/PyramidProcessor.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/FourCC.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kCx = 320, kCy = 240, kRx = 120, kRy = 160;  // the ellipse

// Takes full-size coordinates; points on the edge count as inside. grow scales both radii, so
// checks at 0.8 and 1.25 leave out a band around the edge where a feathered mask has values in
// between.
bool InEllipse(int64_t x, int64_t y, double grow = 1.0) {
    const double dx = (x - kCx) / (kRx * grow), dy = (y - kCy) / (kRy * grow);
    return dx * dx + dy * dy <= 1.0;
}

// The closing zero becomes part of the string and of its length, which base alone would not give;
// the registry is searched with the name in this form.
std::u16string Name(const char16_t* base) {
    std::u16string name(base);
    name.push_back(u'\0');
    return name;
}

class MaskStage : public ::testing::Test {
protected:
    // The order matters: the global registry is emptied of what another test left, then given this
    // tab's device, and only then are the pyramids built. PyramidProcessor makes the pyramid that
    // Run later hands to the mask stage.
    void SetUp() override {
        picture = std::make_unique<xImage>(device.get());
        ASSERT_TRUE(
            picture->Allocate(kWidth, kHeight, 0x501, 0, nullptr, true, true, 32, true, false));
        for (int32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = picture->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < kWidth; ++x) {
                // Skin (R, G, B) = (220, 170, 140): hue about 4095, saturation 34494,
                // lightness 46080 on the 16-bit scale. Background (40, 80, 200): blue.
                const bool skin = InEllipse(x, y);
                row[3 * x] = skin ? 140 : 200;
                row[3 * x + 1] = skin ? 170 : 80;
                row[3 * x + 2] = skin ? 220 : 40;
            }
        }
        tab.reset(VLFilterCreate(picture.get(), false));
        ASSERT_NE(tab, nullptr);
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(tab->device);
        ASSERT_TRUE(VLFilterInitPyramid(tab.get()));
        // The run's working pyramid, with scratch images.
        StageInput in;
        in.source = tab->source;
        in.sourcePyramid = tab->pyramid;
        StageOutput out;
        PyramidProcessor stage(tab->device);
        ASSERT_TRUE(stage.Process(&in, &out));
        pyramid = out.pyramid;

        // Declaring fills in the defaults first. The three colour values are then set close to the
        // painted skin: hue 4070 against 4095, saturation 34406 against 34494, luminance 45875
        // against 46080.
        DeclareVLFilterParameters(values);
        // The skin's colour: hue 113 x 76.8 - 4608 = 4070, saturation 60 x 573.44 = 34406,
        // luminance 80 x 573.44 = 45875; latitude and spreads as declared.
        values.SetValue(FourCC("vlSh"), 113);
        values.SetValue(FourCC("vlSs"), 60);
        values.SetValue(FourCC("vlSt"), 80);
        faces[kWholeImageKey].box = faces[kWholeImageKey].region = {0, 0, kWidth, kHeight};
    }
    // Runs before the fixture's members are destroyed, so the pyramid and the registry's images
    // are let go while tab still exists. Clearing the registry's device last leaves no pointer to
    // it for the next test.
    void TearDown() override {
        pyramid.reset();
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
    }

    // Builds a new stage and new input records on each call, so whatever lets a later run keep the
    // mask has to be stored outside them. With a null kernel the stage runs its work itself, and
    // the mask can be read as soon as this returns true.
    bool Run(const xImage* target = nullptr, int32_t matte = 0) {
        FaceParamTable params;
        params.maskMatte = matte;
        StageInput input;
        input.values = &values;
        input.faces = &faces;
        input.faceFeatures = &features;
        input.pyramid = pyramid;
        input.params = &params;
        input.target = const_cast<xImage*>(target);
        StageOutput output;
        MaskProcessor stage(tab->device, nullptr);
        return stage.Process(&input, &output);
    }

    // The fixture does not own this image; it is found in the registry. Tests hold the pointer
    // over several runs, which relies on a rebuild writing into the same image.
    static xImage* MaskHalf() { return FindNamedBuffer(&GetObjectRegistry(), Name(u"maskhalf")); }
    // Gives a reference so that a test can plant a mark as well as read a value. Coordinates are
    // half-size: full-size (320, 240) is (160, 120) here.
    static uint16_t& At(const xImage* mask, int32_t x, int32_t y) {
        return reinterpret_cast<uint16_t*>(mask->GetBuffer()->RowPointer(y))[x];
    }

    // An 8-bit mask over the half-size picture, 255 where `inside` holds for the full-size
    // position.
    std::shared_ptr<xImage> DrawnMask(bool (*inside)(int64_t, int64_t)) {
        // The size comes from the working pyramid, so SetUp must have made it. The parameter
        // inside is a plain function pointer, to which a lambda converts only if it captures
        // nothing.
        const xImage* level1 = pyramid->GetLevel(1);
        auto mask = std::make_shared<xImage>(tab->device);
        EXPECT_TRUE(mask->Allocate(level1->GetWidth(), level1->GetHeight(), 0x413, 0, nullptr, true,
                                   true, 32, true, false));
        for (int32_t y = 0; y < static_cast<int32_t>(level1->GetHeight()); ++y) {
            uint8_t* row = mask->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < static_cast<int32_t>(level1->GetWidth()); ++x) {
                row[x] = inside(2 * x, 2 * y) ? 255 : 0;
            }
        }
        return mask;
    }

    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("pic", 2)};
    std::unique_ptr<xImage> picture;
    std::unique_ptr<FilterDataTab> tab;
    std::shared_ptr<qv::filter::common::CVLPyramid> pyramid;
    CValueList values;
    FaceMap faces;
    FaceFeatureData features;
};

// The feathering's blur follows the picture's size: a half-size mask is measured at full
// size, and a reduced copy's mask takes the full picture's size factor, shrunk with the copy.
TEST(MaskFeatherRadius, FollowsTheFullPicture) {
    FaceMap faces;
    // 6000 x 4000: f = (6000 - 1500) x 65 / 2500 + 10 = 127; 2000 x 1000: 13 + 10 = 23;
    // 1000 x 800: -13 + 10 = -3, raised to 5, and max(1, 0.5) = 1.
    const FullPictureGeometry big{6000, 4000, &faces, 0.4};
    // The reduced copies are 0.4 of the full size: halves of 400 x 200 belong to an 800 x 400 copy
    // of 2000 x 1000. The size factor 2.3 still comes from the full width and feathering 100
    // counts as 70, so the radius is 2.3 x 70 / 10 x 0.4 = 6.44. Feathering 0 counts as 20, and 40
    // as 40.
    const FullPictureGeometry small{2000, 1000, &faces, 0.4};
    const FullPictureGeometry none;
    struct Case {
        int32_t feathering;
        uint64_t halfWidth, halfHeight;
        const FullPictureGeometry* full;
        double radius;
    };
    const Case cases[] = {
        {0, 3000, 2000, nullptr, double{12.7f} * 20 / 10},
        {0, 3000, 2000, &none, double{12.7f} * 20 / 10},
        {40, 3000, 2000, nullptr, double{12.7f} * 40 / 10},
        {0, 1200, 800, &big, double{12.7f} * 20 / 10 * 0.4},
        {100, 400, 200, &small, double{2.3f} * 70 / 10 * 0.4},
        {0, 500, 400, nullptr, 1.0 * 20 / 10},
    };
    for (const Case& c : cases) {
        // The expected factors are float constants widened to double, because 12.7f and 12.7
        // differ by more than the few last-place units that EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ(MaskFeatherRadius(c.feathering, c.halfWidth, c.halfHeight, c.full),
                         c.radius)
            << c.feathering << ", " << c.halfWidth << " x " << c.halfHeight;
    }
}

// No features are set, so colour alone makes the mask. Hits are compared with the number of
// samples taken, so a failure shows how many samples missed.
TEST_F(MaskStage, SkinColourCoversTheEllipseAndNotTheBackground) {
    ASSERT_TRUE(Run());
    const xImage* mask = MaskHalf();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetWidth(), pyramid->GetLevel(1)->GetWidth());
    int inside = 0, outside = 0, insideCount = 0, outsideCount = 0;
    for (int32_t y = 0; y < static_cast<int32_t>(mask->GetHeight()) - 1; y += 3) {
        for (int32_t x = 0; x < static_cast<int32_t>(mask->GetWidth()); x += 3) {
            if (InEllipse(2 * x, 2 * y, 0.8)) {
                inside += At(mask, x, y) > 50000;
                ++insideCount;
            } else if (!InEllipse(2 * x, 2 * y, 1.25)) {
                outside += At(mask, x, y) < 2000;
                ++outsideCount;
            }
        }
    }
    EXPECT_EQ(inside, insideCount);
    EXPECT_EQ(outside, outsideCount);
}

TEST_F(MaskStage, FaceAndPersonMasksShapeTheMask) {
    // A colour range that matches nothing (latitude 0); the face-area mask 2 and the person
    // masks alone then decide: 13 outside the person cuts the background, 2 adds the face.
    values.SetValue(FourCC("vlSr"), 0);
    faces[0].box = faces[0].region = {kCx - kRx, kCy - kRy, kCx + kRx, kCy + kRy};
    features[0][2].image = DrawnMask([](int64_t x, int64_t y) { return InEllipse(x, y); });
    features[0][2].cropped = 0;
    // Mask 13 begins at 1.1 times the ellipse, which leaves a ring that neither mask marks; the
    // points checked below lie well away from it.
    features[kWholeImageKey][13].image =
        DrawnMask([](int64_t x, int64_t y) { return !InEllipse(x, y, 1.1); });
    // Masks 1, 7 and 9 and the other person masks are missing or without pixels: zero.
    features[0][7].image = std::make_shared<xImage>(tab->device);
    ASSERT_TRUE(Run());
    const xImage* mask = MaskHalf();
    EXPECT_GT(At(mask, kCx / 2, kCy / 2), 60000);
    EXPECT_LT(At(mask, 10, 10), 100);
    EXPECT_LT(At(mask, static_cast<int32_t>(mask->GetWidth()) - 5, kCy / 2), 100);
}

TEST_F(MaskStage, SignatureKeepsTheMaskUntilARangeOrTheFacesChange) {
    ASSERT_TRUE(Run());
    xImage* mask = MaskHalf();
    // This pixel is background, where a build gives values far below 12345, so a mark that is
    // still there means nothing was rebuilt.
    At(mask, 3, 3) = 12345;  // a mark that a rebuild removes
    ASSERT_TRUE(Run());
    EXPECT_EQ(At(mask, 3, 3), 12345) << "same values: the mask is kept";

    // A second skin range, then a change of it: both rebuild.
    CValue second = *values.Find(FourCC("vlSh"));
    // The entry is a copy, so adding it to entries cannot leave a dangling pointer behind. Its hue
    // is still 113, so the presence of another range has to be enough for a rebuild. Instance
    // index 1 is range 2.
    second.key = vl::InstanceKey(FourCC("vlSh"), 1);
    values.entries.push_back(second);
    ASSERT_TRUE(Run());
    EXPECT_NE(At(mask, 3, 3), 12345) << "a new range";
    At(mask, 3, 3) = 12345;
    ASSERT_TRUE(Run());
    EXPECT_EQ(At(mask, 3, 3), 12345);
    values.SetValue(vl::InstanceKey(FourCC("vlSh"), 1), 150);
    ASSERT_TRUE(Run());
    EXPECT_NE(At(mask, 3, 3), 12345) << "range 2 changed";

    At(mask, 3, 3) = 12345;
    // No mask is stored for this face, so the face entry itself has to make the difference.
    faces[0].box = faces[0].region = {10, 10, 50, 50};
    ASSERT_TRUE(Run());
    EXPECT_NE(At(mask, 3, 3), 12345) << "new faces";
}

TEST_F(MaskStage, AnotherPictureOfTheSameSizeRebuildsTheMask) {
    ASSERT_TRUE(Run());
    xImage* mask = MaskHalf();
    At(mask, 3, 3) = 12345;
    // The same picture again: its pyramid's pixels are the same, the mask is kept.
    ASSERT_TRUE(Run());
    EXPECT_EQ(At(mask, 3, 3), 12345);
    // Another engine object over a copy of the picture: new pixels, same size and values.
    xImage copy(device.get());
    // The picture is the same pixel for pixel, so neither its size nor its content can tell the
    // two apart; what differs is the pyramid built from it.
    ASSERT_TRUE(copy.Allocate(kWidth, kHeight, 0x501, 0, nullptr, true, true, 32, true, false));
    for (int32_t y = 0; y < kHeight; ++y) {
        std::copy_n(picture->GetBuffer()->RowPointer(y), kWidth * 3,
                    copy.GetBuffer()->RowPointer(y));
    }
    std::unique_ptr<FilterDataTab> other(VLFilterCreate(&copy, false));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(VLFilterInitPyramid(other.get()));
    StageInput in;
    in.source = other->source;
    in.sourcePyramid = other->pyramid;
    StageOutput out;
    ASSERT_TRUE(PyramidProcessor(other->device).Process(&in, &out));
    pyramid = out.pyramid;
    ASSERT_TRUE(Run());
    EXPECT_NE(At(MaskHalf(), 3, 3), 12345) << "a new picture";
    // The tab in other is destroyed when this body ends, before TearDown runs, so what was made
    // with its device has to be released here.
    pyramid.reset();
    GetObjectRegistry().ReleaseAll();
}

TEST_F(MaskStage, CancelledBuildStoresNoSignature) {
    // Raised before the stage starts. Process fails but leaves the mask image in the registry, so
    // only the lack of a signature can make the next run, with the same values, rebuild it.
    qv::parallel::CancelByte cancel{1};
    FaceParamTable params;
    StageInput input;
    input.values = &values;
    input.faces = &faces;
    input.faceFeatures = &features;
    input.pyramid = pyramid;
    input.params = &params;
    input.cancel = &cancel;
    StageOutput output;
    MaskProcessor stage(tab->device, nullptr);
    EXPECT_FALSE(stage.Process(&input, &output));
    xImage* mask = MaskHalf();
    ASSERT_NE(mask, nullptr);
    At(mask, 3, 3) = 12345;
    ASSERT_TRUE(Run());
    EXPECT_NE(At(mask, 3, 3), 12345) << "the cancelled mask is rebuilt";
}

TEST_F(MaskStage, MaskQueuedOnACallersKernelIsNotTrusted) {
    std::unique_ptr<qv::parallel::xKernel> kernel(tab->device->CreateKernel(""));
    ASSERT_TRUE(kernel->Prepare());
    FaceParamTable params;
    StageInput input;
    input.values = &values;
    input.faces = &faces;
    input.faceFeatures = &features;
    input.pyramid = pyramid;
    input.params = &params;
    StageOutput output;
    // With a caller's kernel, Process only queues the work. Its success does not mean that the
    // mask has its pixels yet, so the next run must not rely on them.
    MaskProcessor stage(tab->device, kernel.get());
    ASSERT_TRUE(stage.Process(&input, &output));
    ASSERT_TRUE(kernel->RunKernel(nullptr, false));  // the caller's run
    xImage* mask = MaskHalf();
    // The mark is set after the caller's run, which would otherwise overwrite it.
    At(mask, 3, 3) = 12345;
    ASSERT_TRUE(Run());
    EXPECT_NE(At(mask, 3, 3), 12345) << "rebuilt on the stage's own kernel object";
}

TEST_F(MaskStage, ShowMaskPaintsOverAWhiteMatte) {
    std::unique_ptr<xImage> target(VLFilterCreateImage(tab.get()));
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(Run(target.get(), 1));
    // The target is full size, so its centre is (320, 240). By the white matte formula a full
    // mask, m = 255, gives red 220 x 255 >> 8 = 219, within the tolerance of 3, and m = 0 at the
    // corner gives 255.
    const uint8_t* centre = target->GetBuffer()->RowPointer(kCy) + 3 * kCx;
    const uint8_t* corner = target->GetBuffer()->RowPointer(5) + 3 * 5;
    EXPECT_NEAR(centre[2], 220, 3);  // the skin shows through
    EXPECT_NEAR(centre[0], 140, 3);
    EXPECT_GE(corner[0], 250);  // the background turns white
    EXPECT_GE(corner[2], 250);
    EXPECT_FALSE(Run(nullptr, 1)) << "a shown mask needs a target";
}

// The suite has its own name because gtest does not allow TEST and TEST_F in one suite. The device
// is null too, so each refusal has to come before the stage needs it.
TEST(MaskStageRecords, NullRecordsAndShortPyramids) {
    MaskProcessor stage(nullptr, nullptr);
    StageInput input;
    StageOutput output;
    EXPECT_FALSE(stage.Process(nullptr, &output));
    EXPECT_FALSE(stage.Process(&input, nullptr));
    EXPECT_FALSE(stage.Process(&input, &output));  // no pyramid
    input.pyramid = std::make_shared<qv::filter::common::CVLPyramid>();
    EXPECT_FALSE(stage.Process(&input, &output));  // no levels
}

}  // namespace
