// A run whose target rows a reader follows (KDFilterSetFinishedRows) runs the blur and the
// grain in the film look's chunks and gives the bytes of a run without one, with and without
// the blur (up to its widest), from 8 and 16 bits, in place as the final run works, on heights
// that are no multiple of the 32-row chunk; and every row a reader was granted is already what
// the run leaves there at its end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "compute/FinishedRows.h"
#include "engines/grain/KDFilterDataTab.h"
#include "engines/grain/KDFilterObject.h"
#include "engines/grain/tests/KDRunFixture.h"

namespace {

using qv::filter::xImage;
using qv::parallel::FinishedRows;

constexpr int32_t kIdAutoResolution = 1;
constexpr int32_t kIdBlur = 4;

struct FollowedCase {
    int32_t format;
    uint64_t width, height;
    int32_t blur;  // 0: the grain follows the film look chunk by chunk
};
const FollowedCase kFollowedCases[] = {
    {0x501, 61, 133, 0},    // 8-bit BGR, 4 chunks and one of 5 rows
    {0x501, 61, 133, 30},   //
    {0x90a, 45, 70, 0},     // 16-bit RGB, 2 chunks and one of 6 rows
    {0x90a, 45, 70, 60},    //
    {0x501, 33, 32, 0},     // one whole chunk
    {0x501, 20, 7, 30},     // one short chunk
    {0x501, 37, 230, 400},  // the widest blur, 26 rows a side, over 8 chunks
    {0x90a, 37, 64, 400},   // two whole chunks
};

// Where the run's grain planes come from: built in the run (still in the making as its filter
// stage starts, which then runs its launches one after another), started before the
// preparation, or kept from a run before over a picture of the same size (complete as the
// filter stage starts, which then runs the blur and the grain in the film look's chunks).
enum class Planes { kInRun, kStartedEarly, kKept };

class FollowedRunTest : public kdtest::KDRunFixture {
protected:
    // Runs the engine in place over image (film grain, colour grain, a look), a reader
    // following the rows when rows is given, and concludes the rows with the run's answer.
    // The grain plane builds the engine started.
    int32_t RunInPlace(const FollowedCase& c, xImage* image, FinishedRows* rows,
                       Planes planes = Planes::kInRun) {
        KDFilterObject* handle = KDFilterCreate();
        EXPECT_NE(handle, nullptr);
        const auto attach = [&](xImage* picture) {
            KDFilterImage* holder = KDFilterCreateImage(picture);
            EXPECT_TRUE(KDFilterSetSource(handle, holder));
            EXPECT_TRUE(KDFilterSetTarget(handle, holder));
            KDFilterReleaseImage(&holder);
        };
        const std::vector<std::pair<int32_t, int32_t>> look = {
            {62, 60}, {63, 40}, {kIdAutoResolution, 0}, {kIdBlur, c.blur}, {11, 25}, {6, 20}};
        for (const auto& [id, value] : look) {
            EXPECT_TRUE(KDFilterSetParameter(handle, id, value));
        }
        if (planes == Planes::kKept) {
            attach(NewPicture(c));
            EXPECT_TRUE(KDFilterPrepare(handle));
            EXPECT_TRUE(KDFilterRunSync(handle, nullptr));
        }
        attach(image);
        EXPECT_TRUE(KDFilterSetFinishedRows(handle, rows));
        if (planes == Planes::kStartedEarly) {
            EXPECT_TRUE(KDFilterStartGrainPlanes(handle));
        }
        EXPECT_TRUE(KDFilterPrepare(handle));
        const bool ran = KDFilterRunSync(handle, nullptr);
        EXPECT_TRUE(ran);
        if (rows != nullptr) {
            rows->Conclude(ran);
        }
        const int32_t builds = handle->engine->GetGrainPlaneBuilds();
        KDFilterDestroy(&handle);
        return builds;
    }

    xImage* NewPicture(const FollowedCase& c) {
        return KDRunFixture::NewPicture(c.width, c.height, c.format);
    }

    // Every case with planes built in the run and with planes kept.
    static std::vector<std::pair<FollowedCase, Planes>> CasesWithPlanes() {
        std::vector<std::pair<FollowedCase, Planes>> cases;
        for (const FollowedCase& c : kFollowedCases) {
            for (const Planes planes : {Planes::kInRun, Planes::kKept}) {
                cases.emplace_back(c, planes);
            }
        }
        return cases;
    }

    std::vector<uint8_t> RowBytes(const xImage* image, uint64_t y) const {
        const uint64_t bytes = image->GetWidth() * (image->GetBytesPerChannel() * 3);
        const uint8_t* row = PlaneRow(image, y, 0);
        return {row, row + bytes};
    }
};

TEST_F(FollowedRunTest, FollowedRunGivesThePlainRunsBytes) {
    for (const auto& [c, planes] : CasesWithPlanes()) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " blur " + std::to_string(c.blur) +
                     (planes == Planes::kKept ? " planes kept" : " planes in the run"));
        xImage* plainImage = NewPicture(c);
        RunInPlace(c, plainImage, nullptr);
        const uint64_t plain = HashOf(plainImage);

        // The reader copies each row as it is granted; the copies must be the rows the run
        // leaves at its end.
        FinishedRows rows;
        rows.Reset(static_cast<uint32_t>(c.height));
        xImage* image = NewPicture(c);
        std::vector<std::vector<uint8_t>> taken;
        std::thread reader([&] {
            uint32_t next = 0;
            while (next < c.height) {
                const uint32_t granted = rows.WaitForRows(next + 1);
                if (granted <= next) {
                    return;
                }
                for (; next < granted; ++next) {
                    taken.push_back(RowBytes(image, next));
                }
            }
        });
        EXPECT_EQ(RunInPlace(c, image, &rows, planes), 1);  // kept planes are not built again
        reader.join();
        EXPECT_EQ(HashOf(image), plain);
        ASSERT_EQ(taken.size(), c.height);
        for (uint64_t y = 0; y < c.height; ++y) {
            EXPECT_EQ(taken[y], RowBytes(image, y)) << "row " << y;
        }
    }
}

// Grain planes started before the preparation serve the run that follows: it builds none of
// its own, and its bytes are those of a run that built them itself.
TEST_F(FollowedRunTest, PlanesStartedBeforeThePreparationServeTheRun) {
    for (const FollowedCase& c : {kFollowedCases[0], kFollowedCases[3]}) {
        SCOPED_TRACE(c.blur);
        xImage* plain = NewPicture(c);
        EXPECT_EQ(RunInPlace(c, plain, nullptr), 1);
        xImage* early = NewPicture(c);
        FinishedRows rows;
        rows.Reset(static_cast<uint32_t>(c.height));
        EXPECT_EQ(RunInPlace(c, early, &rows, Planes::kStartedEarly), 1);
        EXPECT_EQ(HashOf(early), HashOf(plain));
    }
}

}  // namespace
