// A run that starts while its source is still being written (KDFilterSetSourceRows): a
// producer on its own thread copies the picture into the source in bands, with pauses, in
// order or out of order, and marks each band once it is there. The run gives the bytes and the
// histogram of a run over the whole picture, at 8 and 16 bits, with and without the blur, on
// heights that are no multiple of the 32-row chunk, with and without a reader following the
// target; a producer that fails at any row fails the run, which ends; and one engine serves
// many such runs in a row.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "compute/FinishedRows.h"
#include "compute/PixelFormat.h"
#include "compute/tests/BandProducer.h"
#include "engines/grain/KDFilterDataTab.h"
#include "engines/grain/KDFilterObject.h"
#include "engines/grain/tests/KDRunFixture.h"

namespace {

using qv::filter::xImage;
using qv::parallel::FinishedRows;

constexpr int32_t kIdAutoResolution = 1;
constexpr int32_t kIdBlur = 4;
// Far more than any run here takes on a loaded machine; a run still going then has hung.
constexpr std::chrono::seconds kHangLimit{120};
// How long the producer waits for the rows a run can finish before the source is complete.
constexpr std::chrono::seconds kEarlyLimit{30};

// How the producer hands the rows over.
enum class Order {
    kDown,     // bands from the top, one after another
    kPairsUp,  // each pair of bands lower one first: the rows above a band come after it
    kUp        // from the bottom up: nothing is final until the first band comes last
};

struct SourceCase {
    int32_t format;
    uint64_t width, height;
    int32_t blur;
    uint32_t band;  // rows a band
    Order order;
    bool followTarget;  // a reader follows the target too, as the final run's encoder does
};
const SourceCase kSourceCases[] = {
    {0x501, 41, 133, 0, 16, Order::kDown, false},    // 8-bit BGR, 4 chunks and one of 5 rows
    {0x501, 41, 133, 30, 7, Order::kPairsUp, true},  // with the blur, bands across chunks
    {0x501, 41, 133, 400, 50, Order::kUp, true},     // the widest blur
    {0x90a, 29, 133, 0, 1, Order::kPairsUp, true},   // 16-bit RGB, one row a band
    {0x90a, 29, 133, 60, 33, Order::kDown, false},   //
    {0x501, 23, 33, 30, 5, Order::kUp, false},       // one whole chunk and one row
    {0x90a, 23, 33, 0, 32, Order::kPairsUp, true},   //
    {0x501, 19, 7, 30, 2, Order::kPairsUp, true},    // one short chunk
    {0x90a, 19, 7, 0, 7, Order::kDown, false},       // every row in one band
};

std::string Describe(const SourceCase& c) {
    return std::to_string(c.format) + " " + std::to_string(c.width) + "x" +
           std::to_string(c.height) + " blur " + std::to_string(c.blur) + " bands of " +
           std::to_string(c.band) + " order " + std::to_string(static_cast<int>(c.order)) +
           (c.followTarget ? " target followed" : "");
}

// The bands [first, end) of a height in the order the producer hands them over.
std::vector<std::pair<uint32_t, uint32_t>> BandsInOrder(uint32_t height, uint32_t band,
                                                        Order order) {
    std::vector<std::pair<uint32_t, uint32_t>> bands;
    for (uint32_t first = 0; first < height; first += band) {
        bands.emplace_back(first, std::min(first + band, height));
    }
    switch (order) {
        case Order::kDown:
            break;
        case Order::kPairsUp:
            for (size_t k = 0; k + 1 < bands.size(); k += 2) {
                std::swap(bands[k], bands[k + 1]);
            }
            break;
        case Order::kUp:
            std::reverse(bands.begin(), bands.end());
            break;
    }
    return bands;
}

class SourceRowsRunTest : public kdtest::KDRunFixture {
protected:
    struct Result {
        bool ran = false;
        uint64_t hash = 0;
        std::vector<int32_t> histogram;
    };

    KDFilterObject* NewEngine(const SourceCase& c) {
        KDFilterObject* handle = KDFilterCreate();
        EXPECT_NE(handle, nullptr);
        const std::vector<std::pair<int32_t, int32_t>> look = {
            {62, 60}, {63, 40}, {kIdAutoResolution, 0}, {kIdBlur, c.blur}, {11, 25}, {6, 20}};
        for (const auto& [id, value] : look) {
            EXPECT_TRUE(KDFilterSetParameter(handle, id, value));
        }
        return handle;
    }

    static void Attach(KDFilterObject* handle, xImage* image) {
        KDFilterImage* holder = KDFilterCreateImage(image);
        EXPECT_TRUE(KDFilterSetSource(handle, holder));
        EXPECT_TRUE(KDFilterSetTarget(handle, holder));
        KDFilterReleaseImage(&holder);
    }

    static std::vector<int32_t> HistogramOf(KDFilterObject* handle) {
        int32_t* counts = nullptr;
        EXPECT_TRUE(KDFilterGetHistogram(handle, &counts));
        return counts != nullptr ? std::vector<int32_t>(counts, counts + 256)
                                 : std::vector<int32_t>{};
    }

    // The whole picture there before the run: prepared, then run in place.
    Result PlainRun(const SourceCase& c) {
        KDFilterObject* handle = NewEngine(c);
        xImage* image = NewPicture(c.width, c.height, c.format);
        Attach(handle, image);
        Result result;
        EXPECT_TRUE(KDFilterPrepare(handle));
        result.histogram = HistogramOf(handle);
        result.ran = KDFilterRunSync(handle, nullptr);
        result.hash = HashOf(image);
        KDFilterDestroy(&handle);
        return result;
    }

    // Copies rows [first, end) of the picture into the source.
    static void CopyRows(const xImage* picture, xImage* source, uint32_t first, uint32_t end) {
        const qv::filter::PixelFormatInfo info =
            qv::filter::GetPixelFormatInfo(picture->GetFormat());
        const uint64_t bytes = picture->GetWidth() * info.bitsPerPixel / 8;
        for (uint32_t y = first; y < end; ++y) {
            std::memcpy(PlaneRow(source, y, 0), PlaneRow(picture, y, 0), bytes);
        }
    }

    // Runs the engine in place over a source whose rows a producer writes meanwhile, band by
    // band in the case's order (BandProducer); with failAt, the producer concludes with failure
    // once it would hand over that row. Fails the test (and ends the program) when the run does not
    // end.
    Result FollowedRun(KDFilterObject* handle, const SourceCase& c, int64_t failAt = -1) {
        const xImage* picture = NewPicture(c.width, c.height, c.format);
        xImage* source = NewImage(c.width, c.height, c.format);
        Attach(handle, source);
        const auto height = static_cast<uint32_t>(c.height);
        FinishedRows sourceRows;
        FinishedRows targetRows;
        sourceRows.Reset(height);
        targetRows.Reset(height);
        EXPECT_TRUE(KDFilterSetSourceRows(handle, &sourceRows));
        EXPECT_TRUE(KDFilterSetFinishedRows(handle, c.followTarget ? &targetRows : nullptr));
        EXPECT_TRUE(KDFilterStartGrainPlanes(handle));
        qv::parallel::test::BandProducer producer(*picture, *source, sourceRows,
                                                  BandsInOrder(height, c.band, c.order), failAt);
        std::future<bool> run =
            std::async(std::launch::async, [&] { return KDFilterRunSync(handle, nullptr); });
        if (run.wait_for(kHangLimit) != std::future_status::ready) {
            ADD_FAILURE() << "the run did not end: " << Describe(c);
            std::_Exit(EXIT_FAILURE);
        }
        Result result;
        result.ran = run.get();
        producer.Join();
        targetRows.Conclude(result.ran);
        result.hash = HashOf(source);
        if (result.ran) {
            result.histogram = HistogramOf(handle);
        }
        EXPECT_TRUE(KDFilterSetSourceRows(handle, nullptr));
        EXPECT_TRUE(KDFilterSetFinishedRows(handle, nullptr));
        return result;
    }
};

TEST_F(SourceRowsRunTest, AFollowedSourceGivesThePlainRunsBytesAndHistogram) {
    for (const SourceCase& c : kSourceCases) {
        SCOPED_TRACE(Describe(c));
        const Result plain = PlainRun(c);
        ASSERT_TRUE(plain.ran);
        KDFilterObject* handle = NewEngine(c);
        const Result followed = FollowedRun(handle, c);
        KDFilterDestroy(&handle);
        EXPECT_TRUE(followed.ran);
        EXPECT_EQ(followed.hash, plain.hash);
        EXPECT_EQ(followed.histogram, plain.histogram);
    }
}

// The producer gives up at the first row, a row in the middle or the last row (which comes
// only with its conclusion): the run fails and ends, and the engine runs again afterwards.
TEST_F(SourceRowsRunTest, AProducerThatFailsFailsTheRun) {
    for (const SourceCase& c : {kSourceCases[0], kSourceCases[2], kSourceCases[3]}) {
        const uint64_t plain = PlainRun(c).hash;
        for (const int64_t failAt :
             {int64_t{0}, static_cast<int64_t>(c.height / 2), static_cast<int64_t>(c.height - 1)}) {
            SCOPED_TRACE(Describe(c) + " failing at row " + std::to_string(failAt));
            KDFilterObject* handle = NewEngine(c);
            EXPECT_FALSE(FollowedRun(handle, c, failAt).ran);
            const Result again = FollowedRun(handle, c);
            EXPECT_TRUE(again.ran);
            EXPECT_EQ(again.hash, plain);
            KDFilterDestroy(&handle);
        }
    }
}

// The run works while the source comes: with the last three rows held back, the rows that do
// not depend on them are finished (a reader of the target gets them) before the producer hands
// the rest over, with and without the blur; the bytes are still those of the plain run.
TEST_F(SourceRowsRunTest, TargetRowsComeWhileTheSourceIsStillBeingWritten) {
    for (const int32_t blur : {0, 30}) {
        SCOPED_TRACE(blur);
        const SourceCase c{0x501, 41, 133, blur, 133, Order::kDown, true};
        const Result plain = PlainRun(c);
        KDFilterObject* handle = NewEngine(c);
        const xImage* picture = NewPicture(c.width, c.height, c.format);
        xImage* source = NewImage(c.width, c.height, c.format);
        Attach(handle, source);
        FinishedRows sourceRows;
        FinishedRows targetRows;
        sourceRows.Reset(133);
        targetRows.Reset(133);
        EXPECT_TRUE(KDFilterSetSourceRows(handle, &sourceRows));
        EXPECT_TRUE(KDFilterSetFinishedRows(handle, &targetRows));
        EXPECT_TRUE(KDFilterStartGrainPlanes(handle));
        uint32_t finishedEarly = 0;
        std::thread producer([&] {
            CopyRows(picture, source, 0, 130);
            sourceRows.MarkRows(0, 130);
            // Level 1 (67 rows) is made in chunks of 32 rows, the last of which needs the last
            // source row; the grain of target rows [0, 96) needs level rows up to 48 only (with
            // the blur, the chunk of rows [96, 128) finishes the chunk above).
            constexpr uint32_t kWanted = 96;
            const auto deadline = std::chrono::steady_clock::now() + kEarlyLimit;
            while (targetRows.FinalRows() < kWanted &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            finishedEarly = targetRows.FinalRows();
            CopyRows(picture, source, 130, 133);
            sourceRows.MarkRows(130, 133);
            sourceRows.Conclude(true);
        });
        const bool ran = KDFilterRunSync(handle, nullptr);
        producer.join();
        targetRows.Conclude(ran);
        EXPECT_TRUE(ran);
        EXPECT_EQ(finishedEarly, 96u);
        EXPECT_EQ(HashOf(source), plain.hash);
        KDFilterDestroy(&handle);
    }
}

// One engine, many followed runs in a row over sources of two sizes, as a batch does.
TEST_F(SourceRowsRunTest, OneEngineServesManyFollowedRuns) {
    const SourceCase& small = kSourceCases[5];
    const SourceCase& large = kSourceCases[1];
    const uint64_t smallHash = PlainRun(small).hash;
    const uint64_t largeHash = PlainRun(large).hash;
    KDFilterObject* handle = NewEngine(small);
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        const bool isLarge = run % 3 == 2;
        const Result result = FollowedRun(handle, isLarge ? large : small);
        EXPECT_TRUE(result.ran);
        EXPECT_EQ(result.hash, isLarge ? largeHash : smallHash);
    }
    KDFilterDestroy(&handle);
}

// Outside a run, the preparation waits for the producer's conclusion, and refuses when it
// failed.
TEST_F(SourceRowsRunTest, ThePreparationWaitsForTheWholeSource) {
    const SourceCase& c = kSourceCases[0];
    const Result plain = PlainRun(c);
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        KDFilterObject* handle = NewEngine(c);
        const xImage* picture = NewPicture(c.width, c.height, c.format);
        xImage* source = NewImage(c.width, c.height, c.format);
        Attach(handle, source);
        FinishedRows rows;
        rows.Reset(static_cast<uint32_t>(c.height));
        EXPECT_TRUE(KDFilterSetSourceRows(handle, &rows));
        qv::parallel::test::BandProducer producer(*picture, *source, rows,
                                                  {{0, static_cast<uint32_t>(c.height)}},
                                                  succeeds ? -1 : 0, std::chrono::milliseconds(20));
        EXPECT_EQ(KDFilterPrepare(handle), succeeds);
        producer.Join();
        if (succeeds) {
            EXPECT_EQ(HistogramOf(handle), plain.histogram);
        }
        KDFilterDestroy(&handle);
    }
}

}  // namespace
