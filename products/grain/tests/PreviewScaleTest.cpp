#include "products/grain/PreviewScale.h"

#include <gtest/gtest.h>

#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "image/tests/ReducedTestImages.h"

namespace {

class PreviewScaleTest : public ::testing::Test, protected ui::image::test::ReducedTestImages {};

// The reduced image is the same frame at fewer pixels per inch: resolution and blur shrink
// with it, everything else is sent as it is.
TEST_F(PreviewScaleTest, ResolutionAndBlurShrinkWithTheImage) {
    ASSERT_NE(device, nullptr);
    auto source = Picture(400, 300, [](uint64_t, uint64_t, int) { return 128; });
    auto target = Picture(400, 300, [](uint64_t, uint64_t, int) { return 0; });
    ASSERT_NE(source, nullptr);
    CValueList values;
    const int64_t resolution = qv::FourCC("kdRs"), blur = qv::FourCC("kdBl"),
                  shadows = qv::FourCC("kdBs");
    values.entries.emplace_back(resolution, 1800, 7200, 4200, 100, 100);
    values.entries.emplace_back(blur, 0, 400, 77, 1, 100);
    values.entries.emplace_back(shadows, -100, 100, 30, 1, 100);
    kelvadi::PreviewScale scale;
    scale.SetImages(source.get(), target.get());
    struct Case {
        float zoom;
        int32_t resolution, blur;
    };
    // At half size 4200 -> 2100 and 77 -> 38.5, rounded to 39; below the engine's least
    // resolution the engine holds it there.
    const Case cases[] = {{100, 4200, 77}, {50, 2100, 39}, {25, 1050, 19}};
    for (const Case& c : cases) {
        scale.SetZoom(c.zoom);
        CValueList scaled;
        scale.ScaleValues(values, scaled);
        ASSERT_EQ(scaled.entries.size(), 3u);
        EXPECT_EQ(scaled.GetLevelValue(-1, resolution), c.resolution) << c.zoom;
        EXPECT_EQ(scaled.GetLevelValue(-1, blur), c.blur) << c.zoom;
        EXPECT_EQ(scaled.GetLevelValue(-1, shadows), 30) << c.zoom;
    }
    EXPECT_EQ(values.GetLevelValue(-1, resolution), 4200);  // the session's list is untouched
}

}  // namespace
