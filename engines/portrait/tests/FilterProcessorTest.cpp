// The filter stage: its rules by hand (shine records, the coarse-image case, the luma range
// sigmas, the smoothing strength), the edge stage's rebuild rule, and a synthetic portrait -
// a noisy skin-coloured face on a noisy background, with its face masks - run through the
// parameter, pyramid, edge and filter stages: smoother inside the masks, unchanged outside,
// the same bytes on 1, 2 and 8 workers.

#include "engines/portrait/FilterProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/CVLPyramidLevel.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "engines/portrait/EdgeDetectionProcessor.h"
#include "engines/portrait/FilterParamsProcessor.h"
#include "engines/portrait/PyramidProcessor.h"
#include "engines/portrait/VLParameterTable.h"
#include "engines/portrait/tests/SmoothingFixture.h"
#include "foundation/FourCC.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;

// Pins a, b, c, d and e at the two ends of the setting's range and halfway between. With q running
// from 0.8 at v = 50 to 0.9 at v = 100, h is 1 / q - 1, b is 1 / ((1 - q) x q) and c is ln h + b x
// e, while a is d - 1. The key is passed through untouched, here 7.
TEST(ShineRecord, FromTheLuminanceSetting) {
    struct Case {
        int32_t v;
        float a, b, c, d, e;
        const char* how;
    };
    const Case cases[] = {
        // v <= 50: e = 0.4, d = 0.6, g = 0.4, h = 1 / 0.8 - 1 = 0.25: a = -0.4,
        // b = 1 / (0.2 x 0.8) = 6.25, c = ln 0.25 + 6.25 x 0.4 = 1.1137.
        {50, -0.4f, 6.25f, 1.1137056f, 0.6f, 0.4f, "v = 50"},
        {0, -0.4f, 6.25f, 1.1137056f, 0.6f, 0.4f, "below 50 counts as 50"},
        // v = 100: e = 0.65, d = 0.75, g = 0.25, h = 1 / 0.9 - 1: b = 1 / (0.1 x 0.9),
        // c = ln(1 / 9) + 11.11 x 0.65 = 5.0250.
        {100, -0.25f, 11.111111f, 5.0249996f, 0.75f, 0.65f, "v = 100"},
        // v = 75: t = 0.5, e = 0.525, d = 0.675, g = 0.325, h = 1 / 0.85 - 1 = 0.17647.
        {75, -0.325f, 1.0f / (0.15f * 0.85f), std::log(0.17647059f) + 0.525f / (0.15f * 0.85f),
         0.675f, 0.525f, "v = 75"},
    };
    for (const Case& c : cases) {
        const ShineRecord r = MakeShineRecord(7, c.v);
        EXPECT_EQ(r.key, 7);
        // The tolerance for b and c is wider because they come out of a division by a small
        // product and a logarithm, and their expected values are larger.
        EXPECT_NEAR(r.a, c.a, 1e-5) << c.how;
        EXPECT_NEAR(r.b, c.b, 1e-3) << c.how;
        EXPECT_NEAR(r.c, c.c, 1e-3) << c.how;
        EXPECT_NEAR(r.d, c.d, 1e-5) << c.how;
        EXPECT_NEAR(r.e, c.e, 1e-5) << c.how;
    }
    // A default-constructed record holds d = 0.3 and e = 0.5, a pair that none of the cases above
    // produces, so it can be told apart from a computed one.
    const ShineRecord defaults;
    EXPECT_EQ(defaults.d, 0.3f);
    EXPECT_EQ(defaults.e, 0.5f);
}

// Builds a map whose face 0 has the wanted size. It starts at (100, 100) so that an edge taken for
// a size would show: w = 2000 puts the right edge at 2100, which is above the 2000 limit although
// the width is not. Face 1 is small and must lose to face 0.
FaceMap FacesOfSize(int32_t w, int32_t h) {
    FaceMap faces;
    faces[kWholeImageKey].box = {0, 0, 9000, 9000};  // never counts
    faces[0].box = {100, 100, 100 + w, 100 + h};
    faces[1].box = {0, 0, 50, 50};
    return faces;
}

TEST(CoarseImageCase, ByTheLargestFace) {
    struct Case {
        int32_t w, h, expected;
        const char* how;
    };
    // The longer side decides first: 2001 x 10 is case 3 although its smaller side would give case
    // 0. After that the smaller side is compared with 1500 and 1000, and the limits themselves
    // belong to the lower case.
    const Case cases[] = {
        {2001, 10, 3, "longer side above 2000"},
        {2000, 1900, 2, "exactly 2000 is not above: the smaller side 1900 > 1500"},
        {1500, 1800, 1, "smaller side exactly 1500: case 1"},
        {1000, 1800, 0, "smaller side exactly 1000: case 0"},
        {1001, 1001, 1, "just above 1000"},
    };
    for (const Case& c : cases) {
        const FaceMap faces = FacesOfSize(c.w, c.h);
        EXPECT_EQ(CoarseImageCase(&faces), c.expected) << c.how;
    }
    // A map holding just the whole-image entry, however large, and a null map both count as having
    // no face and give case 0.
    FaceMap whole;
    whole[kWholeImageKey].box = {0, 0, 9000, 9000};
    EXPECT_EQ(CoarseImageCase(&whole), 0);
    EXPECT_EQ(CoarseImageCase(nullptr), 0);
}

// The first argument scales the base of 360 by P / 100 + 1, so 0, 50 and 100 give 360, 540 and
// 720. The divisors go with the distance from the coarsest level, not with the level number: level
// 3 of 8 keeps 360, while level 3 of 6 gets 240.
TEST(LumaRangeSigma, ByLevelAndPortraitSize) {
    // 8 levels, s = 0: levels 3 to 6 get 360, 360, 240 (r / 1.5) and 120 (r / 3).
    const float eight[] = {360.0f, 360.0f, 240.0f, 120.0f};
    for (int level = 3; level <= 6; ++level) {
        EXPECT_FLOAT_EQ(LumaRangeSigma(0, level, 8, 0), eight[level - 3]) << level;
        EXPECT_FLOAT_EQ(LumaRangeSigma(100, level, 8, 0), 2 * eight[level - 3]) << level;
    }
    EXPECT_FLOAT_EQ(LumaRangeSigma(0, 3, 6, 0), 240.0f);  // 6 levels: 3 is L - 3
    EXPECT_FLOAT_EQ(LumaRangeSigma(0, 4, 6, 0), 120.0f);
    EXPECT_FLOAT_EQ(LumaRangeSigma(50, 4, 6, 1), 270.0f);  // s = 1: L - 2 halves 540
    EXPECT_FLOAT_EQ(LumaRangeSigma(50, 3, 6, 1), 540.0f);
}

// ---- the synthetic portrait ----

constexpr int kWidth = 384;
constexpr int kHeight = 320;
constexpr int kCx = 192, kCy = 160, kRx = 70, kRy = 86;  // the face ellipse, level 0
// The box encloses the ellipse, which spans 122 to 262 by 74 to 246, and the region below is this
// box widened by 20 on every side. If the ellipse moves, both must follow.
const FaceRect kBox{112, 70, 272, 250};
const FaceRect kRegion{92, 50, 292, 270};

// Takes level 0 coordinates, so callers working at half scale double theirs first. The margin is
// added to both radii: 24 gives 94 x 110, and -12 shrinks the ellipse to 58 x 74, which keeps a
// test away from the mask's edge.
bool InFace(double x, double y, double margin = 0.0) {
    const double dx = (x - kCx) / (kRx + margin), dy = (y - kCy) / (kRy + margin);
    return dx * dx + dy * dy <= 1.0;
}

// Holds the picture, its target, the face data and the results of one run. Construction puts the
// device into the shared object registry and destruction takes it out again, so two of these must
// not be alive at the same time.
struct Portrait {
    // An 8-bit BGR picture (0x501), or with deep a 16-bit RGB one (0x90A) of the same
    // values times 257; with alpha the four-channel interleaved formats (0x1507, 0x190D),
    // their fourth samples from alphaAt(x, y) (times 257 in 16 bits).
    explicit Portrait(uint32_t workers, bool deep = false, bool alpha = false,
                      int (*alphaAt)(int, int) = nullptr)
        : device(vl::test::PortraitDevice(workers)), deep(deep), step(alpha ? 4 : 3) {
        GetObjectRegistry().SetDevice(device.get());
        const int32_t format = alpha ? (deep ? 0x190D : 0x1507) : (deep ? 0x90A : 0x501);
        const uint64_t bytes = uint64_t{static_cast<uint32_t>(step)} * (deep ? 2 : 1);
        source = vl::test::NewImage(device.get(), kWidth, kHeight, format, bytes);
        target = vl::test::NewImage(device.get(), kWidth, kHeight, format, bytes);
        // Blotchy noise, as skin texture is: a field on a 6-pixel grid interpolated
        // bilinearly, plus a little per-pixel noise.
        std::mt19937 random(11);
        // The seed is fixed and noise is drawn once per pixel in the same order for all formats,
        // so the 8-bit, 16-bit and four-channel pictures show the same content. The comparisons
        // between formats depend on this.
        std::normal_distribution<double> blotch(0.0, 14.0), grain(0.0, 2.0);
        constexpr int kCell = 6;
        // Two extra nodes keep the right and lower neighbours inside the grid: the last row 319
        // lies in cell 53 and reads node 54, which is the last of the 55 rows of nodes.
        const int gw = kWidth / kCell + 2, gh = kHeight / kCell + 2;
        std::vector<double> field(static_cast<size_t>(gw * gh));
        for (double& v : field) {
            v = blotch(random);
        }
        // Blends the four surrounding nodes by the position inside the cell, for example x = 8
        // lies in cell 1 with fx = 2 / 6. Every call also draws one grain value, so an additional
        // call would shift the noise of all later pixels.
        const auto noiseAt = [&](int x, int y) {
            const int gx = x / kCell, gy = y / kCell;
            const double fx = (x % kCell) / double{kCell}, fy = (y % kCell) / double{kCell};
            const auto f = [&](int i, int j) { return field[static_cast<size_t>(j * gw + i)]; };
            return (1 - fy) * ((1 - fx) * f(gx, gy) + fx * f(gx + 1, gy)) +
                   fy * ((1 - fx) * f(gx, gy + 1) + fx * f(gx + 1, gy + 1)) + grain(random);
        };
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = source->GetBuffer()->RowPointer(y);
            for (int x = 0; x < kWidth; ++x) {
                const bool face = InFace(x, y);
                // Skin (B, G, R) = (120, 150, 205); background a bluish grey with stripes.
                const double base[3] = {face ? 120.0 : 150.0 + 20 * ((x / 24) % 2),
                                        face ? 150.0 : 130.0, face ? 205.0 : 110.0};
                const bool white = x < 40 && y < 40;  // a white patch in the background
                // Drawn for white pixels as well, though unused there, which keeps the random
                // sequence independent of the patch. One value serves all three channels, so the
                // noise changes brightness by the same amount in each before clamping.
                const double n = noiseAt(x, y);
                for (int c = 0; c < 3; ++c) {
                    const auto v =
                        white ? 255 : static_cast<int>(std::clamp(base[c] + n, 0.0, 255.0));
                    if (deep) {
                        // The base colour is listed blue first while the 16-bit formats store red
                        // first, hence the index 2 - c. Multiplying by 257 maps 255 exactly to
                        // 65535.
                        reinterpret_cast<uint16_t*>(row)[step * x + 2 - c] =
                            static_cast<uint16_t>(257 * v);
                    } else {
                        row[step * x + c] = static_cast<uint8_t>(v);
                    }
                }
                if (alpha) {
                    // Without a callback the picture is opaque. The callback draws no random
                    // numbers, so alpha cannot alter the colours.
                    const int a = alphaAt != nullptr ? alphaAt(x, y) : 255;
                    if (deep) {
                        reinterpret_cast<uint16_t*>(row)[step * x + 3] =
                            static_cast<uint16_t>(257 * a);
                    } else {
                        row[step * x + 3] = static_cast<uint8_t>(a);
                    }
                }
            }
        }
        faces[kWholeImageKey].box = faces[kWholeImageKey].region = {0, 0, kWidth, kHeight};
        faces[0].box = kBox;
        faces[0].region = kRegion;
        faces[0].tone = 2.0f;
        // Face mask 3 (skin, eyes, mouth) over the region at half scale.
        const int mw = (kRegion.right - kRegion.left) / 2, mh = (kRegion.bottom - kRegion.top) / 2;
        auto mask3 = vl::test::NewImage(device.get(), mw, mh, 0x413, 1);
        for (int y = 0; y < mh; ++y) {
            for (int x = 0; x < mw; ++x) {
                // Each mask pixel stands for two picture pixels, counted from the region's corner:
                // mask pixel (50, 55) is picture point (192, 160), the centre of the ellipse.
                mask3->GetBuffer()->RowPointer(y)[x] =
                    InFace(kRegion.left + 2 * x, kRegion.top + 2 * y) ? 255 : 0;
            }
        }
        // Ownership passes from the unique pointer to the shared one in the feature map, so the
        // mask lives as long as the features member.
        features[0][3].image = std::shared_ptr<xImage>(mask3.release());
    }
    ~Portrait() {
        // The registry's buffers go first, while the device still exists. The pointer is cleared
        // next because the device itself is destroyed right after this body, when the members are.
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
    }

    // The skin mask of level 1 (the mask stage's "maskhalf"): full inside the face.
    void PutSkinMask(const xImage* level1) {
        // The terminating zero is part of the name, which makes it nine characters long. A
        // std::u16string without it compares as a different name. The returned pointer is not
        // deleted here, since the registry releases its buffers.
        xImage* skin =
            AcquireNamedBuffer(&GetObjectRegistry(), std::u16string(u"maskhalf") + char16_t{0},
                               level1->GetWidth(), level1->GetHeight(), 0x814, false);
        // ASSERT macros need a function returning void, which is why this step cannot simply be
        // folded into Run, which returns bool.
        ASSERT_NE(skin, nullptr);
        for (uint64_t y = 0; y < level1->GetHeight(); ++y) {
            auto* row =
                reinterpret_cast<uint16_t*>(skin->GetBuffer()->RowPointer(static_cast<int32_t>(y)));
            for (uint64_t x = 0; x < level1->GetWidth(); ++x) {
                // Level 1 is half the size of the picture, so its coordinates are doubled before
                // the ellipse test. The edge is hard, with full 16-bit coverage inside and zero
                // outside.
                row[x] = InFace(2.0 * x, 2.0 * y) ? 65535 : 0;
            }
        }
    }

    // Parameter, pyramid, edge and filter stages, as a run orders them.
    bool Run() {
        DeclareVLFilterParameters(values);
        values.SetValue(FourCC("stnS"), smoothingValue);
        // 40 is the top of this setting and yields a uniformity of 4095 in the parameter table, so
        // the runs exercise that path at full strength.
        values.SetValue(FourCC("stnU"), 40);
        StageInput input;
        input.values = &values;
        input.faces = &faces;
        input.faceFeatures = &features;
        StageOutput params;
        if (!FilterParamsProcessor().Process(&input, &params)) {
            return false;
        }
        // The pyramid stage runs twice: first it builds a pyramid from the source picture, then it
        // makes the working pyramid from that one. The second record is copied from input rather
        // than build, so the build flag does not carry over.
        StageInput build = input;
        build.source = source.get();
        build.buildFromSource = true;
        StageOutput built;
        if (!PyramidProcessor(device.get()).Process(&build, &built)) {
            return false;
        }
        StageInput working = input;
        working.source = source.get();
        working.sourcePyramid = built.pyramid;
        StageOutput pyramid;
        if (!PyramidProcessor(device.get()).Process(&working, &pyramid)) {
            return false;
        }
        // Has to wait for the working pyramid, whose level 1 gives the mask its size, and has to
        // come before the edge and filter stages.
        PutSkinMask(pyramid.pyramid->GetLevel(1));
        input.pyramid = pyramid.pyramid;
        // A plain pointer into the table owned by the local params record, which therefore has to
        // stay alive until the filter stage has finished.
        input.params = params.params.get();
        input.filterTarget = target.get();
        // Written straight into the finished table, so it replaces whatever the parameter stage
        // derived from the value list.
        params.params->maskMatte = maskMatte;
        StageOutput ignored;
        if (!EdgeDetectionProcessor(device.get()).Process(&input, &ignored)) {
            return false;
        }
        // Kept as a named object, unlike the other stages, because its settings and grids are read
        // after Process returns.
        FilterProcessor filter(device.get());
        const bool ok = filter.Process(&input, &ignored);
        smoothing = filter.GetSettings().smoothing;
        for (int32_t level = 0; level < 8; ++level) {
            // A level without a grid yields null and is recorded as 0. The loop covers eight
            // levels although this picture has six, so the missing ones read as 0 too.
            const BilateralGridParams* grid = filter.GetLumaGrids().GetLevel(level);
            const BilateralGridParams* chroma = filter.GetChromaGrids().GetLevel(level);
            lumaSigma[level] = grid != nullptr ? grid->rangeSigma : 0.0f;
            chromaSigma[level] = chroma != nullptr ? chroma->rangeSigma : 0.0f;
        }
        // Reached just when all stages have run. After an early return the temporary buffers stay
        // in the registry until the destructor empties it.
        ReleaseTemporaryBuffers(&GetObjectRegistry());
        return ok;
    }

    // Variance of the red channel over the pixels inside (or, with inside false, outside a
    // margin around) the face, in the given image.
    double Variance(const xImage* image, bool inside) const {
        double sum = 0, square = 0;
        int64_t count = 0;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = image->GetBuffer()->RowPointer(y);
            for (int x = 0; x < kWidth; ++x) {
                // The ring between the ellipse shrunk by 12 and the one grown by 24 belongs to
                // neither side, so the soft transition at the mask's edge does not blur the
                // result.
                if (inside ? !InFace(x, y, -12) : InFace(x, y, 24)) {
                    continue;
                }
                // Reads bytes and takes index 2 as red, which fits the 8-bit blue-first formats.
                // The 16-bit tests count changed pixels instead.
                const double v = row[step * x + 2];
                sum += v, square += v * v, ++count;
            }
        }
        const double mean = sum / count;
        return square / count - mean * mean;
    }

    // Declared first so that it is destroyed last, after the images and the features that were
    // allocated from it.
    std::unique_ptr<qv::parallel::xcpu_device> device;
    std::unique_ptr<xImage> source, target;
    FaceMap faces;
    FaceFeatureData features;
    CValueList values;
    bool deep = false;
    int step = 3;                  // samples per pixel
    int32_t smoothingValue = 100;  // 'stnS'
    // Starts at -1, so a run that never reached the filter stage cannot be mistaken for a computed
    // strength of 0.
    int32_t smoothing = -1;
    float lumaSigma[8] = {};
    float chromaSigma[8] = {};
    int32_t maskMatte = 0;
};

// Writes an 8-bit BGR image as a binary PPM (for a person to look at once).
void WritePpm(const xImage* image, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "P6\n%llu %llu\n255\n", static_cast<unsigned long long>(image->GetWidth()),
                 static_cast<unsigned long long>(image->GetHeight()));
    for (uint64_t y = 0; y < image->GetHeight(); ++y) {
        const uint8_t* row = image->GetBuffer()->RowPointer(static_cast<int32_t>(y));
        for (uint64_t x = 0; x < image->GetWidth(); ++x) {
            // The PPM format wants red first, so the samples are swapped. The offsets assume three
            // 8-bit samples per pixel.
            const uint8_t rgb[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
            std::fwrite(rgb, 1, 3, file);
        }
    }
    std::fclose(file);
}

TEST(SyntheticPortrait, SmootherSkinInsideTheMaskUnchangedOutside) {
    Portrait portrait(2);
    ASSERT_TRUE(portrait.Run());
    EXPECT_EQ(portrait.smoothing, 128);  // sqrt(100) x 128 / 10
    // Six levels: only levels 3 (r / 1.5) and 4 (r / 3) get bilateral grids.
    const float expectedLuma[8] = {0, 0, 0, portrait.lumaSigma[3], portrait.lumaSigma[3] / 2,
                                   0, 0, 0};
    for (int level = 0; level < 8; ++level) {
        // Level 3 is compared with itself here, so this line proves the zeros and the ratio
        // between levels 4 and 3: r / 3 is half of r / 1.5. The size of level 3 is bounded
        // separately below.
        EXPECT_FLOAT_EQ(portrait.lumaSigma[level], expectedLuma[level]) << level;
        EXPECT_EQ(portrait.chromaSigma[level], level == 3 || level == 4 ? 240.0f : 0.0f) << level;
    }
    EXPECT_GE(portrait.lumaSigma[3], 240.0f);  // (P / 100 + 1) x 360 / 1.5
    const double before = portrait.Variance(portrait.source.get(), true);
    const double after = portrait.Variance(portrait.target.get(), true);
    // Makes sure the source is noisy to begin with, as otherwise halving the variance would prove
    // little.
    EXPECT_GT(before, 50.0);
    EXPECT_LT(after, 0.5 * before) << before << " -> " << after;
    EXPECT_NEAR(portrait.Variance(portrait.target.get(), false),
                portrait.Variance(portrait.source.get(), false), 0.01);
    // Away from the face every pixel keeps its value.
    int64_t outside = 0, changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* in = portrait.source->GetBuffer()->RowPointer(y);
        const uint8_t* out = portrait.target->GetBuffer()->RowPointer(y);
        for (int x = 0; x < kWidth; ++x) {
            if (!InFace(x, y, 24)) {
                ++outside;
                changed += std::memcmp(in + 3 * x, out + 3 * x, 3) != 0;
            }
        }
    }
    // Guards against a loop that compared next to nothing. The grown ellipse covers about 32,500
    // of the 122,880 pixels, which leaves roughly 90,000.
    EXPECT_GT(outside, 50000);
    EXPECT_EQ(changed, 0);
    // The pictures are written when this environment variable names a folder, and a normal run
    // leaves no files behind.
    if (const char* folder = std::getenv("QV_PORTRAIT_FIXTURE_OUT")) {
        WritePpm(portrait.source.get(), std::string(folder) + "/portrait-before.ppm");
        WritePpm(portrait.target.get(), std::string(folder) + "/portrait-after.ppm");
    }
}

TEST(SyntheticPortrait, ShowingTheMaskLeavesTheTargetAlone) {
    Portrait portrait(2);
    portrait.maskMatte = 1;
    ASSERT_TRUE(portrait.Run());
    const std::vector<uint8_t> bytes = vl::test::Bytes(portrait.target.get());
    // The stage reports success yet writes nothing, so the target still holds the zeros it was
    // created with.
    EXPECT_EQ(bytes, std::vector<uint8_t>(bytes.size(), 0));
    StageOutput out;
    // A null input and an input with no fields set are both refused with false.
    EXPECT_FALSE(FilterProcessor(portrait.device.get()).Process(nullptr, &out));
    StageInput empty;
    EXPECT_FALSE(FilterProcessor(portrait.device.get()).Process(&empty, &out));
}

TEST(SyntheticPortrait, SixteenBitsWithEveryEffectOffComeBackUnchanged) {
    Portrait portrait(2, true);
    portrait.smoothingValue = 0;
    ASSERT_TRUE(portrait.Run());
    // The strength is sqrt(setting) x 128 / 10, so a setting of 0 gives exactly 0.
    EXPECT_EQ(portrait.smoothing, 0);
    EXPECT_EQ(vl::test::Bytes(portrait.target.get()), vl::test::Bytes(portrait.source.get()));
    // Pixel 5 of row 5 lies in the white patch, where 257 x 255 = 65535. Full scale has to survive
    // exactly, not come back one step lower.
    const auto* white =
        reinterpret_cast<const uint16_t*>(portrait.target->GetBuffer()->RowPointer(5));
    EXPECT_EQ(white[3 * 5], 65535);
    EXPECT_EQ(white[3 * 5 + 1], 65535);
    EXPECT_EQ(white[3 * 5 + 2], 65535);
}

TEST(SyntheticPortrait, SixteenBitsSmoothedInsideTheFaceOnly) {
    Portrait portrait(2, true);
    ASSERT_TRUE(portrait.Run());
    int64_t insideChanged = 0, outsideChanged = 0;
    for (int y = 0; y < kHeight; ++y) {
        const auto* in =
            reinterpret_cast<const uint16_t*>(portrait.source->GetBuffer()->RowPointer(y));
        const auto* out =
            reinterpret_cast<const uint16_t*>(portrait.target->GetBuffer()->RowPointer(y));
        for (int x = 0; x < kWidth; ++x) {
            const bool changed = std::memcmp(in + 3 * x, out + 3 * x, 6) != 0;
            insideChanged += InFace(x, y, -12) && changed;
            outsideChanged += !InFace(x, y, 24) && changed;
        }
    }
    // The shrunk ellipse holds about 13,500 pixels, so roughly three quarters of them must differ
    // from the source. The grown ellipse gives the transition room before the strict check
    // outside.
    EXPECT_GT(insideChanged, 10000);
    EXPECT_EQ(outsideChanged, 0);
}

// The whole chain on tiny and odd pictures without faces: every level is a border case.
TEST(SmallPictures, UniformPicturesStayUniformAtEverySize) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1, 1}, Size{2, 2}, Size{3, 5}, Size{17, 33}, Size{70, 7}}) {
        auto device = vl::test::PortraitDevice(2);
        GetObjectRegistry().SetDevice(device.get());
        auto source = vl::test::NewImage(device.get(), size.w, size.h, 0x501, 3);
        auto target = vl::test::NewImage(device.get(), size.w, size.h, 0x501, 3);
        for (int y = 0; y < size.h; ++y) {
            uint8_t* row = source->GetBuffer()->RowPointer(y);
            for (int x = 0; x < size.w; ++x) {
                row[3 * x] = 90, row[3 * x + 1] = 140, row[3 * x + 2] = 200;
            }
        }
        CValueList values;
        DeclareVLFilterParameters(values);
        values.SetValue(FourCC("stnU"), 40);
        // Left empty, which counts as no faces. No skin mask is registered either, so these runs
        // take the path without face data.
        FaceMap faces;
        StageInput input;
        input.values = &values;
        input.faces = &faces;
        StageOutput params, built, pyramid, ignored;
        ASSERT_TRUE(FilterParamsProcessor().Process(&input, &params));
        StageInput build = input;
        build.source = source.get();
        build.buildFromSource = true;
        ASSERT_TRUE(PyramidProcessor(device.get()).Process(&build, &built)) << size.w;
        // This record is used for both pyramid passes, so the flag has to be cleared before the
        // second one takes the first pass's result as its source.
        build.buildFromSource = false;
        build.sourcePyramid = built.pyramid;
        ASSERT_TRUE(PyramidProcessor(device.get()).Process(&build, &pyramid)) << size.w;
        input.pyramid = pyramid.pyramid;
        input.params = params.params.get();
        input.filterTarget = target.get();
        EXPECT_TRUE(EdgeDetectionProcessor(device.get()).Process(&input, &ignored)) << size.w;
        EXPECT_TRUE(FilterProcessor(device.get()).Process(&input, &ignored)) << size.w;
        for (int y = 0; y < size.h; ++y) {
            const uint8_t* row = target->GetBuffer()->RowPointer(y);
            for (int x = 0; x < size.w; ++x) {
                // One step of difference is allowed for rounding on the way down and up the
                // pyramid. A border weight that does not sum to one would show as a larger shift.
                EXPECT_NEAR(row[3 * x], 90, 1)
                    << size.w << "x" << size.h << " at " << x << "," << y;
                EXPECT_NEAR(row[3 * x + 1], 140, 1);
                EXPECT_NEAR(row[3 * x + 2], 200, 1);
            }
        }
        // The next size creates a new device, so the registry is emptied and detached before this
        // one is destroyed at the end of the iteration.
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
    }
}

TEST(SyntheticPortrait, SameBytesOnOneTwoAndEightWorkers) {
    std::vector<uint8_t> first;
    for (const uint32_t workers : {1u, 2u, 8u}) {
        Portrait portrait(workers);
        ASSERT_TRUE(portrait.Run()) << workers;
        const std::vector<uint8_t> bytes = vl::test::Bytes(portrait.target.get());
        // The run with one worker comes first and becomes the reference for the other two.
        if (first.empty()) {
            first = bytes;
        } else {
            EXPECT_EQ(bytes, first) << workers << " workers";
        }
    }
}

// The four-channel interleaved pictures (0x1507, 0x190D) once came back from the stage all
// zeros, reported as success. Opaque, they must give the three-channel picture's colours
// byte for byte with every alpha sample kept; with a transparent ramp around the face the
// skin is still smoothed, the background unchanged and the alpha kept.
int OpaqueFaceAlphaRamp(int x, int y) {
    // The remainder runs from 0 to 254, so full opacity occurs just inside the grown ellipse. For
    // example (10, 100) gives 310 % 255 = 55.
    return InFace(x, y, 24) ? 255 : (x + 3 * y) % 255;
}

// Colour samples (the first three of each pixel) and fourth samples of a picture.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> ColourAndAlpha(const xImage* image, int step,
                                                                     int sample) {
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> out;
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* row = image->GetBuffer()->RowPointer(y);
        for (int x = 0; x < kWidth; ++x) {
            // step counts samples per pixel and sample counts bytes per sample, so in a 16-bit
            // four-channel row pixel 3 starts at byte 24. With step 3 the second vector stays
            // empty.
            const uint8_t* p = row + step * sample * x;
            out.first.insert(out.first.end(), p, p + 3 * sample);
            if (step == 4) {
                out.second.insert(out.second.end(), p + 3 * sample, p + 4 * sample);
            }
        }
    }
    return out;
}

TEST(SyntheticPortrait, FourChannelInterleavedPicturesAreSmoothedNotLeftUnwritten) {
    for (const bool deep : {false, true}) {
        const int sample = deep ? 2 : 1;
        std::vector<uint8_t> threeChannel;
        {
            // The inner block ends this portrait before the next is built, because both would use
            // the same registry and device slot.
            Portrait portrait(2, deep);
            ASSERT_TRUE(portrait.Run());
            threeChannel = ColourAndAlpha(portrait.target.get(), 3, sample).first;
        }
        {
            Portrait portrait(2, deep, true);
            ASSERT_TRUE(portrait.Run()) << deep;
            const auto [colour, alpha] = ColourAndAlpha(portrait.target.get(), 4, sample);
            // A byte comparison works because the three- and four-channel formats of one depth
            // store their colours in the same order, and both pictures were filled from the same
            // noise.
            EXPECT_EQ(colour, threeChannel) << deep;
            EXPECT_EQ(alpha, ColourAndAlpha(portrait.source.get(), 4, sample).second) << deep;
        }
        Portrait portrait(2, deep, true, OpaqueFaceAlphaRamp);
        ASSERT_TRUE(portrait.Run()) << deep;
        const auto [colour, alpha] = ColourAndAlpha(portrait.target.get(), 4, sample);
        const auto [sourceColour, sourceAlpha] = ColourAndAlpha(portrait.source.get(), 4, sample);
        EXPECT_EQ(alpha, sourceAlpha) << deep;
        const size_t pixelBytes = 3 * static_cast<size_t>(sample);
        int64_t insideChanged = 0, outsideChanged = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // The colour vectors have no alpha and no row padding, so the offset uses three
                // samples per pixel: in 8 bits, pixel (2, 1) starts at (384 + 2) x 3 = 1158.
                const size_t at = (static_cast<size_t>(y) * kWidth + x) * pixelBytes;
                const bool changed = std::memcmp(&colour[at], &sourceColour[at], pixelBytes) != 0;
                insideChanged += InFace(x, y, -12) && changed;
                outsideChanged += !InFace(x, y, 24) && changed;
            }
        }
        EXPECT_GT(insideChanged, 10000) << deep;
        EXPECT_EQ(outsideChanged, 0) << deep;
        if (!deep) {
            const double before = portrait.Variance(portrait.source.get(), true);
            EXPECT_LT(portrait.Variance(portrait.target.get(), true), 0.5 * before);
        }
    }
}

// A target the level-0 kernels cannot write (another format than the picture's) fails the
// stage instead of reporting an unwritten target as the result.
TEST(SyntheticPortrait, ATargetOfAnotherFormatFailsTheStage) {
    struct Case {
        bool deep, alpha;
        int32_t targetFormat;
        uint64_t targetBytes;
    };
    // The mismatches cover a target without the picture's alpha in both depths, one with a channel
    // too many, and one with the wrong depth.
    for (const Case c : {Case{false, true, 0x501, 3}, Case{false, false, 0x1507, 4},
                         Case{true, true, 0x90A, 6}, Case{false, false, 0x90A, 6}}) {
        Portrait portrait(2, c.deep, c.alpha);
        portrait.target = vl::test::NewImage(portrait.device.get(), kWidth, kHeight, c.targetFormat,
                                             c.targetBytes);
        // Run also returns false when an earlier stage fails, but the same kinds of picture pass
        // in the tests above with a matching target, so the difference here is the target.
        EXPECT_FALSE(portrait.Run()) << std::hex << c.targetFormat;
    }
}

}  // namespace
