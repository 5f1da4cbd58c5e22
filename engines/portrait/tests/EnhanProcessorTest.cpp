// The enhancement stage on a small picture: the enhancement mask it derives, what it leaves
// alone, its settings and its failures.

#include "engines/portrait/EnhanProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/FilterParamsProcessor.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/MaskProcessor.h"
#include "engines/portrait/PyramidProcessor.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/FourCC.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;

constexpr int32_t kWidth = 400, kHeight = 330;

// The registered names hold their terminating zero as part of the string. Without the extra
// character the name would be one shorter and the lookup would not match.
std::u16string Name(const char16_t* base) {
    std::u16string name(base);
    name.push_back(u'\0');
    return name;
}

xImage* Registered(const char16_t* base) {
    return FindNamedBuffer(&GetObjectRegistry(), Name(base));
}

// Masks have one 16-bit value per pixel, 0 to 65535. The reference points into the live image and
// the coordinates are not checked, so callers must stay inside the mask's own size.
uint16_t& MaskAt(const xImage* mask, int32_t x, int32_t y) {
    return reinterpret_cast<uint16_t*>(mask->GetBuffer()->RowPointer(y))[x];
}

// Copies only the pixels of each row, so padding at a row's end cannot make two equal pictures
// differ. The result is packed, which lets a test compute a pixel's offset from the width alone.
std::vector<uint8_t> BytesOf(const xImage* image) {
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
        const uint8_t* row = image->GetBuffer()->RowPointer(y);
        bytes.insert(bytes.end(), row, row + image->GetWidth() * 3 * image->GetBytesPerChannel());
    }
    return bytes;
}

// A picture of a depth (0x501 or 0x90A): a grey ramp across, a dark band in the middle
// rows so that sharpening has an edge to work on.
void Paint(const xImage* image) {
    const bool deep = image->GetFormat() == 0x90A;
    for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
        uint8_t* row = image->GetBuffer()->RowPointer(y);
        for (int32_t x = 0; x < static_cast<int32_t>(image->GetWidth()); ++x) {
            // The ramp runs from 0 at column 0 to 255 at column 399; column 200 gives 51000 / 399
            // = 127. The band covers rows 151 to 179.
            const int32_t v = (y > 150 && y < 180) ? 40 : x * 255 / (kWidth - 1);
            for (int c = 0; c < 3; ++c) {
                if (deep) {
                    // 257 spreads 0 to 255 over the full 16 bits and makes both bytes equal v: 127
                    // becomes 32639, or 0x7F7F.
                    reinterpret_cast<uint16_t*>(row)[3 * x + c] = static_cast<uint16_t>(v * 257);
                } else {
                    row[3 * x + c] = static_cast<uint8_t>(v);
                }
            }
        }
    }
}

// Runs the enhancement stage on a painted target in each of two depths; the test parameter is the
// pixel format. The stage changes the target in place, so a test that compares two runs has to
// paint it again in between.
class EnhanStage : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        picture = std::make_unique<xImage>(device.get());
        ASSERT_TRUE(picture->Allocate(kWidth, kHeight, GetParam(), 0, nullptr, true, true, 32, true,
                                      false));
        Paint(picture.get());
        tab.reset(VLFilterCreate(picture.get(), false));
        ASSERT_NE(tab, nullptr);
        // Buffers of an earlier test are dropped before the registry moves to the new device, so
        // none made on another device is found by name.
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(tab->device);
        // The source pyramid has to exist before the pyramid stage runs, as that stage takes it
        // from the tab to make the working levels.
        ASSERT_TRUE(VLFilterInitPyramid(tab.get()));
        StageInput in;
        in.source = tab->source;
        in.sourcePyramid = tab->pyramid;
        StageOutput out;
        PyramidProcessor stage(tab->device);
        ASSERT_TRUE(stage.Process(&in, &out));
        pyramid = out.pyramid;
        // Sized from the working pyramid, so it comes after it; FillMaskHalf below needs the
        // "maskhalf" image and would dereference null without this step.
        ASSERT_TRUE(MaskProcessor::AllocateMaskBuffers(*pyramid));
        target.reset(VLFilterCreateImage(tab.get()));
        ASSERT_NE(target, nullptr);
        Paint(target.get());
        DeclareVLFilterParameters(values);
        // A single entry under the whole-image key, with box and region covering the picture,
        // stands for the face list when the parameter table is made.
        faces[kWholeImageKey].box = faces[kWholeImageKey].region = {0, 0, kWidth, kHeight};
        FillMaskHalf(0);
    }
    void TearDown() override {
        // The pyramid and the registered images are let go here, before the members are destroyed
        // and while the tab's device can still be used.
        pyramid.reset();
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
    }

    static void FillMaskHalf(uint16_t v) {
        const xImage* half = Registered(u"maskhalf");
        for (int32_t y = 0; y < static_cast<int32_t>(half->GetHeight()); ++y) {
            for (int32_t x = 0; x < static_cast<int32_t>(half->GetWidth()); ++x) {
                MaskAt(half, x, y) = v;
            }
        }
    }

    // The parameter table of the current values.
    std::unique_ptr<FaceParamTable> Params() {
        StageInput input;
        input.values = &values;
        input.faces = &faces;
        StageOutput output;
        FilterParamsProcessor stage;
        EXPECT_TRUE(stage.Process(&input, &output));
        // Ownership passes to the caller. Input stores just the raw pointer, so the caller has to
        // keep the table alive until the stage's work has run.
        return std::move(output.params);
    }

    StageInput Input(FaceParamTable* params, bool enhancements) {
        StageInput input;
        input.values = &values;
        input.pyramid = pyramid;
        input.params = params;
        input.target = target.get();
        input.enhancements = enhancements;
        // The flag is wired into each input, so a test cancels by setting the member to 1 and must
        // put it back to 0 for later runs.
        input.cancel = &cancel;
        return input;
    }

    // The parameter table is made anew on each call, so values set before it take effect without a
    // further step.
    bool Run(bool enhancements = true, bool transparency = false) {
        auto params = Params();
        StageInput input = Input(params.get(), enhancements);
        input.transparency = transparency;
        StageOutput output;
        // With no kernel passed in, the stage owns one and its launches have run when Process
        // returns; the target can be read at once.
        EnhanProcessor stage(tab->device, nullptr);
        return stage.Process(&input, &output);
    }

    // Members are destroyed in reverse order: the target and pyramid before the tab, the tab
    // before the picture, and this device last.
    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("picture", 2)};
    std::unique_ptr<xImage> picture;
    std::unique_ptr<FilterDataTab> tab;
    std::shared_ptr<qv::filter::common::CVLPyramid> pyramid;
    std::unique_ptr<xImage> target;
    CValueList values;
    FaceMap faces;
    qv::parallel::CancelByte cancel{0};
};

INSTANTIATE_TEST_SUITE_P(Depths, EnhanStage, ::testing::Values(0x501, 0x90A));

TEST_P(EnhanStage, OffEnlargesTheSkinMaskOnly) {
    const xImage* half = Registered(u"maskhalf");
    for (int32_t y = 0; y < static_cast<int32_t>(half->GetHeight()); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(half->GetWidth()); ++x) {
            // The largest value is 199 * 300 + 164 = 59864, so it fits in 16 bits, and
            // neighbouring columns always differ by 300, which makes a wrong column easy to see.
            MaskAt(half, x, y) = static_cast<uint16_t>(x * 300 + y);
        }
    }
    // A strong sharpening value, so an unchanged target shows that the switch turned the
    // enhancement off and not that the settings were neutral.
    values.SetValue(FourCC("stvM"), 40);
    const std::vector<uint8_t> before = BytesOf(target.get());
    ASSERT_TRUE(Run(false));
    EXPECT_EQ(BytesOf(target.get()), before);
    const xImage* edge = Registered(u"Edgemask");
    // Even rows and columns copy the unblurred half-size mask; odd columns are the means.
    for (const auto& [x, y] : {std::pair{0, 0}, {10, 4}, {99, 80}, {150, 120}}) {
        EXPECT_EQ(MaskAt(edge, 2 * x, 2 * y), MaskAt(half, x, y)) << x << "," << y;
        // For (10, 4) the neighbours are 3004 and 3304, so column 21 of row 8 must hold 3154.
        EXPECT_EQ(MaskAt(edge, 2 * x + 1, 2 * y),
                  (MaskAt(half, x, y) + MaskAt(half, x + 1, y)) / 2);
    }
}

// Asked for the transparency output, the stage enhances inside the enhancement mask as before
// (Use Mask 0: everywhere) and then leaves the unblurred skin mask in "Edgemask", so that a
// portrait's transparency is not opaque everywhere.
TEST_P(EnhanStage, TransparencyGetsTheSkinMaskOnceEnhanced) {
    const xImage* half = Registered(u"maskhalf");
    for (int32_t y = 0; y < static_cast<int32_t>(half->GetHeight()); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(half->GetWidth()); ++x) {
            // The half-size boundary at column 60 falls on column 120 of the full-size mask.
            MaskAt(half, x, y) = static_cast<uint16_t>(x < 60 ? 0 : 65535);
        }
    }
    values.SetValue(FourCC("stUM"), 0);
    values.SetValue(FourCC("st4X"), 20);
    values.SetValue(FourCC("stvM"), 40);
    const std::vector<uint8_t> before = BytesOf(target.get());
    ASSERT_TRUE(Run(true, false));
    const std::vector<uint8_t> enhanced = BytesOf(target.get());
    ASSERT_NE(enhanced, before);
    // The skin mask is 0 at this place, so the full value comes from Use Mask 0 and shows that the
    // mask used for enhancing is a different one from what the transparency run leaves.
    EXPECT_EQ(MaskAt(Registered(u"Edgemask"), 10, 10), 65535);
    // The stage works in place; without a fresh picture the second run would enhance the first
    // one's result and the bytes could not match.
    Paint(target.get());
    ASSERT_TRUE(Run(true, true));
    EXPECT_EQ(BytesOf(target.get()), enhanced);
    const xImage* edge = Registered(u"Edgemask");
    // Column 119 is the mean of half-size columns 59 and 60 and so lies between the two values.
    // The probes at 118 and 122 stand just beside it and must be exact, which a blurred mask would
    // not give so close to the boundary.
    for (const auto& [x, y, skin] : {std::tuple{10, 10, 0},
                                     {118, 40, 0},
                                     {122, 40, 65535},
                                     {kWidth - 2, kHeight - 2, 65535}}) {
        EXPECT_EQ(MaskAt(edge, x, y), skin) << x << "," << y;
    }
}

TEST_P(EnhanStage, NothingChangesOutsideTheMask) {
    // Skin mask 0 everywhere, kept by Use Mask 100: strong settings leave every pixel as it
    // was, in both depths.
    values.SetValue(FourCC("stUM"), 100);
    values.SetValue(FourCC("stvM"), 40);
    values.SetValue(FourCC("kdBl"), 40);
    values.SetValue(FourCC("st4W"), 20);
    values.SetValue(FourCC("st4X"), -20);
    values.SetValue(FourCC("st4V"), 20);
    values.SetValue(FourCC("vlHu"), -20);
    const std::vector<uint8_t> before = BytesOf(target.get());
    ASSERT_TRUE(Run());
    EXPECT_EQ(BytesOf(target.get()), before);
    // Blurring a mask of zeros gives zeros, and Use Mask 100 adds nothing to it; the same skin
    // mask under Use Mask 0 gives 65535 in the next test.
    EXPECT_EQ(MaskAt(Registered(u"Edgemask"), 100, 100), 0);
}

TEST_P(EnhanStage, UseMaskZeroEnhancesEverywhere) {
    // The skin mask is still 0 from SetUp, so the full mask below is due to this setting alone.
    values.SetValue(FourCC("stUM"), 0);
    const std::vector<uint8_t> before = BytesOf(target.get());
    ASSERT_TRUE(Run());
    const xImage* edge = Registered(u"Edgemask");
    EXPECT_EQ(MaskAt(edge, 0, 0), 65535);
    EXPECT_EQ(MaskAt(edge, kWidth - 1, kHeight - 1), 65535);
    // Neutral sliders: the 8-bit greys come back unchanged.
    if (GetParam() == 0x501) {
        EXPECT_EQ(BytesOf(target.get()), before);
    }
    // Brightness then lifts the middle greys, and sharpening changes the band's edges.
    values.SetValue(FourCC("st4X"), 20);
    values.SetValue(FourCC("stvM"), 40);
    ASSERT_TRUE(Run());
    const std::vector<uint8_t> after = BytesOf(target.get());
    // The byte offset of pixel (200, 100) in the packed copy: 40200 * 3 = 120600 in 8 bits and
    // twice that in 16. Row 100 lies well above the dark band, and the grey there is 127, which
    // leaves room to rise.
    const int64_t middle = (100LL * kWidth + kWidth / 2) * 3 * (GetParam() == 0x501 ? 1 : 2);
    // In 16 bits the extra 1 picks the high byte of the little-endian value; the low byte can fall
    // while the value itself rises.
    EXPECT_GT(after[middle + (GetParam() == 0x501 ? 0 : 1)],
              before[middle + (GetParam() == 0x501 ? 0 : 1)]);
}

TEST_P(EnhanStage, SameSettingsSameBytes) {
    values.SetValue(FourCC("stUM"), 30);
    values.SetValue(FourCC("stvM"), 25);
    values.SetValue(FourCC("kdBl"), 10);
    values.SetValue(FourCC("st4W"), -12);
    values.SetValue(FourCC("st4V"), 8);
    // A mask value between 0 and 65535 makes the stage blend, so the rounding of the blend has to
    // repeat as well.
    FillMaskHalf(40000);
    ASSERT_TRUE(Run());
    const std::vector<uint8_t> once = BytesOf(target.get());
    Paint(target.get());
    ASSERT_TRUE(Run());
    EXPECT_EQ(BytesOf(target.get()), once);
    // The comma expression paints the source picture again and then reads it, giving the bytes
    // before enhancement. Without this check two runs that did nothing would pass as equal.
    EXPECT_NE(once, (Paint(picture.get()), BytesOf(picture.get())));
}

TEST_P(EnhanStage, BorrowedKernelRunsAfterTheStageIsGone) {
    // The stage queues on a borrowed kernel object and returns; the owner runs the launches
    // after the stage (and its tone filter) are destroyed, with the same result as a stage
    // that runs its own launches.
    values.SetValue(FourCC("stUM"), 0);
    values.SetValue(FourCC("st4W"), 20);
    values.SetValue(FourCC("st4V"), -20);
    values.SetValue(FourCC("vlHu"), 20);
    ASSERT_TRUE(Run());
    const std::vector<uint8_t> owned = BytesOf(target.get());
    Paint(target.get());
    // Held outside the inner block so that the table lives until the batch has run; the stage, its
    // input and its output are gone by then.
    auto params = Params();
    vl::KernelBatch batch(tab->device);
    {
        StageInput input = Input(params.get(), true);
        StageOutput output;
        EnhanProcessor stage(tab->device, batch.GetKernel());
        ASSERT_TRUE(stage.Process(&input, &output));
        // Confirms that the stage took the batch's kernel; had it made its own, the launches would
        // have run inside Process and the later Run would prove nothing.
        EXPECT_FALSE(stage.OwnsKernel());
    }
    ASSERT_TRUE(batch.Run(nullptr));
    EXPECT_EQ(BytesOf(target.get()), owned);
}

TEST_P(EnhanStage, Failures) {
    auto params = Params();
    StageOutput output;
    // Takes the input by value and makes a new stage for each call, so no state of a failed run
    // reaches the next.
    const auto process = [&](StageInput input) {
        EnhanProcessor stage(tab->device, nullptr);
        return stage.Process(&input, &output);
    };
    // The complete input succeeds, so each failure below can be put down to the one thing that was
    // changed.
    EXPECT_TRUE(process(Input(params.get(), true)));
    {
        // The lambda always passes both records, so null ones need a stage of their own here.
        EnhanProcessor stage(tab->device, nullptr);
        StageInput input = Input(params.get(), true);
        EXPECT_FALSE(stage.Process(nullptr, &output));
        EXPECT_FALSE(stage.Process(&input, nullptr));
    }
    StageInput noParams = Input(nullptr, true);
    EXPECT_FALSE(process(noParams));
    StageInput noTarget = Input(params.get(), true);
    noTarget.target = nullptr;
    EXPECT_FALSE(process(noTarget));
    StageInput noPyramid = Input(params.get(), true);
    noPyramid.pyramid = nullptr;
    EXPECT_FALSE(process(noPyramid));
    // A target in a format of none of the RGB kernels.
    xImage ycc(tab->device);
    ASSERT_TRUE(ycc.Allocate(kWidth, kHeight, 0x3811, 0, nullptr, true, true, 32, true, false));
    StageInput yccTarget = Input(params.get(), true);
    yccTarget.target = &ycc;
    EXPECT_FALSE(process(yccTarget));
    // A cancelled run.
    cancel = 1;
    // Both paths must notice the cancel flag, the full enhancement and the one that just enlarges
    // the mask.
    EXPECT_FALSE(process(Input(params.get(), true)));
    EXPECT_FALSE(process(Input(params.get(), false)));
    // Left at 1, the flag would make the last two runs fail by itself and hide whether the lost
    // images are noticed.
    cancel = 0;
    // Without the mask stage's images neither path can run.
    GetObjectRegistry().ReleaseAll();
    EXPECT_FALSE(process(Input(params.get(), true)));
    EXPECT_FALSE(process(Input(params.get(), false)));
}

TEST(EnhanSettings, RadiusInputs) {
    // Portrait size 0, 50 and 100 scaled by 192: 0, 96, 192.
    EXPECT_EQ(EnhanProcessor::MaskBlurFor(0), 6);
    EXPECT_EQ(EnhanProcessor::MaskBlurFor(96), 10);
    EXPECT_EQ(EnhanProcessor::MaskBlurFor(192), 13);
    // g = 100 with sharpness 80: 800000 / 12800 = 62 (sigma 15.5); softness 40: 31.
    EXPECT_EQ(EnhanProcessor::LumaBlurFor(100, 80), 62);
    EXPECT_EQ(EnhanProcessor::LumaBlurFor(100, 40), 31);
    // g = 25 + 37 = 62 for size 50: 62 x 10 x 100 / 12800 = 4.84 -> 4.
    EXPECT_EQ(EnhanProcessor::LumaBlurFor(50, 10), 4);
    // g is 25 for size 0: 25 * 80 * 100 / 12800 = 15.6, cut to 15. So the luma blur does not
    // vanish at the smallest size.
    EXPECT_EQ(EnhanProcessor::LumaBlurFor(0, 80), 15);
}

TEST(EnhanSettings, NegativeContrastIsHalved) {
    struct Case {
        int32_t contrast;
        int32_t curveContrast;
    };
    // Halving rounds towards zero: -3 gives -1, where an arithmetic shift would give -2. Positive
    // contrast passes unchanged.
    const Case cases[] = {{-240, -120}, {-3, -1}, {240, 240}, {0, 0}};
    for (const Case& c : cases) {
        auto made = EnhanProcessor::MakeToneFilter(c.contrast, 40, 10, -30);
        ASSERT_NE(made, nullptr);
        // The expected filter is filled by hand with the curve inputs that MakeToneFilter should
        // derive. Its tables have to be allocated before either build call writes to them.
        vl::CColorToneFilter expected;
        ASSERT_TRUE(expected.AllocateTables());
        expected.BuildToneCurve(0, 0, 0, 0, c.curveContrast, 0, 0, 40, 0);
        // Tint 10, warmth -30: h = 6, 10, 6, 5, 0, 0, 5; s = -64, -64, -96, -48, 0, 0, -48.
        expected.BuildHueCurves(6, 10, 6, 5, 0, 0, 5, -64, -64, -96, -48, 0, 0, -48);
        // Compares the full length of a table, so a curve that differs in a single entry is
        // caught.
        const auto same = [](const int32_t* a, const int32_t* b) {
            return std::equal(a, a + vl::CColorToneFilter::kEntries, b);
        };
        EXPECT_TRUE(same(made->GetLightnessOffsetTable(), expected.GetLightnessOffsetTable()))
            << c.contrast;
        EXPECT_TRUE(same(made->GetHueShiftTable(), expected.GetHueShiftTable()));
        EXPECT_TRUE(same(made->GetSaturationFactorTable(), expected.GetSaturationFactorTable()));
        EXPECT_EQ(made->GetTint(), 10);
        EXPECT_EQ(made->GetWarmth(), -30);
    }
}

}  // namespace
