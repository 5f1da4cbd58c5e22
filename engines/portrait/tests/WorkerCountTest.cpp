// The same picture gives the same bytes whatever the number of worker threads: the source
// pyramid and the mask stage run on devices of 2 and 7 workers and are compared.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/MaskProcessor.h"
#include "engines/portrait/PyramidProcessor.h"
#include "engines/portrait/VLParameterTable.h"

namespace {

using qv::filter::xImage;

// Goes row by row, with the pointer and the byte count the buffer gives for each row, so the rows
// need not lie next to each other in memory.
std::vector<uint8_t> RowsOf(const xImage* image) {
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
        const uint8_t* row = image->GetBuffer()->RowPointer(y);
        bytes.insert(bytes.end(), row, row + image->GetBuffer()->GetChunkInfo(y).rowBytes);
    }
    return bytes;
}

// Every level of the source pyramid and the mask of a textured picture.
std::vector<std::vector<uint8_t>> OutputsWith(uint32_t workers) {
    // Declared before the picture, the pyramids and the other locals, so it is destroyed after all
    // of them.
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("w", workers));
    vl::BuildCPU_VLKernels(device.get());
    // The registry is shared by both runs, so it is emptied before it is given another device.
    GetObjectRegistry().ReleaseAll();
    GetObjectRegistry().SetDevice(device.get());
    xImage picture(device.get());
    EXPECT_TRUE(picture.Allocate(333, 211, 0x501, 0, nullptr, true, true, 32, true, false));
    // A fixed seed gives both runs the same picture, so a difference in the output can only come
    // from the processing.
    uint32_t seed = 11;
    for (int32_t y = 0; y < 211; ++y) {
        uint8_t* row = picture.GetBuffer()->RowPointer(y);
        for (int32_t i = 0; i < 333 * 3; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top five bits of the seed give 0 to 31 and the channel adds 0, 20 or 40, so
            // samples lie between 150 and 221 and never wrap in a byte.
            row[i] = static_cast<uint8_t>(150 + (seed >> 27) + (i % 3) * 20);
        }
    }
    std::vector<std::vector<uint8_t>> result;
    StageInput build;
    build.source = &picture;
    build.buildFromSource = true;
    StageOutput source;
    EXPECT_TRUE(PyramidProcessor(device.get()).Process(&build, &source));
    // Level 0 is left out of the comparison.
    for (size_t k = 1; k < source.pyramid->GetLevelCount(); ++k) {
        result.push_back(RowsOf(source.pyramid->GetLevel(k)));
    }
    // The second pass starts from the pyramid the first one built, and its own result feeds the
    // mask stage.
    StageInput derive;
    derive.source = &picture;
    derive.sourcePyramid = source.pyramid;
    StageOutput run;
    EXPECT_TRUE(PyramidProcessor(device.get()).Process(&derive, &run));
    CValueList values;
    DeclareVLFilterParameters(values);
    FaceMap faces;
    // A single region that covers the whole picture stands in for detected faces.
    faces[kWholeImageKey].region = {0, 0, 333, 211};
    FaceFeatureData features;
    FaceParamTable params;
    StageInput input;
    input.values = &values;
    input.faces = &faces;
    input.faceFeatures = &features;
    input.pyramid = run.pyramid;
    input.params = &params;
    StageOutput output;
    EXPECT_TRUE(MaskProcessor(device.get(), nullptr).Process(&input, &output));
    std::u16string name(u"maskhalf");
    // The terminating null is part of the registered name, so the string looked up has 9
    // characters and not 8.
    name.push_back(u'\0');
    result.push_back(RowsOf(FindNamedBuffer(&GetObjectRegistry(), name)));
    // The pyramids go before the registry is emptied, and the registry lets go of the device
    // before the device is destroyed on return.
    run.pyramid.reset();
    source.pyramid.reset();
    GetObjectRegistry().ReleaseAll();
    GetObjectRegistry().SetDevice(nullptr);
    return result;
}

TEST(WorkerCount, SameBytesWithTwoAndSevenWorkers) {
    const auto two = OutputsWith(2);
    const auto seven = OutputsWith(7);
    // An ASSERT, since the loop indexes both results with the size of the first.
    ASSERT_EQ(two.size(), seven.size());
    for (size_t k = 0; k < two.size(); ++k) {
        EXPECT_EQ(two[k], seven[k]) << "output " << k;
    }
}

}  // namespace
