/*
 * Checks the stage that turns a parameter list and a source image into the global data block of a
 * run. The fixture fills the list with the table's entries and builds blank images on a CPU
 * device; each test puts pointers to them in a StageInput and calls Process on a stage constructed
 * without arguments. The resulting block arrives in the PyramidResult, which owns it, while the
 * input only borrows the list and the image, so both must outlive the call.
 */
#include "engines/grain/FilterParamsProcessor.h"

#include <gtest/gtest.h>

#include <memory>

#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"
#include "engines/grain/KDParameterTable.h"
#include "foundation/CValueList.h"

namespace kd = qv::filter::processor::kd;
using qv::filter::xImage;

namespace {

class FilterParamsProcessorTest : public ::testing::Test {
protected:
    FilterParamsProcessorTest() : device(qv::parallel::CreateCpuDevice("test")) {
        kd::BuildKDParameterList(values);
    }

    // Build hands back a raw pointer that the caller owns, hence the wrapping. The default size
    // serves tests that check nothing derived from it.
    std::unique_ptr<xImage> Image(int32_t format, uint64_t width = 30, uint64_t height = 20) {
        return std::unique_ptr<xImage>(qv::filter::xImageBuilder()
                                           .SetDevice(device.get())
                                           .SetWidth(width)
                                           .SetHeight(height)
                                           .SetFormat(format)
                                           .Build());
    }

    std::unique_ptr<qv::parallel::xcpu_device> device;
    CValueList values;
};

TEST_F(FilterParamsProcessorTest, MakesTheBlockWithTheSourcesSizeAndKind) {
    struct {
        int32_t format;
        uint8_t monochrome, deep;
    } const cases[] = {
        {1281, 0, 0},   // 8-bit RGB
        {2314, 0, 1},   // 16-bit RGB
        {1043, 1, 0},   // 8-bit grey
        {2068, 1, 1},   // 16-bit grey
        {6412, 0, 1},   // 16-bit RGBA
        {14353, 0, 1},  // working pixels
    };
    for (const auto& c : cases) {
        // The width of 6000 drives the resolution checked below; a height of 4 keeps the 16-bit
        // and working-pixel images small.
        std::unique_ptr<xImage> source = Image(c.format, 6000, 4);
        ASSERT_NE(source, nullptr) << c.format;
        kd::StageInput input;
        input.values = &values;
        input.source = source.get();
        // A fresh record and stage for each format, so no flag can carry over from the case
        // before.
        kd::PyramidResult output;
        kd::FilterParamsProcessor stage;
        ASSERT_TRUE(stage.Process(&input, &output)) << c.format;
        ASSERT_NE(output.globalData, nullptr);
        EXPECT_EQ(output.globalData->sourceWidth, 6000);
        EXPECT_EQ(output.globalData->sourceHeight, 4);
        EXPECT_EQ(output.globalData->monochromeSource, c.monochrome) << c.format;
        EXPECT_EQ(output.globalData->deepSource, c.deep) << c.format;
        // The automatic resolution used the source's size: 6000 / (36 / 25.4) -> 4200.
        EXPECT_EQ(output.globalData->params.resolution, 4200);
        EXPECT_FALSE(stage.OwnsKernel());
        EXPECT_EQ(stage.GetDevice(), nullptr);
    }
}

TEST_F(FilterParamsProcessorTest, ReplacesABlockAlreadyThere) {
    std::unique_ptr<xImage> source = Image(1281);
    kd::StageInput input;
    input.values = &values;
    input.source = source.get();
    kd::PyramidResult output;
    output.globalData = std::make_unique<kd::KDFilterGlobalData>();
    // 99 is a marker: the list still has its initial values, which give an exposure of 0, so a
    // block that was kept would show 99.
    output.globalData->params.exposure = 99;
    kd::FilterParamsProcessor stage;
    ASSERT_TRUE(stage.Process(&input, &output));
    EXPECT_EQ(output.globalData->params.exposure, 0);
}

TEST_F(FilterParamsProcessorTest, RefusesMissingRecords) {
    std::unique_ptr<xImage> source = Image(1281);
    CValueList empty;
    kd::FilterParamsProcessor stage;
    kd::PyramidResult output;
    kd::StageInput noSource;
    noSource.values = &values;
    kd::StageInput noValues;
    noValues.source = source.get();
    // A list that exists but holds no parameters is a separate case from a null list.
    kd::StageInput emptyValues;
    emptyValues.source = source.get();
    emptyValues.values = &empty;
    // Nothing is missing here, so the null output record alone must cause the refusal below.
    kd::StageInput complete;
    complete.source = source.get();
    complete.values = &values;

    EXPECT_FALSE(stage.Process(nullptr, &output));
    EXPECT_FALSE(stage.Process(&complete, nullptr));
    EXPECT_FALSE(stage.Process(&noSource, &output));
    EXPECT_FALSE(stage.Process(&noValues, &output));
    EXPECT_FALSE(stage.Process(&emptyValues, &output));
}

}  // namespace
