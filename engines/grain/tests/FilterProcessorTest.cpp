#include "engines/grain/FilterProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/xKernel.h"
#include "engines/grain/FilterParamsProcessor.h"
#include "engines/grain/KDLUT.h"
#include "engines/grain/KDParameterTable.h"
#include "engines/grain/KDPyramidProcessor.h"
#include "engines/grain/tests/KDRunFixture.h"
#include "foundation/CValueList.h"

namespace kd = qv::filter::processor::kd;
using qv::filter::xImage;
using qv::filter::common::CVLPyramid;

namespace {

constexpr int32_t kRgb8 = 0x502;
constexpr int32_t kYcc = 0x3811;
constexpr int32_t kIdBlur = 4;
constexpr int32_t kIdGrainStyle = 57;

// The filter stage on its own: a parameter block made from the values (with the grain
// stage's output replaced by a small fixed grain), the tables, the source pyramid and the
// scratch images of a run.
class FilterProcessorTest : public kdtest::KDRunFixture {
protected:
    static constexpr uint64_t kWidth = 37;
    static constexpr uint64_t kHeight = 70;  // three chunks of rows

    void SetUp() override {
        KDRunFixture::SetUp();
        kd::BuildKDParameterList(values);
        values.SetValue(kd::kIdAutoResolution, 0);
        source = NewPicture(kWidth, kHeight, kRgb8);
        scratchA = NewImage(kWidth, kHeight, kYcc);
        scratchB = NewImage(kWidth, kHeight, kYcc);
        target = NewImage(kWidth, kHeight, kRgb8);
        ASSERT_TRUE(lut.Build(true));
        pyramid = PyramidOf(source);
        ASSERT_NE(pyramid, nullptr);
    }

    std::shared_ptr<CVLPyramid> PyramidOf(xImage* image) {
        kd::StageInput in;
        in.source = image;
        kd::PyramidResult out;
        return kd::KDPyramidProcessor(device(), nullptr).Process(&in, &out) ? out.pyramid : nullptr;
    }

    // The block of the current values, its tables brought up to date, with grain of
    // -300 .. 300 and unity response.
    std::unique_ptr<kd::KDFilterGlobalData> Block() {
        kd::StageInput in;
        in.values = &values;
        in.source = source;
        kd::PyramidResult out;
        EXPECT_TRUE(kd::FilterParamsProcessor().Process(&in, &out));
        lut.Update(out.globalData->params);
        for (auto& plane : out.globalData->grainPlanes) {
            for (size_t i = 0; i < plane.size(); ++i) {
                plane[i] = static_cast<int32_t>(i * 7919 % 601) - 300;
            }
        }
        out.globalData->grainAmounts[0] = {40, 20, 20};
        out.globalData->grainResponses[0].luma.fill(128);
        return std::move(out.globalData);
    }

    kd::StageInput Input(kd::KDFilterGlobalData* block) {
        return {&values,  nullptr, block,         source, scratchA,
                scratchB, target,  pyramid.get(), &lut,   cancel};
    }

    bool Process(kd::StageInput input) {
        kd::PyramidResult unused;
        return kd::FilterProcessor(device(), nullptr).Process(&input, &unused);
    }

    // The target of a run with the current values.
    uint64_t RunHash() {
        std::unique_ptr<kd::KDFilterGlobalData> block = Block();
        EXPECT_TRUE(Process(Input(block.get())));
        return HashOf(target);
    }

    bool Untouched(const xImage* image) {
        return HashOf(image) ==
               HashOf(NewImage(image->GetWidth(), image->GetHeight(), image->GetFormat()));
    }

    CValueList values;
    kd::KDLUT lut;
    std::shared_ptr<CVLPyramid> pyramid;
    xImage* source = nullptr;
    xImage* scratchA = nullptr;
    xImage* scratchB = nullptr;
    xImage* target = nullptr;
    const qv::parallel::CancelByte* cancel = nullptr;
};

TEST_F(FilterProcessorTest, WithoutBlurScratchBStaysUntouchedAndEveryTargetByteIsWritten) {
    const uint64_t first = RunHash();
    EXPECT_TRUE(Untouched(scratchB));
    // Every byte was written: a target that started from other bytes ends the same.
    xImage* other = NewImage(kWidth, kHeight, kRgb8);
    for (uint64_t y = 0; y < kHeight; ++y) {
        std::memset(PlaneRow(other, y, 0), 0x11, kWidth * 3);
    }
    target = other;
    EXPECT_EQ(RunHash(), first);
}

TEST_F(FilterProcessorTest, BlurAndTheDigitalNoiseStyleThatTurnsItOff) {
    const uint64_t sharp = RunHash();
    values.SetValue(kIdBlur, 60);
    const uint64_t blurred = RunHash();
    EXPECT_NE(blurred, sharp);
    EXPECT_FALSE(Untouched(scratchB));
    // The blur launches run but write nothing: the grain meets the unblurred look.
    values.SetValue(kIdGrainStyle, 1);
    scratchB = NewImage(kWidth, kHeight, kYcc);
    const uint64_t noise = RunHash();
    EXPECT_TRUE(Untouched(scratchB));
    values.SetValue(kIdBlur, 0);
    EXPECT_EQ(RunHash(), noise);
}

TEST_F(FilterProcessorTest, NoScratchBMeansNoBlur) {
    const uint64_t sharp = RunHash();
    values.SetValue(kIdBlur, 60);
    scratchB = nullptr;
    EXPECT_EQ(RunHash(), sharp);
}

// A run needs the two-level pyramid of its own source: without it the target would be
// left unwritten while the stage reported success.
TEST_F(FilterProcessorTest, RefusesAPyramidThatIsNotThisSources) {
    std::unique_ptr<kd::KDFilterGlobalData> block = Block();
    auto threeLevels = std::make_shared<CVLPyramid>();
    ASSERT_NE(qv::filter::common::AcquirePyramidScratch(source), nullptr);
    ASSERT_TRUE(qv::filter::common::BuildPyramid(threeLevels.get(), nullptr, device(), source, 3,
                                                 kYcc, false, nullptr));
    auto oneLevel = std::make_shared<CVLPyramid>();
    std::unique_ptr<qv::filter::common::CVLPyramidLevel> level0 =
        std::make_unique<qv::filter::common::CVLPyramidLevel>(device());
    ASSERT_TRUE(level0->ShareFrom(source));
    oneLevel->AddLevel(std::move(level0));
    xImage* sameSize = NewPicture(kWidth, kHeight, kRgb8);
    const std::shared_ptr<CVLPyramid> another = PyramidOf(sameSize);
    xImage* smaller = NewPicture(kWidth - 4, kHeight - 4, kRgb8);
    const std::shared_ptr<CVLPyramid> ofSmaller = PyramidOf(smaller);

    for (CVLPyramid* wrong :
         {static_cast<CVLPyramid*>(nullptr), oneLevel.get(), threeLevels.get(), another.get()}) {
        kd::StageInput in = Input(block.get());
        in.pyramid = wrong;
        EXPECT_FALSE(Process(in));
    }
    // A larger source replacing the one the pyramid was made of.
    kd::StageInput in = Input(block.get());
    in.pyramid = ofSmaller.get();
    EXPECT_FALSE(Process(in));
    // The same pixels behind another header are the same source.
    xImage header(device());
    ASSERT_TRUE(header.ShareFrom(source));
    in = Input(block.get());
    in.source = &header;
    EXPECT_TRUE(Process(in));
    EXPECT_FALSE(Untouched(target));
}

TEST_F(FilterProcessorTest, RefusesMissingOrUnfitInputsBeforeWritingAnything) {
    std::unique_ptr<kd::KDFilterGlobalData> block = Block();
    kd::KDLUT empty;
    xImage* grey = NewImage(kWidth, kHeight, 0x413);
    xImage* small = NewImage(kWidth - 1, kHeight, kRgb8);
    xImage* shortScratch = NewImage(kWidth, kHeight - 1, kYcc);
    xImage* rgbScratch = NewImage(kWidth, kHeight, kRgb8);
    xImage* unreadable = NewImage(kWidth, kHeight, 0x412);
    const std::vector<std::function<void(kd::StageInput&)>> breakers = {
        [](kd::StageInput& in) { in.parameters = nullptr; },
        [](kd::StageInput& in) { in.lookupTables = nullptr; },
        [&](kd::StageInput& in) { in.lookupTables = &empty; },  // never built
        [](kd::StageInput& in) { in.source = nullptr; },
        [](kd::StageInput& in) { in.scratchA = nullptr; },
        [](kd::StageInput& in) { in.target = nullptr; },
        [&](kd::StageInput& in) { in.target = grey; },   // the grain kernel writes no grey
        [&](kd::StageInput& in) { in.target = small; },  // narrower than the source
        [&](kd::StageInput& in) { in.scratchA = shortScratch; },
        [&](kd::StageInput& in) { in.scratchB = rgbScratch; },  // not working pixels
        [&](kd::StageInput& in) { in.source = unreadable; },    // the film look cannot read it
        [](kd::StageInput& in) { EXPECT_TRUE(in.parameters->grainPlanes[1].Allocate(1000)); },
    };
    for (size_t i = 0; i < breakers.size(); ++i) {
        std::unique_ptr<kd::KDFilterGlobalData> copy = Block();
        kd::StageInput in = Input(copy.get());
        breakers[i](in);
        EXPECT_FALSE(Process(in)) << "case " << i;
        EXPECT_TRUE(Untouched(target)) << "case " << i;
        EXPECT_TRUE(Untouched(scratchA)) << "case " << i;
    }
    kd::StageInput in = Input(block.get());
    kd::PyramidResult unused;
    kd::FilterProcessor stage(device(), nullptr);
    EXPECT_FALSE(stage.Process(nullptr, &unused));
    EXPECT_FALSE(stage.Process(&in, nullptr));
    // A stage with neither device nor kernel object has nothing to launch on.
    EXPECT_FALSE(kd::FilterProcessor(nullptr, nullptr).Process(&in, &unused));
}

TEST_F(FilterProcessorTest, CancelledBeforeTheRunWritesNothing) {
    std::unique_ptr<kd::KDFilterGlobalData> block = Block();
    qv::parallel::CancelByte cancelled{1};
    cancel = &cancelled;
    EXPECT_FALSE(Process(Input(block.get())));
    EXPECT_TRUE(Untouched(scratchA));
    EXPECT_TRUE(Untouched(target));
}

// Given the caller's kernel object, the stage only queues; the caller's run writes.
TEST_F(FilterProcessorTest, QueuesOnACallersKernelObject) {
    const uint64_t own = RunHash();
    target = NewImage(kWidth, kHeight, kRgb8);
    std::unique_ptr<kd::KDFilterGlobalData> block = Block();
    std::unique_ptr<qv::parallel::xKernel> kernel(device()->CreateKernel(""));
    kd::FilterProcessor stage(nullptr, kernel.get());
    kd::StageInput in = Input(block.get());
    kd::PyramidResult unused;
    ASSERT_TRUE(stage.Process(&in, &unused));
    EXPECT_TRUE(Untouched(target));
    ASSERT_TRUE(kernel->RunKernel(nullptr, true));
    EXPECT_EQ(HashOf(target), own);
}

}  // namespace
